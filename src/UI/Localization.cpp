/*
 * Turns language files into a dictionary and answers English texts with their wording in the
 * current language. LoadLanguages finds the files, LoadLanguageFile decodes one and hands its text
 * pairs to RegisterText, which stores each entry and indexes it for Find. Both forms of Localize
 * go through Find and fall back step by step when there is no translation. TLocalization publishes
 * the localizer and installs a translator, so that Qt's tr() ends in Localize too. Loading has to
 * end before other threads call Localize, because registering changes the containers without a
 * lock.
 */
#include "UI/Localization.h"

#include "System/Platform/Exception.h"
#include "System/Platform/Format.h"
#include "System/Platform/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>

// Texts are looked up by their English wording through a hash that folds only the
// letters A to Z, as language names and English texts compare; the entries of one
// text are few (one per language), so they are scanned. The current language is kept
// as an index beside its name, so that Localize on another thread reads one atomic
// value and the dictionary, which does not change after loading.

namespace Jorv::UI {

namespace {

constexpr char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Four UTF-16 units at a time with the letters a to z made capitals; a block with a
// unit from 0x8000 up is folded one unit at a time, since the lanes would carry.
quint64 FoldedBlock(const QChar *units)
{
    quint64 x;
    std::memcpy(&x, units, sizeof x);
    constexpr quint64 highBits = 0x8000800080008000ull;
    if (x & highBits) {
        quint64 folded = 0;
        for (int i = 0; i < 4; ++i)
            folded |= quint64(AsciiUpper(units[i].unicode())) << (16 * i);
        return folded;
    }
    // Each lane is offset so that its top bit answers a comparison: fromA has it for units from
    // 0x61 up, pastZ for units from 0x7B up. For 'b', 0x62 + 0x7F9F = 0x8001 sets it and 0x62 +
    // 0x7F85 = 0x7FE7 does not, so the unit is a small letter. Shifting 0x8000 right by 10 gives
    // 0x20, and 0x62 - 0x20 = 0x42 is 'B'.
    const quint64 fromA = x + 0x0001000100010001ull * (0x8000 - u'a');
    const quint64 pastZ = x + 0x0001000100010001ull * (0x8000 - u'z' - 1);
    const quint64 lower = fromA & ~pastZ & highBits;
    return x - (lower >> 10);
}

bool SameAsciiCaseless(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    qsizetype i = 0;
    for (; i + 4 <= a.size(); i += 4)
        if (FoldedBlock(a.data() + i) != FoldedBlock(b.data() + i))
            return false;
    for (; i < a.size(); ++i)
        if (AsciiUpper(a[i].unicode()) != AsciiUpper(b[i].unicode()))
            return false;
    return true;
}

QString AsciiCapitals(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = QChar(AsciiUpper(c.unicode()));
    return result;
}

const QString &EnglishName()
{
    static const QString name = QStringLiteral("English");
    return name;
}

// Blanks as the run-time library's Trim sees them: every character up to the space.
QStringView TrimmedOfControls(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= u' ')
        ++from;
    while (to > from && text[to - 1].unicode() <= u' ')
        --to;
    return text.mid(from, to - from);
}

QString LineValue(QStringView line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return {};
    // Only the first '=' splits the line, so a value may contain more of them. Trimming comes
    // before unquoting, which keeps blanks inside the quotes. The size check leaves a lone quote
    // as it is.
    QStringView value = TrimmedOfControls(line.mid(equals + 1));
    if (value.size() > 1 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

// A byte-order mark names the encoding; without one the text is UTF-8 when it reads
// as UTF-8, else the system's ANSI code page.
QString DecodedText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    // Stateless makes a sequence cut off at the end of the bytes an error too, instead of state
    // kept for a next call. One invalid sequence anywhere sends the whole file to the ANSI code
    // page.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return System::TEncoding::GetEncoding(System::TEncoding::ANSICodePage()).GetString(bytes);
}

// Lines end at CR LF, LF or CR.
QList<QStringView> TextLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

TLocalizer *g_localizer = nullptr; // Not owned: TLocalization owns it.

} // namespace

bool operator==(const TTextKey &a, const TTextKey &b)
{
    return SameAsciiCaseless(a.Text, b.Text);
}

// Folds exactly as operator== does, so that equal keys have equal hashes, which QHash relies on;
// change both together.
size_t qHash(const TTextKey &key, size_t seed) noexcept
{
    // Multiply-and-rotate over folded blocks of four units, then the rest one by one.
    const QChar *units = key.Text.constData();
    const qsizetype size = key.Text.size();
    quint64 h = 0x9E3779B97F4A7C15ull ^ seed ^ quint64(size);
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4)
        h = std::rotl((h ^ FoldedBlock(units + i)) * 0xFF51AFD7ED558CCDull, 29);
    for (; i < size; ++i)
        h = std::rotl((h ^ AsciiUpper(units[i].unicode())) * 0xC4CEB9FE1A85EC53ull, 29);
    return size_t(h ^ (h >> 32));
}

TLocalizer::TLocalizer()
    : m_language(EnglishName()), m_currentLanguage(EnglishName()), m_languages{EnglishName()}
{
}

TLocalizer::~TLocalizer() = default;

void TLocalizer::SetLanguage(const QString &value)
{
    if (m_language == value)
        return;
    m_language = value;
    NotifyPropertyChanged(QStringLiteral("Language"));
}

void TLocalizer::SetCurrentLanguage(const QString &value)
{
    if (m_currentLanguage == value)
        return;
    m_currentLanguage = value;
    // Resolved before the notification, so that a listener calling Localize already gets the new
    // language.
    ResolveCurrentLanguage();
    NotifyPropertyChanged(QStringLiteral("CurrentLanguage"));
}

// Runs when the name changes and when InternLanguage adds a language, since a language may be
// chosen before its first text is registered: its ID is -1 until then.
void TLocalizer::ResolveCurrentLanguage()
{
    m_currentLanguageID.store(LanguageID(m_currentLanguage), std::memory_order_release);
    m_englishID.store(LanguageID(EnglishName()), std::memory_order_release);
    m_currentIsEnglish.store(SameAsciiCaseless(m_currentLanguage, EnglishName()),
                             std::memory_order_release);
}

int TLocalizer::LanguageID(const QString &name) const
{
    for (qsizetype i = 0; i < m_languageNames.size(); ++i)
        if (SameAsciiCaseless(m_languageNames[i], name))
            return int(i);
    return -1;
}

int TLocalizer::InternLanguage(const QString &name)
{
    int id = LanguageID(name);
    if (id < 0) {
        // Names are only ever appended, so the positions already stored in m_byTextID stay right.
        m_languageNames.append(name);
        id = int(m_languageNames.size() - 1);
        ResolveCurrentLanguage();
    }
    return id;
}

void TLocalizer::AddLanguageName(const QString &name)
{
    const auto caseless = [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    };
    const auto at = std::lower_bound(m_languages.begin(), m_languages.end(), name, caseless);
    if (at != m_languages.end() && QString::compare(*at, name, Qt::CaseInsensitive) == 0)
        return;
    m_languages.insert(at, name);
    NotifyPropertyChanged(QStringLiteral("Languages"));
}

void TLocalizer::RegisterText(const QString &language, const QString &textID,
                              const QString &text)
{
    const int languageID = InternLanguage(language);
    // The duplicate check precedes the empty check, so even an empty text raises when the pair is
    // already there. The language is interned in either case.
    if (Find(textID, languageID))
        throw System::Exception(System::FormatTranslated(
            "Text already exists in dictionary: %s %s", {textID, language}));
    if (text.isEmpty())
        return;
    // The entry's own copy of the characters, which the hash key views: a text made
    // over another's buffer (QString::fromRawData) must not leave the key dangling.
    QString ownedTextID = textID;
    ownedTextID.detach();
    m_dictionary.append(TTextEntry(language, ownedTextID, text));
    const TTextEntry &entry = m_dictionary.back();
    // An index stays valid when the list grows and its entries move; the characters the key views
    // do not move with them. When a text differing only in case is there already, the hash keeps
    // that first key and the new reference joins its list.
    m_byTextID[TTextKey{entry.TextID}].append(TEntryRef{languageID, int(m_dictionary.size() - 1)});
}

const TTextEntry *TLocalizer::Find(const QString &textID, int languageID) const
{
    if (languageID < 0)
        return nullptr;
    const auto found = m_byTextID.constFind(TTextKey{textID});
    if (found == m_byTextID.cend())
        return nullptr;
    for (const TEntryRef &ref : *found)
        if (ref.languageID == languageID)
            return &m_dictionary[ref.entry];
    return nullptr;
}

QString TLocalizer::Localize(const QString &textID) const
{
    if (const TTextEntry *entry =
            Find(textID, m_currentLanguageID.load(std::memory_order_acquire)))
        return entry->Text;
    // For "Open" without a translation, an English entry "Open file" gives "OPEN FILE", and
    // without an English entry the result is "###OPEN###". When English is current, the first
    // look-up has already tried this entry.
    if (const TTextEntry *english = Find(textID, m_englishID.load(std::memory_order_acquire)))
        return AsciiCapitals(english->Text);
    if (m_currentIsEnglish.load(std::memory_order_acquire))
        return textID;
    return QStringLiteral("###") + AsciiCapitals(textID) + QStringLiteral("###");
}

QString TLocalizer::Localize(const QString &textID, const QVariantList &args) const
{
    QString result;
    if (System::TryFormat(Localize(textID), args, result))
        return result;
    return System::Format(textID, args);
}

void TLocalizer::LoadLanguageFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw System::EInOutError(System::FormatTranslated(
            "Cannot open file \"%s\". %s", {QDir::toNativeSeparators(fileName),
                                            file.errorString()}));
    const QString text = DecodedText(file.readAll());

    // A text needs a language and a TextID from earlier lines: Language=German, TextID=Yes and
    // Text=Ja register one entry. Clearing the pending ID afterwards makes a second Text line
    // without a new TextID register nothing.
    QString language;
    QString pendingTextID;
    QString pendingText;
    for (const QStringView line : TextLines(text)) {
        if (line.startsWith(u"Language")) {
            const QString value = LineValue(line);
            // The first language that is not empty holds for the whole file; later ones are
            // ignored.
            if (language.isEmpty() && !value.isEmpty()) {
                language = value;
                AddLanguageName(language);
            }
        } else if (line.startsWith(u"TextID")) {
            // TextID is tested before Text because its lines start with "Text" as well.
            pendingTextID = LineValue(line);
        } else if (line.startsWith(u"Text")) {
            pendingText = LineValue(line);
            if (!language.isEmpty() && !pendingTextID.isEmpty()) {
                RegisterText(language, pendingTextID, pendingText);
                pendingTextID.clear();
                pendingText.clear();
            }
        }
    }
}

void TLocalizer::LoadLanguages(const QStringList &folders)
{
    for (const QString &folder : folders)
        for (const QString &fileName : FindLanguageFiles(folder))
            LoadLanguageFile(fileName);
}

void TLocalizer::LoadLanguages()
{
    LoadLanguages(LanguageFolders());
}

QStringList TLocalizer::LanguageFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder};
    const QString shared = QDir(programFolder).absoluteFilePath(QStringLiteral("../share/stelvane"));
    if (QFileInfo(shared).isDir())
        folders.append(QDir::cleanPath(shared));
    return folders;
}

QStringList TLocalizer::FindLanguageFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString &name :
         dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden, QDir::Name))
        files.append(dir.absoluteFilePath(name));
    return files;
}

TLocalizer *Localizer()
{
    return g_localizer;
}

// m_localizer is declared first and so built first, which the translator's reference to it needs.
TLocalization::TLocalization()
    : m_localizer(std::make_unique<TLocalizer>()),
      m_translator(std::make_unique<TLocalizerTranslator>(*m_localizer))
{
    g_localizer = m_localizer.get();
    QCoreApplication::installTranslator(m_translator.get());
}

TLocalization::~TLocalization()
{
    // The translator leaves Qt before it is destroyed, and it goes before the localizer it refers
    // to, which the member's destructor frees after this body.
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    g_localizer = nullptr;
}

TLocalizerTranslator::TLocalizerTranslator(const TLocalizer &localizer) : m_localizer(localizer)
{
}

QString TLocalizerTranslator::translate(const char *, const char *sourceText, const char *,
                                        int) const
{
    if (!sourceText)
        return {};
    // Context, disambiguation and plural number are ignored, so one English text has one
    // translation wherever it is used.
    return m_localizer.Localize(QString::fromUtf8(sourceText));
}

} // namespace Jorv::UI
