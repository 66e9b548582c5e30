/*
 * Builds a modal message box by measuring first and placing afterwards. CreateJorvMessageDialog
 * picks the default and cancel buttons, gives a new form its font and direction, and lets
 * TMessageFormBuilder size the window and create the icon, text and buttons; JorvMessageDlgPosHelp
 * then adds the help data, moves the window if asked and runs it. One table of button kinds drives
 * measuring, placing and the text copied with Ctrl+C, so the three stay in step. The help hook and
 * the cache of caption widths are shared by the whole process.
 */
#include "Controls/MessageDlg.h"

#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"

#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <optional>
#include <memory>
#include <QCoreApplication>

namespace Jorv::Controls {

// The program's message box, laid out in dialog units of the main font the way the
// platform's own message box is, but built from the program's controls so that it takes
// the main font and has a minimum width.
//
// Button captions are measured once per font and caption: a width cached for the whole
// process would clip long captions ("N&o to All") after the user chose a larger main
// font.

using UI::MulDiv;

namespace {

// One kind of button. Name becomes the button's object name, by which DialogText finds it again;
// Caption is the untranslated text, translated where it is measured and shown.
struct TMessageButtonKind
{
    TMsgDlgBtn Button;
    const char *Name;
    const char *Caption;
    int Result;
};

// The order of these rows is the order on screen, whatever order the caller lists the buttons in.
// Help carries mrNone instead of a result of its own: its work is done by the click handler that
// Build connects.
const TMessageButtonKind MessageButtonKinds[] = {
    {mbYes, "Yes", "&Yes", UI::mrYes},
    {mbNo, "No", "&No", UI::mrNo},
    {mbOK, "OK", "OK", UI::mrOk},
    {mbCancel, "Cancel", "Cancel", UI::mrCancel},
    {mbAbort, "Abort", "&Abort", UI::mrAbort},
    {mbRetry, "Retry", "&Retry", UI::mrRetry},
    {mbIgnore, "Ignore", "&Ignore", UI::mrIgnore},
    {mbAll, "All", "&All", UI::mrAll},
    {mbNoToAll, "NoToAll", "N&o to All", UI::mrNoToAll},
    {mbYesToAll, "YesToAll", "Yes to &All", UI::mrYesToAll},
    {mbHelp, "Help", "&Help", UI::mrNone},
    {mbClose, "Close", "&Close", UI::mrClose},
};

QString MessageKindCaption(TMsgDlgType dlgType)
{
    switch (dlgType) {
    case mtWarning: return QCoreApplication::translate("Stelvane", "Warning");
    case mtError: return QCoreApplication::translate("Stelvane", "Error");
    case mtInformation: return QCoreApplication::translate("Stelvane", "Information");
    case mtConfirmation: return QCoreApplication::translate("Stelvane", "Confirm");
    case mtCustom: break;
    }
    return QGuiApplication::applicationDisplayName();
}

// The platform's message icons; none for a custom message.
std::optional<QStyle::StandardPixmap> MessageKindIcon(TMsgDlgType dlgType)
{
    switch (dlgType) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtCustom: break;
    }
    return std::nullopt;
}

// Width of a caption's single line as a button shows it (hot-key markers hidden), plus
// the button's own 8 pixels, kept per font.
int MessageButtonCaptionWidth(const QFont &font, const QString &caption)
{
    static QHash<QString, int> widths;
    const QString key = font.key() + QLatin1Char('\n') + caption;
    const auto found = widths.constFind(key);
    if (found != widths.constEnd())
        return *found;
    const int width = QFontMetrics(font).size(Qt::TextShowMnemonic, caption).width() + 8;
    widths.insert(key, width);
    return width;
}

TApplicationHelpHook &ApplicationHelpHook()
{
    static TApplicationHelpHook hook;
    return hook;
}

const QString MessageDivider = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");

} // namespace

void SetApplicationHelpHook(TApplicationHelpHook hook)
{
    ApplicationHelpHook() = std::move(hook);
}

TMessageForm::TMessageForm() : UI::TViewForm(nullptr)
{
    setObjectName(QStringLiteral("MessageForm"));
    // Every message opens centred or where its caller puts it: it keeps no placement.
    SetPersistPlacement(false);
}

// Looks up the buttons by object name in table order, so kinds without a button are skipped. Each
// caption loses its & and gains three blanks: Yes and No come out as "Yes   No   ". Before Build
// has set the message label, the message part is empty.
QString TMessageForm::DialogText() const
{
    QString buttons;
    for (const TMessageButtonKind &kind : MessageButtonKinds) {
        if (const auto *button = findChild<TJorvButton *>(QString::fromLatin1(kind.Name)))
            buttons += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    }
    const QString lineEnd = QStringLiteral("\r\n");
    return MessageDivider + windowTitle() + lineEnd + MessageDivider
           + (m_message ? m_message->text() : QString()) + lineEnd + MessageDivider + buttons
           + lineEnd + MessageDivider;
}

// Clicking the button, rather than calling the base reject, sends Escape down the same path as a
// mouse click, so the caller gets the cancel button's own result.
void TMessageForm::reject()
{
    if (m_cancelButton)
        m_cancelButton->click();
}

void TMessageForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        QApplication::beep();
        QGuiApplication::clipboard()->setText(DialogText());
        event->accept();
        return;
    }
    UI::TViewForm::keyPressEvent(event);
}

// Places the controls of one message dialog, in pixels worked out from the form's font.
class TMessageFormBuilder
{
public:
    // The form must already have its final font, because both units are taken from it here. The
    // horizontal unit is the average width of the 52 letters, rounded down: a sample 400 pixels
    // wide gives 400 / 52 = 7. The vertical unit is the height of one line.
    TMessageFormBuilder(TMessageForm &form, TMsgDlgButtons buttons)
        : m_form(form), m_buttons(buttons)
    {
        const QFontMetrics metrics(form.font());
        const QSize average = metrics.size(
            0, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        m_x = average.width() / 52;
        m_y = average.height();
    }

    void Build(const QString &msg, TMsgDlgType dlgType, TMsgDlgBtn defaultButton,
               TMsgDlgBtn cancelButton);

private:
    // Turns dialog units into pixels as a * units / d. Horizontal sizes use m_x with 4, vertical
    // ones m_y with 8; with m_x 8 and m_y 16, the 50 by 14 button becomes 100 by 28 pixels.
    int m(int a, int units, int d) const { return MulDiv(a, units, d); }

    TMessageForm &m_form;
    TMsgDlgButtons m_buttons;
    int m_x = 0;
    int m_y = 0;
};

// Measures buttons, icon and text, derives the window size from them, then places the controls by
// absolute coordinates, without a layout object. It needs a fresh form: a second call would add a
// second set of controls.
void TMessageFormBuilder::Build(const QString &msg, TMsgDlgType dlgType,
                                TMsgDlgBtn defaultButton, TMsgDlgBtn cancelButton)
{
    const int horzMargin = m(8, m_x, 4);
    const int vertMargin = m(8, m_y, 8);
    const int horzSpacing = m(10, m_x, 4);
    const int vertSpacing = m(10, m_y, 8);
    const int buttonHeight = m(14, m_y, 8);
    const int buttonSpacing = m(4, m_x, 4);
    int buttonWidth = m(50, m_x, 4);
    int buttonCount = 0;
    for (const TMessageButtonKind &kind : MessageButtonKinds) {
        if (!m_buttons.Contains(kind.Button))
            continue;
        ++buttonCount;
        buttonWidth = std::max(buttonWidth, MessageButtonCaptionWidth(
                                                m_form.font(), QCoreApplication::translate("Stelvane", kind.Caption)));
    }

    auto *panel = new TJorvPanel(&m_form);
    panel->setObjectName(QStringLiteral("Panel"));

    int iconAndSpacingWidth = 0;
    int iconHeight = 0;
    if (const auto icon = MessageKindIcon(dlgType)) {
        QStyle *style = m_form.style();
        const int side = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &m_form);
        auto *image = new QLabel(panel);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(style->standardIcon(*icon, nullptr, &m_form).pixmap(side, side));
        image->setGeometry(horzMargin, vertMargin, side, side);
        iconAndSpacingWidth = side + horzSpacing;
        iconHeight = side;
    }

    const QScreen *screen = m_form.screen() ? m_form.screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    // The text may take up to half the screen's width, less the room for the icon. The height of 0
    // sets no limit: boundingRect returns as much height as the wrapped lines need. On a screen
    // 1920 wide, with a 32 pixel icon and 20 of spacing, lines wrap at 960 - 52 = 908.
    const QRect textBounds(0, 0, screenSize.width() / 2 - iconAndSpacingWidth, 0);
    const QRect textArea = QFontMetrics(m_form.font())
                               .boundingRect(textBounds, Qt::TextWordWrap | Qt::TextExpandTabs, msg);

    m_form.setWindowTitle(MessageKindCaption(dlgType));

    auto *label = new TJorvLabel(panel);
    label->setObjectName(QStringLiteral("Message"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setText(msg);
    const int labelWidth = textArea.width() + 4;
    // Grows only in height.
    const int labelHeight = std::max(label->heightForWidth(labelWidth), textArea.height());
    m_form.m_message = label;

    const int iconTextWidth = labelWidth + iconAndSpacingWidth;
    const int iconTextHeight = std::max(iconHeight, labelHeight);
    const int groupWidth =
        buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    // Top to bottom: margin, icon or text, spacing, buttons, margin. With an icon 32 high, one
    // line of text 16 high and units of 8 and 16, that is 16 + 32 + 20 + 28 + 16 = 112, with the
    // buttons at y = 68.
    const int clientHeight = iconTextHeight + buttonHeight + vertSpacing + 2 * vertMargin;
    const int clientWidth =
        std::max(m(120, m_x, 4), std::max(iconTextWidth, groupWidth) + 2 * horzMargin);
    m_form.setFixedSize(clientWidth, clientHeight);
    panel->setGeometry(0, 0, clientWidth, clientHeight);

    int labelLeft = iconAndSpacingWidth + horzMargin;
    if (m_form.layoutDirection() == Qt::RightToLeft)
        labelLeft = clientWidth - labelLeft - labelWidth;
    label->setGeometry(labelLeft, vertMargin, labelWidth, labelHeight);

    int x = (clientWidth - groupWidth) / 2;
    const int y = iconTextHeight + vertMargin + vertSpacing;
    for (const TMessageButtonKind &kind : MessageButtonKinds) {
        if (!m_buttons.Contains(kind.Button))
            continue;
        auto *button = new TJorvButton(panel);
        button->setObjectName(QString::fromLatin1(kind.Name));
        button->SetCaption(QCoreApplication::translate("Stelvane", kind.Caption));
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        button->SetModalResult(kind.Result);
        if (kind.Button == mbHelp) {
            // The hook is looked up at the click, not now, so one installed after the dialog was
            // built still works. Help context and file are read then too, as they are set after
            // Build.
            QObject::connect(button, &QPushButton::clicked, &m_form, [form = &m_form] {
                if (const auto &hook = ApplicationHelpHook())
                    hook(form->HelpContext(), form->HelpFile());
            });
        }
        if (kind.Button == defaultButton) {
            button->SetDefault(true);
            button->setFocus();
            m_form.m_defaultButton = button;
        }
        if (kind.Button == cancelButton) {
            button->SetCancel(true);
            m_form.m_cancelButton = button;
        }
    }

    m_form.move(screenSize.width() / 2 - clientWidth / 2,
                screenSize.height() / 2 - clientHeight / 2);
}

TMessageForm *CreateJorvMessageDialog(const QString &msg, TMsgDlgType dlgType,
                                      TMsgDlgButtons buttons)
{
    // Choices go by presence in the set. Yes and No give Yes as default and No as cancel; Abort,
    // Retry and Ignore give Retry, while cancel falls back to an OK that is not there, so the form
    // has no cancel button.
    const TMsgDlgBtn defaultButton = buttons.Contains(mbOK)    ? mbOK
                                     : buttons.Contains(mbYes) ? mbYes
                                                               : mbRetry;
    const TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel
                                    : buttons.Contains(mbNo)   ? mbNo
                                                               : mbOK;
    auto form = std::make_unique<TMessageForm>();
    // Font and direction must be set before the builder runs, which measures with the one and
    // places the text by the other. The unique_ptr frees the form if building throws; release then
    // passes it to the caller.
    form->setFont(UI::UxGuide()->GetMainFont());
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    TMessageFormBuilder(*form, buttons).Build(msg, dlgType, defaultButton, cancelButton);
    return form.release();
}

int JorvMessageDlgPosHelp(const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                          int helpCtx, int x, int y, const QString &helpFile)
{
    const std::unique_ptr<TMessageForm> form(CreateJorvMessageDialog(msg, dlgType, buttons));
    form->SetHelpContext(helpCtx);
    form->SetHelpFile(helpFile);
    // Each axis is replaced on its own, so x = 100 with y = -1 moves the window sideways and keeps
    // its centred top.
    if (x >= 0)
        form->move(x, form->y());
    if (y >= 0)
        form->move(form->x(), y);
    return form->exec();
}

int JorvMessageDlg(const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx)
{
    return JorvMessageDlgPosHelp(msg, dlgType, buttons, helpCtx, -1, -1, QString());
}

} // namespace Jorv::Controls
