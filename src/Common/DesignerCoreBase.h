#pragma once

// What a designer's core keeps whatever class of object it designs: the object selected
// on the design page, whether the designer is shown, the schema model it works in, its
// Modified, and the change-script writer, whose Modified the designer's follows, except
// while the designer is hidden. Every change is announced in the designer's name, since
// the page and the view observe the designer. The typed core beside it takes the
// selected object when that is of the designer's class.

#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace Jorv::SQLite3 {
class TSQLiteBaseEditor;
}

namespace Stelvane {

class TDesignerCoreBase
{
public:
    TDesignerCoreBase(const TDesignerCoreBase &) = delete;
    TDesignerCoreBase &operator=(const TDesignerCoreBase &) = delete;

    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    Jorv::System::TNotifyEvent OnResetTab() const { return FOnResetTab; }
    void SetOnResetTab(const Jorv::System::TNotifyEvent &Value) { FOnResetTab = Value; }

    void RefreshChangeScript();
    void ResetTab();

protected:
    // Owner is the designer that holds the core and in whose name it announces changes.
    TDesignerCoreBase(Jorv::UI::TViewModel &Owner, std::unique_ptr<Jorv::SQLite3::TSQLiteBaseEditor> Editor);
    virtual ~TDesignerCoreBase();

    Jorv::UI::TViewModel &Owner() const { return FOwner; }
    Jorv::SQLite3::TSQLiteBaseEditor &BaseEditor() const { return *FEditor; }
    // Where an edited copy whose schema model is TargetOwner is applied: that model,
    // else the current one; none when that has no connection.
    Jorv::SQLite3::TDLSQLiteMetadata *ApplyMetadata(QObject *TargetOwner) const;

private:
    // Takes Value, the newly selected object, of any class; called before the change of
    // CurrentObject is announced.
    virtual void TakeCurrentObject(QObject *Value) = 0;

    Jorv::UI::TViewModel &FOwner;
    QPointer<QObject> FCurrentObject; // Not owned.
    std::unique_ptr<Jorv::SQLite3::TSQLiteBaseEditor> FEditor;
    bool FVisible = false;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
    bool FModified = false;
    Jorv::System::TNotifyEvent FOnResetTab;
};

} // namespace Stelvane
