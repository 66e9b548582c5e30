/*
 * Walks a dataset record by record, tests the chosen fields of each against the search options and
 * leaves the cursor on the first hit. The dialog, find next and find previous all end in
 * FieldSearch, which runs a matcher inside a guard that restores the position after a miss. The
 * last dataset, grid and field are remembered, so a repeated search goes on from the hit instead
 * of starting over. A handler bound to the dataset's BeforeClose event drops that memory, so the
 * binding has to move whenever the remembered dataset changes.
 */
#include "ObjectEditor/Controls/DataSearch.h"

#include "Controls/MessageDlg.h"
#include "Data/DataSetData.h"
#include "Data/QuoteTools.h"
#include "ObjectEditor/Controls/DataSearchDialog.h"
#include "ObjectEditor/Controls/SearchHistory.h"
#include "System/Platform/Fields.h"

#include <QCoreApplication>

#include <memory>

namespace Jorv::Controls {

namespace {

const QString BeforeCloseEvent = QStringLiteral("BeforeClose");
// Must stay equal to the name of the Q_INVOKABLE method of TDataSearch, because the binding is
// made by name.
const QString BeforeCloseHandler = QStringLiteral("DataSetBeforeClose");

const Binding::TEventTypeInfo &dataSetNotifyEventType()
{
    // One shared description: the registration and every EventType call hand out this same object.
    static const Binding::TEventTypeInfo info =
        Binding::DescribeEventType<System::TDataSetNotifyEvent>(QStringLiteral("TDataSetNotifyEvent"));
    return info;
}

bool isDataSearchWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Bookmarks and controls come back however the walk ends.
class TDataSetWalk
{
public:
    explicit TDataSetWalk(System::TDataSet *dataSet) : FDataSet(dataSet)
    {
        FDataSet->DisableControls();
        FBookmark = FDataSet->GetBookmark();
    }
    ~TDataSetWalk()
    {
        if (FRestore && FDataSet->BookmarkValid(FBookmark))
            FDataSet->GotoBookmark(FBookmark);
        FDataSet->EnableControls();
    }
    // Called after a hit, so that the destructor leaves the cursor on the found record.
    void Keep() { FRestore = false; }

private:
    System::TDataSet *FDataSet;
    System::TBookmark FBookmark;
    bool FRestore = true;
};

} // namespace

TDataSearchMatcher::TDataSearchMatcher(const TSearchOptions &Options)
    : FText(Options.gsSearchText),
      FCase(Options.gbSearchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive),
      FWholeWords(Options.gbSearchWholeWords), FMatch(Options.giSearchMatch),
      FUseRegex(Options.gbSearchRegex)
{
    if (FUseRegex) {
        // Always case-sensitive: the plain comparison below is the one that heeds the case option.
        FExpression.setPattern(FText);
        // An invalid pattern turns the expression off, and its text is then searched for
        // literally.
        FUseRegex = FExpression.isValid();
    }
}

bool TDataSearchMatcher::Matches(const QString &Value) const
{
    if (FUseRegex) {
        const QRegularExpressionMatch match = FExpression.match(Value);
        // A match of no characters does not count: "x*" matches "abc" with length 0, which would
        // otherwise make nearly every value a hit. Without a hit here the plain comparison still
        // gets its turn.
        if (match.hasMatch() && match.capturedLength() > 0)
            return true;
    }
    return MatchesPlain(Value);
}

bool TDataSearchMatcher::MatchesPlain(const QString &Value) const
{
    const qsizetype length = FText.size();
    switch (FMatch) {
    case 1:
        return Value.compare(FText, FCase) == 0;
    case 2:
        if (Value.size() < length || QStringView(Value).left(length).compare(FText, FCase) != 0)
            return false;
        // The size test also guards at(length). With whole words on, "sun" takes "sun" and
        // "sun-dried" but not "sunny".
        return !FWholeWords || Value.size() == length || !isDataSearchWordCharacter(Value.at(length));
    default:
        if (length == 0)
            return false;
        // Goes on one character after each refused occurrence. For "art" as a whole word in "cart
        // art", position 1 is refused because of the "c" before it, and position 5 is taken: a
        // space precedes it and the value ends at 8.
        for (qsizetype at = Value.indexOf(FText, 0, FCase); at >= 0; at = Value.indexOf(FText, at + 1, FCase)) {
            if (!FWholeWords)
                return true;
            const qsizetype end = at + length;
            if ((at == 0 || !isDataSearchWordCharacter(Value.at(at - 1)))
                && (end >= Value.size() || !isDataSearchWordCharacter(Value.at(end))))
                return true;
        }
        return false;
    }
}

TDataSetNotifyEventSourceInfo::TDataSetNotifyEventSourceInfo(QObject *source, const QString &sourceEventName)
    : TActionSourceInfo(source, sourceEventName)
{}

const Binding::TEventTypeInfo &TDataSetNotifyEventSourceInfo::EventType() const
{
    return dataSetNotifyEventType();
}

void TDataSetNotifyEventSourceInfo::EventHandler(System::TDataSet *DataSet)
{
    // Laid out like Qt's meta-call arguments: slot 0 is for a return value, which this event
    // lacks, and slot 1 points to the parameter.
    void *arguments[] = {nullptr, &DataSet};
    Dispatch(arguments);
}

QVariant TDataSetNotifyEventSourceInfo::OwnHandler()
{
    return QVariant::fromValue(System::TDataSetNotifyEvent(this, &TDataSetNotifyEventSourceInfo::EventHandler));
}

void RegisterDataSetNotifyEventBinding()
{
    // The initializer of a function-local static runs once, which keeps repeated calls from
    // registering again.
    static const bool registered = [] {
        Binding::ActionBinding().RegisterEventHandler(dataSetNotifyEventType(),
                                                      &TDataSetNotifyEventSourceInfo::staticMetaObject);
        return true;
    }();
    (void)registered;
}

TDataSearch::TDataSearch(QObject *owner) : QObject(owner)
{
    // Has to come before the first search, which binds a dataset's BeforeClose through this
    // registration.
    RegisterDataSetNotifyEventBinding();
}

TDataSearch::~TDataSearch()
{
    UnbindBeforeClose();
}

bool TDataSearch::Continues(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field) const
{
    // The record is not compared: if the user moves to another row but stays in the same column,
    // the search goes on from that row. Two null grids count as equal, a null dataset or field
    // never continues.
    return DataSet && DataSet == FLastDataSet && Grid == FLastGrid && Field && Field == FLastField;
}

void TDataSearch::ClearOtherHighlight(TJorvDBGrid *Grid)
{
    if (FLastGrid && FLastGrid != Grid)
        FLastGrid->SetHighlight(QString(), false, false, false);
}

void TDataSearch::BindBeforeClose(System::TDataSet *DataSet)
{
    Binding::TActionBinding &binding = Binding::ActionBinding();
    // Each search binds again, so the check keeps a repeated search on one dataset from adding a
    // second binding.
    if (!binding.Has(DataSet, BeforeCloseEvent, this, BeforeCloseHandler))
        binding.Add(DataSet, BeforeCloseEvent, this, BeforeCloseHandler);
}

void TDataSearch::UnbindBeforeClose()
{
    // Works on the remembered dataset, so callers run it before they overwrite FLastDataSet. The
    // guarded pointer is null once the dataset is destroyed, and then nothing is removed.
    if (FLastDataSet)
        Binding::ActionBinding().Remove(FLastDataSet, BeforeCloseEvent, this, BeforeCloseHandler);
}

void TDataSearch::SearchNext(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field)
{
    // Without a continuation the search starts at the first record, whatever direction or starting
    // point the dialog last stored.
    FieldSearch(DataSet, Grid, Field, SearchOptions.gsFieldsText, false, Continues(DataSet, Grid, Field));
}

void TDataSearch::SearchPrev(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field)
{
    FieldSearch(DataSet, Grid, Field, SearchOptions.gsFieldsText, true, Continues(DataSet, Grid, Field));
}

bool TDataSearch::FieldSearch(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *StartField,
                              const QString &FieldsText, bool Backwards, bool FromCursor)
{
    if (!DataSet)
        return false;
    QList<System::TField *> fields;
    QStringList names;
    Data::SplitIdentifierList(FieldsText, names, u',');
    // The order of the list is the order of testing within a record: "City,Name" tries City first,
    // and Name first when going backwards.
    for (const QString &name : std::as_const(names))
        if (!name.isEmpty())
            fields << DataSet->FieldByName(name);
    if (fields.isEmpty())
        for (int i = 0; i < DataSet->FieldCount(); ++i)
            fields << DataSet->Fields()[i];

    // The old grid and dataset are released here, while the members still point to them.
    ClearOtherHighlight(Grid);
    if (FLastDataSet && FLastDataSet != DataSet)
        UnbindBeforeClose();
    FLastDataSet = DataSet;
    FLastGrid = Grid;
    const TSearchOptions &o = SearchOptions;
    if (Grid)
        Grid->SetHighlight(o.gsSearchText, o.gbSearchCaseSensitive, o.gbSearchWholeWords, o.gbSearchRegex);
    BindBeforeClose(DataSet);

    const TDataSearchMatcher matcher(o);
    const int step = Backwards ? -1 : 1;
    const auto count = int(fields.size());
    bool found = false;
    {
        // The inner block ends the walk before the message below, so the position is restored and
        // the controls are enabled again by the time the user sees it.
        TDataSetWalk walk(DataSet);
        if (!FromCursor)
            Backwards ? DataSet->Last() : DataSet->First();
        int firstIndex = Backwards ? count - 1 : 0;
        bool testCurrent = !DataSet->IsEmpty();
        if (FromCursor && StartField) {
            const auto at = int(fields.indexOf(StartField));
            // Starts beside the last hit so that it is not found again. With three fields going
            // forwards, a hit in field 0 resumes at 1; a hit in field 2 gives 3, which skips the
            // inner loop and moves on to the next record.
            if (at >= 0)
                firstIndex = at + step;
            else
                // The cell is in no searched column: the search goes on with the next record.
                testCurrent = testCurrent && DataSet->MoveBy(step) != 0;
        }
        while (testCurrent) {
            for (int i = firstIndex; i >= 0 && i < count; i += step) {
                System::TField *field = fields.at(i);
                if (matcher.Matches(field->AsString())) {
                    FLastField = field;
                    if (Grid)
                        Grid->SetSelectedField(field);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
            // Only the first record can start in the middle; later ones are tested from end to
            // end.
            firstIndex = Backwards ? count - 1 : 0;
            // MoveBy answers the number of records really moved, so 0 means that the end in this
            // direction is reached. The search does not wrap around.
            testCurrent = DataSet->MoveBy(step) != 0;
        }
        if (found)
            walk.Keep();
    }
    if (!found)
        JorvMessageDlg(QCoreApplication::translate("Stelvane", "Text not found"), mtWarning, {mbOK}, 0);
    return found;
}

void TDataSearch::ShowSearchDialog(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field)
{
    if (!DataSet)
        return;
    const auto dialog = std::make_unique<TfrmDataSearchDialog>();
    TSearchOptions &o = SearchOptions;
    dialog->SetSearchBackwards(o.gbSearchBackwards);
    dialog->SetSearchCaseSensitive(o.gbSearchCaseSensitive);
    // Preset from the current state and not from the stored option: ticked only when the cell is
    // still the one of the last hit.
    dialog->SetSearchFromCursor(Continues(DataSet, Grid, Field));
    QStringList history;
    GetSearchHistory(history);
    dialog->SetSearchTextHistory(history.join(QStringLiteral("\r\n")));
    dialog->SetSearchText(o.gsSearchText);
    dialog->SetSearchWholeWords(o.gbSearchWholeWords);
    dialog->SetSearchRegularExpression(o.gbSearchRegex);
    Data::SplitIdentifierList(o.gsFieldsText, dialog->SelectedFieldNames, u',');
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        const System::TField *field = DataSet->Fields()[i];
        if (!field->Visible() || Data::IsRecNoField(field))
            continue;
        // Both lists grow together, so the same index means the same field in each.
        dialog->AvailableFieldNames << field->FieldName();
        dialog->DisplayNames << field->DisplayName();
    }
    // The history goes in before the text, because filling a combo box can change the text it
    // shows.
    dialog->SetFieldsTextHistory(o.gsFieldsTextHistory);
    dialog->SetFieldsText(o.gsFieldsText);
    // Cancelling leaves the options as they were, since they are written only below.
    if (dialog->exec() != UI::mrOk)
        return;
    o.gbSearchBackwards = dialog->SearchBackwards();
    o.gbSearchCaseSensitive = dialog->SearchCaseSensitive();
    o.gbSearchFromCursor = dialog->SearchFromCursor();
    o.gbSearchWholeWords = dialog->SearchWholeWords();
    o.gbSearchRegex = dialog->SearchRegularExpression();
    o.gsSearchText = dialog->SearchText();
    AddSearchHistory(o.gsSearchText);
    o.gsSearchTextHistory = dialog->SearchTextHistory();
    o.gsFieldsText = dialog->FieldsText();
    o.gsFieldsTextHistory = dialog->FieldsTextHistory();
    // With an empty text the choices are still stored, but no search runs.
    if (!o.gsSearchText.isEmpty())
        FieldSearch(DataSet, Grid, Field, o.gsFieldsText, o.gbSearchBackwards, o.gbSearchFromCursor);
}

void TDataSearch::NoteFound(System::TDataSet *ASource, TJorvDBGrid *Grid, System::TField *Field)
{
    // Same handover order as in FieldSearch: release the old grid and dataset first, then remember
    // the new ones. The highlight of the new grid is left to the caller.
    ClearOtherHighlight(Grid);
    if (FLastDataSet && FLastDataSet != ASource)
        UnbindBeforeClose();
    FLastDataSet = ASource;
    FLastGrid = Grid;
    FLastField = Field;
    if (ASource)
        BindBeforeClose(ASource);
}

void TDataSearch::DataSetBeforeClose(System::TDataSet *DataSet)
{
    (void)DataSet;
    if (FLastGrid)
        FLastGrid->SetHighlight(QString(), false, false, false);
    // Must precede the resets, because it reads FLastDataSet. With the field cleared as well, the
    // next search starts over.
    UnbindBeforeClose();
    FLastDataSet = nullptr;
    FLastGrid = nullptr;
    FLastField = nullptr;
}

} // namespace Jorv::Controls
