#pragma once

// The schema page's view: the report as read-only text with line numbers, in the
// view's font.

#include "Controls/SynMemo.h"
#include "Controls/UI/ViewPanelVcl.h"

#include <QString>

namespace Jorv::Controls {
class TJorvPanel;
}

namespace Stelvane {

class TStelvaneSchemaView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    Q_INVOKABLE explicit TStelvaneSchemaView(QWidget *owner);
    ~TStelvaneSchemaView() override;

    QString Text() const;
    void SetText(const QString &value);
    Jorv::Controls::TJorvSynMemo *SynMemo() const { return FSynMemo; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Jorv::Controls::TJorvPanel *FSynMemoPanel; // Owned, as a child.
    Jorv::Controls::TJorvSynMemo *FSynMemo;    // Owned, as a child.
};

} // namespace Stelvane
