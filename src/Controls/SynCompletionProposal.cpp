/*
 * Shows a completion list at an attached editor's caret and puts the chosen item in place of the
 * word typed so far. The completion command or the timer leads to Execute, which asks the handler
 * for items, filters them and shows the window. From then on the event filter shares the keys
 * between popup and editor, while caret moves filter the list again or close it. FWordStart holds
 * the start of the word the popup was opened for, and FShown maps the shown rows back to the item
 * list.
 */
#include "Controls/SynCompletionProposal.h"

#include "Controls/SynMemo.h"
#include "Controls/SynProposalScrollBar.h"
#include "UI/Scaling.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Jorv::Controls {

namespace {

constexpr QLatin1StringView proposalColumnTag("\\column{}");
constexpr QLatin1StringView proposalBoldOnTag("\\style{+B}");
constexpr QLatin1StringView proposalBoldOffTag("\\style{-B}");
// Pixels left free before the first column and between neighbouring columns.
constexpr int proposalPadding = 4;

QFont proposalBoldFont(QFont font)
{
    font.setBold(true);
    return font;
}

// Draws an item's columns from its markup: each column starts where the biggest word
// of the columns before it ends.
class TProposalItemDelegate : public QStyledItemDelegate
{
public:
    TProposalItemDelegate(TSynCompletionProposal &owner, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_owner(owner)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), RowHeight(m_owner.Font())};
    }

    // The window's height is computed from this same value in ApplyLook, so the list shows whole
    // rows. A row can mix plain and bold runs, hence the taller of the two fonts.
    static int RowHeight(const QFont &font)
    {
        return std::max(QFontMetrics(font).height(), QFontMetrics(proposalBoldFont(font)).height()) + 2;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QColor paper = UI::ToQColor(UI::ColorToRGB(selected ? m_owner.ClSelect : m_owner.ClBackground));
        const QColor ink = selected ? UI::ToQColor(UI::ColorToRGB(m_owner.ClSelectedText))
                                    : option.palette.color(QPalette::Text);
        painter->save();
        painter->fillRect(option.rect, paper);
        painter->setPen(ink);
        const QFont plain = m_owner.Font();
        const QFont bold = proposalBoldFont(plain);
        // Column widths are measured in bold, so that a bold run no longer than the column's
        // biggest word still fits.
        const QFontMetrics boldMetrics(bold);
        const TProposalColumnRuns columns = ParseProposalMarkup(index.data(Qt::DisplayRole).toString());
        int x = option.rect.left() + proposalPadding;
        for (qsizetype column = 0; column < columns.size(); ++column) {
            int runX = x;
            for (const TProposalTextRun &run : columns.at(column)) {
                painter->setFont(run.Bold ? bold : plain);
                const QRect box(runX, option.rect.top(), option.rect.right() - runX, option.rect.height());
                painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, run.Text);
                runX += QFontMetrics(painter->font()).horizontalAdvance(run.Text);
            }
            // The next column starts from the measured word and not from the end of the drawn
            // text, which keeps columns aligned across rows. With a biggest word 60 pixels wide,
            // the second column starts at 4 + 60 + 4 = 68 pixels from the left. A column without a
            // measured word just ends where its text does.
            if (column < m_owner.Columns().size())
                x += boldMetrics.horizontalAdvance(m_owner.Columns().at(column)) + proposalPadding;
            else
                x = runX + proposalPadding;
        }
        painter->restore();
    }

private:
    TSynCompletionProposal &m_owner;
};

} // namespace

TProposalColumnRuns ParseProposalMarkup(const QString &text)
{
    // There is one column from the start, so columns.last() is valid even for empty text or text
    // without tags.
    TProposalColumnRuns columns(1);
    bool bold = false;
    QString run;
    // Must run before bold changes, because the pending run is stored with the flag's present
    // value. "\style{+B}Foo\style{-B}(x)" thus gives a bold "Foo" and a plain "(x)".
    const auto flush = [&] {
        if (!run.isEmpty())
            columns.last().append(TProposalTextRun{run, bold});
        run.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = QStringView(text).mid(i);
        if (rest.startsWith(proposalColumnTag)) {
            flush();
            // Bold is left as it is: a run switched on in one column goes on into the next until
            // the closing tag.
            columns.append(QList<TProposalTextRun>());
            i += proposalColumnTag.size();
        } else if (rest.startsWith(proposalBoldOnTag)) {
            flush();
            bold = true;
            i += proposalBoldOnTag.size();
        } else if (rest.startsWith(proposalBoldOffTag)) {
            flush();
            bold = false;
            i += proposalBoldOffTag.size();
        } else {
            // Anything that is not one of the three tags, a lone backslash included, is kept as
            // text.
            run += text.at(i);
            ++i;
        }
    }
    flush();
    return columns;
}

// Runs are joined across columns without a separator. "function
// \column{}\style{+B}Max\style{-B}(a)" gives "Max", so typing "ma" finds it when case is ignored.
// Complete also inserts this text when no insert text applies.
QString ProposalFilterText(const QString &text)
{
    QString boldText;
    QString allText;
    for (const QList<TProposalTextRun> &column : ParseProposalMarkup(text)) {
        for (const TProposalTextRun &run : column) {
            allText += run.Text;
            if (run.Bold)
                boldText += run.Text;
        }
    }
    return boldText.isEmpty() ? allText : boldText;
}

// --- the popup window -------------------------------------------------------------------

TSynCompletionForm::TSynCompletionForm(TSynCompletionProposal &owner)
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    , FOwner(owner)
{
    // The editor has to keep the focus: its FocusOut event closes the popup, so a window that took
    // the focus would shut itself on opening.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    FList = new QListView(this);
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setFrameShape(QFrame::NoFrame);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setVerticalScrollBar(new TJorvProposalScrollBar(FList));
    // A view does not own its delegate, so the list is made its parent to have it deleted along
    // with the list.
    FList->setItemDelegate(new TProposalItemDelegate(owner, FList));
    FModel = new QStringListModel(this);
    FList->setModel(FModel);
    layout->addWidget(FList);
    connect(FList, &QListView::doubleClicked, this, [this] { FOwner.Complete(); });
}

QStringList TSynCompletionForm::ShownItems() const
{
    return FModel->stringList();
}

int TSynCompletionForm::SelectedRow() const
{
    const QModelIndex current = FList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TSynCompletionForm::SelectRow(int row)
{
    if (FShown.isEmpty())
        return;
    // Moving past either end stops at the first or last row instead of wrapping round.
    row = std::clamp(row, 0, int(FShown.size()) - 1);
    const QModelIndex index = FModel->index(row);
    FList->setCurrentIndex(index);
    FList->scrollTo(index);
}

void TSynCompletionForm::MoveSelection(int rows)
{
    // No selection counts as row 0. From row 5 of 10, a page of 8 asks for row 13 and ends on row
    // 9.
    SelectRow(std::max(SelectedRow(), 0) + rows);
}

// Rebuilds the model and FShown together, so that row n of the list always stands for item
// FShown[n]. With the items Add, Max and Min, the fragment "m" gives FShown 1 and 2 when case is
// ignored. An empty fragment matches every item.
bool TSynCompletionForm::Filter(const QString &fragment)
{
    const Qt::CaseSensitivity sensitivity =
        FOwner.Options().testFlag(scoCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringList &items = FOwner.ItemList();
    QStringList shown;
    FShown.clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (ProposalFilterText(items.at(i)).startsWith(fragment, sensitivity)) {
            shown.append(items.at(i));
            FShown.append(i);
        }
    }
    // Without scoLimitToMatchedText a fragment that fits nothing brings back the whole list, so
    // false is then returned only for an empty item list.
    if (shown.isEmpty() && !FOwner.Options().testFlag(scoLimitToMatchedText)) {
        shown = items;
        for (qsizetype i = 0; i < items.size(); ++i)
            FShown.append(i);
    }
    FModel->setStringList(shown);
    // Replacing the strings resets the model and loses the current row, so each filtering starts
    // again at the best candidate on top.
    SelectRow(0);
    return !shown.isEmpty();
}

void TSynCompletionForm::ApplyLook()
{
    QPalette colours = QApplication::palette();
    colours.setColor(QPalette::WindowText, UI::ToQColor(UI::ColorToRGB(FOwner.ClBorder)));
    colours.setColor(QPalette::Window, UI::ToQColor(UI::ColorToRGB(FOwner.ClBackground)));
    setPalette(colours);
    QPalette listColours = QApplication::palette();
    listColours.setColor(QPalette::Base, UI::ToQColor(UI::ColorToRGB(FOwner.ClBackground)));
    FList->setPalette(listColours);
    FList->setFont(FOwner.Font());
    const int rowHeight = TProposalItemDelegate::RowHeight(FOwner.Font());
    // The 2 * 2 is the frame line and the layout margin, one pixel each, at top and bottom. Eight
    // rows of 18 pixels give 8 * 18 + 4 = 148.
    resize(UI::ScaleByDpi(FOwner.Width()), FOwner.NbLinesInWindow() * rowHeight + 2 * 2);
    FList->verticalScrollBar()->update();
}

// --- the proposal -----------------------------------------------------------------------

TSynCompletionProposal::TSynCompletionProposal(QObject *owner)
    : QObject(owner)
    , FFont(QApplication::font())
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TSynCompletionProposal::timerFired);
}

// The popup is a window of its own; at the program's end the application may be gone
// before this object, and then the window is left to the process's end.
TSynCompletionProposal::~TSynCompletionProposal()
{
    if (QCoreApplication::instance())
        delete FForm;
}

void TSynCompletionProposal::SetFont(const QFont &value)
{
    FFont = value;
    // The font changes the row height too, so an existing window is restyled and resized at once.
    // Without a window nothing is needed, as Execute applies the look on opening.
    if (FForm)
        FForm->ApplyLook();
}

int TSynCompletionProposal::AddEditor(TJorvSynMemo *editor)
{
    if (!editor)
        return -1;
    FEditors.removeAll(nullptr);
    const qsizetype known = FEditors.indexOf(editor);
    if (known >= 0)
        return int(known);
    FEditors.append(editor);
    // The key is bound with the short cut as it stands now; setting another one later does not
    // reach editors already attached.
    editor->AddKeystroke(FShortCut, ecCodeCompletion);
    editor->installEventFilter(this);
    connect(editor, &TJorvSynMemo::CommandProcessed, this, &TSynCompletionProposal::editorCommand);
    return int(FEditors.size() - 1);
}

bool TSynCompletionProposal::RemoveEditor(TJorvSynMemo *editor)
{
    FEditors.removeAll(nullptr);
    if (!editor || !FEditors.removeOne(editor))
        return false;
    // Closed while the editor is still filtered and connected, since a popup left open would no
    // longer receive its keys.
    if (FEditor == editor)
        Close();
    editor->removeEventFilter(this);
    disconnect(editor, &TJorvSynMemo::CommandProcessed, this, &TSynCompletionProposal::editorCommand);
    return true;
}

int TSynCompletionProposal::EditorCount() const
{
    return int(std::count_if(FEditors.begin(), FEditors.end(),
                             [](const QPointer<TJorvSynMemo> &editor) { return !editor.isNull(); }));
}

TJorvSynMemo *TSynCompletionProposal::Editor() const
{
    return FEditor;
}

bool TSynCompletionProposal::IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// This is not the opposite of IsWordChar: a character such as the euro sign is in neither set, so
// it neither extends a word nor completes one.
bool TSynCompletionProposal::IsWordBreakChar(QChar c)
{
    static const QString breaks = QStringLiteral(" \t.,;:\"'`^!?&$@%#~[](){}<>-=+*/\\|");
    return breaks.contains(c);
}

// Walks back from the caret over word characters. In "Form1.Ca" with the caret at 8 the result is
// 6. With no word character before the caret the result is the caret itself, which means an empty
// fragment, as right after a dot.
qsizetype TSynCompletionProposal::wordStart(const QString &text, qsizetype caret) const
{
    qsizetype start = std::clamp<qsizetype>(caret, 0, text.size());
    while (start > 0 && IsWordChar(text.at(start - 1)))
        --start;
    return start;
}

void TSynCompletionProposal::editorCommand(int command)
{
    if (command != ecCodeCompletion)
        return;
    if (auto *editor = qobject_cast<TJorvSynMemo *>(sender()))
        Execute(*editor);
}

void TSynCompletionProposal::timerFired()
{
    // The guarded pointer is null when the editor was destroyed while the timer ran.
    if (FTimerEditor)
        Execute(*FTimerEditor);
}

void TSynCompletionProposal::Execute(TJorvSynMemo &editor)
{
    // A timer still running would open the popup a second time.
    FTimer.stop();
    // Must come before FEditor changes, because Close disconnects the caret signal from the editor
    // stored there.
    Close();
    FEditor = &editor;
    const QString text = editor.Text();
    const qsizetype caret = std::clamp<qsizetype>(editor.CaretPosition(), 0, text.size());
    FWordStart = wordStart(text, caret);
    FCurrentString = text.mid(FWordStart, caret - FWordStart);
    // The handler gets a copy, so whatever it does to the input leaves the fragment used for
    // filtering alone.
    QString input = FCurrentString;
    int x = 0;
    int y = 0;
    bool canExecute = true;
    // The lists still hold the items of the previous call at this point, so a handler has to
    // replace them and not add to them.
    FOnExecute(ctCode, this, input, x, y, canExecute);
    if (!canExecute || FItemList.isEmpty())
        return;
    if (!FForm)
        FForm = new TSynCompletionForm(*this);
    // Comes before placing, which needs the window's final width and height. It also picks up
    // colours, width and line count set since the last opening, as those setters do not touch the
    // window.
    FForm->ApplyLook();
    if (!FForm->Filter(FCurrentString))
        return;
    placeForm(editor);
    FForm->show();
    FForm->raise();
    // The connection lasts only while the popup is open, and Close removes it again.
    connect(&editor, &QsciScintilla::cursorPositionChanged, this, &TSynCompletionProposal::caretMoved,
            Qt::UniqueConnection);
}

// Below the caret's line; above it when the screen ends below.
void TSynCompletionProposal::placeForm(TJorvSynMemo &editor)
{
    const long position = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const int x = int(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
    const int y = int(editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
    const int lineHeight = int(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    QPoint place = editor.viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    if (const QScreen *screen = editor.screen()) {
        const QRect area = screen->availableGeometry();
        if (place.y() + FForm->height() > area.bottom())
            place.setY(place.y() - lineHeight - FForm->height());
        // The inner maximum keeps the upper bound from falling below the lower one when the popup
        // is wider than the screen, a case std::clamp does not allow.
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - FForm->width())));
    }
    FForm->move(place);
}

void TSynCompletionProposal::Close()
{
    // Read before hiding, since hiding changes the answer. OnClose is thus raised only for a popup
    // that was really showing, and calling Close again does nothing more.
    const bool wasActive = IsActive();
    if (FEditor)
        disconnect(FEditor, &QsciScintilla::cursorPositionChanged, this, &TSynCompletionProposal::caretMoved);
    if (FForm)
        FForm->hide();
    if (wasActive)
        FOnClose(this);
}

bool TSynCompletionProposal::IsActive() const
{
    return FForm && FForm->isVisible();
}

void TSynCompletionProposal::Complete()
{
    TJorvSynMemo *editor = FEditor;
    if (!IsActive() || !editor)
        return;
    const int row = FForm->SelectedRow();
    // An empty list has no selected row, and accepting then just closes the popup.
    if (row < 0 || row >= FForm->ShownIndexes().size()) {
        Close();
        return;
    }
    // The row is turned into an item and its text copied before Close, because the OnClose handler
    // may change the lists.
    const qsizetype item = FForm->ShownIndexes().at(row);
    QString insert;
    // An insert list shorter than the item list is allowed: with three items and two insert texts,
    // the third item inserts its own filter text.
    if (FOptions.testFlag(scoUseInsertList) && item < FInsertList.size())
        insert = FInsertList.at(item);
    else
        insert = ProposalFilterText(FItemList.at(item));
    // Closing first also disconnects caretMoved, so the edit below does not filter the list
    // halfway through.
    Close();
    const QString text = editor->Text();
    const qsizetype caret = std::clamp<qsizetype>(editor->CaretPosition(), 0, text.size());
    // Only the part of the word left of the caret is replaced. For "Form1.Ca" with the caret at 8,
    // start is 6, "Caption" replaces "Ca", and the caret ends at 6 + 7 = 13.
    const qsizetype start = wordStart(text, caret);
    editor->beginUndoAction();
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(editor->BytePositionOf(start)),
                          long(editor->BytePositionOf(caret)));
    editor->replaceSelectedText(insert);
    editor->SetCaretPosition(start + insert.size());
    editor->endUndoAction();
}

// While the popup is open the typed fragment narrows it; a caret that leaves the word
// closes it.
void TSynCompletionProposal::caretMoved()
{
    if (!IsActive() || !FEditor)
        return;
    const QString text = FEditor->Text();
    const qsizetype caret = std::clamp<qsizetype>(FEditor->CaretPosition(), 0, text.size());
    // The word must still begin where it did on opening. Typing "(" after "Form1.Ca" moves the
    // caret to 9, where the word start is 9 and no longer 6, so the popup closes. Deleting back to
    // 6 leaves an empty fragment and keeps it open.
    if (caret < FWordStart || wordStart(text, caret) != FWordStart) {
        Close();
        return;
    }
    FCurrentString = text.mid(FWordStart, caret - FWordStart);
    if (!FForm->Filter(FCurrentString))
        Close();
}

// Asked both for the short cut override and for the key press, so the two steps agree on which
// keys belong to the popup.
bool TSynCompletionProposal::isPopupKey(const QKeyEvent &key) const
{
    // Shift and the keypad flag do not matter, but a key held with Ctrl, Alt or Meta goes to the
    // editor.
    if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without the option the key is the editor's, like any other typed key.
        return FOptions.testFlag(scoCompleteWithEnter);
    case Qt::Key_Tab:
        return FOptions.testFlag(scoCompleteWithTab);
    default:
        return false;
    }
}

// True means that the popup used the key up; false leaves it to the caller to pass the key on to
// the editor. Call it only while the popup is active, as the moves use FForm unchecked.
bool TSynCompletionProposal::popupKey(TJorvSynMemo &editor, QKeyEvent &key)
{
    Q_UNUSED(editor);
    if (isPopupKey(key)) {
        switch (key.key()) {
        case Qt::Key_Escape:
            Close();
            break;
        case Qt::Key_Up:
            FForm->MoveSelection(-1);
            break;
        case Qt::Key_Down:
            FForm->MoveSelection(1);
            break;
        case Qt::Key_PageUp:
            FForm->MoveSelection(-FNbLinesInWindow);
            break;
        case Qt::Key_PageDown:
            FForm->MoveSelection(FNbLinesInWindow);
            break;
        default: // Enter and Tab
            Complete();
            break;
        }
        return true;
    }
    const QString typed = key.text();
    // Both options have to be set. Typing "(" after "Ca" with "Caption" selected then gives
    // "Caption(".
    if (typed.size() == 1 && IsWordBreakChar(typed.at(0)) && FOptions.testFlag(scoEndCharCompletion)
        && FOptions.testFlag(scoConsiderWordBreakChars)) {
        Complete();
        return false; // the editor types the character after the completed word
    }
    return false;
}

void TSynCompletionProposal::noteTypedKey(TJorvSynMemo &editor, const QKeyEvent &key)
{
    // Keys without text, such as Shift alone, leave a running timer as it is, while a typed
    // character that is no trigger, such as a space, stops it.
    if (!FOptions.testFlag(scoUseBuiltInTimer) || key.text().isEmpty())
        return;
    const QChar typed = key.text().at(0);
    const bool trigger = key.text().size() == 1 && !key.modifiers().testFlag(Qt::ControlModifier)
                         && (IsWordChar(typed) || typed == u'.');
    if (trigger) {
        FTimerEditor = &editor;
        // Starting a running timer restarts it, so the popup opens only once typing has paused for
        // the whole interval.
        FTimer.start();
    } else {
        FTimer.stop();
    }
}

bool TSynCompletionProposal::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<TJorvSynMemo *>(watched);
    if (!editor)
        return QObject::eventFilter(watched, event);
    // Accepting this event makes Qt deliver the key as an ordinary key press, which the branch
    // below then handles.
    if (event->type() == QEvent::ShortcutOverride && IsActive() && editor == FEditor
        && isPopupKey(static_cast<QKeyEvent &>(*event))) {
        // The popup's keys are its own while it shows, not a window's short cuts.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if (IsActive() && editor == FEditor) {
            // After a completing break character the result is false as well, so the editor still
            // gets that character, now behind the inserted word.
            if (popupKey(*editor, key))
                return true;
            // The editor takes the key first, so that the list follows what it typed
            // at once; filters are called by the application, not by event().
            static_cast<QObject *>(editor)->event(event);
            // Covers a key after which the caret signal did not bring the list up to date. If the
            // popup has closed meanwhile, this returns at once.
            caretMoved();
            return true;
        } else {
            // The key has not reached the editor yet, but the timer fires from the event loop
            // later, when the character is already in the text.
            noteTypedKey(*editor, key);
        }
    } else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) {
        // A popup must not stay on the screen after its editor has lost the focus or been hidden.
        if (editor == FEditor)
            Close();
        // Checked separately, because the editor waiting for the timer need not be the one that
        // last opened the popup.
        if (editor == FTimerEditor)
            FTimer.stop();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Jorv::Controls
