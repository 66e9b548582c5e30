/*
 * Checks that a table item keeps its indexes in step with its columns, that a clone is complete
 * and independent of its source, and that changes are announced in a fixed order. Edits go through
 * the table's field list, from where they reach the index columns and the rename and delete
 * callbacks. The outcome is rendered as text, so one comparison covers the indexes that should
 * stay untouched as well. The clone and announcement tests share one sample table, whose details
 * are chosen so that losing or wrongly copying one shows.
 */
#include "QtPrinters.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "SchemaItemsTestSupport.h"
#include "System/Rtti.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Jorv::DbCommon;
using namespace SchemaItemsTestSupport;

namespace {

// Records the table's column events as "rename:Old>New" and "delete:Name".
class SchemaItemsEventLog : public QObject
{
public:
    // Kept in order of arrival, so the expected lists fix the sequence of events too.
    QStringList seen;
    void Renamed(QObject *, const QString &oldName, const QString &newName)
    {
        seen.append(QStringLiteral("rename:%1>%2").arg(oldName, newName));
    }
    void Deleted(QObject *, const QString &name) { seen.append(QStringLiteral("delete:") + name); }
};

// The name is set before the field joins the list, so filling a table is not a rename of a listed
// column.
TBaseFieldInfo *schemaItemsAddField(TBaseTableInfo &table, const QString &name)
{
    auto *field = table.CreateFieldInfo();
    field->SetFieldName(name);
    table.Fields()->Add(field);
    return field;
}

// Column names are taken as they are and not looked up in the table. An empty list gives an index
// without columns.
TBaseIndexInfo *schemaItemsAddIndex(TBaseTableInfo &table, const QString &name,
                                    const QStringList &columns)
{
    auto *index = table.CreateIndexInfo();
    index->SetIndexName(name);
    for (const QString &column : columns) {
        auto *indexField = index->CreateIndexFieldInfo();
        indexField->SetFieldName(column);
        index->IndexFields()->Add(indexField);
    }
    table.Indexes()->Add(index);
    return index;
}

// "name(col, col); name(col)" for the table's indexes.
QString schemaItemsIndexes(const TBaseTableInfo &table)
{
    // Follows the order of the table's list. An index without columns shows as "ixNone()", a table
    // without indexes as an empty string.
    QStringList parts;
    for (qsizetype i = 0; i < table.Indexes()->Count(); ++i) {
        const TBaseIndexInfo *index = table.Indexes()->Items(i);
        QStringList columns;
        for (qsizetype j = 0; j < index->IndexFields()->Count(); ++j)
            columns.append(index->IndexFields()->Items(j)->FieldName());
        parts.append(index->IndexName() + u'(' + columns.join(QStringLiteral(", ")) + u')');
    }
    return parts.join(QStringLiteral("; "));
}

struct SchemaItemsEditCase
{
    const char *name;
    std::function<void(TBaseTableInfo &)> edit;
    // The rendering of the whole index list after the edit, including the indexes that the edit
    // must leave alone.
    QString indexes;
    // The events the edit must raise, in order; empty when it must raise none.
    QStringList events;
};

void PrintTo(const SchemaItemsEditCase &c, std::ostream *os)
{
    *os << c.name;
}

class SchemaItemsPropagationTest : public testing::TestWithParam<SchemaItemsEditCase>
{};

// Columns Id, Name and Note. The indexes name Id in two letter cases, once quoted
// (which the propagation reads as another name), and one index has no column at all.
TEST_P(SchemaItemsPropagationTest, ReachesTheIndexes)
{
    const SchemaItemsEditCase &c = GetParam();
    TSchemaItemsTable table;
    schemaItemsAddField(table, QStringLiteral("Id"));
    schemaItemsAddField(table, QStringLiteral("Name"));
    schemaItemsAddField(table, QStringLiteral("Note"));
    schemaItemsAddIndex(table, QStringLiteral("ixId"), {QStringLiteral("id")});
    schemaItemsAddIndex(table, QStringLiteral("ixBoth"), {QStringLiteral("ID"), QStringLiteral("Name")});
    schemaItemsAddIndex(table, QStringLiteral("ixQuoted"), {QStringLiteral("[Id]")});
    schemaItemsAddIndex(table, QStringLiteral("ixNone"), {});
    schemaItemsAddIndex(table, QStringLiteral("ixGhost"), {QStringLiteral("ghost")});
    SchemaItemsEventLog log;
    // Attached only after the columns are in place, so the log holds nothing but the events of the
    // edit.
    table.SetOnFieldRename({&log, &SchemaItemsEventLog::Renamed});
    table.SetOnFieldDelete({&log, &SchemaItemsEventLog::Deleted});

    c.edit(table);

    EXPECT_EQ(schemaItemsIndexes(table), c.indexes);
    EXPECT_EQ(log.seen, c.events);
}

// A rename finds index columns by plain text without regard to letter case: Id to Key changes id
// and ID but not [Id]. Renaming to the identical text raises no event and leaves id and ID as
// typed. A delete removes the matching index columns and then drops the indexes that have no
// columns, so ixNone goes even when the deleted column, Note, was in no index. Clearing works from
// the last column to the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaItemsPropagationTest,
    testing::Values(
        SchemaItemsEditCase{
            "RenameReachesEveryLetterCase",
            [](TBaseTableInfo &t) { t.Fields()->Items(0)->SetFieldName(QStringLiteral("Key")); },
            "ixId(Key); ixBoth(Key, Name); ixQuoted([Id]); ixNone(); ixGhost(ghost)",
            {"rename:Id>Key"}},
        SchemaItemsEditCase{
            "RenameToOtherLetterCaseIsARename",
            [](TBaseTableInfo &t) { t.Fields()->Items(0)->SetFieldName(QStringLiteral("ID")); },
            "ixId(ID); ixBoth(ID, Name); ixQuoted([Id]); ixNone(); ixGhost(ghost)",
            {"rename:Id>ID"}},
        SchemaItemsEditCase{
            "RenameToTheSameTextDoesNothing",
            [](TBaseTableInfo &t) { t.Fields()->Items(0)->SetFieldName(QStringLiteral("Id")); },
            "ixId(id); ixBoth(ID, Name); ixQuoted([Id]); ixNone(); ixGhost(ghost)",
            {}},
        SchemaItemsEditCase{
            "DeleteDropsColumnsAndEmptiedIndexes",
            [](TBaseTableInfo &t) { t.Fields()->Delete(0); },
            "ixBoth(Name); ixQuoted([Id]); ixGhost(ghost)",
            {"delete:Id"}},
        SchemaItemsEditCase{
            "ExtractIsADelete",
            [](TBaseTableInfo &t) {
                // Extract hands the field back to the caller, who must delete it. For the indexes
                // and callbacks it has already counted as a deletion.
                delete t.Fields()->Extract(t.Fields()->Items(0));
            },
            "ixBoth(Name); ixQuoted([Id]); ixGhost(ghost)",
            {"delete:Id"}},
        SchemaItemsEditCase{
            "DeleteOfAnUnindexedColumnStillDropsAnEmptyIndex",
            [](TBaseTableInfo &t) { t.Fields()->Delete(2); },
            "ixId(id); ixBoth(ID, Name); ixQuoted([Id]); ixGhost(ghost)",
            {"delete:Note"}},
        SchemaItemsEditCase{
            "ClearDeletesEveryColumn",
            [](TBaseTableInfo &t) { t.Fields()->Clear(); },
            "ixQuoted([Id]); ixGhost(ghost)",
            {"delete:Note", "delete:Name", "delete:Id"}},
        SchemaItemsEditCase{
            "ReplacingTheColumnsDeletesTheOldOnes",
            [](TBaseTableInfo &t) {
                // The new list has a Name column too, yet ixBoth does not survive, because the old
                // columns are deleted one by one: Note takes ixNone along, Name leaves ixBoth(ID),
                // and Id empties both ixId and ixBoth. Since this table is gone when the lambda
                // returns, the edited one must not depend on it.
                TSchemaItemsTable other;
                schemaItemsAddField(other, QStringLiteral("Name"));
                t.SetFields(other.Fields());
            },
            "ixQuoted([Id]); ixGhost(ghost)",
            {"delete:Note", "delete:Name", "delete:Id"}},
        SchemaItemsEditCase{
            "ARemovedColumnNoLongerRenames",
            [](TBaseTableInfo &t) {
                // The extracted field belongs to the test now and has no owner, so its new name
                // reaches neither the indexes nor the log. Only the deletion is expected.
                std::unique_ptr<TBaseFieldInfo> gone(t.Fields()->Extract(t.Fields()->Items(1)));
                gone->SetFieldName(QStringLiteral("Title"));
                EXPECT_EQ(gone->Owner(), nullptr);
            },
            "ixId(id); ixBoth(ID); ixQuoted([Id]); ixGhost(ghost)",
            {"delete:Name"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A table with every kind of owned list, and its column and index details set.
std::unique_ptr<TSchemaItemsTable> schemaItemsSampleTable()
{
    auto table = std::make_unique<TSchemaItemsTable>();
    // Only the second part is quoted, so a case can move the quotes without changing the name.
    table->SetTableName(QStringLiteral("aux.[Orders]"));
    table->SetIsTemporary(true);
    // The SQL text and the system flag are set so that the clone test can show them staying
    // behind.
    table->SetSQL(QStringLiteral("CREATE TABLE ..."));
    table->SetIsSystemTable(true);
    TBaseFieldInfo *id = schemaItemsAddField(*table, QStringLiteral("Id"));
    id->SetSQLType(QStringLiteral("DECIMAL"));
    id->SetSize(QStringLiteral("10"));
    id->SetScale(QStringLiteral("2"));
    id->SetNotNull(true);
    // Quoted here but plain in the index below. As texts the two differ, so renaming this column
    // does not touch the index.
    schemaItemsAddField(*table, QStringLiteral("[Name]"))->SetDefaultValue(QStringLiteral("'x'"));
    TBaseIndexInfo *index = schemaItemsAddIndex(*table, QStringLiteral("ixName"),
                                                {QStringLiteral("Name"), QStringLiteral("Id")});
    index->SetOptions(Jorv::System::ixUnique);
    index->SetSQL(QStringLiteral("CREATE UNIQUE INDEX ..."));
    // Only the second index column gets a sort order; the first is left unset, which a later case
    // relies on.
    index->IndexFields()->Items(1)->SetSortOrder(QStringLiteral("DESC"));
    auto *trigger = table->CreateTriggerInfo();
    trigger->SetTriggerName(QStringLiteral("trOrders"));
    table->Triggers()->Add(trigger);
    // The same trigger sits in both lists, and a clone is expected to carry it in Triggers but not
    // in References.
    table->References()->Add(trigger);
    return table;
}

TEST(SchemaItemsCloneTest, CarriesThePublishedStateAndOwnsItsCopies)
{
    const auto source = schemaItemsSampleTable();
    std::unique_ptr<TBaseTableInfo> clone(Jorv::System::CloneObject<TBaseTableInfo>(source.get()));

    // CloneObject is called for the base type, yet the copy must have the source's real class.
    ASSERT_EQ(clone->metaObject(), &TSchemaItemsTable::staticMetaObject);
    // Holds although the SQL text, the system flag and the references differ, as checked further
    // down: the comparison does not look at those.
    EXPECT_TRUE(Jorv::System::SameObjectProperties(source.get(), clone.get()));
    EXPECT_EQ(clone->TableName(), QStringLiteral("aux.[Orders]"));
    EXPECT_TRUE(clone->IsTemporary());
    // The counts are asserted and not merely expected, because the lines below index into the
    // lists.
    ASSERT_EQ(clone->Fields()->Count(), 2);
    ASSERT_EQ(clone->Indexes()->Count(), 1);
    ASSERT_EQ(clone->Triggers()->Count(), 1);
    // The text is put together from type, size and scale, so this covers three copied properties
    // at once.
    EXPECT_EQ(clone->Fields()->Items(0)->FullSQLType(), QStringLiteral("DECIMAL(10, 2)"));
    EXPECT_EQ(clone->Fields()->Items(1)->DefaultValue(), QStringLiteral("'x'"));
    EXPECT_EQ(clone->Indexes()->Items(0)->Options(), Jorv::System::ixUnique);
    EXPECT_EQ(clone->Indexes()->Items(0)->IndexFieldsDisplay(), QStringLiteral("Name, Id"));
    EXPECT_EQ(clone->Indexes()->Items(0)->IndexFields()->Items(1)->SortOrder(),
              QStringLiteral("DESC"));
    // Copies, held and owned by the clone's own items.
    EXPECT_NE(clone->Fields()->Items(0), source->Fields()->Items(0));
    // Ownership follows the nesting: the clone owns its fields, indexes and triggers, and an index
    // owns its own columns.
    EXPECT_EQ(clone->Fields()->Items(0)->Owner(), clone.get());
    EXPECT_EQ(clone->Indexes()->Items(0)->Owner(), clone.get());
    EXPECT_EQ(clone->Indexes()->Items(0)->IndexFields()->Items(0)->Owner(),
              clone->Indexes()->Items(0));
    EXPECT_EQ(clone->Triggers()->Items(0)->Owner(), clone.get());
    // What the live model keeps for itself does not travel.
    EXPECT_EQ(clone->SQL(), QString());
    EXPECT_FALSE(clone->IsSystemTable());
    EXPECT_EQ(clone->Indexes()->Items(0)->SQL(), QString());
    EXPECT_EQ(clone->References()->Count(), 0);
    // The clone's columns propagate into the clone's indexes, not the source's.
    clone->FieldByName(QStringLiteral("id"))->SetFieldName(QStringLiteral("Key"));
    // The rename of Id arrives in the second index column of the clone, while the source keeps
    // both its index text and its field name.
    EXPECT_EQ(schemaItemsIndexes(*clone), QStringLiteral("ixName(Name, Key)"));
    EXPECT_EQ(schemaItemsIndexes(*source), QStringLiteral("ixName(Name, Id)"));
    EXPECT_EQ(source->Fields()->Items(0)->FieldName(), QStringLiteral("Id"));
}

// An edit anywhere in the owned lists makes the copy differ from its source; an edit
// that only changes the quoting of an identifier does not.
TEST(SchemaItemsCloneTest, ComparesThroughTheOwnedLists)
{
    // Shared by the edits and never changed. Each edit gets a fresh clone, so their effects do not
    // add up.
    const auto source = schemaItemsSampleTable();
    struct Edit
    {
        const char *name;
        std::function<void(TBaseTableInfo &)> apply;
        // The top-level properties expected to differ, even when the change lies deeper; empty
        // means that the two must compare equal.
        QStringList differences;
    };
    // The first two edits both change only quotes but end differently. The index column Name does
    // not match the field's old text [Name], so it stays as it is. The index column Id does match
    // Id and becomes "Id" with its quotes, which is a different plain text, so Indexes is reported
    // although Fields still compares equal.
    const Edit edits[] = {
        {"QuotingOfAColumnName",
         [](TBaseTableInfo &t) { t.Fields()->Items(1)->SetFieldName(QStringLiteral("\"Name\"")); },
         {}},
        // The rename reaches the index column, whose name is plain text.
        {"QuotingOfAnIndexedColumnName",
         [](TBaseTableInfo &t) { t.Fields()->Items(0)->SetFieldName(QStringLiteral("\"Id\"")); },
         {"Indexes"}},
        {"QuotingOfTheTableName",
         [](TBaseTableInfo &t) { t.SetTableName(QStringLiteral("[aux].Orders")); },
         {}},
        {"PublicStateOnly",
         [](TBaseTableInfo &t) {
             t.SetSQL(QStringLiteral("other"));
             t.References()->Clear();
         },
         {}},
        {"LetterCaseOfTheTableName",
         [](TBaseTableInfo &t) { t.SetTableName(QStringLiteral("aux.orders")); },
         {"TableName"}},
        {"AColumnsType",
         [](TBaseTableInfo &t) { t.Fields()->Items(1)->SetSQLType(QStringLiteral("TEXT")); },
         {"Fields"}},
        {"AnIndexColumnsOrder",
         [](TBaseTableInfo &t) {
             // The source leaves this sort order unset, so even an explicit ASC counts as a
             // change.
             t.Indexes()->Items(0)->IndexFields()->Items(0)->SetSortOrder(QStringLiteral("ASC"));
         },
         {"Indexes"}},
        // Index column names are plain text, so their quoting counts.
        {"QuotingOfAnIndexColumn",
         [](TBaseTableInfo &t) {
             t.Indexes()->Items(0)->IndexFields()->Items(0)->SetFieldName(QStringLiteral("[Name]"));
         },
         {"Indexes"}},
        {"AnExtraTrigger",
         [](TBaseTableInfo &t) { t.Triggers()->Add(t.CreateTriggerInfo()); },
         {"Triggers"}},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        std::unique_ptr<TBaseTableInfo> copy(Jorv::System::CloneObject<TBaseTableInfo>(source.get()));
        edit.apply(*copy);
        // The yes-or-no comparison and the list of differences have to agree for each edit.
        EXPECT_EQ(Jorv::System::SameObjectProperties(source.get(), copy.get()),
                  edit.differences.isEmpty());
        QStringList differences;
        Jorv::System::ListDifferentProperties(source.get(), copy.get(), differences);
        EXPECT_EQ(differences, edit.differences);
    }
}

// Every holder re-announces its lists; the index announces its display text too.
TEST(SchemaItemsCloneTest, HoldersAnnounceTheirListsAndOwnership)
{
    auto table = schemaItemsSampleTable();
    TBaseIndexInfo *index = table->Indexes()->Items(0);
    QStringList seen;
    struct Listener : QObject
    {
        // A local class cannot use the local variables of the function around it, so the list is
        // passed in as a pointer.
        QStringList *seen = nullptr;
        void Changed(QObject *sender, const QString &name)
        {
            // Keeps what follows the last colon, so that a class name such as A::B is logged as B,
            // followed by the property name.
            seen->append(QString::fromLatin1(sender->metaObject()->className()).section(u':', -1)
                         + u'.' + name);
        }
    } listener;
    listener.seen = &seen;
    table->AddObserver({&listener, &Listener::Changed});
    index->AddObserver({&listener, &Listener::Changed});

    // One change gives four entries: the index announces IndexFields and then IndexFieldsDisplay,
    // and each time the table's entry comes first.
    index->IndexFields()->Items(0)->SetSortOrder(QStringLiteral("DESC"));
    // The table hears of each of the index's announcements through its list, which
    // observes the index since it was added, before this listener.
    EXPECT_EQ(seen, (QStringList{"TSchemaItemsTable.Indexes", "TBaseIndexInfo.IndexFields",
                                 "TSchemaItemsTable.Indexes", "TBaseIndexInfo.IndexFieldsDisplay"}));
    seen.clear();
    // An update block with no change inside must end without an announcement.
    table->Indexes()->BeginUpdate();
    table->Indexes()->EndUpdate();
    EXPECT_EQ(seen, QStringList());
    // The sample index is unique already, so setting the same options again is silent.
    index->SetOptions(Jorv::System::ixUnique);
    EXPECT_EQ(seen, QStringList());
    // A real change of the options is announced once by the table and once by the index, without
    // the display text, which lists only the columns.
    index->SetOptions(Jorv::System::ixPrimary | Jorv::System::ixUnique);
    // With both flags set, the text names the primary key alone.
    EXPECT_EQ(index->OptionsStr(), QStringLiteral("PRIMARY KEY"));
    EXPECT_EQ(seen, (QStringList{"TSchemaItemsTable.Indexes", "TBaseIndexInfo.Options"}));
    // The listener is destroyed before the table, which was declared earlier, so it has to be
    // taken off while both exist.
    table->RemoveObserver({&listener, &Listener::Changed});
    index->RemoveObserver({&listener, &Listener::Changed});
}

TEST(SchemaItemsFieldTest, FullSQLTypeAndLookups)
{
    TBaseFieldInfo field;
    field.SetSQLType(QStringLiteral("DECIMAL"));
    // A scale without a size has no effect on the full type, which stays plain DECIMAL until the
    // size is set.
    field.SetScale(QStringLiteral("2"));
    EXPECT_EQ(field.FullSQLType(), QStringLiteral("DECIMAL"));
    field.SetSize(QStringLiteral("10"));
    EXPECT_EQ(field.FullSQLType(), QStringLiteral("DECIMAL(10, 2)"));
    // Clearing the scale drops the comma part but keeps the size.
    field.SetScale(QString());
    EXPECT_EQ(field.FullSQLType(), QStringLiteral("DECIMAL(10)"));

    TSchemaItemsTable table;
    TBaseFieldInfo *upper = schemaItemsAddField(table, QStringLiteral("[ID]"));
    // Lookup ignores both quoting and letter case, so id and "Id" lead to the very field stored as
    // [ID].
    EXPECT_EQ(table.FieldByName(QStringLiteral("id")), upper);
    EXPECT_EQ(table.FieldByName(QStringLiteral("\"Id\"")), upper);
    EXPECT_EQ(table.FieldByName(QStringLiteral("idx")), nullptr);
    // The leftover entry shows that GetFieldNames replaces the contents of the list instead of
    // appending. The names come back as written, brackets included.
    QStringList names{QStringLiteral("stale")};
    table.GetFieldNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("[ID]")});
}

} // namespace
