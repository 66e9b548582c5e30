/*
 * Shows a text value in a modal window, read-only or for editing, and writes a changed text back
 * to its dataset field. ViewText and EditText build the form, set its read-only state and hand it
 * the text, then run it through the installed modal runner or exec(). SetSourceText keeps a byte
 * copy of what the editor then holds, and Modified compares against that copy, so the status bar
 * and the final write share one test. The editor stays hidden until the opening is over, when
 * TextAreaShown reveals it and marks its links. Link scanning works on UTF-8 byte positions, not
 * on character positions.
 */
#include "View/MemoView.h"

#include "Controls/Button.h"
#include "Controls/Panel.h"
#include "Controls/RichEdit.h"
#include "Controls/StatusBar.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "Data/DataSet.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/FileTools.h"
#include "System/Platform/Fields.h"
#include "System/ThreadTimer.h"
#include "UI/CompositedOpening.h"
#include "UI/DragDrop.h"
#include "UI/SafeOpen.h"
#include "UI/SettingsIntfVcl.h"
#include "View/ValueEditorTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include <cstring>

namespace Stelvane {

using Jorv::Controls::TJorvPanel;
using Jorv::Controls::TJorvSynMemo;
using Jorv::System::TField;

namespace {

// Built on first use and empty until SetModalRunner fills it; while it is empty, ViewText and
// EditText fall back to exec() on the form.
TfrmMemoView::TModalRunner &memoViewModalRunner()
{
    static TfrmMemoView::TModalRunner runner;
    return runner;
}

// Looks the text up in the "Stelvane" translation context; a text with no translation comes back
// as it is.
QString MemoViewText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

} // namespace

// ---- links in the text area

// Marks the web and mail addresses of the text area's visible part as hotspots and
// opens the one clicked. Only the lines in view are scanned, so a cell of many
// megabytes costs no more than a short one; a click opens the address through the
// safe-open routine, which hands on http, https and mailto only.
class TTextAreaLinks : public QObject
{
public:
    // The memo is also the QObject parent, so this object is destroyed with it and the memo
    // pointer needs no check.
    explicit TTextAreaLinks(TJorvSynMemo *Memo)
        : QObject(Memo), FMemo(Memo)
    {
        FMemo->SendScintilla(TJorvSynMemo::SCI_INDICSETSTYLE, LinkIndicator, long(TJorvSynMemo::INDIC_PLAIN));
        FMemo->SendScintilla(TJorvSynMemo::SCI_INDICSETHOVERSTYLE, LinkIndicator, long(TJorvSynMemo::INDIC_FULLBOX));
        // The style calls share one indicator number: a plain underline at rest, a full box under
        // the mouse, both in this colour and drawn beneath the text.
        FMemo->SendScintilla(TJorvSynMemo::SCI_INDICSETFORE, LinkIndicator, QColor(0x1E, 0x5A, 0xC8));
        FMemo->SendScintilla(TJorvSynMemo::SCI_INDICSETUNDER, LinkIndicator, 1L);
        connect(FMemo, &TJorvSynMemo::SCN_UPDATEUI, this, [this](int) { MarkVisibleLinks(); });
        // An edit can leave the length and the scroll position as they were, for instance when one
        // letter replaces another, so the remembered view is dropped and the next update marks
        // again.
        connect(FMemo, &TJorvSynMemo::textChanged, this, [this] { FMarkedView.clear(); });
        connect(FMemo, &TJorvSynMemo::SCN_INDICATORRELEASE, this, [this](int Position, int) {
            // The indicator's value is zero outside a marked range, so a click on ordinary text
            // ends here without a scan.
            if (FMemo->SendScintilla(TJorvSynMemo::SCI_INDICATORVALUEAT, LinkIndicator, long(Position)))
                OpenLinkAtByte(Position);
        });
    }

    // Styling, clearing, filling and the click test use this one number and must agree on it.
    static constexpr int LinkIndicator = 8;

    // The link that covers the byte position, opened; false when none or not opened.
    bool OpenLinkAtByte(qsizetype Position)
    {
        // The window is cut to the clicked line and to MaxLinkBytes on either side. In a line from
        // 0 to 100000, a click at byte 5000 scans bytes 2952 to 7048.
        const long length = FMemo->SendScintilla(TJorvSynMemo::SCI_GETLENGTH);
        const long line = FMemo->SendScintilla(TJorvSynMemo::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Position));
        const long lineStart = FMemo->SendScintilla(TJorvSynMemo::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long lineEnd = FMemo->SendScintilla(TJorvSynMemo::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        // A link is at most a few thousand bytes; a long line is scanned near the click.
        const long from = std::max<long>(lineStart, long(Position) - MaxLinkBytes);
        const long to = std::min<long>(std::min<long>(lineEnd, length), long(Position) + MaxLinkBytes);
        const QByteArray bytes = RangeBytes(from, to);
        bool opened = false;
        ForEachLink(bytes, [&](qsizetype Start, qsizetype End) {
            // ForEachLink reports offsets within the copied bytes, so from is added before they
            // are compared with the document position. The end is exclusive: the byte just after a
            // link does not open it.
            if (from + Start <= Position && Position < from + End) {
                const QUrl url = Jorv::UI::FindLinkUrl(QString::fromUtf8(bytes.mid(Start, End - Start)));
                opened = url.isValid() && Jorv::UI::SafeOpenUrl(url);
            }
        });
        return opened;
    }

    // Runs on each editor update and once from TextAreaShown. It walks the visible rows, clears
    // the old marks in each row's range and fills in the links found there.
    void MarkVisibleLinks()
    {
        const int height = FMemo->viewport()->height();
        const int width = FMemo->viewport()->width();
        // Without a visible area there are no rows to ask for, and height - 1 below would be
        // negative.
        if (height <= 0 || width <= 0)
            return;
        const long length = FMemo->SendScintilla(TJorvSynMemo::SCI_GETLENGTH);
        // Marking redraws, and a redraw tells of an update again: the same view of the
        // same text is marked once.
        const QList<long> view{FMemo->SendScintilla(TJorvSynMemo::SCI_GETFIRSTVISIBLELINE),
                               FMemo->SendScintilla(TJorvSynMemo::SCI_GETXOFFSET), length, width, height,
                               FMemo->SendScintilla(TJorvSynMemo::SCI_GETWRAPMODE)};
        if (view == FMarkedView)
            return;
        // Stored before the marking starts, so that an update raised by the marking finds the same
        // view and returns instead of marking again.
        FMarkedView = view;
        const long lineHeight = std::max<long>(1, FMemo->SendScintilla(TJorvSynMemo::SCI_TEXTHEIGHT, 0UL));
        // The clear and fill messages below carry no indicator number and act on the current one,
        // so this must come before them.
        FMemo->SendScintilla(TJorvSynMemo::SCI_SETINDICATORCURRENT, LinkIndicator);
        // Row by row, the part of the text that shows, with room for a link that
        // starts or ends out of view.
        long lastTo = -1;
        // Probes the middle of each row. With a height of 100 and rows of 30, y is 15, 45, 75 and
        // 105; the last is held to 99, which catches the row cut off at the bottom, and the loop
        // then ends.
        for (long y = lineHeight / 2; y < height + lineHeight; y += lineHeight) {
            const long left = FMemo->SendScintilla(TJorvSynMemo::SCI_POSITIONFROMPOINT, 0UL, std::min<long>(y, height - 1));
            const long right = FMemo->SendScintilla(TJorvSynMemo::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(width),
                                                    std::min<long>(y, height - 1));
            // Starting no earlier than lastTo keeps short rows from being scanned again. Their
            // widened ranges overlap heavily, and clearing an overlap would wipe marks just set.
            long from = std::max<long>(0, std::max(lastTo, left - MaxLinkBytes));
            const long to = std::min<long>(length, right + MaxLinkBytes);
            if (to <= from)
                continue;
            const QByteArray bytes = RangeBytes(from, to);
            FMemo->SendScintilla(TJorvSynMemo::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), to - from);
            ForEachLink(bytes, [&](qsizetype Start, qsizetype End) {
                FMemo->SendScintilla(TJorvSynMemo::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from + Start),
                                     long(End - Start));
            });
            lastTo = to;
            if (y >= height)
                break;
        }
    }

    // Each address in Bytes as [Start, End): it begins with "http://", "https://",
    // "mailto:" or "www." (any case) after a non-letter, and ends before a blank, a
    // quote or an angle bracket.
    template <class TFound>
    static void ForEachLink(const QByteArray &Bytes, TFound Found)
    {
        static const QByteArrayView starts[] = {"http://", "https://", "mailto:", "www."};
        const qsizetype size = Bytes.size();
        qsizetype i = 0;
        while (i < size) {
            qsizetype prefix = 0;
            if (i == 0 || !IsWordByte(Bytes[i - 1])) {
                for (const QByteArrayView start : starts) {
                    if (size - i >= start.size()
                        && QByteArrayView(Bytes.constData() + i, start.size()).compare(start, Qt::CaseInsensitive) == 0) {
                        prefix = start.size();
                        break;
                    }
                }
            }
            if (prefix == 0) {
                ++i;
                continue;
            }
            qsizetype end = i + prefix;
            while (end < size && !EndsLink(Bytes[end]))
                ++end;
            if (end > i + prefix)
                Found(i, end);
            i = end;
        }
    }

private:
    static constexpr long MaxLinkBytes = 2048;

    // Digits and the underscore count as word bytes too. Bytes of non-ASCII characters do not, so
    // a link may directly follow an accented letter.
    static bool IsWordByte(char C)
    {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
    }
    // The enders are all ASCII, so a link never ends inside a multi-byte UTF-8 character. Commas
    // and full stops do not end one and stay in the reported range.
    static bool EndsLink(char C)
    {
        return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '"' || C == '\'' || C == '<' || C == '>';
    }

    // Copies the bytes, because the pointer Scintilla gives is good only until the document is
    // next changed. An empty or reversed range gives an empty array.
    QByteArray RangeBytes(long From, long To) const
    {
        if (To <= From)
            return {};
        const char *data = reinterpret_cast<const char *>(
            FMemo->SendScintilla(TJorvSynMemo::SCI_GETRANGEPOINTER, static_cast<unsigned long>(From), To - From));
        return data ? QByteArray(data, To - From) : QByteArray();
    }

    TJorvSynMemo *FMemo; // Not owned: the owner.
    // First visible line, horizontal offset, text length, width, height and wrap mode of the view
    // last marked. Empty means that the next call must mark, as an empty list never equals those
    // six values.
    QList<long> FMarkedView;
};

// ---- the window

void TfrmMemoView::SetModalRunner(TModalRunner Runner)
{
    // An empty runner brings back the plain exec().
    memoViewModalRunner() = std::move(Runner);
}

// Builds the controls and connects them, but loads no text. The read-only state is not known yet:
// the class operations set it afterwards, and showEvent applies it to the controls.
TfrmMemoView::TfrmMemoView(QWidget *AOwner)
    : TViewForm(AOwner), FCaret(std::make_unique<TValueEditorCaret>())
{
    TValueEditorFrame::SetUpWindow(*this, QStringLiteral("TextEditor"), 860, 620);
    const QFont font = TValueEditorFrame::UseDialogLook(*this);

    FMainPanel = new TJorvPanel(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    FPanelRight = FFrame.MakeButtonPanel(FMainPanel);
    FMemoPanel = new TJorvPanel(FMainPanel);
    FMemoPanel->setObjectName(QStringLiteral("MemoPanel"));

    using Jorv::System::TNotifyEvent;
    FLoadButton =
        FFrame.AddButton("LoadButton", "Load", "Load text from file", TNotifyEvent(this, &TfrmMemoView::LoadClick));
    FSaveButton =
        FFrame.AddButton("SaveButton", "Save", "Save text to file", TNotifyEvent(this, &TfrmMemoView::SaveClick));
    FClearButton =
        FFrame.AddButton("ClearButton", "Clear", "Clear text", TNotifyEvent(this, &TfrmMemoView::ClearClick));
    FOKButton = FFrame.AddOKButton();
    FCancelButton = FFrame.AddCancelButton();

    FWordWrapCheckBox = new Jorv::Controls::TJorvToggleSwitch(FPanelRight);
    FWordWrapCheckBox->setObjectName(QStringLiteral("WordWrapCheckBox"));
    FWordWrapCheckBox->setText(MemoViewText("Word wrap"));
    // Read before any text is loaded, whose wrapping writes the switch back.
    if (std::shared_ptr<Jorv::UI::IUISettings> settings = Jorv::UI::UISettings())
        FWordWrapCheckBox->setChecked(settings->WordWrap());
    // Connected after the stored setting is read, so restoring the switch does not count as a
    // click.
    connect(FWordWrapCheckBox, &QCheckBox::toggled, this, [this](bool) { WordWrapClick(); });

    // A plain text area: no highlighter, so a value of many megabytes opens and edits
    // without laying out more than the lines in view.
    FDataMemo = new TJorvSynMemo(FMemoPanel);
    FDataMemo->setObjectName(QStringLiteral("DataMemo"));
    FDataMemo->setFrameShape(QFrame::NoFrame);
    FDataMemo->setFont(font);
    FDataMemo->setMarginWidth(1, 0);
    // Has Scintilla keep a per-line index counted in Unicode code points, so that such counts need
    // not walk the whole text.
    FDataMemo->SendScintilla(TJorvSynMemo::SCI_ALLOCATELINECHARACTERINDEX, long(TJorvSynMemo::SC_LINECHARACTERINDEX_UTF32));
    FDataMemo->setUtf8(true);
    // Stays hidden until TextAreaShown, which showEvent schedules.
    FDataMemo->hide();
    // Escape is the form's: the editor would take it for itself.
    FDataMemo->AddKeystroke(QKeyCombination(Qt::Key_Escape), EscapeCommand);
    // Escape pressed in the editor arrives here as a command; pressed elsewhere in the form it
    // reaches keyPressEvent. Both end with the same result.
    connect(FDataMemo, &TJorvSynMemo::CommandProcessed, this, [this](int Command) {
        if (Command == EscapeCommand)
            done(Jorv::UI::mrCancel);
    });
    FLinks = new TTextAreaLinks(FDataMemo);
    // Queued: the editor tells of a change while it is still making it, when asking it
    // for its text would disturb it.
    connect(FDataMemo, &TJorvSynMemo::textChanged, this, &TfrmMemoView::UpdateStatus, Qt::QueuedConnection);

    FStatusBar = FFrame.MakeStatusBar(FMainPanel);
    FStatusPanelModified = FStatusBar->AddPanel();
    FStatusPanelCursor = FStatusBar->AddPanel();
    FStatusPanelFieldName = FStatusBar->AddPanel();
    FStatusPanelSize = FStatusBar->AddPanel();

    FFileDragDrop =
        TValueEditorFrame::MakeTextFileDrop(this, FDataMemo, Jorv::UI::TDropEvent(this, &TfrmMemoView::FilesDropped));
    FCursorTimer = TValueEditorFrame::StartCursorTimer(this, TNotifyEvent(this, &TfrmMemoView::CursorTimerTick));

    FFrame.ChainTabOrder(FDataMemo, FWordWrapCheckBox);

    // Layout and wrap handling do nothing until this is set, as a resize or a toggle during
    // construction would meet controls not yet made. The layout skipped until now is done at once.
    FInitialized = true;
    UpdateLayout();
}

TfrmMemoView::~TfrmMemoView()
{
    // Stopped first, so that no tick reaches the form while it is being taken down.
    FCursorTimer->SetEnabled(false);
}

// Tells whether wrapping can fit the text without a horizontal bar, by looking for an unbroken run
// longer than WrapRunLimit. Runs are counted in UTF-16 units, and tabs, line breaks and blanks end
// them.
bool TfrmMemoView::IsWrappable(const QString &Text)
{
    // A text shorter than the limit cannot hold a run above it, so it is not walked.
    if (Text.size() < WrapRunLimit)
        return true;
    qsizetype run = 0;
    for (const QChar c : Text) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ') {
            // A run of exactly WrapRunLimit still passes; one more unit makes the text unwrappable
            // and ends the walk.
            run = 0;
        } else if (++run > WrapRunLimit) {
            return false;
        }
    }
    return true;
}

// Sets the text that later edits are measured against. Loading, clearing and dropping a file
// bypass this method, so they count as changes.
void TfrmMemoView::SetSourceText(const QString &Text)
{
    // Must be set before ApplyWordWrap below, which uses it to decide on the horizontal bar.
    FWrappable = IsWrappable(Text);
    FDataMemo->setEolMode(ValueEditorEolMode(Text));
    FDataMemo->setText(Text);
    FDataMemo->setModified(false);
    // The reference is what the text area holds, so that whatever it made of the
    // line breaks would not count as an edit; it keeps the text as given, and its
    // bytes are copied as they stand rather than converted again.
    FSource = Text;
    // Taken after setText, so the copy has the editor's own UTF-8 form, which Modified can compare
    // without converting.
    const long length = FDataMemo->SendScintilla(TJorvSynMemo::SCI_GETLENGTH);
    const char *data = reinterpret_cast<const char *>(FDataMemo->SendScintilla(TJorvSynMemo::SCI_GETCHARACTERPOINTER));
    FSourceBytes = data ? QByteArray(data, length) : QByteArray();
    ApplyWordWrap();
    UpdateStatus();
}

// Compares contents rather than asking for the editor's modified flag: a letter typed and deleted
// again leaves the text unmodified. A differing length settles it without touching the bytes;
// otherwise the whole text is compared.
bool TfrmMemoView::Modified() const
{
    auto *memo = FDataMemo;
    const long length = memo->SendScintilla(TJorvSynMemo::SCI_GETLENGTH);
    if (length != FSourceBytes.size())
        return true;
    const char *data = reinterpret_cast<const char *>(memo->SendScintilla(TJorvSynMemo::SCI_GETCHARACTERPOINTER));
    return data && std::memcmp(data, FSourceBytes.constData(), size_t(length)) != 0;
}

QString TfrmMemoView::StatusText(int Panel) const
{
    return FFrame.StatusText(Panel);
}

// Reached directly after a text is set and, through the queued connection, after edits. A form
// opened by ViewText has no field, so that panel stays empty.
void TfrmMemoView::UpdateStatus()
{
    FStatusPanelModified->setText(Modified() ? MemoViewText(" Modified") : QString());
    UpdateCursorPanel();
    FStatusPanelFieldName->setText(FField ? FField->FieldName() : QString());
    FStatusPanelSize->setText(MemoViewText("%1 chars").arg(ValueEditorCharacterCount(FDataMemo)));
}

void TfrmMemoView::UpdateCursorPanel()
{
    FStatusPanelCursor->setText(FCaret->Text(FDataMemo));
}

// The caret can move without any change of text, which UpdateStatus would not notice, so its
// position is polled while the form is visible.
void TfrmMemoView::CursorTimerTick(QObject *)
{
    if (isVisible())
        UpdateCursorPanel();
}

// Applies the switch to the editor and also stores it as the shared setting, so the choice carries
// over to the next form.
void TfrmMemoView::ApplyWordWrap()
{
    const bool wrap = FWordWrapCheckBox->isChecked();
    FDataMemo->SetWordWrap(wrap);
    // Wrapping needs no horizontal bar unless a run of the text is too long for a line.
    const bool horizontal = !(FWrappable && wrap);
    FDataMemo->SendScintilla(TJorvSynMemo::SCI_SETHSCROLLBAR, horizontal ? 1UL : 0UL);
    if (std::shared_ptr<Jorv::UI::IUISettings> settings = Jorv::UI::UISettings())
        settings->SetWordWrap(wrap);
}

void TfrmMemoView::WordWrapClick()
{
    if (FInitialized)
        ApplyWordWrap();
}

// Replaces the text but not the reference, so a loaded file that differs from the original is
// written to the field on OK. A cancelled file choice changes nothing.
void TfrmMemoView::LoadClick(QObject *)
{
    if (FReadOnly)
        return;
    const std::optional<QString> name = ValueEditorFileToLoad({}, {});
    if (!name)
        return;
    const QString text = Jorv::System::ReadTextFile(*name);
    // The new text may have other run lengths, so this is worked out again before the wrapping is
    // applied.
    FWrappable = IsWrappable(text);
    FDataMemo->setText(text);
    ApplyWordWrap();
    UpdateStatus();
}

// Writes the editor's current text, edits included, to a file. The field is not touched, so this
// works in a read-only form too.
void TfrmMemoView::SaveClick(QObject *)
{
    if (const std::optional<QString> name = ValueEditorFileToSave({}, {}))
        Jorv::System::WriteTextFile(FDataMemo->text(), *name, nullptr);
}

// Empties the editor only; the field keeps its value unless the form is closed with OK.
void TfrmMemoView::ClearClick(QObject *)
{
    if (FReadOnly)
        return;
    FDataMemo->clear();
    UpdateStatus();
}

// Takes exactly one file; a drop of several is ignored as a whole rather than using the first.
void TfrmMemoView::FilesDropped(QObject *, QPoint, const QStringList &Files)
{
    if (FReadOnly || Files.size() != 1)
        return;
    FDataMemo->setText(Jorv::System::ReadTextFile(Files.first()));
    UpdateStatus();
}

// Takes a position in the editor's text and converts it, since the link scan counts UTF-8 bytes
// and the two differ after any non-ASCII character.
bool TfrmMemoView::OpenLinkAt(qsizetype Position)
{
    return FLinks->OpenLinkAtByte(FDataMemo->BytePositionOf(Position));
}

// Places the panels, then the editor and buttons within them, and ends by setting the smallest
// window size that still holds the button column.
void TfrmMemoView::UpdateLayout()
{
    if (!FInitialized)
        return;
    const TValueEditorFrame::TSpacing spacing = TValueEditorFrame::Spacing(*this);
    // The switch below the buttons is as wide as they are.
    const int buttonWidth = FFrame.ButtonWidth(FWordWrapCheckBox->NaturalWidth());
    const QRect body = FFrame.LayOut(FMainPanel, rect(), spacing, buttonWidth);
    FMemoPanel->setGeometry(body);
    FDataMemo->setGeometry(FMemoPanel->rect());
    const int top = FFrame.PlaceButtons(spacing, buttonWidth);
    const int switchH = FWordWrapCheckBox->sizeHint().height();
    // The switch sits at the bottom of the column unless the buttons reach further down. With a
    // body of 500, a margin of 8 and a switch of 20 it goes to 472, but to 480 if the buttons end
    // there.
    FWordWrapCheckBox->setGeometry(spacing.MarginH, std::max(top, body.height() - spacing.MarginV - switchH),
                                   buttonWidth, switchH);

    FFrame.SizeStatusPanels(FStatusPanelModified, FStatusPanelCursor, FStatusPanelFieldName);
    // Sized for a nine-digit count, so the panel keeps its width while the number changes.
    FStatusPanelSize->setFixedWidth(
        QFontMetrics(FStatusBar->font()).horizontalAdvance(MemoViewText("100000000 chars")));

    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // With buttons of 25, gaps of 6, margins of 8, a combo height of 21, a caption of 30 and a
    // frame of 4, this gives 150 + 30 + 16 + 21 + 30 + 8 = 255, and a width of 340.
    const int minHeight = 6 * spacing.ButtonH + 5 * spacing.Between + 2 * spacing.MarginV + spacing.ComboH + caption
                          + 2 * frame;
    SetMinimumClientSize(QSize(minHeight * 4 / 3, minHeight));
}

void TfrmMemoView::resizeEvent(QResizeEvent *Event)
{
    TViewForm::resizeEvent(Event);
    UpdateLayout();
}

// Brings the controls in line with FReadOnly, which the class operations set after construction
// but before the form runs.
void TfrmMemoView::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    // The stored setting must be read before ApplyWordWrap, which writes the switch back to it.
    // The direct call is needed because setChecked signals only when the state changes.
    if (std::shared_ptr<Jorv::UI::IUISettings> settings = Jorv::UI::UISettings())
        FWordWrapCheckBox->setChecked(settings->WordWrap());
    ApplyWordWrap();
    FLoadButton->setEnabled(!FReadOnly);
    FClearButton->setEnabled(!FReadOnly);
    FFileDragDrop->SetAcceptDrag(!FReadOnly);
    FDataMemo->setReadOnly(FReadOnly);
    FDataMemo->ApplyEditorTheme();
    UpdateStatus();
    Jorv::UI::ScheduleCompositingStop(this, Jorv::System::TNotifyEvent(this, &TfrmMemoView::TextAreaShown));
}

// Runs once the opening is over. Focus is given here because a hidden editor could not take it,
// and links are marked now that the editor is shown.
void TfrmMemoView::TextAreaShown(QObject *)
{
    FDataMemo->show();
    if (isVisible() && FDataMemo->isEnabled())
        FDataMemo->setFocus();
    FLinks->MarkVisibleLinks();
}

// The read-only test matters here: without it, activating the window would switch dropping back on
// for a form where showEvent had turned it off.
void TfrmMemoView::changeEvent(QEvent *Event)
{
    TViewForm::changeEvent(Event);
    // A new activation renews the text area's drop registration.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && !FReadOnly) {
        FFileDragDrop->SetAcceptDrag(false);
        FFileDragDrop->SetAcceptDrag(true);
    }
}

// Handles Escape when the focus is outside the editor; other keys go on to the base form.
void TfrmMemoView::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        done(Jorv::UI::mrCancel);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

// ---- the class operations

void TfrmMemoView::ViewText(const QString &ACaption, const QString &AText)
{
    std::unique_ptr<TfrmMemoView> form(new TfrmMemoView(nullptr));
    form->setWindowTitle(ACaption);
    // Must be set before the form runs, as showEvent reads it to lock the editor and disable Load
    // and Clear.
    form->FReadOnly = true;
    form->SetSourceText(AText);
    // The result is dropped, as nothing is written back from a viewed text.
    const TModalRunner &runner = memoViewModalRunner();
    (void)(runner ? runner(*form) : form->exec());
}

void TfrmMemoView::EditText(TField *Field)
{
    if (!Field)
        return;
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    // Asked for before the text is read below, so that the editor gets the field's full value.
    if (auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(dataSet))
        dl->RequestFullData(Field);
    std::unique_ptr<TfrmMemoView> form(new TfrmMemoView(nullptr));
    form->FField = Field;
    form->setWindowTitle(MemoViewText("Text Editor") + QStringLiteral(": ") + Field->FieldName());
    form->FReadOnly = ValueEditorReadOnly(Field);
    auto *sql = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(dataSet);
    {
        // The block ends the wait cursor before the dialog runs, so it covers only reading and
        // loading the text.
        const TValueEditorWaitCursor wait;
        QString text;
        // The stored text is preferred; a dataset of another kind, or a field that cannot give it,
        // falls back to the ordinary field text.
        if (!(sql && sql->TryGetFieldAsStoredText(Field, text)))
            text = ValueEditorFieldText(Field);
        form->SetSourceText(text);
    }
    const TModalRunner &runner = memoViewModalRunner();
    const int result = runner ? runner(*form) : form->exec();
    // An unchanged text is not written even on OK, so the dataset is not put into edit mode for
    // nothing.
    if (result != Jorv::UI::mrOk || form->FReadOnly || !form->Modified())
        return;
    const TValueEditorWaitCursor wait;
    const QString text = form->FDataMemo->text();
    // Edit mode has to begin before either of the setters below changes the field.
    ValueEditorBeginEdit(dataSet);
    QString stored;
    // Asked again only to choose the way of writing: a field that gives its stored text is written
    // the same way, others through the ordinary setter. The value read here is not used.
    if (sql && sql->TryGetFieldAsStoredText(Field, stored))
        sql->SetFieldAsStoredText(Field, text);
    else
        ValueEditorSetFieldText(Field, text);
}

} // namespace Stelvane
