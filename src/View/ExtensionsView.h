#pragma once

// The extensions page's view: the loaded extensions above, their functions and
// collations side by side below, all read-only. The extensions box keeps its height
// between runs.

#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/DataLink.h"
#include "UI/DX.h"

namespace Jorv::Controls {
class TJorvDBGrid;
class TJorvGroupBox;
class TJorvPanel;
class TJorvSplitter;
} // namespace Jorv::Controls

namespace Stelvane {

class TStelvaneExtensionsView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *ExtensionsDataSource READ ExtensionsDataSource)
    Q_PROPERTY(Jorv::System::TDataSource *FunctionsDataSource READ FunctionsDataSource)
    Q_PROPERTY(Jorv::System::TDataSource *CollationsDataSource READ CollationsDataSource)
    Q_PROPERTY(Jorv::UI::TJorvPopupMenu *ExtensionPopupMenu READ ExtensionPopupMenu)

public:
    Q_INVOKABLE explicit TStelvaneExtensionsView(QWidget *owner);
    ~TStelvaneExtensionsView() override;

    Jorv::System::TDataSource *ExtensionsDataSource() const { return FExtensionsDataSource; }
    Jorv::System::TDataSource *FunctionsDataSource() const { return FFunctionsDataSource; }
    Jorv::System::TDataSource *CollationsDataSource() const { return FCollationsDataSource; }
    Jorv::UI::TJorvPopupMenu *ExtensionPopupMenu() const { return FExtensionPopupMenu; }

    Jorv::Controls::TJorvGroupBox *ExtensionsGroupBox() const { return FExtensionsGroupBox; }
    Jorv::Controls::TJorvGroupBox *FunctionsGroupBox() const { return FFunctionsGroupBox; }
    Jorv::Controls::TJorvDBGrid *ExtensionsGrid() const { return FExtensionsGrid; }
    Jorv::Controls::TJorvDBGrid *FunctionsGrid() const { return FFunctionsGrid; }
    Jorv::Controls::TJorvDBGrid *CollationsGrid() const { return FCollationsGrid; }

    // The functions and collations boxes share the width below the extensions box.
    static int FunctionsBoxWidth(int clientWidth, int h) { return (clientWidth - 3 * h) / 2; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LayoutStep();

    Jorv::Controls::TJorvPanel *FMainPanel = nullptr;             // Owned, as a child.
    Jorv::Controls::TJorvGroupBox *FExtensionsGroupBox = nullptr; // Owned, as a child.
    Jorv::Controls::TJorvDBGrid *FExtensionsGrid = nullptr;       // Owned, as a child.
    Jorv::System::TDataSource *FExtensionsDataSource = nullptr;   // Owned, as a child.
    Jorv::Controls::TJorvSplitter *FHorzSplitter = nullptr;       // Owned, as a child.
    Jorv::Controls::TJorvGroupBox *FFunctionsGroupBox = nullptr;  // Owned, as a child.
    Jorv::Controls::TJorvDBGrid *FFunctionsGrid = nullptr;        // Owned, as a child.
    Jorv::System::TDataSource *FFunctionsDataSource = nullptr;    // Owned, as a child.
    Jorv::Controls::TJorvGroupBox *FCollationsGroupBox = nullptr; // Owned, as a child.
    Jorv::Controls::TJorvDBGrid *FCollationsGrid = nullptr;       // Owned, as a child.
    Jorv::System::TDataSource *FCollationsDataSource = nullptr;   // Owned, as a child.
    Jorv::UI::TJorvPopupMenu *FExtensionPopupMenu = nullptr;      // Owned, as a child.
};

} // namespace Stelvane
