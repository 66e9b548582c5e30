// The proposals of names, answered from a real connection as the host answers them:
// a file the sqlite3 shell made, with an attached database, opened through the
// bundled library.

#include "BuildTree.h"
#include "Common/CompletionProposal.h"
#include "Controls/SynMemo.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "ProgramRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Stelvane;

namespace {

// Answers the name events from one connection, as the main view model does.
class ConnectionNameSource : public QObject
{
public:
    // Holds only a reference, so the connection has to outlive this object; the fixture declares
    // the connection first for that reason.
    explicit ConnectionNameSource(Jorv::SQLite3::TDLSQLiteDatabase &db)
        : m_db(db)
    {}

    // The handlers are bound to this object, which therefore must exist for as long as the popup
    // may ask for names.
    void Connect(TCompletionProposal &proposal)
    {
        proposal.SetOnGetDatabases(TStringsEvent(this, &ConnectionNameSource::Databases));
        proposal.SetOnGetTableNames(TStringsEvent(this, &ConnectionNameSource::Tables));
        proposal.SetOnGetViewNames(TStringsEvent(this, &ConnectionNameSource::Views));
        proposal.SetOnGetFieldNames(TGetFieldNamesEvent(this, &ConnectionNameSource::Fields));
        proposal.SetOnGetFunctions(TStringsEvent(this, &ConnectionNameSource::Functions));
        proposal.SetOnGetPragmas(TStringsEvent(this, &ConnectionNameSource::Pragmas));
    }

    void Databases(QObject *, QStringList &values) { m_db.GetDatabaseNames(values); }
    // Collects the tables of every schema into one list, so attached databases are included. The
    // tests expect main's tables bare, as Orders, and the others with their schema, as aux1.t2.
    void Tables(QObject *, QStringList &values)
    {
        QStringList schemas;
        m_db.GetDatabaseNames(schemas);
        for (const QString &schema : schemas) {
            Jorv::SQLite3::TDLSQLiteDatabase::TMarkedNames names;
            m_db.GetTableNames(schema, names, false, false, true);
            for (const auto &name : names)
                values.append(name.Name);
        }
    }
    void Views(QObject *, QStringList &values) { m_db.GetViewNames(values); }
    // The table goes into the statement as it comes, so the caller must have quoted it where
    // needed. Each request is recorded for the tests to check.
    void Fields(QObject *, const QString &table, QStringList &values)
    {
        fieldTables.append(table);
        m_db.GetFieldNamesFromSQL(QStringLiteral("select * from ") + table, values);
    }
    void Functions(QObject *, QStringList &values) { m_db.GetFunctionNames(values); }
    void Pragmas(QObject *, QStringList &values) { m_db.GetPragmaNames(values); }

    QStringList fieldTables;

private:
    Jorv::SQLite3::TDLSQLiteDatabase &m_db;
};

class CompletionNames : public testing::Test
{
protected:
    // Runs once for the suite: all its tests share one driver, loaded from a copy of the library
    // in a temporary folder.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        const QString copy = folder->filePath(QStringLiteral("libsqlite3mc.so"));
        QFile::copy(BuildTreePath(BUNDLED_SQLITE_PATH), copy);
        driver = new Jorv::SQLite3::TSQLite3Driver;
        ASSERT_TRUE(driver->sqlite3drv_load_library(copy));
    }
    static void TearDownTestSuite()
    {
        // The driver goes first, because it was loaded from a file in the folder that the next
        // line removes.
        delete driver;
        delete folder;
    }

    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        const QString main = files.filePath(QStringLiteral("a.db"));
        const QString other = files.filePath(QStringLiteral("b.db"));
        // The shell creates both files, b.db through its own ATTACH. An attachment belongs to one
        // connection, so the test's connection has to attach the file again below.
        const TProgramRun made = RunProgram(
            QStringLiteral("sqlite3"),
            {main, QStringLiteral("create table Orders(id, \"Ship Date\");"
                                  "create view OrderIds as select id from Orders;"
                                  "attach '%1' as aux1;"
                                  "create table aux1.t2(x);")
                       .arg(other)});
        ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
        db->SetSQLite3Driver(driver);
        db->SetFileName(main);
        db->Open();
        db->Execute(QStringLiteral("attach '%1' as aux1").arg(other));
        names = std::make_unique<ConnectionNameSource>(*db);
        names->Connect(proposal);
        proposal.AddEditor(&editor);
        // The quote characters are a setting shared by the whole process. They are saved here and
        // put back in TearDown, so that other tests do not run with brackets.
        savedQuotes = Jorv::Data::GetIdentifierQuoteChars();
        Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcBrackets);
    }
    void TearDown() override
    {
        // The popup closes while its name source and the connection still exist. The connection is
        // tested for null because SetUp can stop before creating it.
        proposal.Close();
        Jorv::Data::SetIdentifierQuoteChars(savedQuotes);
        names.reset();
        if (db)
            db->Close();
    }

    // Opens the popup with the caret where "|" stands in Text.
    void OpenAt(const QString &text)
    {
        // The text must contain the marker. In "select o.| from Orders o" it stands at index 9,
        // and once it is removed that index is the caret position directly after the dot.
        const qsizetype caret = text.indexOf(u'|');
        editor.SetText(QString(text).remove(caret, 1));
        editor.SetCaretPosition(caret);
        proposal.Execute(editor);
    }

    // The names of the items of one kind word, in the list's order.
    QStringList NamesOfKind(const QString &kind) const
    {
        QStringList found;
        for (const QString &item : proposal.ItemList()) {
            // An item reads like table\column{}\style{+B}t2\style{-B}. Including \column{} in the
            // prefix makes the kind match as a whole word.
            if (item.startsWith(kind + QStringLiteral("\\column{}")))
                found.append(Jorv::Controls::ProposalFilterText(item));
        }
        return found;
    }
    // Relies on both lists running in parallel: the index of a shown name is also that of its
    // insert text. The first match wins, and an unknown name gives an empty string.
    QString InsertOf(const QString &name) const
    {
        for (qsizetype i = 0; i < proposal.ItemList().size(); ++i) {
            if (Jorv::Controls::ProposalFilterText(proposal.ItemList().at(i)) == name)
                return proposal.InsertList().at(i);
        }
        return {};
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline Jorv::SQLite3::TSQLite3Driver *driver = nullptr;
    // Members are destroyed in reverse order: the popup before the editor and the name source,
    // those before the connection, and the folder with the database files last.
    QTemporaryDir files;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> db;
    std::unique_ptr<ConnectionNameSource> names;
    Jorv::Controls::TJorvSynMemo editor;
    TCompletionProposal proposal;
    Jorv::Data::TQuoteChars savedQuotes = Jorv::Data::qcBrackets;
};

TEST_F(CompletionNames, AliasBeforeTheFromClauseProposesTheTablesColumns)
{
    OpenAt(QStringLiteral("select o.| from Orders o"));
    // The host gets the table as a statement takes it.
    EXPECT_EQ(names->fieldTables, QStringList{QStringLiteral("[Orders]")});
    // The columns come first (their priority is the highest of the list), then "*";
    // no function is called through the alias.
    ASSERT_GE(proposal.ItemList().size(), 3);
    EXPECT_EQ(Jorv::Controls::ProposalFilterText(proposal.ItemList().at(0)), QStringLiteral("id"));
    EXPECT_EQ(Jorv::Controls::ProposalFilterText(proposal.ItemList().at(1)), QStringLiteral("Ship Date"));
    // The asterisk is listed as a field too, behind the real columns.
    EXPECT_EQ(NamesOfKind(QStringLiteral("field")),
              (QStringList{QStringLiteral("id"), QStringLiteral("Ship Date"), QStringLiteral("*")}));
    EXPECT_EQ(proposal.InsertList().at(0), QStringLiteral("id"));
    // The space in the name makes brackets necessary in the inserted text, while the shown name
    // stays bare; id needs none.
    EXPECT_EQ(proposal.InsertList().at(1), QStringLiteral("[Ship Date]"));
    EXPECT_EQ(NamesOfKind(QStringLiteral("function")), QStringList());
}

// Where an expression may stand the functions come with the columns; a typed part of
// a column's name after the alias still brings no function.
TEST_F(CompletionNames, FunctionsWhereAnExpressionMayStandNotAfterAQualifier)
{
    OpenAt(QStringLiteral("select o.id, | from Orders o"));
    // The insert text of a function brings its opening parenthesis along.
    EXPECT_EQ(InsertOf(QStringLiteral("lower")), QStringLiteral("lower("));
    proposal.Close();
    OpenAt(QStringLiteral("select o.Sh| from Orders o"));
    // The item list is not narrowed by the typed "Sh": id still comes first, although it does not
    // match.
    EXPECT_EQ(NamesOfKind(QStringLiteral("field")).first(), QStringLiteral("id"));
    EXPECT_EQ(NamesOfKind(QStringLiteral("function")), QStringList());
    proposal.Close();
    OpenAt(QStringLiteral("select Orders.| from Orders"));
    // Without an alias the table's own name works as the qualifier.
    EXPECT_EQ(NamesOfKind(QStringLiteral("field")).first(), QStringLiteral("id"));
    EXPECT_EQ(NamesOfKind(QStringLiteral("function")), QStringList());
}

TEST_F(CompletionNames, AttachedSchemaAndDotProposesOnlyItsObjects)
{
    OpenAt(QStringLiteral("select * from aux1.|"));
    // The schema is already typed, so t2 is shown and inserted without it. Comparing the entire
    // list also rules out main's objects.
    EXPECT_EQ(proposal.ItemList(), QStringList{QStringLiteral("table\\column{}\\style{+B}t2\\style{-B}")});
    EXPECT_EQ(proposal.InsertList(), QStringList{QStringLiteral("t2")});
}

TEST_F(CompletionNames, MainAndDotProposesTheBareNames)
{
    OpenAt(QStringLiteral("select * from main.|"));
    // The view OrderIds appears under the kind word table, and the total of two shows that aux1's
    // table is left out.
    EXPECT_EQ(NamesOfKind(QStringLiteral("table")), (QStringList{QStringLiteral("OrderIds"), QStringLiteral("Orders")}));
    EXPECT_EQ(proposal.ItemList().size(), 2);
}

TEST_F(CompletionNames, FromWithoutSchemaProposesQualifiedAndDatabaseNames)
{
    OpenAt(QStringLiteral("select * from |"));
    EXPECT_EQ(NamesOfKind(QStringLiteral("database")),
              (QStringList{QStringLiteral("aux1"), QStringLiteral("main")}));
    const QStringList tables = NamesOfKind(QStringLiteral("table"));
    EXPECT_TRUE(tables.contains(QStringLiteral("aux1.t2")));
    EXPECT_TRUE(tables.contains(QStringLiteral("Orders")));
    // A bare t2 would hide that the table belongs to aux1, so only the qualified name may appear.
    EXPECT_FALSE(tables.contains(QStringLiteral("t2")));
}

TEST_F(CompletionNames, PragmasAreTheLibrarysListWithoutTheFifteen)
{
    OpenAt(QStringLiteral("pragma |"));
    // The wanted names come from the library itself over the same connection, so the test needs no
    // list of its own that would depend on the library's version.
    const std::shared_ptr<Jorv::Data::IRecordSet> list = db->GetRecordSet(QStringLiteral("pragma pragma_list"));
    QStringList wanted;
    for (int row = 0; row < list->RecordCount(); ++row) {
        const QString name = list->GetValue(row, 0);
        if (!TCompletionProposal::ExcludedPragmas().contains(name, Qt::CaseInsensitive))
            wanted.append(name);
    }
    // Keeps the comparison below from passing on two empty or nearly empty lists.
    ASSERT_GT(wanted.size(), 40);
    QStringList proposed = NamesOfKind(QStringLiteral("pragma"));
    EXPECT_EQ(proposed.size(), proposal.ItemList().size());
    // Both lists are sorted the same way because this test compares their content, not their
    // order.
    wanted.sort(Qt::CaseInsensitive);
    proposed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(proposed, wanted);
    EXPECT_EQ(TCompletionProposal::ExcludedPragmas().size(), 15);
}

} // namespace
