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
