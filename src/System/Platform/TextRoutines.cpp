#include "System/Platform/TextRoutines.h"

#include <algorithm>

namespace Jorv::System {

// Text routines of the toolkit the design was written against. Their case folding is
// deliberately ASCII-only: they serve SQL words and names, whose comparison in SQLite
// folds only A to Z, and a locale-aware fold would make two names that SQLite keeps
// apart look like one.

QString LowerCase(const QString &S)
{
    QString result = S;
    for (QChar &c : result)
        c = AsciiLower(c);
    return result;
}

int CompareText(const QString &A, const QString &B)
{
    const qsizetype common = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = int(AsciiLower(A[i]).unicode()) - int(AsciiLower(B[i]).unicode());
        if (difference != 0)
            return difference;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

QString Trim(const QString &S)
{
    qsizetype first = 0;
    qsizetype last = S.size() - 1;
    while (first <= last && S[first].unicode() <= u' ')
        ++first;
    while (last >= first && S[last].unicode() <= u' ')
        --last;
    return S.mid(first, last - first + 1);
}

QString QuotedStr(const QString &S)
{
    QString result;
    result.reserve(S.size() + 2);
    result += u'\'';
    for (const QChar c : S) {
        if (c == u'\'')
            result += u'\'';
        result += c;
    }
    result += u'\'';
    return result;
}

QString CommaText(const QStringList &Items)
{
    QString text;
    for (qsizetype i = 0; i < Items.size(); ++i) {
        if (i > 0)
            text += u',';
        const QString &item = Items.at(i);
        const bool quoted = std::any_of(item.cbegin(), item.cend(), [](QChar c) {
            return c == u' ' || c == u',' || c == u'"';
        });
        if (!quoted) {
            text += item;
            continue;
        }
        text += u'"';
        for (QChar c : item) {
            if (c == u'"')
                text += u'"';
            text += c;
        }
        text += u'"';
    }
    return text;
}

} // namespace Jorv::System
