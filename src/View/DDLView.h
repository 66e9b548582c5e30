#pragma once

// The DDL page's view: the read-only SQL of the chosen object, highlighted in the
// editor theme's colours, with a "Format SQL" switch below it whose last state is kept
// in the free-form settings.

#include "Controls/SynMemo.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "System/Platform/Method.h"

#include <QString>

namespace Jorv::Controls {
class TJorvPanel;
class TJorvSynSQLiteSyn;
class TJorvToggleSwitch;
} // namespace Jorv::Controls

namespace Stelvane {

class TStelvaneDDLView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(Jorv::Controls::TJorvSynMemo *SynMemo READ SynMemo)
    Q_PROPERTY(bool ShowFormatted READ ShowFormatted WRITE SetShowFormatted)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnFormatSQLChange READ OnFormatSQLChange WRITE SetOnFormatSQLChange)

public:
    Q_INVOKABLE explicit TStelvaneDDLView(QWidget *owner);
    ~TStelvaneDDLView() override;

    QString Text() const;
    void SetText(const QString &value);
    Jorv::Controls::TJorvSynMemo *SynMemo() const { return FSynMemo; }
    bool ShowFormatted() const;
    // Raises no event.
    void SetShowFormatted(bool value);
    Jorv::System::TNotifyEvent OnFormatSQLChange() const { return FOnFormatSQLChange; }
    void SetOnFormatSQLChange(const Jorv::System::TNotifyEvent &event) { FOnFormatSQLChange = event; }

    // The highlighter takes the current editor theme again.
    Q_INVOKABLE void HighlightersChange(QObject *sender);

    Jorv::Controls::TJorvToggleSwitch *FormatSQLSwitch() const { return FFormatSQL; }
    Jorv::Controls::TJorvPanel *BottomPanel() const { return FBottomPanel; }

    // The stored "FormatSQL" state: "-1" on, anything unreadable or missing off.
    static bool ReadFormatSQL();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormatSQLClicked();
    void LayoutStep();

    Jorv::Controls::TJorvPanel *FSynMemoPanel;       // Owned, as a child.
    Jorv::Controls::TJorvSynMemo *FSynMemo;          // Owned, as a child.
    Jorv::Controls::TJorvSynSQLiteSyn *FHighlighter; // Owned by the memo.
    Jorv::Controls::TJorvPanel *FBottomPanel;        // Owned, as a child.
    Jorv::Controls::TJorvToggleSwitch *FFormatSQL;   // Owned, as a child.
    Jorv::System::TNotifyEvent FOnFormatSQLChange;
    // The text a hidden page was given: a whole schema's DDL is laid out and styled
    // only once the page shows.
    QString FPendingText;
    bool FTextPending = false;
};

} // namespace Stelvane
