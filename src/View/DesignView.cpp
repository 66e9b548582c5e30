/*
 * Builds a panel without margins that fills its owner, and marks that owner when there is one.
 */
#include "View/DesignView.h"

#include "View/PageViewTools.h"

#include <QStackedLayout>

namespace Stelvane {

TStelvaneDesignView::TStelvaneDesignView(QWidget *owner) : TViewPanel(owner)
{
    if (owner)
        owner->setProperty("Tag", 1);
    PageViewTools::FillOwner(this, owner);
    setContentsMargins(0, 0, 0, 0);
}

TStelvaneDesignView::~TStelvaneDesignView() = default;

} // namespace Stelvane
