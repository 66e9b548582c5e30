/*
 * Checks the round trip between a tab's text and the text of its file. StoredForm gives the file's
 * text and RestoredText turns it back; a text that holds an encryption key goes to the secret
 * store, and the file gets a form that names the entry, or a note. The store is a map in memory
 * that a test can switch off or empty between the two calls. StoredForm also takes the file's
 * earlier text, which ties a second save to the entry of the first.
 */
#include "QtPrinters.h"

#include "Common/SQLTabFiles.h"
#include "Common/SecretStore.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <QMap>

#include <gtest/gtest.h>

// The text a tab file gets for a tab's text, and the tab's text it gives back. The
// secret store is an in-memory one here: the cases that matter are a store that does
// not answer and one that has lost an entry, which a real keyring does not do on
// demand; the real keyring runs in the keys-out-of-sight window check.

using namespace Stelvane;
using namespace Qt::StringLiterals;

namespace {

// While Available is false, writes and reads fail with a reason and leave Entries alone, so an
// entry written earlier can be read once the store answers again.
class TMemorySecretStore : public ISecretStore
{
public:
    bool WriteSecret(const QString &name, const QString &secret, QString *reason) override
    {
        if (!Available) {
            if (reason)
                *reason = u"no Secret Service on the session bus"_s;
            return false;
        }
        Entries[name] = secret;
        return true;
    }
    TSecretStatus ReadSecret(const QString &name, QString &secret, QString *reason) override
    {
        if (!Available) {
            if (reason)
                *reason = u"no Secret Service on the session bus"_s;
            return TSecretStatus::Unavailable;
        }
        // Asked first because value() gives an empty string for an absent name, which would pass
        // for a stored secret.
        if (!Entries.contains(name))
            return TSecretStatus::Missing;
        secret = Entries.value(name);
        return TSecretStatus::Found;
    }
    bool DeleteSecret(const QString &name, QString *) override
    {
        Entries.remove(name);
        return Available;
    }

    QMap<QString, QString> Entries;
    bool Available = true;
};

// The key stands in the middle statement, and the line breaks let a test tell the one-line stored
// form from the text itself.
const QString keyedTab = u"select 1;\nATTACH 'f2.db' AS s KEY 'tabSecret1';\nselect 2"_s;

class SQLTabFilesTest : public testing::Test
{
protected:
    // Declared before m_files, which is built on it: members are initialised in the order of their
    // declaration.
    TMemorySecretStore m_store;
    TSQLTabFiles m_files{m_store};
};

TEST_F(SQLTabFilesTest, ATextWithoutKeysIsWrittenAsItStands)
{
    // The word key as a plain string value does not make this a text that holds a key.
    EXPECT_EQ(m_files.StoredForm(u"select 'key'"_s, QString(), true), u"select 'key'"_s);
    EXPECT_EQ(m_files.RestoredText(u"select 'key'"_s), u"select 'key'"_s);
    EXPECT_TRUE(m_store.Entries.isEmpty());
}

TEST_F(SQLTabFilesTest, RememberedKeysTakeTheTextToTheStoreAndBack)
{
    const QString stored = m_files.StoredForm(keyedTab, QString(), true);
    EXPECT_FALSE(stored.contains(u"tabSecret1"_s)) << stored.toStdString();
    // trimmed() drops a line break at the end, so only one inside the text fails here.
    EXPECT_FALSE(stored.trimmed().contains(u'\n')) << stored.toStdString();
    EXPECT_FALSE(Jorv::SQLite3::MayHoldEncryptionKey(stored)) << stored.toStdString();
    EXPECT_FALSE(TSQLTabFiles::HoldsKeyInTheClear(stored));
    ASSERT_EQ(m_store.Entries.size(), 1);
    // The entry holds the whole text of the tab, not just the key.
    EXPECT_EQ(m_store.Entries.first(), keyedTab);
    EXPECT_EQ(m_files.RestoredText(stored), keyedTab);

    // Saved again, the tab keeps its entry; without its key, the entry goes.
    const QString edited = keyedTab + u";\nselect 3"_s;
    // Given the earlier form, the save writes to the same entry: the file's text stays equal and
    // the map still has one entry, now with the edited text.
    EXPECT_EQ(m_files.StoredForm(edited, stored, true), stored);
    ASSERT_EQ(m_store.Entries.size(), 1);
    EXPECT_EQ(m_store.Entries.first(), edited);
    EXPECT_EQ(m_files.StoredForm(u"select 4"_s, stored, true), u"select 4"_s);
    EXPECT_TRUE(m_store.Entries.isEmpty());
}

TEST_F(SQLTabFilesTest, KeysNotRememberedLeaveANoteAndNoEntry)
{
    const QString earlier = m_files.StoredForm(keyedTab, QString(), true);
    // The earlier form names an entry, so this save has to remove it as well as write the note.
    const QString note = m_files.StoredForm(keyedTab, earlier, false);
    EXPECT_TRUE(note.startsWith(u"-- Not saved: this tab held an encryption key, and keys are not remembered"_s))
        << note.toStdString();
    EXPECT_TRUE(TSQLTabFiles::IsNote(note));
    EXPECT_TRUE(m_store.Entries.isEmpty());
    // The note comes back as it is and, saved again, stays a note.
    EXPECT_EQ(m_files.RestoredText(note), note);
    EXPECT_FALSE(TSQLTabFiles::HoldsKeyInTheClear(note));
    EXPECT_EQ(m_files.StoredForm(note, note, false), note);
}

TEST_F(SQLTabFilesTest, AStoreThatDoesNotAnswerOrHasLostTheTextGivesANoteWhy)
{
    m_store.Available = false;
    const QString note = m_files.StoredForm(keyedTab, QString(), true);
    EXPECT_TRUE(TSQLTabFiles::IsNote(note)) << note.toStdString();
    EXPECT_TRUE(note.contains(u"no Secret Service on the session bus"_s)) << note.toStdString();
    EXPECT_FALSE(note.contains(u"tabSecret1"_s));

    m_store.Available = true;
    const QString stored = m_files.StoredForm(keyedTab, QString(), true);
    // Switched off only after the entry was written, so the read meets a store that refuses, not
    // an absent entry.
    m_store.Available = false;
    const QString unanswered = m_files.RestoredText(stored);
    EXPECT_TRUE(TSQLTabFiles::IsNote(unanswered)) << unanswered.toStdString();
    EXPECT_TRUE(unanswered.contains(u"did not answer"_s)) << unanswered.toStdString();
    m_store.Available = true;
    // The stored form now names an entry that is gone: ReadSecret answers Missing instead of
    // Unavailable, and the result is again a note.
    m_store.Entries.clear();
    EXPECT_TRUE(TSQLTabFiles::IsNote(m_files.RestoredText(stored)));
}

TEST_F(SQLTabFilesTest, AFileWrittenWithAKeyInTheClearIsToldApart)
{
    EXPECT_TRUE(TSQLTabFiles::HoldsKeyInTheClear(keyedTab));
    EXPECT_FALSE(TSQLTabFiles::HoldsKeyInTheClear(u"select 1"_s));
    EXPECT_FALSE(TSQLTabFiles::NamesStoredText(keyedTab));
    EXPECT_TRUE(TSQLTabFiles::NamesStoredText(m_files.StoredForm(keyedTab, QString(), true)));
}

struct TKeyFormCase
{
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char *Name;
    QString Text;
    QString Key;
};

void PrintTo(const TKeyFormCase &c, std::ostream *os)
{
    *os << c.Name;
}

class SQLTabFilesKeyForms : public testing::TestWithParam<TKeyFormCase>
{};

// Whatever form the key takes, the file never holds it, remembered or not.
TEST_P(SQLTabFilesKeyForms, NoFormOfKeyReachesTheFile)
{
    TMemorySecretStore store;
    TSQLTabFiles files(store);
    for (const bool remember : {false, true}) {
        const QString stored = files.StoredForm(GetParam().Text, QString(), remember);
        // Compared without regard to case, so a hex key written back in capitals fails too.
        EXPECT_FALSE(stored.contains(GetParam().Key, Qt::CaseInsensitive)) << remember << ": " << stored.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SQLTabFilesKeyForms,
    testing::Values(TKeyFormCase{"AttachKey", u"attach 'a.db' as a key 'formKey01'"_s, u"formKey01"_s},
                    TKeyFormCase{"Rekey", u"PRAGMA REKEY = 'formKey02'"_s, u"formKey02"_s},
                    TKeyFormCase{"HexKey", u"pragma hexkey('00ff00ff11')"_s, u"00ff00ff11"_s},
                    TKeyFormCase{"SchemaKey", u"PRAGMA \"s\".key='formKey03'"_s, u"formKey03"_s},
                    TKeyFormCase{"UriKey", u"ATTACH 'file:f.db?key=formKey04' AS u"_s, u"formKey04"_s},
                    TKeyFormCase{"UriHexKey", u"attach 'file:f.db?mode=ro&HEXKEY=0a0b0c0d' as u"_s, u"0a0b0c0d"_s},
                    TKeyFormCase{"InsideALongerScript",
                                 u"create table t(a);\ninsert into t values(1);\npragma rekey = 'formKey05';\n"
                                 "select * from t;"_s,
                                 u"formKey05"_s}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
