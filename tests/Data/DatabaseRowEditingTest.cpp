// The statements the connection builds to write one row of a dataset back, and the
// re-reading of that row. The sqlite3 shell lists the table before and after.

#include "DatabaseLoadingTestSupport.h"

#include "Data/DbCommon/Intf.h"

#include <gtest/gtest.h>

using namespace DatabaseLoadingTest;

namespace {

// Loads a small table into a dataset through the connection, edits the current row and has the
// connection write it back with PerformUpdate, PerformDelete or PerformInsert. Two things are then
// compared: the statement texts recorded on the way and the table as the sqlite3 shell lists it.
// The fixture loads first and hooks up the recorder last, so a test starts with an empty record.
// The write methods are called directly rather than by posting the dataset, which leaves the edit
// pending and its field values readable afterwards. Rows of a foreign interface type go through
// the same insert path at the end.
struct TRowEditingStatements : QObject
{
    // Texts in the order they were reported. The re-reading done by RefreshCurrentRecord does not
    // show up here: after a refresh the last entry is still the insert.
    QStringList Texts;
    void Before(QObject *, const QString &SQL) { Texts.append(SQL); }
};

// Table t of three rows, shown with its rowid; the dataset is keyed on that rowid.
struct TRowEditingFixture
{
    // Declared first and so destroyed last: the dataset filled from this connection goes away
    // before the connection does.
    TLoadingDatabase Base;
    TLoadingDataSet DataSet;
    TRowEditingStatements Statements;

    // The defaults give a table whose a equals its rowid, 1 to 3, because SQLite numbers the
    // inserted rows in turn. A test with a schema of its own must pass a Select that shows the Key
    // column, since the key's value is taken from the loaded record.
    explicit TRowEditingFixture(
        const QString &Schema = QStringLiteral(
            "create table t(a, b, c); insert into t values (1, 'x', 10), (2, 'y', 20), (3, 'z', 30);"),
        const QString &Select = QStringLiteral("select rowid, a, b, c from t"),
        const QString &Key = QStringLiteral("rowid"))
        : Base(Schema)
    {
        // The handle lives for the constructor alone. It first supplies the field definitions and
        // then, once the dataset is open, the records, so the dataset has to hold all it needs by
        // the time the constructor ends.
        TSQLiteSQLHandle handle(Select, Base.Db.get());
        Base.Db->Prepare(handle);
        Base.Db->InitializeFieldDefs(handle, DataSet);
        // The same name serves as the key's field in the result and as its column in the table,
        // because the queries here show the key column without an alias.
        DataSet.SetKeys(Key, Key);
        DataSet.Open();
        // The queries on k and v show no rowid, so the field may be missing. Where it exists,
        // being read-only keeps it out of inserts, even those that name the columns left empty.
        if (TField *rowid = DataSet.FindField(QStringLiteral("rowid")))
            rowid->SetReadOnly(true);
        Base.Db->LoadRecords(&DataSet, &handle, 0, 512);
        DataSet.First();
        // Set after the loading, so that the select above is not recorded and the tests can
        // compare the whole list with the one statement they expect.
        Base.Db->SetBeforeExecute(TSQLEvent(&Statements, &TRowEditingStatements::Before));
    }
    TField *Field(const char *Name) const { return DataSet.FieldByName(QString::fromLatin1(Name)); }
    // One line per row with the rowid in front, as in "3|3|z|30" for the third row. A NULL prints
    // as nothing between the bars, and there is no line break at the end, so splitting gives
    // exactly the rows.
    QString Rows() const { return Base.Cli(QStringLiteral("select rowid, * from t")); }
};

struct TRowEditingUpdateCase
{
    const char *Name;
    QList<std::pair<const char *, const char *>> Values; // field, new text, in the order set
    const char *Statement; // empty: none runs
};

// The expected table is the old listing with the edited cells replaced, so a change to a
// neighbouring row or column fails as well. For the second case the third line goes from
// "3|3|z|30" to "3|7|z|99". That case sets c before a, while the statement must still list a
// first.
TEST(DatabaseRowEditing, UpdateWritesTheModifiedColumnsOfThatRowAlone)
{
    const TRowEditingUpdateCase cases[] = {
        {"one column", {{"b", "new"}}, "update [t] set [b] = ? where [rowid] = ?"},
        {"two columns, in field order", {{"c", "99"}, {"a", "7"}},
         "update [t] set [a] = ?, [c] = ? where [rowid] = ?"},
        {"no column", {}, ""},
    };
    for (const TRowEditingUpdateCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRowEditingFixture fx;
        QStringList expected = fx.Rows().split(u'\n');
        // Record numbers count from 1 and the split lines from 0, so record 3 is expected[2].
        fx.DataSet.SetRecNo(3);
        fx.DataSet.Edit();
        QStringList row = expected[2].split(u'|');
        for (const auto &[name, value] : c.Values) {
            fx.Field(name)->SetAsString(QString::fromLatin1(value));
            // The dataset selects rowid, a, b, c and the shell lists rowid and then the table's
            // columns, so a field's index is also its place in the line: b is 2 in both.
            row[fx.DataSet.FieldByName(QString::fromLatin1(name))->Index()]
                = QString::fromLatin1(value);
        }
        expected[2] = row.join(u'|');

        fx.Base.Db->PerformUpdate(&fx.DataSet, QStringLiteral("t"));

        // With no modified column the list must be empty: an update without assignments is not
        // even attempted.
        EXPECT_EQ(fx.Statements.Texts, *c.Statement ? QStringList{QString::fromLatin1(c.Statement)}
                                                    : QStringList{});
        EXPECT_EQ(fx.Rows().split(u'\n'), expected);
    }
}

// In SQL "k = NULL" is never true, so a key compared with "=" would miss this row. "is" matches
// NULL with NULL. The key is bound twice, once to find the row and once to count how many rows
// share it.
TEST(DatabaseRowEditing, NullKeyFindsItsRowThroughIs)
{
    // A TEXT primary key of a rowid table takes NULL.
    TRowEditingFixture fx(
        QStringLiteral("create table t(k text primary key, v); insert into t values ('p', 1), (null, 2);"),
        QStringLiteral("select k, v from t order by rowid"), QStringLiteral("k"));
    fx.DataSet.SetRecNo(2);
    fx.DataSet.Edit();
    fx.Field("v")->SetAsString(QStringLiteral("5"));

    fx.Base.Db->PerformUpdate(&fx.DataSet, QStringLiteral("t"));

    // A key other than the rowid may match more than the one row: the statement
    // changes a row only when its key matches that row alone.
    EXPECT_EQ(fx.Statements.Texts,
              QStringList{QStringLiteral("update [t] set [v] = ? where [k] is ? and "
                                         "(select count(*) from [t] where [k] is ?) = 1")});
    EXPECT_EQ(fx.Rows(), QStringLiteral("1|p|1\n2||5"));
}

// One way for a pending edit to lose its row, or to fit more than one. Each case runs as an update
// and as a delete, and both must raise the same message.
struct TRowEditingMissCase
{
    const char *Name;
    const char *Schema;
    const char *Select;
    const char *Key;
    // Counts from 1 in the order of Select, which is why the queries on k sort by rowid: record 2
    // is then the first row with a NULL key.
    int RecNo;
    const char *OtherConnection; // run on the file before the edit is written
    QString Message;
};

// An edit stands for one row: one that matches none (another connection deleted the row
// or changed its key) or several (a key that takes NULLs) changes nothing and says so.
TEST(DatabaseRowEditing, EditThatMatchesNoRowOrSeveralChangesNothingAndSaysSo)
{
    const QString gone = TDLSQLiteDatabase::RowNotFoundMessage();
    // The wording is checked once here; the cases below refer to it through the variable.
    EXPECT_EQ(gone, QStringLiteral("No row was updated: the row no longer exists or its key changed."));
    const char *const rows = "create table t(a, b, c); insert into t values (1, 'x', 10), (2, 'y', 20);";
    const char *const nullKeys
        = "create table t(k text primary key, v); insert into t values ('p', 1), (null, 2), (null, 3);";
    // In the second case the row still exists, but as rowid 7, so looking for the loaded key 2
    // finds nothing. In the last one two rows have a NULL k, and the message is built with that
    // count.
    const TRowEditingMissCase cases[] = {
        {"deleted meanwhile", rows, "select rowid, a, b, c from t", "rowid", 2,
         "delete from t where rowid = 2", gone},
        {"rowid changed meanwhile", rows, "select rowid, a, b, c from t", "rowid", 2,
         "update t set rowid = 7 where rowid = 2", gone},
        {"primary key deleted meanwhile", nullKeys, "select k, v from t order by rowid", "k", 1,
         "delete from t where k = 'p'", gone},
        {"key of two rows", nullKeys, "select k, v from t order by rowid", "k", 2, "",
         TDLSQLiteDatabase::KeyMatchesManyRowsMessage(2)},
    };
    for (const TRowEditingMissCase &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(deleting ? "delete" : "update");
            TRowEditingFixture fx(QString::fromLatin1(c.Schema), QString::fromLatin1(c.Select),
                                  QString::fromLatin1(c.Key));
            fx.DataSet.SetRecNo(c.RecNo);
            if (*c.OtherConnection) {
                // The second connection closes at the end of this block, before the table is
                // listed and the edit is written.
                auto other = DatabaseTestSupport::NewConnection(fx.Base.File);
                other->Open();
                other->Execute(QString::fromLatin1(c.OtherConnection));
            }
            // Listed after the other connection's change, so that the comparison at the end covers
            // the attempted edit alone.
            const QString before = fx.Rows();
            fx.DataSet.Edit();
            // Field 1 is a in one table and v in the other. Neither is the key, so the edit cannot
            // itself be the reason that the row is not found.
            fx.DataSet.Fields()[1]->SetAsString(QStringLiteral("edited"));
            try {
                if (deleting)
                    fx.Base.Db->PerformDelete(&fx.DataSet, QStringLiteral("t"));
                else
                    fx.Base.Db->PerformUpdate(&fx.DataSet, QStringLiteral("t"));
                ADD_FAILURE() << "no exception";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
            EXPECT_EQ(fx.Rows(), before);
            // The entered text must survive the refusal, so that the user's input is not lost with
            // the exception.
            EXPECT_EQ(fx.DataSet.Fields()[1]->AsString(), QStringLiteral("edited"));
        }
    }
}

TEST(DatabaseRowEditing, DeleteRemovesThatRowAlone)
{
    TRowEditingFixture fx;
    // No Edit here: a delete needs just the key of the current record.
    fx.DataSet.SetRecNo(2);

    fx.Base.Db->PerformDelete(&fx.DataSet, QStringLiteral("t"));

    EXPECT_EQ(fx.Statements.Texts, QStringList{QStringLiteral("delete from [t] where [rowid] = ?")});
    EXPECT_EQ(fx.Rows(), QStringLiteral("1|1|x|10\n3|3|z|30"));
}

TEST(DatabaseRowEditing, DataSetWithoutKeyIsReadOnly)
{
    TRowEditingFixture fx;
    // Takes away the key the fixture set. Without one there is no condition that could single out
    // a row, so both methods must refuse before a statement runs.
    fx.DataSet.SetKeys(QString(), QString());
    const QString before = fx.Rows();
    fx.DataSet.Edit();
    fx.Field("b")->SetAsString(QStringLiteral("new"));

    for (const auto &perform : {&TDLSQLiteDatabase::PerformUpdate, &TDLSQLiteDatabase::PerformDelete}) {
        try {
            (fx.Base.Db.get()->*perform)(&fx.DataSet, QStringLiteral("t"));
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot update a read-only dataset"));
        }
    }
    EXPECT_TRUE(fx.Statements.Texts.isEmpty());
    EXPECT_EQ(fx.Rows(), before);
}

// Just a is entered. Without InsertNulls the statement leaves b and c to the table, whereas with
// it they are named and given NULL. The stored row is the same here because the table declares no
// defaults.
TEST(DatabaseRowEditing, InsertNamesTheEnteredColumnsOrAllWithInsertNulls)
{
    for (const bool insertNulls : {false, true}) {
        SCOPED_TRACE(insertNulls ? "InsertNulls" : "without InsertNulls");
        TRowEditingFixture fx;
        fx.DataSet.SetInsertNulls(insertNulls);
        fx.DataSet.Append();
        fx.Field("a")->SetAsString(QStringLiteral("4"));

        fx.Base.Db->PerformInsert(&fx.DataSet, QStringLiteral("t"));

        // The rowid field is read-only, so it never takes part.
        EXPECT_EQ(fx.Statements.Texts,
                  QStringList{insertNulls ? QStringLiteral("insert into [t]([a], [b], [c]) values(?, ?, ?)")
                                          : QStringLiteral("insert into [t]([a]) values(?)")});
        // The new row gets rowid 4, one above the highest. quote() spells a NULL out, which the
        // shell would otherwise print as nothing, just like an empty string.
        EXPECT_EQ(fx.Base.Cli(QStringLiteral("select rowid, a, quote(b), quote(c) from t where rowid = 4")),
                  QStringLiteral("4|4|NULL|NULL"));
        // Discards the appended record in the dataset; the row itself is already in the table.
        fx.DataSet.Cancel();
    }
}

TEST(DatabaseRowEditing, InsertOfNothingRaisesAndRunsNothing)
{
    TRowEditingFixture fx;
    fx.DataSet.Append();
    try {
        fx.Base.Db->InsertCurrentRecord(&fx.DataSet, QStringLiteral("t"), false);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not insert empty record"));
    }
    EXPECT_TRUE(fx.Statements.Texts.isEmpty());
    fx.DataSet.Cancel();
}

// The entered "q" becomes row 2, which the table fills up to "2|q|dflt|q!": d comes from the
// default and e from the trigger. None of that is in the dataset until the refresh, which also has
// to find the row although its rowid was never entered.
TEST(DatabaseRowEditing, RefreshAfterInsertShowsDefaultsAndTriggerEffects)
{
    TRowEditingFixture fx(
        QStringLiteral("create table t(a, d default 'dflt', e);"
                       "create trigger t_ai after insert on t begin"
                       " update t set e = new.a || '!' where rowid = new.rowid; end;"
                       "insert into t(a) values ('first');"),
        QStringLiteral("select rowid, a, d, e from t"));
    fx.DataSet.Append();
    fx.Field("a")->SetAsString(QStringLiteral("q"));
    fx.Base.Db->PerformInsert(&fx.DataSet, QStringLiteral("t"));

    ASSERT_TRUE(fx.Base.Db->RefreshCurrentRecord(&fx.DataSet, QStringLiteral("t")));

    QStringList shown;
    for (const char *name : {"rowid", "a", "d", "e"})
        shown.append(fx.Field(name)->AsString());
    EXPECT_EQ(shown.join(u'|'), fx.Base.Cli(QStringLiteral("select rowid, a, d, e from t where a = 'q'")));
    EXPECT_EQ(fx.Statements.Texts.last(), QStringLiteral("insert into [t]([a]) values(?)"));
    fx.DataSet.Cancel();
}

TEST(DatabaseRowEditing, RefreshOfARowDeletedMeanwhileFindsNothing)
{
    TRowEditingFixture fx;
    fx.DataSet.SetRecNo(2);
    fx.Base.Cli(QStringLiteral("delete from t where rowid = 2"));

    // A row that is gone is reported by the result, not by an exception, and the field keeps the
    // value it was loaded with.
    EXPECT_FALSE(fx.Base.Db->RefreshCurrentRecord(&fx.DataSet, QStringLiteral("t")));
    EXPECT_EQ(fx.Field("b")->AsString(), QStringLiteral("y"));
}

TEST(DatabaseRowEditing, InsertDataSetCopiesEveryRowButTheSkippedField)
{
    TRowEditingFixture fx;
    fx.Base.Db->Execute(QStringLiteral("create table copy(a, b, c)"));

    // The field to skip is given in capitals while the dataset calls it rowid, so the match must
    // ignore case.
    fx.Base.Db->InsertDataSet(&fx.DataSet, QStringLiteral("copy"), true, QStringLiteral("ROWID"));

    EXPECT_EQ(fx.Base.Cli(QStringLiteral("select * from copy")),
              fx.Base.Cli(QStringLiteral("select a, b, c from t")));
}

// A row of another database, as the transfer tools read it.
class TRowEditingJorvField : public Jorv::DbCommon::IJorvField
{
public:
    TRowEditingJorvField(QString Name, TFieldType Type, Variant Value)
        : FName(std::move(Name)), FType(Type), FValue(std::move(Value))
    {}
    TFieldType GetDataType() const override { return FType; }
    QString GetFieldName() const override { return FName; }
    // Zero even for the text field, whose value "wide" must nevertheless arrive whole.
    qint32 GetSize() const override { return 0; }
    qint32 GetPrecision() const override { return 0; }
    qint32 GetScale() const override { return 0; }
    bool GetRequired() const override { return false; }
    Variant GetAsVariant() const override { return FValue; }

private:
    QString FName;
    TFieldType FType;
    Variant FValue;
};

// A cursor over a single row: it starts on the row and is at its end after one Next. First does
// not bring it back, so an object is good for one pass.
class TRowEditingJorvRow : public Jorv::DbCommon::IJorvDataSet
{
public:
    QList<std::shared_ptr<Jorv::DbCommon::IJorvField>> Fields;

    // Ignores case as SQLite does for column names, and gives null for an unknown name.
    std::shared_ptr<Jorv::DbCommon::IJorvField> FieldByName(const QString &Name) const override
    {
        for (const auto &field : Fields)
            if (field->GetFieldName().compare(Name, Qt::CaseInsensitive) == 0)
                return field;
        return nullptr;
    }
    std::shared_ptr<Jorv::DbCommon::IJorvField> GetFields(int Index) const override
    {
        return Index >= 0 && Index < Fields.size() ? Fields.at(Index) : nullptr;
    }
    int GetFieldCount() const override { return int(Fields.size()); }
    void First() override {}
    void Next() override { FEof = true; }
    bool Bof() const override { return !FEof; }
    bool Eof() const override { return FEof; }

private:
    bool FEof = false;
};

// Unlike a dataset without InsertNulls, such a row has its NULL field c named too. The columns of
// t have no declared type, so typeof(a) shows the type that was bound: the qint64 must arrive as
// an integer and not as text.
TEST(DatabaseRowEditing, InsertOfAnInterfaceRowNamesEveryColumn)
{
    TRowEditingFixture fx;
    TRowEditingJorvRow row;
    row.Fields = {std::make_shared<TRowEditingJorvField>(QStringLiteral("a"), ftLargeint, Variant(qint64(8))),
                  std::make_shared<TRowEditingJorvField>(QStringLiteral("b"), ftWideString,
                                                         Variant(QStringLiteral("wide"))),
                  std::make_shared<TRowEditingJorvField>(QStringLiteral("c"), ftFloat, Variant::Null())};

    fx.Base.Db->InsertCurrentRecord(&row, QStringLiteral("t"), false);

    EXPECT_EQ(fx.Statements.Texts,
              QStringList{QStringLiteral("insert into [t]([a], [b], [c]) values(?, ?, ?)")});
    EXPECT_EQ(fx.Base.Cli(QStringLiteral("select typeof(a), a, b, quote(c) from t where rowid = 4")),
              QStringLiteral("integer|8|wide|NULL"));

    TRowEditingJorvRow empty;
    try {
        // A row without fields raises even with the last argument true, since there is no column
        // to name.
        fx.Base.Db->InsertCurrentRecord(&empty, QStringLiteral("t"), true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not insert empty record"));
    }
}

} // namespace
