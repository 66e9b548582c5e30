/*
 * Declares the bindable state of the main view model as Q_PROPERTY entries over private fields,
 * each with a getter and a setter. No property has a NOTIFY signal: listeners learn of changes by
 * property name through NotifyPropertyChanged of the base class, and a derived class through
 * StateChanged. The three events are stored without any announcement and are assigned from
 * outside. Objects such as the current data set, the grid or the selection are held in QPointers,
 * so this class neither owns them nor keeps them alive.
 */
#pragma once

#include "Common/BaseSettingsIntf.h"
#include "Controls/DBGridDX.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "System/Collections.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Method.h"
#include "UI/SettingsIntfVcl.h"
#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace Stelvane {

// The plain state of the main view model that the main window and the settings bind:
// properties that keep and announce what they are given, and the events the view model
// raises. The main view model derives from this class and gives each change its effect
// in StateChanged (the process-wide flags, the action update).
class TMainViewModelWindowMembers : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString RecordNumberStatus READ RecordNumberStatus WRITE SetRecordNumberStatus)
    Q_PROPERTY(QString RowsAffectedStatus READ RowsAffectedStatus WRITE SetRowsAffectedStatus)
    Q_PROPERTY(QString DatabaseDescription READ DatabaseDescription WRITE SetDatabaseDescription)
    Q_PROPERTY(QString ItemDescription READ ItemDescription WRITE SetItemDescription)
    Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
    Q_PROPERTY(bool DesignModified READ DesignModified WRITE SetDesignModified)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TQuoteChars QuoteChars READ QuoteChars WRITE SetQuoteChars)
    Q_PROPERTY(bool RestoreQuotingStyle READ RestoreQuotingStyle WRITE SetRestoreQuotingStyle)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TTableRestructureMode TableRestructureMode READ TableRestructureMode WRITE SetTableRestructureMode)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TCapitalization Capitalization READ Capitalization WRITE SetCapitalization)
    Q_PROPERTY(Jorv::System::TDataSet *CurrentDataSet READ CurrentDataSet WRITE SetCurrentDataSet)
    Q_PROPERTY(Jorv::System::TField *CurrentField READ CurrentField WRITE SetCurrentField)
    Q_PROPERTY(Jorv::Controls::TJorvDBGridDX *CurrentGrid READ CurrentGrid WRITE SetCurrentGrid)
    Q_PROPERTY(bool IsGridEditing READ IsGridEditing WRITE SetIsGridEditing)
    Q_PROPERTY(Jorv::System::TJorvObjectListBase *Selection READ Selection WRITE SetSelection)
    Q_PROPERTY(QWidget *ActiveControl READ ActiveControl WRITE SetActiveControl)
    Q_PROPERTY(bool CellSelect READ CellSelect WRITE SetCellSelect)
    Q_PROPERTY(bool DblClickOpensRecordEditor READ DblClickOpensRecordEditor WRITE SetDblClickOpensRecordEditor)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvHorzAlignment HorzAlignment READ HorzAlignment WRITE SetHorzAlignment)
    Q_PROPERTY(Jorv::UI::SettingsEnums::TJorvVertAlignment VertAlignment READ VertAlignment WRITE SetVertAlignment)
    Q_PROPERTY(Jorv::SQLite3::StorageTypes::TTimeType TimeType READ TimeType WRITE SetTimeType)
    Q_PROPERTY(Jorv::SQLite3::StorageTypes::TNumTimeType NumTimeType READ NumTimeType WRITE SetNumTimeType)
    Q_PROPERTY(Jorv::SQLite3::StorageTypes::TGuidType GuidType READ GuidType WRITE SetGuidType)
    Q_PROPERTY(QString BooleanTrueValues READ BooleanTrueValues WRITE SetBooleanTrueValues)
    Q_PROPERTY(QString BooleanFalseValues READ BooleanFalseValues WRITE SetBooleanFalseValues)
    Q_PROPERTY(bool SortDatabases READ SortDatabases WRITE SetSortDatabases)
    Q_PROPERTY(QObject *LastPopupTab READ LastPopupTabSheet WRITE SetLastPopupTabSheet)
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QString SelectedSQL READ SelectedSQL WRITE SetSelectedSQL)
    Q_PROPERTY(QString CurrentSQLLine READ CurrentSQLLine WRITE SetCurrentSQLLine)
    Q_PROPERTY(QObject *CurrentExtension READ CurrentExtensionObject WRITE SetCurrentExtensionObject)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnTypeMappingsChanged READ OnTypeMappingsChanged WRITE SetOnTypeMappingsChanged)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnExecute READ OnExecute WRITE SetOnExecute)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnClose READ OnClose WRITE SetOnClose)

public:
    TMainViewModelWindowMembers();
    // Nothing that was set here is deleted along with the view model: the QPointers only refer to
    // objects that belong to others.
    ~TMainViewModelWindowMembers() override;

    // A property's name, its accessors and the string announced in the setter belong together. The
    // build checks the READ and WRITE functions but not the string, so renaming a property also
    // means changing its text in the setter.
    QString RecordNumberStatus() const { return FRecordNumberStatus; }
    void SetRecordNumberStatus(const QString &value);
    QString RowsAffectedStatus() const { return FRowsAffectedStatus; }
    void SetRowsAffectedStatus(const QString &value);
    QString DatabaseDescription() const { return FDatabaseDescription; }
    void SetDatabaseDescription(const QString &value);
    QString ItemDescription() const { return FItemDescription; }
    void SetItemDescription(const QString &value);
    QString FileDescription() const { return FFileDescription; }
    void SetFileDescription(const QString &value);
    bool DesignModified() const { return FDesignModified; }
    void SetDesignModified(bool value);
    Stelvane::BaseSettingsEnums::TQuoteChars QuoteChars() const { return FQuoteChars; }
    void SetQuoteChars(Stelvane::BaseSettingsEnums::TQuoteChars value);
    bool RestoreQuotingStyle() const { return FRestoreQuotingStyle; }
    void SetRestoreQuotingStyle(bool value);
    Stelvane::BaseSettingsEnums::TTableRestructureMode TableRestructureMode() const { return FTableRestructureMode; }
    void SetTableRestructureMode(Stelvane::BaseSettingsEnums::TTableRestructureMode value);
    Stelvane::BaseSettingsEnums::TCapitalization Capitalization() const { return FCapitalization; }
    void SetCapitalization(Stelvane::BaseSettingsEnums::TCapitalization value);
    // Null when none was set or when the one set has been destroyed. It can turn null between two
    // calls, so test the result of each call.
    Jorv::System::TDataSet *CurrentDataSet() const { return FCurrentDataSet; }
    void SetCurrentDataSet(Jorv::System::TDataSet *value);
    // Held apart from CurrentDataSet: nothing here makes sure that the field belongs to that data
    // set, and either can be null while the other is not.
    Jorv::System::TField *CurrentField() const { return FCurrentField; }
    void SetCurrentField(Jorv::System::TField *value);
    // A grid whose destruction has begun is no grid any more: a binding that reads this
    // while it goes gets null, not a half-destroyed object.
    Jorv::Controls::TJorvDBGridDX *CurrentGrid() const
    {
        // qobject_cast asks the object itself for its class. Once the grid's own destructor has
        // run, the object answers as one of its base classes and the cast yields null, where a
        // static_cast would still hand out the address as a grid.
        return qobject_cast<Jorv::Controls::TJorvDBGridDX *>(FCurrentGrid.data());
    }
    void SetCurrentGrid(Jorv::Controls::TJorvDBGridDX *value);
    bool IsGridEditing() const { return FIsGridEditing; }
    void SetIsGridEditing(bool value);
    // The same list can be filled again in place, so an unchanged pointer does not mean an
    // unchanged selection.
    Jorv::System::TJorvObjectListBase *Selection() const { return FSelection; }
    void SetSelection(Jorv::System::TJorvObjectListBase *value);
    QWidget *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(QWidget *value);
    bool CellSelect() const { return FCellSelect; }
    void SetCellSelect(bool value);
    bool DblClickOpensRecordEditor() const { return FDblClickOpensRecordEditor; }
    void SetDblClickOpensRecordEditor(bool value);
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    int MaxBlobSize() const { return FMaxBlobSize; }
    void SetMaxBlobSize(int value);
    Jorv::UI::SettingsEnums::TJorvHorzAlignment HorzAlignment() const { return FHorzAlignment; }
    void SetHorzAlignment(Jorv::UI::SettingsEnums::TJorvHorzAlignment value);
    Jorv::UI::SettingsEnums::TJorvVertAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(Jorv::UI::SettingsEnums::TJorvVertAlignment value);
    Jorv::SQLite3::StorageTypes::TTimeType TimeType() const { return FTimeType; }
    void SetTimeType(Jorv::SQLite3::StorageTypes::TTimeType value);
    Jorv::SQLite3::StorageTypes::TNumTimeType NumTimeType() const { return FNumTimeType; }
    void SetNumTimeType(Jorv::SQLite3::StorageTypes::TNumTimeType value);
    Jorv::SQLite3::StorageTypes::TGuidType GuidType() const { return FGuidType; }
    void SetGuidType(Jorv::SQLite3::StorageTypes::TGuidType value);
    QString BooleanTrueValues() const { return FBooleanTrueValues; }
    void SetBooleanTrueValues(const QString &value);
    QString BooleanFalseValues() const { return FBooleanFalseValues; }
    void SetBooleanFalseValues(const QString &value);
    bool SortDatabases() const { return FSortDatabases; }
    void SetSortDatabases(bool value);
    // The tab sheet under the last right-click of a tab strip.
    QObject *LastPopupTabSheet() const { return FLastPopupTabSheet; }
    // Bound under the name LastPopupTab. The tab is kept as a plain QObject, so whoever reads it
    // has to cast it to the class expected and be ready for null.
    void SetLastPopupTabSheet(QObject *value);
    // The text, selection and caret line of the selected SQL page.
    QString SQL() const { return FSQL; }
    void SetSQL(const QString &value);
    QString SelectedSQL() const { return FSelectedSQL; }
    void SetSelectedSQL(const QString &value);
    QString CurrentSQLLine() const { return FCurrentSQLLine; }
    void SetCurrentSQLLine(const QString &value);
    // The extension chosen on the extensions page.
    QObject *CurrentExtensionObject() const { return FCurrentExtensionObject; }
    void SetCurrentExtensionObject(QObject *value);
    // Raised after the settings' type mappings changed.
    Jorv::System::TNotifyEvent OnTypeMappingsChanged() const { return FOnTypeMappingsChanged; }
    // Assigning replaces the handler set before. This class does not raise the event itself;
    // whoever does has to fetch it through the getter, because the field is private.
    void SetOnTypeMappingsChanged(const Jorv::System::TNotifyEvent &event) { FOnTypeMappingsChanged = event; }
    // The selected page follows the page list itself.
    void SetSelectedViewModel(Jorv::UI::TViewModel *) {}

    Jorv::System::TNotifyEvent OnExecute() const { return FOnExecute; }
    // There is one handler at a time, and it has to be in place before Execute is called, since
    // Execute raises whatever is stored at that moment.
    void SetOnExecute(const Jorv::System::TNotifyEvent &event) { FOnExecute = event; }
    Jorv::System::TNotifyEvent OnClose() const { return FOnClose; }
    // Close changes no field, so the closing itself is entirely up to this handler.
    void SetOnClose(const Jorv::System::TNotifyEvent &event) { FOnClose = event; }
    // Shows the main window modally (through OnExecute); asks it to close (OnClose).
    void Execute();
    void Close();

    // "acHelpAbout": the about card, modal; it frees its view model when it closes.
    void HelpAboutExecute(QObject *sender);

    // Handlers of the window's events that have no behaviour yet.
    Q_INVOKABLE virtual void AfterExecuteSQL(QObject *sender, const QString &sql);
    // Q_INVOKABLE lets the handler be found by name in the meta object, and virtual makes such a
    // call arrive in the override of a derived class. A lookup by name is resolved at run time, so
    // a changed name or parameter list is not caught by the compiler on the calling side.
    Q_INVOKABLE virtual void DropFile(QObject *sender, const QString &fileName);
    Q_INVOKABLE virtual void TreePopupMenuPopup(QObject *sender);
    Q_INVOKABLE virtual void TreePopupMenuCloseUp(QObject *sender);
    Q_INVOKABLE virtual void OpenRecentDatabase(QObject *sender, const QString &fileName);
    Q_INVOKABLE virtual void GridDblClick(QObject *sender);

protected:
    // Runs after a setter stored a different value and announced it.
    virtual void StateChanged(const QString &propertyName);

private:
    QString FRecordNumberStatus;
    QString FRowsAffectedStatus;
    QString FDatabaseDescription;
    QString FItemDescription;
    QString FFileDescription;
    // The start values matter because a setter stays silent on an equal value: what stands here is
    // what a listener has to assume until the first announcement.
    bool FDesignModified = false;
    // The braces give the enumerator with value 0. Without them the field would be indeterminate,
    // and the first comparison in the setter would read it.
    Stelvane::BaseSettingsEnums::TQuoteChars FQuoteChars{};
    bool FRestoreQuotingStyle = false;
    Stelvane::BaseSettingsEnums::TTableRestructureMode FTableRestructureMode{};
    Stelvane::BaseSettingsEnums::TCapitalization FCapitalization{};
    // The QPointer also keeps the setter's comparison right. Once the data set is gone the field
    // is null, so a new data set that happens to be created at the same address still counts as a
    // change; a raw pointer would take it for the old one.
    QPointer<Jorv::System::TDataSet> FCurrentDataSet;
    QPointer<Jorv::System::TField> FCurrentField;
    // Typed as QObject, so that reading it as a grid needs the checked cast in CurrentGrid(); code
    // in this class should go through that getter too.
    QPointer<QObject> FCurrentGrid;
    bool FIsGridEditing = false;
    // Not owned; the field turns null if the list is destroyed, and StateChanged is not called for
    // that.
    QPointer<Jorv::System::TJorvObjectListBase> FSelection;
    QPointer<QWidget> FActiveControl;
    bool FCellSelect = false;
    bool FDblClickOpensRecordEditor = false;
    bool FShowImages = false;
    // Zero until first set, so "not set yet" cannot be told from a zero that was assigned; the
    // same holds for FMaxBlobSize.
    int FTabWidth = 0;
    int FMaxBlobSize = 0;
    // Storing an alignment or a storage type touches no grid and no connection in this class; that
    // is left to the listeners and to StateChanged.
    Jorv::UI::SettingsEnums::TJorvHorzAlignment FHorzAlignment{};
    Jorv::UI::SettingsEnums::TJorvVertAlignment FVertAlignment{};
    Jorv::SQLite3::StorageTypes::TTimeType FTimeType{};
    Jorv::SQLite3::StorageTypes::TNumTimeType FNumTimeType{};
    Jorv::SQLite3::StorageTypes::TGuidType FGuidType{};
    QString FBooleanTrueValues;
    QString FBooleanFalseValues;
    bool FSortDatabases = false;
    // A tab can go away while it is remembered here; the pointer then turns null and does not
    // dangle.
    QPointer<QObject> FLastPopupTabSheet;
    // Three separate copies: a new FSQL resets neither the selected text nor the caret line, so
    // the page has to supply all three.
    QString FSQL;
    QString FSelectedSQL;
    QString FCurrentSQLLine;
    QPointer<QObject> FCurrentExtensionObject; // Not owned.
    Jorv::System::TNotifyEvent FOnTypeMappingsChanged;
    Jorv::System::TNotifyEvent FOnExecute;
    Jorv::System::TNotifyEvent FOnClose;
};

} // namespace Stelvane
