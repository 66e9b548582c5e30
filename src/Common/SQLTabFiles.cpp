#include "Common/SQLTabFiles.h"

#include "Common/SecretStore.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <QCoreApplication>
#include <QRandomGenerator>

// A tab's file keeps only what may lie on disk: the file of a keyed tab holds a comment
// line, so that opened by hand it still reads as SQL and says what became of the text.
// The line that names a secret store entry ends in tabKeyringPrefix and the entry's
// handle (16 random bytes in Base64, as the settings file names its keys); a note line
// begins with tabNotePrefix. Neither may itself look like a text with a key, or the
// next save would take it for one.

namespace Stelvane {

namespace {

const QString tabKeyringPrefix = QStringLiteral("{StelvaneKeyring}");
const QString tabNotePrefix = QStringLiteral("-- Not saved: ");
constexpr int tabHandleSize = 16;

QString TabText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

QString Note(const QString &why)
{
    return tabNotePrefix + why;
}

QString NewTabHandle()
{
    QByteArray bytes(tabHandleSize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64());
}

// The handle the stored text names; empty when it names none.
QString HandleOf(const QString &stored)
{
    const QString line = stored.trimmed();
    if (!line.startsWith(QLatin1String("--")) || line.contains(u'\n'))
        return {};
    const qsizetype at = line.lastIndexOf(tabKeyringPrefix);
    if (at < 0)
        return {};
    const QString handle = line.mid(at + tabKeyringPrefix.size());
    const auto decoded = QByteArray::fromBase64Encoding(handle.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != tabHandleSize)
        return {};
    return handle;
}

} // namespace

TSQLTabFiles::TSQLTabFiles(ISecretStore &secrets)
    : m_secrets(secrets)
{}

QString TSQLTabFiles::StoredForm(const QString &Text, const QString &Previous, bool RememberKeys)
{
    const QString previousHandle = HandleOf(Previous);
    if (!Jorv::SQLite3::MayHoldEncryptionKey(Text)) {
        if (!previousHandle.isEmpty())
            m_secrets.DeleteSecret(previousHandle);
        return Text;
    }
    if (!RememberKeys) {
        if (!previousHandle.isEmpty())
            m_secrets.DeleteSecret(previousHandle);
        return Note(TabText("this tab held an encryption key, and keys are not remembered "
                            "(Tools > Options, RememberEncryptionKeys)."));
    }
    const QString handle = previousHandle.isEmpty() ? NewTabHandle() : previousHandle;
    QString reason;
    if (!m_secrets.WriteSecret(handle, Text, &reason))
        return Note(TabText("this tab held an encryption key, and the desktop's keyring did not take it: ") + reason);
    return TabText("-- This tab's text holds an encryption key and is kept in the desktop's keyring ")
           + tabKeyringPrefix + handle;
}

QString TSQLTabFiles::RestoredText(const QString &Stored)
{
    const QString handle = HandleOf(Stored);
    if (handle.isEmpty())
        return Stored;
    QString text;
    QString reason;
    switch (m_secrets.ReadSecret(handle, text, &reason)) {
    case TSecretStatus::Found:
        return text;
    case TSecretStatus::Missing:
        return Note(TabText("the desktop's keyring no longer holds this tab's text."));
    case TSecretStatus::Unavailable:
        break;
    }
    return Note(TabText("this tab's text is kept in the desktop's keyring, which did not answer: ") + reason);
}

bool TSQLTabFiles::HoldsKeyInTheClear(const QString &Stored)
{
    return HandleOf(Stored).isEmpty() && !IsNote(Stored) && Jorv::SQLite3::MayHoldEncryptionKey(Stored);
}

bool TSQLTabFiles::IsNote(const QString &Text)
{
    return Text.startsWith(tabNotePrefix) && !Text.trimmed().contains(u'\n');
}

bool TSQLTabFiles::NamesStoredText(const QString &Stored)
{
    return !HandleOf(Stored).isEmpty();
}

void TSQLTabFiles::ForgetStored(const QString &Stored)
{
    const QString handle = HandleOf(Stored);
    if (!handle.isEmpty())
        m_secrets.DeleteSecret(handle);
}

} // namespace Stelvane
