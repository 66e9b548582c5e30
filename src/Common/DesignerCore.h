#pragma once

// What the table, view and virtual table designers of the design page share; each holds
// one. On the untyped part it stands on, this core adds what depends on the designer's
// class: when the selected object is of that class, it takes it as the object being
// changed, with its last change script brought back from the log, and hands that object
// and the edited copy to the change-script writer it creates.
//
// Beside it stand the steps that the three designers' apply shares: the text of a
// failure, the statements whose failure does not matter, and the undo of the design
// savepoint.

#include "Common/DesignerCoreBase.h"
#include "Data/Identifier.h"
#include "Data/SQLite3/MetadataModel.h"
#include "UI/ViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

namespace Stelvane {

template <class TEditor, class TInfo>
class TDesignerCore : public TDesignerCoreBase
{
public:
    // How the writer is given the object being changed and the edited copy.
    using TEditorSetter = void (TEditor::*)(TInfo *);
    // The designed object's name, under which its change scripts are logged.
    using TNameGetter = const Jorv::Data::TIdentString &(TInfo::*)() const;
    // Sees the selected object as the designer's class (none when it is of another
    // class) before it becomes the source.
    using TLoading = std::function<void(TInfo *)>;

    TDesignerCore(Jorv::UI::TViewModel &Owner, TEditorSetter SetEditorSource, TEditorSetter SetEditorTarget,
                  TNameGetter Name, TLoading Loading = {});
    ~TDesignerCore() override;

    TInfo *Source() const { return FSource; }
    void SetSource(TInfo *Value);
    TInfo *Target() const { return FTarget; }
    void SetTarget(TInfo *Value);
    TEditor &Editor() const { return static_cast<TEditor &>(BaseEditor()); }

    // Where an edited copy is applied: the schema model that holds it, else the current
    // one; none when that has no connection.
    Jorv::SQLite3::TDLSQLiteMetadata *ApplyMetadata(const TInfo &Target) const
    {
        return TDesignerCoreBase::ApplyMetadata(Target.Owner());
    }
    // Logs an applied script, with its outcome, as the last change script of the object
    // called Name, and gives it to Source (the object as it was) when there is one.
    static void StoreLog(Jorv::SQLite3::TDLSQLiteMetadata &Metadata, TInfo *Source, const QString &Name,
                         const QString &Log);

private:
    void TakeCurrentObject(QObject *Value) override;

    const TEditorSetter FSetEditorSource;
    const TEditorSetter FSetEditorTarget;
    const TNameGetter FName;
    const TLoading FLoading;
    QPointer<TInfo> FSource; // Not owned.
    QPointer<TInfo> FTarget; // Not owned.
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
