#pragma once

// The search for a value in the rows of a grid's dataset, owned by the main view model:
// it walks the records forwards or backwards, tests the chosen fields of each, stops on
// the first hit, focuses its column and highlights the text in the grid's cells.

#include "Binding/Action.h"
#include "Controls/DBGrid.h"
#include "System/Platform/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

namespace Jorv::System {
class TField;
}

namespace Jorv::Controls {

struct TSearchOptions
{
    bool gbSearchBackwards = false;
    bool gbSearchCaseSensitive = false;
    bool gbSearchFromCursor = false;
    bool gbSearchWholeWords = false;
    bool gbSearchRegex = false;
    int giSearchMatch = 0; // 0 contains, 1 whole value, 2 starts with
    QString gsSearchText;
    QString gsSearchTextHistory; // CR LF separated
    QString gsFieldsText;        // identifier list; empty: every field
    QString gsFieldsTextHistory; // CR LF separated
};

// The test of one field's text against the search text and options.
class TDataSearchMatcher
{
public:
    explicit TDataSearchMatcher(const TSearchOptions &Options);
    bool Matches(const QString &Value) const;

private:
    bool MatchesPlain(const QString &Value) const;

    QString FText;
    Qt::CaseSensitivity FCase;
    bool FWholeWords;
    int FMatch;
    bool FUseRegex;
    QRegularExpression FExpression;
};

class TDataSearch : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TDataSearch(QObject *owner = nullptr);
    ~TDataSearch() override;

    TSearchOptions SearchOptions;

    void SearchNext(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field);
    void SearchPrev(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field);
    void ShowSearchDialog(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field);
    // Makes a hit found elsewhere the last one, so that find next goes on from it.
    void NoteFound(System::TDataSet *ASource, TJorvDBGrid *Grid, System::TField *Field);
    // Bound to the last dataset's BeforeClose.
    Q_INVOKABLE void DataSetBeforeClose(Jorv::System::TDataSet *DataSet);

    System::TDataSet *LastDataSet() const { return FLastDataSet; }
    TJorvDBGrid *LastGrid() const { return FLastGrid; }
    System::TField *LastField() const { return FLastField; }

    // The field search. True on a hit; "Text not found" otherwise.
    bool FieldSearch(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *StartField,
                     const QString &FieldsText, bool Backwards, bool FromCursor);

private:
    bool Continues(System::TDataSet *DataSet, TJorvDBGrid *Grid, System::TField *Field) const;
    void ClearOtherHighlight(TJorvDBGrid *Grid);
    void BindBeforeClose(System::TDataSet *DataSet);
    void UnbindBeforeClose();

    QPointer<System::TDataSet> FLastDataSet; // Not owned.
    QPointer<TJorvDBGrid> FLastGrid;        // Not owned.
    QPointer<System::TField> FLastField;      // Not owned.
};

// Lets the action binding bind a dataset's notify events (BeforeClose and the like) by
// name to several targets.
class TDataSetNotifyEventSourceInfo : public Binding::TActionSourceInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TDataSetNotifyEventSourceInfo(QObject *source, const QString &sourceEventName);
    const Binding::TEventTypeInfo &EventType() const override;
    Q_INVOKABLE void EventHandler(Jorv::System::TDataSet *DataSet);

protected:
    QVariant OwnHandler() override;
};

// Registers the dispatcher with the process-wide binding; later calls do nothing.
void RegisterDataSetNotifyEventBinding();

} // namespace Jorv::Controls
