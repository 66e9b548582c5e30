#include "System/UnicodeTools.h"

#include "System/Platform/TextRoutines.h"

#include <QCollator>
#include <QLocale>

#include <memory>

namespace Jorv::System {

// The equality behind every lookup of a schema object by name, so it is kept cheap:
// strings of different length are unequal before any character is looked at, and no
// lower-case copy is made. Folding only A to Z matches how SQLite itself compares
// names, so "Ä" and "ä" stay two different names here as they are in a database.
bool SameTextFast(const QString &A, const QString &B)
{
    const qsizetype length = A.size();
    if (length != B.size())
        return false;
    const QChar *a = A.constData();
    const QChar *b = B.constData();
    for (qsizetype i = 0; i < length; ++i) {
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

namespace {

// The case fold of C as far as it can equal a character below 0x80; 0 when it cannot
// (no needle holds NUL). The few characters above that fold into A to Z (the Kelvin
// sign to "k", the long s to "s") fold as Qt folds them.
char16_t FoldedTowardsAscii(char16_t C)
{
    if (C < 0x80)
        return (C >= u'A' && C <= u'Z') ? char16_t(C + (u'a' - u'A')) : C;
    const char16_t folded = QChar::toCaseFolded(C);
    return folded < 0x80 ? folded : 0;
}

} // namespace

bool ContainsAsciiWordNoCase(QStringView Text, QLatin1StringView Word)
{
    const qsizetype length = Word.size();
    if (length == 0)
        return true;
    const char16_t *text = Text.utf16();
    const char *word = Word.data();
    const qsizetype last = Text.size() - length;
    for (qsizetype i = 0; i <= last; ++i) {
        if (FoldedTowardsAscii(text[i]) != char16_t(word[0]))
            continue;
        qsizetype j = 1;
        while (j < length && FoldedTowardsAscii(text[i + j]) == char16_t(word[j]))
            ++j;
        if (j == length)
            return true;
    }
    return false;
}

// Opening a collator costs far more than a comparison, so each thread keeps one and
// opens a new one only when the default locale has changed since.
bool SameTextByLocale(const QString &A, const QString &B)
{
    if (A == B)
        return true;
    struct TLocaleCollator
    {
        QLocale Locale;
        QCollator Collator;
    };
    thread_local std::unique_ptr<TLocaleCollator> cached;
    const QLocale locale;
    if (!cached || cached->Locale != locale) {
        cached = std::make_unique<TLocaleCollator>(TLocaleCollator{locale, QCollator(locale)});
        cached->Collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return cached->Collator.compare(A, B) == 0;
}

} // namespace Jorv::System
