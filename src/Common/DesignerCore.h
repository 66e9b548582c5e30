#pragma once

// What the table, view and virtual table designers of the design page share; each holds
// one and forwards to it. The core keeps the object selected on the page and, when that
// is of the designer's class, takes it as the object being changed, with its last change
// script brought back from the log; it hands that object and the edited copy to the
// change-script writer it owns, whose Modified the designer's follows, except while the
// designer is hidden. It gives the designer its caption, and every change is announced
// in the designer's name, since the page and the view observe the designer.
//
// Beside it stand the steps that the three designers' apply shares: the text of a
// failure, the statements whose failure does not matter, and the undo of the design
// savepoint.

#include "Data/Identifier.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace Stelvane {

template <class TEditor, class TInfo>
class TDesignerCore
{
public:
    // How the writer is given the object being changed and the edited copy.
    using TEditorSetter = void (TEditor::*)(TInfo *);
    // The designed object's name, under which its change scripts are logged.
    using TNameGetter = const Jorv::Data::TIdentString &(TInfo::*)() const;

    TDesignerCore(Jorv::UI::TViewModel &Owner, TEditorSetter SetEditorSource, TEditorSetter SetEditorTarget,
                  TNameGetter Name);
    ~TDesignerCore();
    TDesignerCore(const TDesignerCore &) = delete;
    TDesignerCore &operator=(const TDesignerCore &) = delete;

    QObject *CurrentObject() const { return FCurrentObject; }
    // Loading, when given, sees the selected object as the designer's class (none when it
    // is of another class) before it becomes the source.
    void SetCurrentObject(QObject *Value, const std::function<void(TInfo *)> &Loading = {});
    TInfo *Source() const { return FSource; }
    void SetSource(TInfo *Value);
    TInfo *Target() const { return FTarget; }
    void SetTarget(TInfo *Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    Jorv::System::TNotifyEvent OnResetTab() const { return FOnResetTab; }
    void SetOnResetTab(const Jorv::System::TNotifyEvent &Value) { FOnResetTab = Value; }
    TEditor &Editor() const { return *FEditor; }

    void RefreshChangeScript();
    void ResetTab();

    // Where an edited copy is applied: the schema model that holds it, else the current
    // one; none when that has no connection.
    Jorv::SQLite3::TDLSQLiteMetadata *ApplyMetadata(const TInfo &Target) const;
    // Logs an applied script, with its outcome, as the last change script of the object
    // called Name, and gives it to Source (the object as it was) when there is one.
    static void StoreLog(Jorv::SQLite3::TDLSQLiteMetadata &Metadata, TInfo *Source, const QString &Name,
                         const QString &Log);

private:
    Jorv::UI::TViewModel &FOwner;
    const TEditorSetter FSetEditorSource;
    const TEditorSetter FSetEditorTarget;
    const TNameGetter FName;
    QPointer<QObject> FCurrentObject; // Not owned.
    std::unique_ptr<TEditor> FEditor;
    QPointer<TInfo> FSource; // Not owned.
    QPointer<TInfo> FTarget; // Not owned.
    bool FVisible = false;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
    bool FModified = false;
    Jorv::System::TNotifyEvent FOnResetTab;
};

// The text that a failed apply logs: the program's own message, else the library's.
QString DesignErrorText(const std::exception &Error);
// Runs a statement that undoes what may already be undone, or resets a switch: its
// failure changes nothing the user could act on, so it is not reported.
void TryDesignStatement(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &SQL);
// Undoes what a failed script did inside Savepoint, which is then no longer open.
// Outermost: the savepoint opened the transaction. Rolling back to it and releasing it
// would commit the file's change counter; rolling the transaction back leaves the file
// as it was, byte for byte.
void UndoDesignSavepoint(Jorv::SQLite3::TDLSQLiteDatabase &Database, const QString &Savepoint,
                         bool Outermost = false);

} // namespace Stelvane
