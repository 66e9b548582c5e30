/*
 * Stores the values that the window and the settings exchange with the view model, and turns a
 * change made through a setter into two calls. A setter compares, stores, calls
 * NotifyPropertyChanged with the property's name and then the virtual StateChanged, through which
 * a derived class reacts. SetSelection is the exception: it neither compares nor notifies. Execute
 * and Close store nothing and raise an event, leaving the window's part to the handler, while
 * HelpAboutExecute creates and runs the about card. The handlers with empty bodies are there for a
 * derived class to override.
 */
#include "Common/MainViewModelWindowMembers.h"

#include "Common/HelpAboutViewModel.h"
#include "UI/ViewFactory.h"

namespace Stelvane {

// Every setter ignores the value it already holds, so that the two-way pairs of the
// binding table (CellSelect with the settings) end after one echo; a value that changed
// is announced, then handed to StateChanged.

TMainViewModelWindowMembers::TMainViewModelWindowMembers() = default;
TMainViewModelWindowMembers::~TMainViewModelWindowMembers() = default;

void TMainViewModelWindowMembers::SetRecordNumberStatus(const QString &value)
{
    // QString treats a null and an empty string as equal, so clearing a status that was never set
    // returns here and announces nothing.
    if (FRecordNumberStatus == value)
        return;
    // The field is written before anyone is told: a listener that reads the property back during
    // the notification gets the new value, and one that writes the same value back ends at the
    // comparison above. With the notification first, such an echo would still find the old value
    // and start the whole setter again.
    FRecordNumberStatus = value;
    NotifyPropertyChanged(QStringLiteral("RecordNumberStatus"));
    // A listener may set yet another value during the notification. That inner call runs to its
    // end, StateChanged included, before this line is reached: with A stored, setting B while a
    // listener answers with C gives two StateChanged calls, both with C stored. An override should
    // therefore read the property and not assume which value led to the call.
    StateChanged(QStringLiteral("RecordNumberStatus"));
}

void TMainViewModelWindowMembers::SetRowsAffectedStatus(const QString &value)
{
    if (FRowsAffectedStatus == value)
        return;
    FRowsAffectedStatus = value;
    NotifyPropertyChanged(QStringLiteral("RowsAffectedStatus"));
    StateChanged(QStringLiteral("RowsAffectedStatus"));
}

void TMainViewModelWindowMembers::SetDatabaseDescription(const QString &value)
{
    if (FDatabaseDescription == value)
        return;
    FDatabaseDescription = value;
    NotifyPropertyChanged(QStringLiteral("DatabaseDescription"));
    StateChanged(QStringLiteral("DatabaseDescription"));
}

void TMainViewModelWindowMembers::SetItemDescription(const QString &value)
{
    if (FItemDescription == value)
        return;
    FItemDescription = value;
    NotifyPropertyChanged(QStringLiteral("ItemDescription"));
    StateChanged(QStringLiteral("ItemDescription"));
}

void TMainViewModelWindowMembers::SetFileDescription(const QString &value)
{
    if (FFileDescription == value)
        return;
    FFileDescription = value;
    NotifyPropertyChanged(QStringLiteral("FileDescription"));
    StateChanged(QStringLiteral("FileDescription"));
}

void TMainViewModelWindowMembers::SetDesignModified(bool value)
{
    // The flag starts as false, so a first call with false is silent; the calls false, true, true,
    // false lead to two announcements, for the first true and the last false.
    if (FDesignModified == value)
        return;
    FDesignModified = value;
    NotifyPropertyChanged(QStringLiteral("DesignModified"));
    StateChanged(QStringLiteral("DesignModified"));
}

void TMainViewModelWindowMembers::SetQuoteChars(Stelvane::BaseSettingsEnums::TQuoteChars value)
{
    // The field starts as the enumerator with value 0. If that very value is the first to arrive,
    // nothing is announced and StateChanged does not run, so an effect needed from the start
    // cannot depend on this call.
    if (FQuoteChars == value)
        return;
    FQuoteChars = value;
    NotifyPropertyChanged(QStringLiteral("QuoteChars"));
    StateChanged(QStringLiteral("QuoteChars"));
}

void TMainViewModelWindowMembers::SetRestoreQuotingStyle(bool value)
{
    if (FRestoreQuotingStyle == value)
        return;
    FRestoreQuotingStyle = value;
    NotifyPropertyChanged(QStringLiteral("RestoreQuotingStyle"));
    StateChanged(QStringLiteral("RestoreQuotingStyle"));
}

void TMainViewModelWindowMembers::SetTableRestructureMode(Stelvane::BaseSettingsEnums::TTableRestructureMode value)
{
    if (FTableRestructureMode == value)
        return;
    FTableRestructureMode = value;
    NotifyPropertyChanged(QStringLiteral("TableRestructureMode"));
    StateChanged(QStringLiteral("TableRestructureMode"));
}

void TMainViewModelWindowMembers::SetCapitalization(Stelvane::BaseSettingsEnums::TCapitalization value)
{
    if (FCapitalization == value)
        return;
    FCapitalization = value;
    NotifyPropertyChanged(QStringLiteral("Capitalization"));
    StateChanged(QStringLiteral("Capitalization"));
}

void TMainViewModelWindowMembers::SetCurrentDataSet(Jorv::System::TDataSet *value)
{
    // The field is a QPointer, which turns null by itself when the data set is destroyed, without
    // a notification. A call with null after that compares null with null and returns, so
    // listeners hear of the loss only if null is set while the pointer is still held.
    if (FCurrentDataSet == value)
        return;
    FCurrentDataSet = value;
    NotifyPropertyChanged(QStringLiteral("CurrentDataSet"));
    StateChanged(QStringLiteral("CurrentDataSet"));
}

void TMainViewModelWindowMembers::SetCurrentField(Jorv::System::TField *value)
{
    if (FCurrentField == value)
        return;
    FCurrentField = value;
    NotifyPropertyChanged(QStringLiteral("CurrentField"));
    StateChanged(QStringLiteral("CurrentField"));
}

void TMainViewModelWindowMembers::SetCurrentGrid(Jorv::Controls::TJorvDBGridDX *value)
{
    // The address is compared as that of a plain QObject, without the cast that CurrentGrid()
    // makes. The two can differ while a grid is being destroyed: the getter may already give null
    // although the address is still held here, and setting null then still counts as a change.
    if (FCurrentGrid == value)
        return;
    FCurrentGrid = value;
    NotifyPropertyChanged(QStringLiteral("CurrentGrid"));
    StateChanged(QStringLiteral("CurrentGrid"));
}

void TMainViewModelWindowMembers::SetIsGridEditing(bool value)
{
    if (FIsGridEditing == value)
        return;
    FIsGridEditing = value;
    NotifyPropertyChanged(QStringLiteral("IsGridEditing"));
    StateChanged(QStringLiteral("IsGridEditing"));
}

void TMainViewModelWindowMembers::SetSelection(Jorv::System::TJorvObjectListBase *value)
{
    // The tree fills the same list again and announces it: every announcement counts,
    // and none is passed on.
    FSelection = value;
    // An override sees this name for each assignment, also for the same list or for null, so work
    // done for it must bear being repeated.
    StateChanged(QStringLiteral("Selection"));
}

void TMainViewModelWindowMembers::SetActiveControl(QWidget *value)
{
    if (FActiveControl == value)
        return;
    FActiveControl = value;
    NotifyPropertyChanged(QStringLiteral("ActiveControl"));
    StateChanged(QStringLiteral("ActiveControl"));
}

void TMainViewModelWindowMembers::SetCellSelect(bool value)
{
    if (FCellSelect == value)
        return;
    FCellSelect = value;
    NotifyPropertyChanged(QStringLiteral("CellSelect"));
    StateChanged(QStringLiteral("CellSelect"));
}

void TMainViewModelWindowMembers::SetDblClickOpensRecordEditor(bool value)
{
    if (FDblClickOpensRecordEditor == value)
        return;
    FDblClickOpensRecordEditor = value;
    NotifyPropertyChanged(QStringLiteral("DblClickOpensRecordEditor"));
    StateChanged(QStringLiteral("DblClickOpensRecordEditor"));
}

void TMainViewModelWindowMembers::SetShowImages(bool value)
{
    if (FShowImages == value)
        return;
    FShowImages = value;
    NotifyPropertyChanged(QStringLiteral("ShowImages"));
    StateChanged(QStringLiteral("ShowImages"));
}

void TMainViewModelWindowMembers::SetTabWidth(int value)
{
    if (FTabWidth == value)
        return;
    // The number is kept as given, with no lower or upper bound; a consumer that needs a range has
    // to apply it.
    FTabWidth = value;
    NotifyPropertyChanged(QStringLiteral("TabWidth"));
    StateChanged(QStringLiteral("TabWidth"));
}

void TMainViewModelWindowMembers::SetMaxBlobSize(int value)
{
    if (FMaxBlobSize == value)
        return;
    FMaxBlobSize = value;
    NotifyPropertyChanged(QStringLiteral("MaxBlobSize"));
    StateChanged(QStringLiteral("MaxBlobSize"));
}

void TMainViewModelWindowMembers::SetHorzAlignment(Jorv::UI::SettingsEnums::TJorvHorzAlignment value)
{
    if (FHorzAlignment == value)
        return;
    FHorzAlignment = value;
    NotifyPropertyChanged(QStringLiteral("HorzAlignment"));
    StateChanged(QStringLiteral("HorzAlignment"));
}

void TMainViewModelWindowMembers::SetVertAlignment(Jorv::UI::SettingsEnums::TJorvVertAlignment value)
{
    if (FVertAlignment == value)
        return;
    FVertAlignment = value;
    NotifyPropertyChanged(QStringLiteral("VertAlignment"));
    StateChanged(QStringLiteral("VertAlignment"));
}

void TMainViewModelWindowMembers::SetTimeType(Jorv::SQLite3::StorageTypes::TTimeType value)
{
    if (FTimeType == value)
        return;
    FTimeType = value;
    NotifyPropertyChanged(QStringLiteral("TimeType"));
    StateChanged(QStringLiteral("TimeType"));
}

void TMainViewModelWindowMembers::SetNumTimeType(Jorv::SQLite3::StorageTypes::TNumTimeType value)
{
    if (FNumTimeType == value)
        return;
    FNumTimeType = value;
    NotifyPropertyChanged(QStringLiteral("NumTimeType"));
    StateChanged(QStringLiteral("NumTimeType"));
}

void TMainViewModelWindowMembers::SetGuidType(Jorv::SQLite3::StorageTypes::TGuidType value)
{
    if (FGuidType == value)
        return;
    FGuidType = value;
    NotifyPropertyChanged(QStringLiteral("GuidType"));
    StateChanged(QStringLiteral("GuidType"));
}

void TMainViewModelWindowMembers::SetBooleanTrueValues(const QString &value)
{
    // The comparison is case-sensitive and covers the whole text, so going from Yes to yes, or
    // adding one blank, is a change like any other. The text is not split or checked here.
    if (FBooleanTrueValues == value)
        return;
    FBooleanTrueValues = value;
    NotifyPropertyChanged(QStringLiteral("BooleanTrueValues"));
    StateChanged(QStringLiteral("BooleanTrueValues"));
}

void TMainViewModelWindowMembers::SetBooleanFalseValues(const QString &value)
{
    if (FBooleanFalseValues == value)
        return;
    FBooleanFalseValues = value;
    NotifyPropertyChanged(QStringLiteral("BooleanFalseValues"));
    StateChanged(QStringLiteral("BooleanFalseValues"));
}

void TMainViewModelWindowMembers::SetSortDatabases(bool value)
{
    if (FSortDatabases == value)
        return;
    FSortDatabases = value;
    NotifyPropertyChanged(QStringLiteral("SortDatabases"));
    StateChanged(QStringLiteral("SortDatabases"));
}

void TMainViewModelWindowMembers::SetLastPopupTabSheet(QObject *value)
{
    if (FLastPopupTabSheet == value)
        return;
    FLastPopupTabSheet = value;
    // The announced name is that of the Q_PROPERTY, LastPopupTab, not that of the setter. The
    // compiler does not compare the two, so this string and the header must be changed together.
    NotifyPropertyChanged(QStringLiteral("LastPopupTab"));
    StateChanged(QStringLiteral("LastPopupTab"));
}

void TMainViewModelWindowMembers::StateChanged(const QString &) {}

void TMainViewModelWindowMembers::Execute()
{
    // The window is shown modally by the handler, so code that follows a call of Execute runs once
    // the window has closed.
    FOnExecute(this);
}

void TMainViewModelWindowMembers::Close()
{
    FOnClose(this);
}

void TMainViewModelWindowMembers::HelpAboutExecute(QObject *)
{
    Jorv::UI::TViewModel *viewModel = nullptr;
    QObject *view = nullptr;
    // The meta object picks the class to create, and the call fills in both pointers. The
    // static_cast below holds only because the same class is named here, so the two must be
    // changed together.
    Jorv::UI::CreateViewModelAndView(&TStelvaneHelpAboutViewModel::staticMetaObject, viewModel, view);
    // The view model is gone once the card has closed, so viewModel must not be used after this
    // call.
    static_cast<TStelvaneHelpAboutViewModel *>(viewModel)->Execute();
}

// An empty body, unlike a pure virtual method, lets this class be used as it is, and a derived
// class overrides only the handlers it needs.
void TMainViewModelWindowMembers::AfterExecuteSQL(QObject *, const QString &) {}
void TMainViewModelWindowMembers::DropFile(QObject *, const QString &) {}
void TMainViewModelWindowMembers::TreePopupMenuPopup(QObject *) {}
void TMainViewModelWindowMembers::TreePopupMenuCloseUp(QObject *) {}
void TMainViewModelWindowMembers::OpenRecentDatabase(QObject *, const QString &) {}

void TMainViewModelWindowMembers::GridDblClick(QObject *) {}

void TMainViewModelWindowMembers::SetSQL(const QString &value)
{
    // SQL, SelectedSQL and CurrentSQLLine are set one at a time. While one is being announced, the
    // other two may still describe the former text, so a listener cannot take the three as a
    // matching set.
    if (FSQL == value)
        return;
    FSQL = value;
    NotifyPropertyChanged(QStringLiteral("SQL"));
    StateChanged(QStringLiteral("SQL"));
}

void TMainViewModelWindowMembers::SetSelectedSQL(const QString &value)
{
    if (FSelectedSQL == value)
        return;
    FSelectedSQL = value;
    NotifyPropertyChanged(QStringLiteral("SelectedSQL"));
    StateChanged(QStringLiteral("SelectedSQL"));
}

void TMainViewModelWindowMembers::SetCurrentSQLLine(const QString &value)
{
    if (FCurrentSQLLine == value)
        return;
    FCurrentSQLLine = value;
    NotifyPropertyChanged(QStringLiteral("CurrentSQLLine"));
    StateChanged(QStringLiteral("CurrentSQLLine"));
}

void TMainViewModelWindowMembers::SetCurrentExtensionObject(QObject *value)
{
    if (FCurrentExtensionObject == value)
        return;
    FCurrentExtensionObject = value;
    // As with LastPopupTab, the property name is shorter than that of the accessor:
    // CurrentExtension, not CurrentExtensionObject.
    NotifyPropertyChanged(QStringLiteral("CurrentExtension"));
    StateChanged(QStringLiteral("CurrentExtension"));
}

} // namespace Stelvane
