// Editable results of the SQL dataset: which table and key a result gets, the hidden
// rowid columns a plain select of one table is given, and writing rows back. The shell
// makes the files and judges the rows before and after.
#include "DatabaseTestSupport.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

QString EditingShell(const QString &File, const QString &SQL, bool Header = false)
{
    QStringList arguments;
    if (Header)
        arguments.append(u"-header"_s);
    arguments << File << SQL;
    const auto run = DriverTestSupport::RunShell(arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output;
}

const QString &EditingAnalysisFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(u"analysis.db"_s);
        const auto run = Cli(path, u"create table t(a, b);"
                                   "insert into t values (1, 'one'), (2, 'two'), (null, 'three');"
                                   "create table k(id integer primary key, name text);"
                                   "insert into k values (7, 'seven');"
                                   "create table kt(code text primary key, name text);"
                                   "create table allaliases(rowid, _rowid_, oid);"
                                   "create table w(a, b, primary key (a, b)) without rowid;"
                                   "insert into w values (1, 2);"
                                   "create table u(k, x);"
                                   "create view v as select a, b from t;"
                                   "create view vx as select a + 1 as n, b from t;"
                                   "create table s(id integer primary key autoincrement, x);"
                                   "insert into s(x) values ('x');"_s);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }();
    return file;
}

// The analysis the open runs on a statement, without the open around it.
class TEditingAnalysisProbe : public TDLSQLDataSet
{
public:
    bool RefuseRewrite = false;

    // The statement the dataset would open.
    QString Analyse(QString SQL)
    {
        FFieldInfoRecs.clear();
        FTableInfoRecs.clear();
        if (Database()->IsSimpleSelect(SQL)) {
            try {
                AddHiddenKeyColumns(SQL);
            } catch (const System::Exception &) {
                FFieldInfoRecs.clear();
                FTableInfoRecs.clear();
            }
        }
        AnalyseKeys();
        return SQL;
    }
    bool Editable() const { return FCanModify; }
    bool WrittenKeyKnown() const { return FWrittenRowKeyKnown; }
    qint64 WrittenKey() const { return FWrittenRowKey; }
    bool RowsMoved() const { return FRowsMayHaveMoved; }
    QStringList HiddenNames() const
    {
        QStringList names;
        for (const TFieldInfoRec &field : FFieldInfoRecs) {
            if (field.Hidden)
                names.append(field.FinalName);
        }
        return names;
    }

protected:
    bool AcceptsRewrittenSelect(const QString &SQL) override
    {
        return !RefuseRewrite && TDLSQLDataSet::AcceptsRewrittenSelect(SQL);
    }
};

enum TEditingReason { erNone, erNoSingleTable, erNoKey, erSystemTable };

QString EditingReasonText(TEditingReason Reason)
{
    switch (Reason) {
    case erNone:
        return {};
    case erNoSingleTable:
        return u"The result draws on more than one table, so there is no single row to update."_s;
    case erNoKey:
        return u"The rows cannot be told apart, so there is no way to say which one to update."_s;
    case erSystemTable:
        return u"This is a table SQLite maintains itself."_s;
    }
    return {};
}

struct TEditingKeysCase
{
    const char *Name;
    const char *SQL;
    bool RefuseRewrite;
    const char *Hidden;      // FinalNames of the hidden records, joined by ","
    const char *Keys;        // KeyFieldNames/OriginKeyFieldNames
    const char *Table;       // the internal table name
    TEditingReason Reason;
};

class SQLDataSetEditingKeys : public ::testing::TestWithParam<TEditingKeysCase>
{};

TEST_P(SQLDataSetEditingKeys, TableKeyAndReason)
{
    const TEditingKeysCase &c = GetParam();
    auto db = NewConnection(EditingAnalysisFixture());
    db->Open();
    db->Attach(EditingAnalysisFixture(), u"my db"_s, {});
    TEditingAnalysisProbe probe;
    probe.SetDatabase(db.get());
    probe.RefuseRewrite = c.RefuseRewrite;
    const QString sql = QString::fromLatin1(c.SQL);
    const QString opened = probe.Analyse(sql);

    EXPECT_EQ(probe.HiddenNames().join(u','), QString::fromLatin1(c.Hidden));
    EXPECT_EQ(probe.KeyFieldNames() + u'/' + probe.OriginKeyFieldNames(),
              QString::fromLatin1(c.Keys));
    EXPECT_EQ(probe.InternalTableName(), QString::fromLatin1(c.Table));
    EXPECT_EQ(probe.CannotModifyReason(), EditingReasonText(c.Reason));
    EXPECT_EQ(probe.Editable(), c.Reason == erNone);
    if (probe.HiddenNames().isEmpty()) {
        EXPECT_EQ(opened, sql) << "a statement without hidden columns is opened as written";
    }
    // Every key names a field of the result, and every origin key a column of the table.
    QStringList fields;
    for (const TFieldInfoRec &field : probe.FieldInfoRecs())
        fields.append(field.FinalName);
    for (const QString &key : probe.KeyFieldNames().split(u';', Qt::SkipEmptyParts))
        EXPECT_TRUE(fields.contains(Data::DequoteIdentifier(key))) << key.toStdString();
    if (probe.TableInfoRecs().size() == 1) {
        const TTableInfoRec &table = probe.TableInfoRecs().first();
        QStringList columns
            = EditingShell(EditingAnalysisFixture(),
                           u"attach '%1' as [my db]; select name from pragma_table_info('%2', '%3');"_s
                               .arg(EditingAnalysisFixture(), Data::DequoteIdentifier(table.TableName),
                                    Data::DequoteIdentifier(table.DatabaseName.isEmpty()
                                                                ? u"main"_s
                                                                : table.DatabaseName)))
                  .split(u'\n', Qt::SkipEmptyParts);
        columns.append(u"rowid"_s);
        for (const QString &key : probe.OriginKeyFieldNames().split(u';', Qt::SkipEmptyParts))
            EXPECT_TRUE(columns.contains(Data::DequoteIdentifier(key))) << key.toStdString();
    }
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SQLDataSetEditingKeys,
    ::testing::Values(
        TEditingKeysCase{"star", "select * from t", false, "stelvane._t_rowid_0",
                         "stelvane._t_rowid_0/rowid", "t", erNone},
        TEditingKeysCase{"selected_rowid", "select rowid, * from t", false, "", "rowid/rowid",
                         "t", erNone},
        TEditingKeysCase{"one_column_aliased_table", "select x.b from t x", false,
                         "stelvane._t_rowid_0", "stelvane._t_rowid_0/rowid", "t", erNone},
        TEditingKeysCase{"quoted_schema", "select * from [my db].t", false,
                         "stelvane.mydb_t_rowid_0", "stelvane.mydb_t_rowid_0/rowid",
                         "[my db].t", erNone},
        // The INTEGER PRIMARY KEY is the rowid: shown, it is the key, also renamed.
        TEditingKeysCase{"integer_key_is_the_rowid", "select * from k", false, "", "id/id", "k",
                         erNone},
        TEditingKeysCase{"integer_key_renamed", "select name, id as n from k", false, "",
                         "n/id", "k", erNone},
        TEditingKeysCase{"integer_key_not_shown", "select name from k", false,
                         "stelvane._k_rowid_0", "stelvane._k_rowid_0/rowid", "k", erNone},
        TEditingKeysCase{"text_key_still_gets_rowid", "select * from kt", false,
                         "stelvane._kt_rowid_0", "stelvane._kt_rowid_0/rowid", "kt", erNone},
        TEditingKeysCase{"without_rowid", "select * from w", false, "", "[a];[b]/[a];[b]", "w",
                         erNone},
        TEditingKeysCase{"every_rowid_name_taken", "select * from allaliases", false, "", "/",
                         "allaliases", erNoKey},
        TEditingKeysCase{"join", "select a, k from t join u on a = k", false, "", "/", "",
                         erNoSingleTable},
        TEditingKeysCase{"two_tables", "select * from t, u", false, "", "/", "",
                         erNoSingleTable},
        TEditingKeysCase{"expression", "select a + 1 from t", false, "", "/", "",
                         erNoSingleTable},
        TEditingKeysCase{"sqlite_sequence", "select * from sqlite_sequence", false,
                         "stelvane._sqlite_sequence_rowid_0",
                         "stelvane._sqlite_sequence_rowid_0/rowid", "sqlite_sequence",
                         erSystemTable},
        TEditingKeysCase{"view_of_plain_columns", "select * from v", false, "", "[a];[b]/[a];[b]",
                         "v", erNone},
        TEditingKeysCase{"view_qualified_and_twice", "select v.a, a from v", false, "",
                         "[a];[a_1]/[a];[a]", "v", erNone},
        // A row is found by the view's own columns, whatever the result calls them.
        TEditingKeysCase{"view_columns_renamed", "select a as b, b as a from v", false, "",
                         "[b];[a]/[a];[b]", "v", erNone},
        // Refused, the statement is keyed as it was written, or not at all.
        TEditingKeysCase{"refused_text_key", "select * from kt", true, "", "[code]/[code]",
                         "kt", erNone},
        TEditingKeysCase{"refused_no_key", "select * from t", true, "", "/", "t", erNoKey}),
    [](const auto &info) { return std::string(info.param.Name); });

// The rewritten select shows the table's own rows, each beside its rowid under the
// hidden column's name.
TEST(SQLDataSetEditingHidden, RewrittenSelectShowsEachRowWithItsRowid)
{
    const QString file = EditingAnalysisFixture();
    auto db = NewConnection(file);
    db->Open();
    TEditingAnalysisProbe probe;
    probe.SetDatabase(db.get());
    const struct
    {
        const char *SQL;
        const char *Same; // the same rows, by the shell
    } cases[] = {
        {"select * from t", "select a, b, rowid as [stelvane._t_rowid_0] from t"},
        {"select b from t x where x.a > 1 order by b",
         "select b, rowid as [stelvane._t_rowid_0] from t where a > 1 order by b"},
        {"  select b, a from t;  ", "select b, a, rowid as [stelvane._t_rowid_0] from t"},
    };
    for (const auto &c : cases) {
        const QString opened = probe.Analyse(QString::fromLatin1(c.SQL));
        EXPECT_NE(opened, QString::fromLatin1(c.SQL).trimmed());
        EXPECT_EQ(EditingShell(file, opened + u';', true),
                  EditingShell(file, QString::fromLatin1(c.Same) + u';', true))
            << opened.toStdString();
    }
}

// Fields made before opening choose the columns; the hidden key gets a field of its own.
TEST(SQLDataSetEditingHidden, FieldsMadeBeforeOpeningGetTheHiddenKeyField)
{
    const QString file = EditingAnalysisFixture();
    auto db = NewConnection(file);
    db->Open();
    TEditingAnalysisProbe probe;
    probe.SetDatabase(db.get());
    auto *b = new System::TWideStringField(&probe);
    b->SetFieldName(u"b"_s);
    b->SetDataSet(&probe);
    const QString opened = probe.Analyse(u"select * from t"_s);
    EXPECT_EQ(EditingShell(file, opened + u';', true),
              EditingShell(file, u"select b, rowid as [stelvane._t_rowid_0] from t;"_s, true));
    System::TField *hidden = probe.FindField(u"stelvane._t_rowid_0"_s);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->DataType(), System::ftLargeint);
    EXPECT_FALSE(hidden->Visible());
    EXPECT_TRUE(hidden->ReadOnly());
    // The rowid's own name, as the origin of every field is its column's raw name.
    EXPECT_EQ(hidden->Origin(), u"rowid");
    EXPECT_EQ(probe.KeyFieldNames(), u"stelvane._t_rowid_0");

    // A second analysis finds the field there and makes no other.
    probe.Analyse(u"select * from t"_s);
    EXPECT_EQ(probe.FieldCount(), 2);
}

TEST(SQLDataSetEditingHidden, KeepIdentifierCharsDropsWhatAnIdentifierCannotHold)
{
    EXPECT_EQ(KeepIdentifierChars(u"\"my db\".[t-1]_x"_s), u"mydbt1_x");
    EXPECT_EQ(KeepIdentifierChars(u"Zähler`€"_s), u"Zähler€");
    EXPECT_EQ(KeepIdentifierChars(QString()), QString());
}

// A file made by the shell, a connection on it and a dataset over one statement.
class TEditingSession
{
public:
    explicit TEditingSession(const QString &Schema)
    {
        File = FFolder.filePath(u"edit.db"_s);
        const auto run = Cli(File, Schema);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        Db = NewConnection(File);
        Db->Open();
        Db->SetBeforeExecute(TSQLEvent(&Log, &TEditingStatementLog::Executed));
        DataSet = std::make_unique<TEditingAnalysisProbe>();
        DataSet->SetDatabase(Db.get());
    }
    ~TEditingSession()
    {
        DataSet.reset();
        Db.reset();
    }

    void Open(const QString &SQL)
    {
        DataSet->SetSQLStr(SQL);
        DataSet->Open();
    }
    QString Shell(const QString &SQL) const { return EditingShell(File, SQL + u';'); }
    // The active record, fields joined by "|", as the shell prints a row.
    QString CurrentRow(const QStringList &Fields) const
    {
        QStringList values;
        for (const QString &name : Fields)
            values.append(DataSet->FieldByName(name)->AsString());
        return values.join(u'|') + u'\n';
    }
    bool Executed(const QString &SQL) const { return Log.Texts.contains(SQL); }

    class TEditingStatementLog : public QObject
    {
    public:
        void Executed(QObject *, const QString &SQL) { Texts.append(SQL); }
        QStringList Texts;
    };

    QString File;
    TEditingStatementLog Log;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TEditingAnalysisProbe> DataSet;

private:
    QTemporaryDir FFolder;
};

const char *const EditingRowsSchema = "create table t(a, b);"
                                      "insert into t values (1, 'one'), (2, 'two'), "
                                      "(3, 'three'), (4, 'four');";

// Through select * from t and its hidden key: the row written is that row alone.
TEST(SQLDataSetEditingWrite, EditAndDeleteChangeThatRowAlone)
{
    {
        TEditingSession session(QString::fromLatin1(EditingRowsSchema));
        const QString before = session.Shell(u"select rowid, * from t"_s);
        session.Open(u"select * from t"_s);
        session.DataSet->Next();
        session.DataSet->Next();
        session.DataSet->Edit();
        session.DataSet->FieldByName(u"b"_s)->SetAsString(u"THREE"_s);
        session.DataSet->Post();
        EXPECT_EQ(session.Shell(u"select rowid, * from t"_s),
                  QString(before).replace(u"3|3|three\n"_s, u"3|3|THREE\n"_s));
        EXPECT_TRUE(session.Executed(u"update [t] set [b] = ? where [rowid] = ?"_s))
            << session.Log.Texts.join(u'\n').toStdString();
        EXPECT_EQ(session.CurrentRow({u"a"_s, u"b"_s}), u"3|THREE\n");
    }
    {
        TEditingSession session(QString::fromLatin1(EditingRowsSchema));
        session.Open(u"select * from t"_s);
        session.DataSet->Next();
        session.DataSet->Delete();
        EXPECT_EQ(session.Shell(u"select rowid, * from t"_s), u"1|1|one\n3|3|three\n4|4|four\n");
        EXPECT_TRUE(session.Executed(u"delete from [t] where [rowid] = ?"_s));
        EXPECT_EQ(session.CurrentRow({u"a"_s}), u"3\n");
    }
}

// Keyed by its INTEGER PRIMARY KEY, a row is found by the key's old value, also when the
// edit changes the key.
TEST(SQLDataSetEditingWrite, IntegerKeyEditFindsTheRowByItsOldKey)
{
    for (const bool keyset : {false, true}) {
        TEditingSession session(
            u"create table d(id integer primary key, name); insert into d values (1, 'one'), "
            "(2, 'two'), (3, 'three');"_s);
        session.DataSet->SetKeysetPaging(keyset);
        session.Open(u"select * from d"_s);
        ASSERT_EQ(session.DataSet->KeyFieldNames(), u"id") << "keyset " << keyset;
        session.DataSet->Next();
        session.DataSet->Edit();
        session.DataSet->FieldByName(u"id"_s)->SetAsInteger(20);
        session.DataSet->FieldByName(u"name"_s)->SetAsString(u"TWO"_s);
        session.DataSet->Post();
        EXPECT_EQ(session.Shell(u"select rowid, * from d"_s), u"1|1|one\n3|3|three\n20|20|TWO\n")
            << "keyset " << keyset;
        EXPECT_EQ(session.CurrentRow({u"id"_s, u"name"_s}), u"20|TWO\n") << "keyset " << keyset;
        session.DataSet->Delete();
        EXPECT_EQ(session.Shell(u"select rowid, * from d"_s), u"1|1|one\n3|3|three\n")
            << "keyset " << keyset;
    }
}

// A view is keyed on all its columns; a NULL among them is compared with "is".
TEST(SQLDataSetEditingWrite, NullKeyValueOfAViewIsFoundThroughIs)
{
    TEditingSession session(
        u"create table nv(a, b); insert into nv values (null, 'x'), (1, 'y');"
        "create view vnv as select a, b from nv;"
        "create trigger vnv_u instead of update on vnv begin "
        "update nv set b = new.b where a is old.a and b is old.b; end;"_s);
    session.Open(u"select * from vnv"_s);
    ASSERT_EQ(session.DataSet->CannotModifyReason(), QString());
    session.DataSet->Edit();
    session.DataSet->FieldByName(u"b"_s)->SetAsString(u"z"_s);
    session.DataSet->Post();
    EXPECT_TRUE(session.Executed(u"update [vnv] set [b] = ? where [a] is ? and [b] = ? and "
                                 "(select count(*) from [vnv] where [a] is ? and [b] = ?) = 1"_s))
        << session.Log.Texts.join(u'\n').toStdString();
    EXPECT_EQ(session.Shell(u"select a, b from nv"_s), u"|z\n1|y\n");
}

// Another connection deletes the row the dataset is editing: the post says so, the edit
// stays in the dataset, and the file is as the other connection left it. The delete of a
// row deleted meanwhile says the same and keeps the row.
TEST(SQLDataSetEditingWrite, PostOfARowDeletedMeanwhileKeepsTheEditAndSaysSo)
{
    for (const bool keyset : {false, true}) {
        SCOPED_TRACE(keyset ? "keyset pager" : "stepping pager");
        TEditingSession session(QString::fromLatin1(EditingRowsSchema));
        session.DataSet->SetKeysetPaging(keyset);
        session.Open(u"select * from t"_s);
        session.DataSet->Next();
        session.DataSet->Next();
        session.DataSet->Edit();
        session.DataSet->FieldByName(u"b"_s)->SetAsString(u"THREE"_s);

        auto other = NewConnection(session.File);
        other->Open();
        other->Execute(u"delete from t where a = 3"_s);
        const QString after = session.Shell(u"select rowid, * from t"_s);
        try {
            session.DataSet->Post();
            ADD_FAILURE() << "the post reported no error";
        } catch (const System::Exception &e) {
            EXPECT_EQ(e.Message(), u"No row was updated: the row no longer exists or its key changed.");
        }
        EXPECT_EQ(session.DataSet->State(), System::dsEdit);
        EXPECT_EQ(session.CurrentRow({u"a"_s, u"b"_s}), u"3|THREE\n");
        EXPECT_EQ(session.Shell(u"select rowid, * from t"_s), after);
        session.DataSet->Cancel();

        other->Execute(u"delete from t where a = 4"_s);
        session.DataSet->Next();
        ASSERT_EQ(session.CurrentRow({u"a"_s}), u"4\n");
        EXPECT_THROW(session.DataSet->Delete(), System::Exception);
        EXPECT_EQ(session.CurrentRow({u"a"_s}), u"4\n");
        EXPECT_EQ(session.Shell(u"select rowid, * from t"_s), u"1|1|one\n2|2|two\n");
    }
}

// Refused, the hidden column never reaches the open: the statement is keyed as written
// or stays read-only.
TEST(SQLDataSetEditingWrite, RefusedRewriteOpensTheStatementAsWritten)
{
    TEditingSession session(
        QString::fromLatin1(EditingRowsSchema)
        + u"create table k(id text primary key, name); insert into k values (7, 'seven');"_s);
    session.DataSet->RefuseRewrite = true;
    session.Open(u"select * from k"_s);
    EXPECT_EQ(session.DataSet->FieldCount(), 2);
    EXPECT_EQ(session.DataSet->KeyFieldNames(), u"[id]");
    session.DataSet->Edit();
    session.DataSet->FieldByName(u"name"_s)->SetAsString(u"sieben"_s);
    session.DataSet->Post();
    EXPECT_EQ(session.Shell(u"select * from k"_s), u"7|sieben\n");
    session.DataSet->Close();

    session.Open(u"select * from t"_s);
    EXPECT_EQ(session.DataSet->FieldCount(), 2);
    EXPECT_EQ(session.DataSet->CannotModifyReason(), EditingReasonText(erNoKey));
    EXPECT_THROW(session.DataSet->Edit(), System::Exception);
}

// A default and a trigger change the inserted row; read again, it is the shell's row and
// the cursor stands on it.
TEST(SQLDataSetEditingWrite, InsertReadAgainShowsDefaultsAndTriggerEffects)
{
    // Inserted before the first row, the row still lands at the end of the result: only
    // its key, read again, takes the cursor there.
    for (const bool keyset : {false, true})
    for (const bool append : {false, true}) {
        TEditingSession session(
            u"create table d(id integer primary key, name text, created text default 'by "
            "default', note text);"
            "create trigger d_ai after insert on d begin "
            "update d set note = 'seen ' || new.name where id = new.id; end;"
            "insert into d(name) values ('first'), ('second');"_s);
        session.DataSet->SetKeysetPaging(keyset);
        session.Open(u"select * from d"_s);
        if (append)
            session.DataSet->Append();
        else
            session.DataSet->Insert();
        session.DataSet->FieldByName(u"name"_s)->SetAsString(u"third"_s);
        session.DataSet->Post();
        EXPECT_EQ(session.CurrentRow({u"id"_s, u"name"_s, u"created"_s, u"note"_s}),
                  session.Shell(u"select * from d where rowid = (select max(rowid) from d)"_s))
            << "keyset " << keyset << " append " << append;
        EXPECT_EQ(session.DataSet->LastRecNo(), 3) << "keyset " << keyset << " append " << append;
    }
}

// Under keyset paging and without reading the row again, the last inserted rowid is
// the new key only when the insert was the one change.
TEST(SQLDataSetEditingWrite, InsertKeyIsTrustedOnlyAfterASingleChange)
{
    const struct
    {
        const char *Name;
        const char *Trigger;
        bool Trusted;
    } cases[] = {
        {"plain", "", true},
        {"trigger_writes_another_row",
         "create trigger e_ai after insert on e begin insert into elog values (new.id); end;",
         false},
    };
    for (const auto &c : cases) {
        TEditingSession session(u"create table e(id integer primary key, name);"
                                "create table elog(id);"
                                "insert into e(name) values ('one'), ('two');"_s
                                + QString::fromLatin1(c.Trigger));
        session.DataSet->SetKeysetPaging(true);
        session.DataSet->SetRefreshAfterPost(false);
        session.Open(u"select * from e"_s);
        ASSERT_EQ(session.DataSet->ScrollStrategy(), ssKeyset) << c.Name;
        const qint64 changes = session.Db->GetTotalChanges();
        session.DataSet->Append();
        session.DataSet->FieldByName(u"name"_s)->SetAsString(u"three"_s);
        session.DataSet->Post();
        EXPECT_EQ(session.Db->GetTotalChanges() - changes, c.Trusted ? 1 : 2) << c.Name;
        EXPECT_EQ(session.DataSet->WrittenKeyKnown(), c.Trusted) << c.Name;
        EXPECT_EQ(session.DataSet->RowsMoved(), !c.Trusted) << c.Name;
        if (c.Trusted) {
            EXPECT_EQ(QString::number(session.DataSet->WrittenKey()) + u'\n',
                      session.Shell(u"select max(rowid) from e"_s));
            EXPECT_EQ(session.CurrentRow({u"id"_s, u"name"_s}), u"3|three\n");
        }
    }
}

// A large BLOB waits until asked for, in a keyed result by its key and in a join, which
// has none, by running the statement again to its row.
TEST(SQLDataSetEditingWrite, LargeBlobOfAKeyedResultIsDeferred)
{
    TEditingSession session(u"create table bl(c blob); insert into bl values (randomblob(300000));"
                            "create table one(x); insert into one values (1);"_s);
    const QString hex = session.Shell(u"select hex(c) from bl where rowid = 1"_s).trimmed();
    ASSERT_EQ(hex.size(), 600000);
    const struct
    {
        const char *SQL;
        bool Deferred;
    } cases[] = {{"select * from bl", true}, {"select c from bl, one", true}};
    for (const auto &c : cases) {
        session.Open(QString::fromLatin1(c.SQL));
        System::TField *field = session.DataSet->FieldByName(u"c"_s);
        Data::TDLRecData *record = session.DataSet->GetActiveRecBuf();
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->GetHasData(field)) << c.SQL;
        EXPECT_EQ(record->GetFullData(field), !c.Deferred) << c.SQL;
        EXPECT_TRUE(session.DataSet->RequestFullData(field)) << c.SQL;
        EXPECT_EQ(QString::fromLatin1(record->GetRawData(field).toHex().toUpper()), hex) << c.SQL;
        session.DataSet->Close();
    }
}

// An inserted row that cannot be read again: the dataset reopens and the cursor goes to
// where the row was inserted, or stays put after an append.
TEST(SQLDataSetEditingWrite, InsertedRowThatCannotBeReadAgainReopensAtItsPlace)
{
    for (const bool append : {false, true}) {
        TEditingSession session(
            u"create table gone(id integer primary key, name);"
            "insert into gone(name) values ('one'), ('two'), ('three');"
            "create trigger gone_ai after insert on gone when new.name = 'vanish' begin "
            "delete from gone where id = new.id; end;"_s);
        session.Open(u"select * from gone"_s);
        session.DataSet->Next();
        if (append)
            session.DataSet->Append();
        else
            session.DataSet->Insert();
        session.DataSet->FieldByName(u"name"_s)->SetAsString(u"vanish"_s);
        session.DataSet->Post();
        EXPECT_EQ(session.DataSet->State(), System::dsBrowse);
        EXPECT_EQ(QString::number(session.DataSet->RecordCount()) + u'\n',
                  session.Shell(u"select count(*) from gone"_s));
        if (!append) {
            EXPECT_EQ(session.DataSet->RecNo(), 2);
        }
    }
}

// A row changed behind the dataset's back is read again by its key; a deleted one is
// reported gone.
TEST(SQLDataSetEditingWrite, RefreshCurrentRowReadsTheTableAgain)
{
    TEditingSession session(QString::fromLatin1(EditingRowsSchema));
    session.Open(u"select * from t"_s);
    session.DataSet->Next();
    Cli(session.File, u"update t set b = 'changed' where rowid = 2;"_s);
    EXPECT_TRUE(session.DataSet->RefreshCurrentRow());
    EXPECT_EQ(session.CurrentRow({u"a"_s, u"b"_s}),
              session.Shell(u"select a, b from t where rowid = 2"_s));
    // The store holds the new values too, so the row reads the same after scrolling.
    session.DataSet->Next();
    session.DataSet->Prior();
    EXPECT_EQ(session.CurrentRow({u"a"_s, u"b"_s}), u"2|changed\n");

    Cli(session.File, u"delete from t where rowid = 2;"_s);
    EXPECT_FALSE(session.DataSet->RefreshCurrentRow());
    session.DataSet->Edit();
    EXPECT_FALSE(session.DataSet->RefreshCurrentRow()) << "only while browsing";
    session.DataSet->Cancel();
}

// Values as SQLite stores them, whatever the declared type says.
TEST(SQLDataSetEditingValues, StoredTextOldValueAndDeclaredType)
{
    TEditingSession session(u"create table sv(n integer, d varchar(20), c blob);"
                            "insert into sv values ('not a number', 'x', x'0102');"_s);
    session.Open(u"select * from sv"_s);
    System::TField *n = session.DataSet->FieldByName(u"n"_s);
    System::TField *d = session.DataSet->FieldByName(u"d"_s);
    System::TField *c = session.DataSet->FieldByName(u"c"_s);
    EXPECT_EQ(session.DataSet->GetDeclaredType(n),
              session.Shell(u"select type from pragma_table_info('sv') where name = 'n'"_s).trimmed());
    EXPECT_EQ(session.DataSet->GetDeclaredType(d), u"varchar(20)");
    EXPECT_EQ(session.DataSet->GetDeclaredType(nullptr), QString());

    QString text;
    EXPECT_TRUE(session.DataSet->TryGetFieldAsStoredText(n, text));
    EXPECT_EQ(text, session.Shell(u"select n from sv"_s).trimmed());
    EXPECT_FALSE(session.DataSet->TryGetFieldAsStoredText(c, text));
    EXPECT_EQ(text, QString());

    session.DataSet->Edit();
    session.DataSet->SetFieldAsStoredText(n, u"still text"_s);
    EXPECT_EQ(session.DataSet->GetActualOldValue(n).AsString(), u"not a number");
    session.DataSet->Post();
    EXPECT_EQ(session.Shell(u"select typeof(n), n from sv"_s), u"text|still text\n");
    EXPECT_EQ(session.DataSet->GetActualOldValue(n).AsString(), u"still text");
}

} // namespace

// A bookmark made before a post no longer trusts its row number: with a keyset pager
// the row is sought by its key, not by walking every window from the first.
TEST(SQLDataSetEditingBookmarks, StaleBookmarkIsFoundByItsKey)
{
    for (const bool gaps : {false, true}) {
        SCOPED_TRACE(gaps ? "keys with gaps" : "dense keys");
        TEditingSession session(
            u"create table t(id integer primary key, a text);"
            "insert into t select value, 'row ' || value from generate_series(1, 100000);"_s
            + (gaps ? u"delete from t where id % 3 = 0;"_s : QString()));
        session.DataSet->SetKeysetPaging(true);
        session.Open(u"select * from t"_s);
        session.DataSet->SetRecNo(50001);
        const QString expected = session.CurrentRow({u"id"_s, u"a"_s});
        const System::TBookmark bookmark = session.DataSet->GetBookmark();
        session.DataSet->SetRecNo(10);
        session.DataSet->Edit();
        session.DataSet->FieldByName(u"a"_s)->SetAsString(u"edited"_s);
        session.DataSet->Post();
        session.DataSet->SetRecNo(60000);

        const int windows = session.DataSet->Pager()->Stats().Windows;
        session.DataSet->GotoBookmark(bookmark);
        EXPECT_EQ(session.CurrentRow({u"id"_s, u"a"_s}), expected);
        EXPECT_EQ(session.DataSet->RecNo(), 50001);
        EXPECT_LE(session.DataSet->Pager()->Stats().Windows - windows, 2);
    }
}
