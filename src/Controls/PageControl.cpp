#include "Controls/PageControl.h"

namespace Jorv::Controls {

namespace {

QList<TJorvPageControl *> &PageControlList()
{
    static QList<TJorvPageControl *> list;
    return list;
}

} // namespace

TJorvPageControl::TJorvPageControl(QWidget *parent)
    : QTabWidget(parent)
{
    PageControlList() << this;
}

TJorvPageControl::~TJorvPageControl()
{
    PageControlList().removeOne(this);
}

TJorvTabSheet *TJorvPageControl::AddTab(const QString &caption)
{
    auto *sheet = new TJorvTabSheet(this);
    addTab(sheet, caption);
    return sheet;
}

const QList<TJorvPageControl *> &TJorvPageControl::PageControls()
{
    return PageControlList();
}

} // namespace Jorv::Controls
