#pragma once

#include <QString>

namespace Stelvane {

class ISecretStore;

// What the file of an unsaved SQL tab ("Query_N.sql" in the settings folder) holds, so
// that no key typed in a tab reaches the disk in the clear. A text that may hold a key
// (MayHoldEncryptionKey) is kept in the secret store when keys are remembered, and the
// file holds one comment line that names its entry there; otherwise the text is not
// kept, and the file holds one comment line that says why. Any other text is written
// as it stands. Scripts saved under a name of the user's own are not these files.
class TSQLTabFiles
{
public:
    explicit TSQLTabFiles(ISecretStore &secrets);

    // The text to write for a tab whose text is Text, into a file that held Previous
    // (empty for a new file). An entry of the secret store that Previous names is
    // reused for the new text, and removed when the new text goes to the file.
    QString StoredForm(const QString &Text, const QString &Previous, bool RememberKeys);
    // The tab's text from what its file holds: the text kept in the secret store, a
    // one-line note when it is not there, or the file's text itself.
    QString RestoredText(const QString &Stored);
    // Whether a file's text holds a key in the clear (written by an earlier version),
    // and so has to be replaced by its stored form.
    static bool HoldsKeyInTheClear(const QString &Stored);
    // Whether a tab's text is one of the notes this class writes in place of a text.
    static bool IsNote(const QString &Text);
    // Whether a file's text names an entry of the secret store.
    static bool NamesStoredText(const QString &Stored);
    // Removes the secret store's entry that a file's text names, if it names one.
    void ForgetStored(const QString &Stored);

private:
    ISecretStore &m_secrets;
};

} // namespace Stelvane
