/*
 * Builds a small question form and works out its size and place in code. The constructor creates
 * the panels, labels and buttons. PrepareShow stores where the match is, shortens the question to
 * suit the screen and calls LayoutControls, which sizes everything from the UxGuide metrics and
 * moves the form. Showing the form runs the layout again from the same stored values. A caller
 * therefore sets the screen rectangle first, then calls PrepareShow, then shows the form.
 */
#include "Controls/ConfirmReplace.h"

#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace Jorv::Controls {

namespace {
constexpr int QuestionIconSize = 32;
constexpr int MinimumTopPanelHeight = 64;
constexpr int GapToMatchLine = 4;
} // namespace

QString ShortenReplaceQuestion(const QString &Question, const QFontMetrics &Metrics, int Limit)
{
    const int width = Metrics.horizontalAdvance(Question);
    if (width <= Limit || width <= 0)
        return Question;
    const double ratio = double(Limit) / double(width);
    // Drops the closing quote and question mark, which the shortened text gets back after its
    // dots.
    const QString stem = Question.left(std::max<qsizetype>(0, Question.size() - 2));
    const auto keep = qsizetype(std::lround(double(stem.size()) * ratio));
    return stem.left(keep) + QStringLiteral("...\"?");
}

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget *owner) : UI::TViewForm(owner)
{
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    SetPersistPlacement(false);
    setWindowTitle(QCoreApplication::translate("Stelvane", "Confirm replace"));
    setFont(UI::UxGuide()->GetMainFont());

    pnlTop = new TJorvPanel(this);
    imgQuestion = new TJorvLabel(pnlTop);
    imgQuestion->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(QuestionIconSize));
    imgQuestion->setAlignment(Qt::AlignCenter);
    lblQuestion = new TJorvLabel(pnlTop);
    lblQuestion->setAttribute(Qt::WA_TranslucentBackground);

    pnlBottom = new TJorvPanel(this);
    const auto makeButton = [this](const char *caption, int result) {
        auto *button = new TJorvButton(pnlBottom);
        button->SetCaption(QCoreApplication::translate("Stelvane", caption));
        button->SetModalResult(result);
        return button;
    };
    btnYes = makeButton("&Yes", UI::mrYes);
    btnYes->SetDefault(true);
    btnNo = makeButton("&No", UI::mrNo);
    btnCancel = makeButton("&Cancel", UI::mrCancel);
    btnCancel->SetCancel(true);
    btnYesToAll = makeButton("Yes to &all", UI::mrYesToAll);
}

QRect TConfirmReplaceDialog::ScreenRect() const
{
    if (FScreenRect.isValid())
        return FScreenRect;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TConfirmReplaceDialog::PrepareShow(const QRect &AEditorRect, int X, int Y1, int Y2,
                                        const QString &AReplaceText)
{
    FEditorRect = AEditorRect;
    FX = X;
    FY1 = Y1;
    FY2 = Y2;
    const QString question =
        QCoreApplication::translate("Stelvane", "Replace this occurrence of \"%1\"?").arg(AReplaceText);
    // The screen rectangle is read only here, so setting it later does not change the text. A
    // width of 1024 gives (1024 - 80) * 8 / 10 = 755 pixels.
    const int limit = (ScreenRect().width() - 80) * 8 / 10;
    lblQuestion->setText(ShortenReplaceQuestion(question, QFontMetrics(UI::UxGuide()->GetMainFont()), limit));
    LayoutControls();
}

QString TConfirmReplaceDialog::Question() const
{
    return lblQuestion->text();
}

// The metrics and the window frame may differ from what PrepareShow found, so the layout is
// repeated on each show.
void TConfirmReplaceDialog::showEvent(QShowEvent *event)
{
    LayoutControls();
    UI::TViewForm::showEvent(event);
}

void TConfirmReplaceDialog::LayoutControls()
{
    const auto guide = UI::UxGuide();
    const int marginH = guide->GetSpacingDialogBoxMarginHorz();
    const int marginV = guide->GetSpacingDialogBoxMarginVert();
    const int buttonW = guide->GetCommandButtonWidth();
    const int buttonH = guide->GetCommandButtonHeight();
    const int betweenButtons = guide->GetSpacingBetweenButtonsHorz();

    // The button row: each a command button wide at least, wider to fit its caption.
    struct Slot { TJorvButton *Button; int Left; int Width; };
    // Left is the gap before the button, not its position; the loop that places the buttons adds
    // the gaps up.
    Slot row[] = {{btnYes, marginH, 0}, {btnNo, betweenButtons, 0},
                    {btnCancel, betweenButtons, 0}, {btnYesToAll, betweenButtons, 0}};
    // With a margin of 11, gaps of 6 and four buttons of 75, the row comes to 11 + 86 + 3 * 81 =
    // 340.
    int rowWidth = marginH; // Yes to all's right margin
    for (Slot &slot : row) {
        slot.Width = std::max(buttonW, slot.Button->GetOptimalWidth());
        rowWidth += slot.Left + slot.Width;
    }

    // The label line: icon with its margins, the label with its margins.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(lblQuestion->text());
    const int textHeight = guide->GetTextLabelHeight();
    const int labelTop = guide->GetSpacingFirstControlInGroupBoxVert();
    const int labelBottom = guide->GetSpacingLastControlInGroupBoxVert();
    const int iconLeft = marginH;
    const int iconRight = guide->GetSpacingUnrelatedControlsHorz();
    const int labelLineWidth = iconLeft + QuestionIconSize + iconRight + textWidth + marginH;

    const int clientWidth = std::max(rowWidth, labelLineWidth);
    // A wider label line centres the row by pushing only the first button; the rest follow. At 500
    // against 340, Yes starts 80 pixels further right.
    if (labelLineWidth > rowWidth)
        row[0].Left += (labelLineWidth - rowWidth) / 2;

    const int topHeight = std::max(MinimumTopPanelHeight, textHeight + labelTop + labelBottom);
    pnlTop->setGeometry(0, 0, clientWidth, topHeight);
    imgQuestion->setGeometry(iconLeft, 0, QuestionIconSize, topHeight);
    const int labelLeft = iconLeft + QuestionIconSize + iconRight;
    lblQuestion->setGeometry(labelLeft, labelTop, clientWidth - labelLeft - marginH,
                             topHeight - labelTop - labelBottom);

    pnlBottom->setGeometry(0, topHeight, clientWidth, buttonH);
    int left = 0;
    for (const Slot &slot : row) {
        left += slot.Left;
        slot.Button->setGeometry(left, 0, slot.Width, buttonH);
        left += slot.Width;
    }
    const int clientHeight = topHeight + buttonH + marginV;
    setFixedSize(clientWidth, clientHeight);

    // Without an editor rectangle the form is only sized and stays where it is.
    if (!FEditorRect.isValid())
        return;
    // Beside the match, never over its line.
    const QSize frame = frameGeometry().size() - geometry().size();
    const int outerWidth = clientWidth + frame.width();
    const int outerHeight = clientHeight + frame.height();
    int x;
    // Starts at the match but stays inside the editor's right edge; right() is the last pixel
    // within, hence the + 1. For an editor 800 wide at 100 and a form 350 wide, x is at most 550.
    // A form as wide as the editor or wider is centred on it.
    if (outerWidth < FEditorRect.width())
        x = std::min(FX, FEditorRect.right() + 1 - outerWidth);
    else
        x = FEditorRect.left() + (FEditorRect.width() - outerWidth) / 2;
    int y;
    // A line ending in the lower third puts the form above it, otherwise below. For an editor 600
    // high at 100 the boundary is 500.
    if (FY2 > FEditorRect.top() + FEditorRect.height() * 2 / 3)
        y = FY1 - GapToMatchLine - outerHeight;
    else
        y = FY2 + GapToMatchLine;
    move(x, y);
}

} // namespace Jorv::Controls
