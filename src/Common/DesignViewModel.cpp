/*
 * Keeps three designers in step with one selected schema item. Setting the item first picks the
 * visible designer from the item's class, then hands the item to all three, so that the other two
 * can let go of theirs. Control comes back through one observer registered with each designer:
 * whatever property a designer announces, the page works out its title and Modified anew.
 * Destruction of the item takes a separate path to the same empty state.
 */
#include "Common/DesignViewModel.h"

#include <QCoreApplication>

namespace Stelvane {

TStelvaneDesignViewModel::TStelvaneDesignViewModel()
{
    FTableDesignViewModel = std::make_unique<TStelvaneTableDesignViewModel>();
    FVirtualTableDesignViewModel = std::make_unique<TStelvaneVirtualTableDesignViewModel>();
    FViewDesignViewModel = std::make_unique<TStelvaneViewDesignViewModel>();
    const Jorv::System::TPropertyChangedEvent observer(this, &TStelvaneDesignViewModel::DesignerPropertyChanged);
    FTableDesignViewModel->AddObserver(observer);
    FVirtualTableDesignViewModel->AddObserver(observer);
    FViewDesignViewModel->AddObserver(observer);
    UpdateTitle();
}

// The observers go before the designers do, so nothing a designer announces while it is destroyed
// reaches a page that has already lost another one.
TStelvaneDesignViewModel::~TStelvaneDesignViewModel()
{
    const Jorv::System::TPropertyChangedEvent observer(this, &TStelvaneDesignViewModel::DesignerPropertyChanged);
    FVirtualTableDesignViewModel->RemoveObserver(observer);
    FTableDesignViewModel->RemoveObserver(observer);
    FViewDesignViewModel->RemoveObserver(observer);
    FVirtualTableDesignViewModel.reset();
    FTableDesignViewModel.reset();
    FViewDesignViewModel.reset();
}

void TStelvaneDesignViewModel::SetSourceClass(const QMetaObject *Value)
{
    if (FSourceClass == Value)
        return;
    FSourceClass = Value;
    NotifyPropertyChanged(QStringLiteral("SourceClass"));
    // Class identity: a subclass of a schema class is not its designer's business.
    FTableDesignViewModel->SetVisible(Value == TStelvaneTableDesignViewModel::SourceClass());
    FViewDesignViewModel->SetVisible(Value == TStelvaneViewDesignViewModel::SourceClass());
    FVirtualTableDesignViewModel->SetVisible(Value == TStelvaneVirtualTableDesignViewModel::SourceClass());
}

void TStelvaneDesignViewModel::SetSourceObject(QObject *Value)
{
    if (FSourceObject == Value)
        return;
    // Without this, the end of the previously designed item would still clear the page while
    // another item is being designed.
    disconnect(FSourceGone);
    FSourceObject = Value;
    if (Value)
        FSourceGone = connect(Value, &QObject::destroyed, this, &TStelvaneDesignViewModel::SourceObjectGone);
    // Visibility is settled before the item is handed over, because a designer's core turns
    // Modified back to false while it is hidden. Between two items of one class the visibility
    // stays as it is, since the class compares equal.
    SetSourceClass(Value ? Value->metaObject() : nullptr);
    FTableDesignViewModel->SetCurrentObject(Value);
    FViewDesignViewModel->SetCurrentObject(Value);
    FVirtualTableDesignViewModel->SetCurrentObject(Value);
    NotifyPropertyChanged(QStringLiteral("SourceObject"));
}

// Cannot go through SetSourceObject(nullptr): FSourceObject already reads null here, so that
// method would return at its first test and leave the old class, and with it the visible designer,
// in place.
void TStelvaneDesignViewModel::SourceObjectGone()
{
    // The pointers to the item are already cleared: only the class still names a
    // designer, which would otherwise go on showing, without a source, a new object.
    disconnect(FSourceGone);
    FSourceObject = nullptr;
    SetSourceClass(nullptr);
    FTableDesignViewModel->SetCurrentObject(nullptr);
    FViewDesignViewModel->SetCurrentObject(nullptr);
    FVirtualTableDesignViewModel->SetCurrentObject(nullptr);
    NotifyPropertyChanged(QStringLiteral("SourceObject"));
}

void TStelvaneDesignViewModel::SetModified(bool Value)
{
    if (FModified == Value)
        return;
    FModified = Value;
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TStelvaneDesignViewModel::ResetTab()
{
    if (FTableDesignViewModel->Visible())
        FTableDesignViewModel->ResetTab();
    else if (FViewDesignViewModel->Visible())
        FViewDesignViewModel->ResetTab();
    else if (FVirtualTableDesignViewModel->Visible())
        FVirtualTableDesignViewModel->ResetTab();
}

void TStelvaneDesignViewModel::RefreshChangeScript()
{
    FTableDesignViewModel->RefreshChangeScript();
    FViewDesignViewModel->RefreshChangeScript();
    FVirtualTableDesignViewModel->RefreshChangeScript();
}

// Goes by which designer holds a source, not by which is visible; the table designer is asked
// first.
void TStelvaneDesignViewModel::UpdateTitle()
{
    if (FTableDesignViewModel->Source())
        SetTitle(FTableDesignViewModel->Title());
    else if (FViewDesignViewModel->Source())
        SetTitle(FViewDesignViewModel->Title());
    else if (FVirtualTableDesignViewModel->Source())
        SetTitle(FVirtualTableDesignViewModel->Title());
    else
        SetTitle(QCoreApplication::translate("Stelvane", "Design"));
}

void TStelvaneDesignViewModel::DesignerPropertyChanged(QObject *, const QString &)
{
    // The designers may be on their way in or out while they announce.
    if (!FTableDesignViewModel || !FViewDesignViewModel || !FVirtualTableDesignViewModel)
        return;
    UpdateTitle();
    // Edits in a hidden designer do not count: with the table designer modified but hidden, and
    // the view designer visible and unmodified, the result is false.
    SetModified((FTableDesignViewModel->Modified() && FTableDesignViewModel->Visible())
                || (FViewDesignViewModel->Modified() && FViewDesignViewModel->Visible())
                || (FVirtualTableDesignViewModel->Modified() && FVirtualTableDesignViewModel->Visible()));
}

} // namespace Stelvane
