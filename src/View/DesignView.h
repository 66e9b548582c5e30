#pragma once

// The design page's panel: it fills the page and holds the three designer views, of
// which the one for the designed object's class is visible.

#include "Controls/UI/ViewPanelVcl.h"

namespace Stelvane {

class TStelvaneDesignView : public Jorv::UI::TViewPanel
{
    Q_OBJECT

public:
    // Marks the owner (the page's container) with the "Tag" 1, as the other document
    // pages with a panel of their own do.
    Q_INVOKABLE explicit TStelvaneDesignView(QWidget *owner);
    ~TStelvaneDesignView() override;
};

} // namespace Stelvane
