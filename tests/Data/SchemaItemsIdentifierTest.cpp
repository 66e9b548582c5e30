/*
 * Checks that identifiers are compared by the name they denote rather than by how they are
 * written, and that name lookup in a file model agrees with SQLite. The first part runs pairs of
 * spellings through cloned items and through SameIdentString. The second builds two database
 * files, attaches one to the other and takes its expected answers from queries on them. The quote
 * style is set through a free function and not on an object, so both fixtures that change it put
 * brackets back afterwards.
 */
#include "QtPrinters.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/Identifier.h"
#include "Data/QuoteTools.h"
#include "SQLiteOracle.h"
#include "SchemaItemsTestSupport.h"
#include "System/Rtti.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

using namespace Jorv::Data;
using namespace Jorv::DbCommon;
using namespace SchemaItemsTestSupport;

namespace {

struct SchemaItemsIdentifierCase
{
    // Doubles as the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QString left;
    QString right;
    // The expected verdict for both quote styles and for both orders of the two texts.
    bool same;
};

void PrintTo(const SchemaItemsIdentifierCase &c, std::ostream *os)
{
    *os << c.name;
}

// Letter case makes two names differ here, although the FindTable cases below expect t1 to find
// T1: comparing items is stricter than looking them up.
const SchemaItemsIdentifierCase schemaItemsIdentifierCases[] = {
    {"BracketsAreQuoting", "a", "[a]", true},
    {"DoubleQuotesAreQuoting", "a", "\"a\"", true},
    {"BackquotesAreQuoting", "a", "`a`", true},
    {"TwoQuotingsOfOneName", "[a]", "`a`", true},
    {"BlankInsideEitherQuoting", "[a b]", "\"a b\"", true},
    {"DoubledQuoteInsideDoubleQuotes", "\"a\"\"b\"", "[a\"b]", true},
    {"QuotedQualifiedParts", "\"main\".\"t\"", "main.t", true},
    {"LetterCaseCounts", "a", "A", false},
    {"LetterCaseCountsInsideQuotes", "[a]", "\"A\"", false},
    {"QualifiedDiffersFromBare", "main.t", "t", false},
    {"OtherName", "a", "b", false},
    // A dot inside quotes is part of the name, not a schema separator.
    {"QuotedDotIsNoSchema", "[main.t]", "main.t", false},
};

class SchemaItemsIdentifierTest : public testing::TestWithParam<SchemaItemsIdentifierCase>
{
protected:
    // The loop in the test ends on double quotes, which the next test would otherwise inherit.
    void TearDown() override { SetIdentifierQuoteChars(qcBrackets); }
};

// The comparison that designers rely on: a clone whose identifier property is edited
// compares equal to its source exactly when the two texts name one identifier, in
// either configured quote style.
TEST_P(SchemaItemsIdentifierTest, ClonesCompareByIdentifier)
{
    const SchemaItemsIdentifierCase &c = GetParam();
    for (const TQuoteChars style : {qcBrackets, qcDoubleQuotes}) {
        SetIdentifierQuoteChars(style);
        SCOPED_TRACE(style == qcBrackets ? "brackets" : "double quotes");
        TBaseFieldInfo source;
        source.SetFieldName(c.left);
        source.SetSQLType(QStringLiteral("INTEGER"));
        std::unique_ptr<TBaseFieldInfo> clone(Jorv::System::CloneObject(&source));
        // The clone starts as an exact copy, so the field name is the only thing that can make the
        // two differ.
        clone->SetFieldName(c.right);
        EXPECT_EQ(Jorv::System::SameObjectProperties(&source, clone.get()), c.same);
        QStringList differences;
        Jorv::System::ListDifferentProperties(&source, clone.get(), differences);
        EXPECT_EQ(differences, c.same ? QStringList() : QStringList{QStringLiteral("FieldName")});
        EXPECT_EQ(SameIdentString(c.left, c.right), c.same);
        // Asked both ways round, since the comparison has to be symmetric.
        EXPECT_EQ(SameIdentString(c.right, c.left), c.same);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SchemaItemsIdentifierTest,
                         testing::ValuesIn(schemaItemsIdentifierCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Editors and bindings read and write identifier properties as plain text.
TEST(SchemaItemsIdentifierTypeTest, ReadsAndWritesAsText)
{
    TBaseFieldInfo field;
    // setProperty succeeds only if the text converts to the property's own type, which is
    // TIdentString and not QString.
    ASSERT_TRUE(field.setProperty("FieldName", QStringLiteral("[Order]")));
    EXPECT_EQ(field.FieldName(), QStringLiteral("[Order]"));
    const QVariant value = field.property("FieldName");
    EXPECT_EQ(value.metaType(), QMetaType::fromType<TIdentString>());
    EXPECT_EQ(value.toString(), QStringLiteral("[Order]"));
    EXPECT_TRUE(QVariant(QStringLiteral("x")).convert(QMetaType::fromType<TIdentString>()));
    // The comparer is compared by address: one object serves the type, and it is not the default
    // one, which is how quoting can be ignored for these properties.
    EXPECT_EQ(&Jorv::System::TPropertyComparer::GetComparer(QMetaType::fromType<TIdentString>()),
              &Jorv::System::TPropertyComparer::GetComparer(value.metaType()));
    EXPECT_NE(&Jorv::System::TPropertyComparer::GetComparer(value.metaType()),
              &Jorv::System::TPropertyComparer::Default());
}

// --- FindTable over a real file, with SQLite saying which table a name means --------

class SchemaItemsFindTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        {
            // The block closes this connection before the file is attached to the main database
            // below.
            SQLiteOracle aux(SQLiteOracle::Source::Debian, m_folder.filePath("aux.db"));
            // Exec returns an error message or nothing, so ASSERT_FALSE means that the statement
            // succeeded.
            ASSERT_FALSE(aux.Exec("create table t1(which)"));
            ASSERT_FALSE(aux.Exec("insert into t1 values('aux')"));
        }
        m_db = std::make_unique<SQLiteOracle>(SQLiteOracle::Source::Debian,
                                              m_folder.filePath("main.db"));
        ASSERT_FALSE(m_db->Exec("create table T1(which)"));
        // The row holds the name of its own schema, so reading it tells which of the two tables
        // SQLite picked.
        ASSERT_FALSE(m_db->Exec("insert into T1 values('main')"));
        ASSERT_FALSE(m_db->Exec("create view v1 as select 'view' as which"));
        ASSERT_FALSE(
            m_db->Exec(QStringLiteral("attach '%1' as aux").arg(m_folder.filePath("aux.db"))));
        m_model = std::make_unique<TSchemaItemsFileModel>(*m_db);
        // Comes last, once both schemas are complete and aux is attached.
        m_model->Refresh();
    }

    void TearDown() override { SetIdentifierQuoteChars(qcBrackets); }

    // The schema of the table SQLite reads for the name, empty when it reads none.
    QString SQLiteSchemaOf(const QString &name)
    {
        // The name goes into the query exactly as written, so SQLite itself interprets its quoting
        // and schema. A failing query, as for temp.t1, ends up as an empty string.
        const auto value = m_db->Query(QStringLiteral("select which from %1").arg(name));
        return value ? value->Text : QString();
    }

    // Members are destroyed in reverse order: the model first, then the connection it was built
    // on, and the folder with the files last.
    QTemporaryDir m_folder;
    std::unique_ptr<SQLiteOracle> m_db;
    std::unique_ptr<TSchemaItemsFileModel> m_model;
};

TEST_F(SchemaItemsFindTableTest, FindsTheTableSQLiteReads)
{
    // The positions matter below: item 0 is the table in main, item 1 the one in aux.
    ASSERT_EQ(m_model->Tables()->Count(), 2);
    EXPECT_EQ(m_model->Tables()->Items(1)->TableName(), QStringLiteral("aux.t1"));
    const QString names[] = {"T1", "t1", "[t1]", "\"T1\"", "main.t1", "[main].[T1]",
                             "aux.t1", "AUX.[T1]", "temp.t1", "aux.t2", "t2"};
    for (const TQuoteChars style : {qcBrackets, qcDoubleQuotes}) {
        SetIdentifierQuoteChars(style);
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            const QString schema = SQLiteSchemaOf(name);
            // A dummy address that is never dereferenced. It shows that a failed lookup sets the
            // pointer to null instead of leaving it alone.
            TBaseTableInfo *table = reinterpret_cast<TBaseTableInfo *>(1);
            const bool found = m_model->FindTable(name, table);
            EXPECT_EQ(found, !schema.isEmpty());
            // For "AUX.[T1]" SQLite reads 'aux', so item 1 is expected; for a bare "t1" it reads
            // 'main', so item 0 is.
            if (schema.isEmpty())
                EXPECT_EQ(table, nullptr);
            else if (table)
                EXPECT_EQ(table, m_model->Tables()->Items(schema == "main" ? 0 : 1));
        }
    }
}

TEST_F(SchemaItemsFindTableTest, FindsObjectsTablesFirst)
{
    TMetadataBaseItem *object = nullptr;
    EXPECT_TRUE(m_model->FindObject(QStringLiteral("[V1]"), object));
    EXPECT_EQ(object, m_model->Views()->Items(0));
    EXPECT_EQ(object->Owner(), m_model.get());
    EXPECT_TRUE(m_model->FindObject(QStringLiteral("main.t1"), object));
    EXPECT_EQ(object, m_model->Tables()->Items(0));
    // The view exists in main only. The pointer still holds the table found before, so the null
    // check below proves that it was reset.
    EXPECT_FALSE(m_model->FindObject(QStringLiteral("aux.v1"), object));
    EXPECT_EQ(object, nullptr);

    // A view of the same name as a table: the table wins.
    auto *shadow = new TSchemaItemsView;
    // Added to the model alone, because SQLite refuses a view named like a table of the same
    // schema.
    shadow->SetViewName(QStringLiteral("T1"));
    m_model->Views()->Add(shadow);
    EXPECT_TRUE(m_model->FindObject(QStringLiteral("t1"), object));
    EXPECT_EQ(object, m_model->Tables()->Items(0));
}

} // namespace
