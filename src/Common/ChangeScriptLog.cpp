/*
 * Turns text into SQL comment lines and remembers the latest script of each object. Storing and
 * finding build the same key from alias and name, take the lock and search the key list from the
 * start.
 */
#include "Common/ChangeScriptLog.h"

#include <QStringList>

#include <mutex>

namespace Stelvane {

namespace {

// Two parallel lists under one lock: the key at index i owns the script at index i.
struct TChangeScriptStore
{
    // Held from the search to the last use of the index, since a removal by another thread would
    // shift the entries.
    std::mutex Lock;
    QStringList Keys;
    QStringList Scripts;
};

TChangeScriptStore &ChangeScriptStore()
{
    // Created on the first call; C++ makes that initialization happen once even when threads race.
    static TChangeScriptStore store;
    return store;
}

QString ChangeScriptLogAsciiLower(const QString &Text)
{
    QString result = Text;
    for (QChar &c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return result;
}

qsizetype ChangeScriptLogIndexOf(const QStringList &Keys, const QString &Key)
{
    // Keys are already lower case in their ASCII letters; the comparison without case
    // also matches keys whose other letters differ only in case.
    for (qsizetype i = 0; i < Keys.size(); ++i)
        if (Keys.at(i).compare(Key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QString CommentLines(const QString &Text)
{
    if (Text.isEmpty())
        return {};
    QString result;
    qsizetype start = 0;
    const qsizetype length = Text.size();
    while (start < length) {
        qsizetype end = start;
        while (end < length && Text.at(end) != u'\r' && Text.at(end) != u'\n')
            ++end;
        result += QStringLiteral("-- ") + Text.mid(start, end - start) + QStringLiteral("\r\n");
        // Takes CR LF as one line end. In "a\r\nb" the scan stops at 1, end moves to 2 and the
        // next line starts at 3; otherwise an empty comment would follow "a".
        if (end < length && Text.at(end) == u'\r' && end + 1 < length && Text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return result;
}

QString RunOutcomeComment(const QString &ErrorText)
{
    if (ErrorText.trimmed().isEmpty())
        return QStringLiteral("-- This executed with no errors.\r\n");
    // The prefix is added before splitting, so only the first line carries it.
    return CommentLines(QStringLiteral("Error: ") + ErrorText);
}

QString LastChangeScriptKey(const QString &Alias, const QString &Name)
{
    // The separator keeps the pairs "ab", "c" and "a", "bc" apart.
    return ChangeScriptLogAsciiLower(Alias) + QChar(1) + ChangeScriptLogAsciiLower(Name);
}

void StoreLastChangeScript(const QString &Alias, const QString &Name, const QString &Script)
{
    if (Name.trimmed().isEmpty())
        return;
    const QString key = LastChangeScriptKey(Alias, Name);
    TChangeScriptStore &store = ChangeScriptStore();
    const std::lock_guard<std::mutex> guard(store.Lock);
    const qsizetype index = ChangeScriptLogIndexOf(store.Keys, key);
    if (!Script.trimmed().isEmpty()) {
        if (index < 0) {
            store.Keys.append(key);
            store.Scripts.append(Script);
        } else {
            store.Scripts[index] = Script;
        }
    } else if (index >= 0) {
        // Both lists lose the same index, or later keys would point to the wrong scripts.
        store.Keys.removeAt(index);
        store.Scripts.removeAt(index);
    }
}

QString FindLastChangeScript(const QString &Alias, const QString &Name)
{
    TChangeScriptStore &store = ChangeScriptStore();
    const std::lock_guard<std::mutex> guard(store.Lock);
    const qsizetype index = ChangeScriptLogIndexOf(store.Keys, LastChangeScriptKey(Alias, Name));
    return index < 0 ? QString() : store.Scripts.at(index);
}

} // namespace Stelvane
