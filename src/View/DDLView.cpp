/*
 * Shows a piece of SQL in a read-only, highlighted memo above a switch for formatting it. Text
 * given to the view goes straight to the memo while the view is visible; otherwise it waits in a
 * pending string that the next show event hands over, and reading the text back respects that. A
 * user's click on the switch stores the new state in the settings first and then notifies the
 * listener, while setting the switch from code does neither. Sizes and margins come from one
 * layout step that the metrics observer calls.
 */
#include "View/DDLView.h"

#include "Controls/DockLayout.h"
#include "Controls/Panel.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/TextPopupIntf.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "View/PageViewTools.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

namespace Stelvane {

using Jorv::Controls::TDockLayout;

namespace {

const QString formatSQLKey = QStringLiteral("FormatSQL");

// Boolean texts as the settings have always stored them: "-1" for on, "0" for off.
QString booleanText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

TStelvaneDDLView::TStelvaneDDLView(QWidget *owner) : TViewPanel(owner)
{
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);

    FSynMemoPanel = new Jorv::Controls::TJorvPanel(this);
    FSynMemoPanel->setObjectName(QStringLiteral("SynMemoPanel"));
    auto *memoLayout = new TDockLayout(FSynMemoPanel);
    FSynMemo = new Jorv::Controls::TJorvSynMemo(FSynMemoPanel);
    FSynMemo->setObjectName(QStringLiteral("SynMemo"));
    FSynMemo->setFrameShape(QFrame::NoFrame);
    FSynMemo->setReadOnly(true);
    FSynMemo->setMarginLineNumbers(0, true);
    // Ten zeros give the line-number margin room for ten digits; margin 1 gets width 0 so that no
    // empty strip stands between numbers and text.
    FSynMemo->setMarginWidth(0, QString(10, u'0'));
    FSynMemo->setMarginWidth(1, 0);
    FHighlighter = new Jorv::Controls::TJorvSynSQLiteSyn(FSynMemo);
    new Jorv::Controls::TSynLexerAdapter(FSynMemo, FHighlighter);
    Jorv::Controls::ApplyEditorTheme(*FHighlighter);
    // Mouse events of a scroll area arrive at its viewport, so the filter has to sit there and not
    // on the memo.
    FSynMemo->viewport()->installEventFilter(this);
    memoLayout->AddControl(FSynMemo, Jorv::Controls::alClient);

    FBottomPanel = new Jorv::Controls::TJorvPanel(this);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto *bottomLayout = new TDockLayout(FBottomPanel);
    FFormatSQL = new Jorv::Controls::TJorvToggleSwitch(FBottomPanel);
    FFormatSQL->setObjectName(QStringLiteral("FormatSQL"));
    FFormatSQL->setText(tr("Format SQL"));
    FFormatSQL->setAttribute(Qt::WA_TranslucentBackground);
    // Uses clicked, which setChecked does not emit: loading the stored state below and
    // SetShowFormatted therefore neither write the setting nor call the listener.
    connect(FFormatSQL, &QAbstractButton::clicked, this, &TStelvaneDDLView::FormatSQLClicked);
    bottomLayout->AddControl(FFormatSQL, Jorv::Controls::alLeft);

    // The bottom panel is docked before the client panel, which takes the space that is left.
    layout->AddControl(FBottomPanel, Jorv::Controls::alBottom);
    layout->AddControl(FSynMemoPanel, Jorv::Controls::alClient);

    FFormatSQL->setChecked(ReadFormatSQL());
    new PageViewTools::TLayoutMetricsObserver(this, [this] { LayoutStep(); });
}

TStelvaneDDLView::~TStelvaneDDLView() = default;

QString TStelvaneDDLView::Text() const
{
    return FTextPending ? FPendingText : FSynMemo->Text();
}

void TStelvaneDDLView::SetText(const QString &value)
{
    // A later call on a hidden view replaces the waiting text, so only the last one is ever laid
    // out.
    if (!isVisible()) {
        FPendingText = value;
        FTextPending = true;
        return;
    }
    FTextPending = false;
    FPendingText.clear();
    FSynMemo->SetText(value);
}

void TStelvaneDDLView::showEvent(QShowEvent *event)
{
    if (FTextPending) {
        FTextPending = false;
        FSynMemo->SetText(FPendingText);
        FPendingText.clear();
    }
    Jorv::UI::TViewPanel::showEvent(event);
}

bool TStelvaneDDLView::ShowFormatted() const
{
    return FFormatSQL->isChecked();
}

void TStelvaneDDLView::SetShowFormatted(bool value)
{
    FFormatSQL->setChecked(value);
}

void TStelvaneDDLView::HighlightersChange(QObject *)
{
    Jorv::Controls::ApplyEditorTheme(*FHighlighter);
}

// Any non-zero number counts as on, so "-1" and "1" both give true and "0" gives false. Text that
// is no number is on only if it reads "true" in any case; an empty value is therefore off.
bool TStelvaneDDLView::ReadFormatSQL()
{
    QString text;
    try {
        text = Jorv::UI::KeyValueSettings()->GetValues(formatSQLKey).trimmed();
    } catch (const std::exception &) {
        return false;
    }
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber)
        return number != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void TStelvaneDDLView::FormatSQLClicked()
{
    Jorv::UI::KeyValueSettings()->SetValues(formatSQLKey, booleanText(FFormatSQL->isChecked()));
    if (FOnFormatSQLChange.IsAssigned())
        FOnFormatSQLChange(this);
}

bool TStelvaneDDLView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FSynMemo->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // With a popup service the press is consumed here; without one it goes on to the memo's
        // own handling.
        if (const auto popup = Jorv::UI::JorvTextPopup()) {
            popup->Popup();
            return true;
        }
    }
    return TViewPanel::eventFilter(watched, event);
}

void TStelvaneDDLView::LayoutStep()
{
    const int h = PageViewTools::SmallestHorzSpacing();
    const int v = PageViewTools::SmallestVertSpacing();
    int dialogMargin = 0;
    int switchWidth = 0;
    int checkBoxHeight = 0;
    try {
        const auto guide = Jorv::UI::UxGuide();
        dialogMargin = guide->GetSpacingDialogBoxMarginHorz();
        switchWidth = guide->GetToggleSwitchWidth();
        checkBoxHeight = guide->GetCheckBoxHeight();
    } catch (const std::exception &) {
        // Without layout metrics the view keeps the controls' own sizes.
        checkBoxHeight = FFormatSQL->sizeHint().height();
        // The hint covers switch and caption, so the caption's width is taken off here because the
        // fixed width below adds it again.
        switchWidth = FFormatSQL->sizeHint().width() - fontMetrics().horizontalAdvance(FFormatSQL->text());
    }
    Jorv::UI::SetAlignedMargins(this, h, v, h, v);
    Jorv::UI::SetAlignedMargins(FFormatSQL, dialogMargin, v, 0, 0);
    // For example, a 40 pixel switch, a 70 pixel caption, h of 6 and a dialog margin of 11 give 40
    // + 70 + 6 + 22 = 138.
    FFormatSQL->setFixedWidth(switchWidth + fontMetrics().horizontalAdvance(FFormatSQL->text()) + h + 2 * dialogMargin);
    TDockLayout::SetControlHeight(FBottomPanel, checkBoxHeight + 3 * v);
    if (auto *layout = qobject_cast<TDockLayout *>(this->layout()))
        layout->Relayout();
}

} // namespace Stelvane
