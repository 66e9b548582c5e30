/*
 * Runs the field mapping dialog on two small in-memory datasets and checks the pairs of source and
 * destination names it hands back. RunDialog starts a polling timer and then calls the service,
 * which blocks; the timer finds the form inside the modal loop and performs the test's steps on
 * it. The steps have to close the form, or the call does not return. One test runs a table of user
 * actions, the other looks at the rows, the pick list and the cell editors.
 */
#include "Controls/UI/MapFieldsVcl.h"

#include "Controls/Button.h"
#include "Controls/DBGridDX.h"
#include "Controls/Labels.h"
#include "Data/MemDataSet.h"
#include "System/Platform/Fields.h"

#include <QApplication>
#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Jorv;
using Jorv::UI::TfrmFieldMapping;

namespace {

// What sets a field apart. Plain is visible, writable and holds data, which is what the dialog
// needs to offer it as a destination.
enum TFieldFlag { Plain, Hidden, Calculated, ReadOnly };

// Sets the field up completely and attaches it to the dataset last. It has to be called before
// CreateDataSet, which works from the fields present.
System::TField *AddField(Data::TDLMemDataSet &DataSet, const QString &Name, TFieldFlag Flag = Plain)
{
    System::TField *field = System::CreateFieldOfClass(System::DefaultFieldClass(System::ftWideString), &DataSet);
    field->SetFieldName(Name);
    field->SetSize(50);
    field->SetFieldKind(Flag == Calculated ? System::fkCalculated : System::fkData);
    field->SetVisible(Flag != Hidden);
    field->SetReadOnly(Flag == ReadOnly);
    field->SetDataSet(&DataSet);
    return field;
}

// The pasted rows: "name", "Extra", "other" and "zeta"; the grid's dataset: "Name",
// "Secret" (hidden), "Total" (calculated), "Id" (read-only), "Other" and "Note".
struct TMappingDataSets
{
    Data::TDLMemDataSet Source;
    Data::TDLMemDataSet Dest;

    TMappingDataSets()
    {
        // Neither sorted nor in the order of the destination, so that the sorting and the pairing
        // have something to do. Two names differ from their destination in case only.
        for (const char *name : {"zeta", "name", "Extra", "other"})
            AddField(Source, QString::fromLatin1(name));
        Source.CreateDataSet();
        AddField(Dest, QStringLiteral("Name"));
        AddField(Dest, QStringLiteral("Secret"), Hidden);
        AddField(Dest, QStringLiteral("Total"), Calculated);
        AddField(Dest, QStringLiteral("Id"), ReadOnly);
        AddField(Dest, QStringLiteral("Other"));
        AddField(Dest, QStringLiteral("Note"));
        Dest.CreateDataSet();
    }
};

// Sets the source field of the row whose destination is Dest, as the drop-down does.
void Choose(TfrmFieldMapping &Form, const QString &Dest, const QString &Source)
{
    Data::TDLMemDataSet *rows = Form.FieldMappings();
    // Makes the found row the current one, which Edit and Post then work on. If it is missing, the
    // assertion leaves just this function and the steps after the call still run.
    ASSERT_TRUE(rows->Locate(QStringLiteral("DestinationField"), System::Variant(Dest), {})) << Dest.toStdString();
    rows->Edit();
    // An empty Source takes the mapping off the row.
    rows->FieldByName(QStringLiteral("SourceField"))->SetAsString(Source);
    rows->Post();
}

// Runs the service with Steps done on the shown form.
bool RunDialog(TMappingDataSets &Sets, QStringList &SourceFields, QStringList &DestFields,
               const std::function<void(TfrmFieldMapping &)> &Steps)
{
    bool ran = false;
    QTimer poll;
    // The timer goes on firing while the form is open. The ran flag keeps the steps to a single
    // run and is set before them, as they may process events themselves.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TfrmFieldMapping *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || ran)
            return;
        ran = true;
        Steps(*form);
    });
    poll.start(2);
    UI::TMapFieldsVcl service;
    // Blocks until the steps have closed the form; the lists are both read from and written to the
    // caller's variables.
    const bool result = service.DataMapFields(&Sets.Source, &Sets.Dest, SourceFields, DestFields,
                                              QStringLiteral("Pick the fields:"));
    // Catches a service that returns without having shown the form, when the result alone might
    // look right.
    EXPECT_TRUE(ran);
    return result;
}

// One user action and its outcome. The two result lists run in parallel: entry i of SourceFields
// feeds entry i of DestFields.
struct TMappingCase
{
    const char *Name;
    std::function<void(TfrmFieldMapping &)> Steps;
    QStringList CallerSource; // what the caller's lists held before
    bool Result;
    QStringList SourceFields;
    QStringList DestFields;
};

// Found by GoogleTest through its name; without it, a failure would print the case as raw bytes.
void PrintTo(const TMappingCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class MapFieldsCases : public testing::TestWithParam<TMappingCase>
{
};

TEST_P(MapFieldsCases, DialogGivesThePairsInDestinationOrder)
{
    const TMappingCase &c = GetParam();
    TMappingDataSets sets;
    // Both lists start with the same old content, so the comparison also shows that the dialog
    // replaces it and does not append.
    QStringList sourceFields = c.CallerSource;
    QStringList destFields = c.CallerSource;
    const bool result = RunDialog(sets, sourceFields, destFields, c.Steps);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(sourceFields, c.SourceFields);
    EXPECT_EQ(destFields, c.DestFields);
}

// Old content for cases that must end with empty lists; starting from empty ones would prove
// nothing there.
const QStringList filled{QStringLiteral("a"), QStringLiteral("b")};

INSTANTIATE_TEST_SUITE_P(
    MapFields, MapFieldsCases,
    testing::Values(
        // Auto runs when the dialog opens: names equal without regard to case, written
        // as the destination writes them.
        TMappingCase{"AutoPairsNamesWithoutCase", [](TfrmFieldMapping &F) { F.OKButton()->click(); }, {}, true,
                     {"Name", "Other"}, {"Name", "Other"}},
        TMappingCase{"ClearAllThenOkGivesTwoEmptyLists",
                     [](TfrmFieldMapping &F) {
                         // Takes away the pairs made on opening. OK still returns true then, which
                         // tells "nothing mapped" from a cancelled dialog, although the lists are
                         // empty both times.
                         F.ClearButton()->click();
                         F.OKButton()->click();
                     },
                     filled, true, {}, {}},
        TMappingCase{"CancelEmptiesTheCallersLists", [](TfrmFieldMapping &F) { F.CancelButton()->click(); }, filled,
                     false, {}, {}},
        TMappingCase{"CloseBoxCountsAsCancel", [](TfrmFieldMapping &F) { F.reject(); }, filled, false, {}, {}},
        // Chosen in reverse order; the result follows the rows.
        TMappingCase{"OneSourceTwiceInRowOrder",
                     [](TfrmFieldMapping &F) {
                         // Clears the automatic pairs first, or Other would show up in the result.
                         // After that zeta is given to two destinations, which is allowed.
                         F.ClearButton()->click();
                         Choose(F, QStringLiteral("Note"), QStringLiteral("zeta"));
                         Choose(F, QStringLiteral("Name"), QStringLiteral("zeta"));
                         F.OKButton()->click();
                     },
                     {}, true, {"zeta", "zeta"}, {"Name", "Note"}},
        TMappingCase{"UnmappedRowIsLeftOut",
                     [](TfrmFieldMapping &F) {
                         // Name loses its automatic pair while Other keeps it, and Note gets
                         // Extra. The result in row order is Other, Note, with Other spelled as in
                         // the destination.
                         Choose(F, QStringLiteral("Name"), QString());
                         Choose(F, QStringLiteral("Note"), QStringLiteral("Extra"));
                         F.OKButton()->click();
                     },
                     {}, true, {"Other", "Extra"}, {"Other", "Note"}}),
    [](const testing::TestParamInfo<TMappingCase> &Info) { return std::string(Info.param.Name); });

// Hidden, calculated and read-only destination fields get no row; the source column
// offers an empty entry, then the pasted names sorted without regard to case, and takes
// nothing else; the destination column cannot be edited.
TEST(MapFieldsDialog, RowsPickListAndEditors)
{
    TMappingDataSets sets;
    // The form does not outlast the service call, so what the checks need is copied into these
    // variables while it is open.
    QStringList rows, picks, sourceFields, destFields;
    QString prompt;
    bool sourceChoiceOnly = false, destReadOnly = false;
    int dropDownRows = 0;
    QString chosenByEditor;
    RunDialog(sets, sourceFields, destFields, [&](TfrmFieldMapping &F) {
        prompt = F.DescriptionLabel()->text();
        Data::TDLMemDataSet *mappings = F.FieldMappings();
        for (mappings->First(); !mappings->Eof(); mappings->Next())
            rows << mappings->FieldByName(QStringLiteral("DestinationField"))->AsString();
        // The list is one text with an entry per line; the empty first line becomes the empty
        // first entry.
        picks = F.Grid()->PickListText().split(u'\n');
        const auto &columns = F.Grid()->Columns();
        // With any other number of columns the flags keep their starting values and the checks
        // below fail, instead of an index going out of range.
        if (columns.size() == 2) {
            sourceChoiceOnly = columns[0].Properties->Kind == Controls::ekComboBox && columns[0].Properties->ItemsOnly;
            dropDownRows = columns[0].Properties->DropDownRows;
            destReadOnly = columns[1].Properties->ReadOnly;
        }
        // The drop-down on the third row ("Note"), as the user picks "Extra" in it.
        QTableView *view = F.Grid()->View();
        // Row 2 follows Name at 0 and Other at 1; column 0 is the source field.
        const QModelIndex cell = view->model()->index(2, 0);
        view->setCurrentIndex(cell);
        view->edit(cell);
        // Gives null if no combo box opened. Extra is then not chosen, and the comparison of the
        // result lists reports it.
        if (auto *combo = qobject_cast<QComboBox *>(view->indexWidget(cell))) {
            combo->setCurrentIndex(combo->findText(QStringLiteral("Extra")));
            QAbstractItemDelegate *delegate = view->itemDelegateForIndex(cell);
            // Does what the view expects from a finished editor: first write the choice to the
            // model, then close. Closing first would lose the choice, and NoHint keeps the view
            // from opening a neighbouring cell.
            emit delegate->commitData(combo);
            emit delegate->closeEditor(combo, QAbstractItemDelegate::NoHint);
        }
        F.OKButton()->click();
    });
    EXPECT_EQ(prompt, QStringLiteral("Pick the fields:"));
    // Three of the six destination fields remain, since Secret, Total and Id are left out.
    EXPECT_EQ(rows, (QStringList{"Name", "Other", "Note"}));
    EXPECT_EQ(picks, (QStringList{"", "Extra", "name", "other", "zeta"}));
    EXPECT_TRUE(sourceChoiceOnly);
    EXPECT_EQ(dropDownRows, 20);
    EXPECT_TRUE(destReadOnly);
    // The pairs made on opening use the destination's spelling, so the source field name appears
    // as Name; Extra comes from the pick list as it is.
    EXPECT_EQ(sourceFields, (QStringList{"Name", "Other", "Extra"}));
    EXPECT_EQ(destFields, (QStringList{"Name", "Other", "Note"}));
}

} // namespace
