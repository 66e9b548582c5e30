#pragma once

#include "System/NotifyProperty.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariantList>
#include <QVarLengthArray>

#include <atomic>
#include <memory>

namespace Jorv::UI {

// One translation of an English text into a language.
struct TTextEntry
{
    TTextEntry(const QString &language, const QString &textID, const QString &text)
        : Language(language), TextID(textID), Text(text)
    {
    }

    QString Language;
    QString TextID; // The English text.
    QString Text;
};

// An English text as a hash key, equal to another when they differ at most in the case
// of the letters A to Z. Not owned: the dictionary's keys view the TextID of an entry,
// whose characters stay where they are while the entry exists.
struct TTextKey
{
    QStringView Text;

    friend bool operator==(const TTextKey &a, const TTextKey &b);
};
size_t qHash(const TTextKey &key, size_t seed = 0) noexcept;

// The dictionary of translations read from the language files ("*.lng"), by which
// every user text is shown in the chosen language. It is filled on the main thread at
// start-up and only read afterwards, so Localize may run on any thread.
class TLocalizer : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Language READ Language WRITE SetLanguage)
    Q_PROPERTY(QString CurrentLanguage READ CurrentLanguage WRITE SetCurrentLanguage)
    Q_PROPERTY(QStringList Languages READ Languages)

public:
    Q_INVOKABLE TLocalizer();
    ~TLocalizer() override;

    // The language chosen in the settings.
    QString Language() const { return m_language; }
    void SetLanguage(const QString &value);

    // The language whose texts are shown.
    QString CurrentLanguage() const { return m_currentLanguage; }
    void SetCurrentLanguage(const QString &value);

    // The available languages, sorted, "English" always among them.
    QStringList Languages() const { return m_languages; }

    // Reads every language file of LanguageFolders(), or of the folders given. A
    // duplicate translation or a file that cannot be read stops the loading with an
    // exception.
    void LoadLanguages();
    void LoadLanguages(const QStringList &folders);
    void LoadLanguageFile(const QString &fileName);

    // The text to show for an English text: its translation into CurrentLanguage, else
    // the English file's text in capitals, else (in English) the text itself, else
    // "###" and the text in capitals "###".
    QString Localize(const QString &textID) const;
    // The same, formatted with the arguments; a translation whose forms do not fit them
    // shows the English text formatted.
    QString Localize(const QString &textID, const QVariantList &args) const;

    // Adds a translation; an empty text adds nothing. Raises when the dictionary has
    // one for this text and language already.
    void RegisterText(const QString &language, const QString &textID, const QString &text);

    // Every registered translation, in registration order.
    const QList<TTextEntry> &Dictionary() const { return m_dictionary; }

    // The executable's folder and, when the program is installed, the share/stelvane
    // folder of its prefix.
    static QStringList LanguageFolders();
    // The "*.lng" files of a folder, by name.
    static QStringList FindLanguageFiles(const QString &folder);

private:
    int LanguageID(const QString &name) const;
    int InternLanguage(const QString &name);
    void AddLanguageName(const QString &name);
    void ResolveCurrentLanguage();
    const TTextEntry *Find(const QString &textID, int languageID) const;

    QString m_language;
    QString m_currentLanguage;
    QList<TTextEntry> m_dictionary;
    QStringList m_languages;

    // The look-up: entries of each English text by index into m_dictionary, with the
    // language as an index into m_languageNames.
    struct TEntryRef
    {
        int languageID;
        int entry;
    };
    QHash<TTextKey, QVarLengthArray<TEntryRef, 2>> m_byTextID;
    QStringList m_languageNames;
    // Read by Localize on any thread; -1 when no entry has that language.
    std::atomic<int> m_currentLanguageID{-1};
    std::atomic<int> m_englishID{-1};
    std::atomic<bool> m_currentIsEnglish{true};
};

// The process-wide localizer; null before a TLocalization exists and after it ends.
TLocalizer *Localizer();

// Makes the process-wide localizer and hands every translation of the application
// (tr(), QCoreApplication::translate) to it, by the English text alone, until it is
// destroyed. Made once, after the application object and before any window.
class TLocalization
{
public:
    TLocalization();
    ~TLocalization();

    TLocalization(const TLocalization &) = delete;
    TLocalization &operator=(const TLocalization &) = delete;

    TLocalizer &Localizer() { return *m_localizer; }

private:
    std::unique_ptr<TLocalizer> m_localizer;
    std::unique_ptr<QTranslator> m_translator;
};

// The translator that answers every text by TLocalizer::Localize.
class TLocalizerTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit TLocalizerTranslator(const TLocalizer &localizer);

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const TLocalizer &m_localizer;
};

} // namespace Jorv::UI
