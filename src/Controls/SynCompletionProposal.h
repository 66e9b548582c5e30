#pragma once

// The completion popup of the code editors, which stands in for the editor framework's;
// its scroll bar, painted in the skin's colours, is the unit SynProposalScrollBar.

#include "System/Platform/Method.h"
#include "UI/Graphics.h"

#include <QFlags>
#include <QFont>
#include <QFrame>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QListView;
class QStringListModel;

namespace Jorv::Controls {

class TJorvSynMemo;
class TSynCompletionProposal;

// The editor command that opens the completion popup.
inline constexpr int ecCodeCompletion = 651;

enum TSynCompletionOption : quint32 {
    scoCaseSensitive = 0x1,
    scoLimitToMatchedText = 0x2,
    scoTitleIsCentered = 0x4,
    scoUseInsertList = 0x8,
    scoUsePrettyText = 0x10,
    scoUseBuiltInTimer = 0x20,
    scoEndCharCompletion = 0x40,
    scoConsiderWordBreakChars = 0x80,
    scoCompleteWithTab = 0x100,
    scoCompleteWithEnter = 0x200,
};
Q_DECLARE_FLAGS(TSynCompletionOptions, TSynCompletionOption)

enum TSynCompletionType { ctCode, ctHint, ctParams };

// Raised when the popup is about to open: the handler fills the item and insert lists
// from CurrentInput (the fragment typed before the caret); clearing CanExecute keeps
// the popup closed.
using TSynCompletionExecuteEvent =
    System::TMethod<TSynCompletionType, QObject *, QString &, int &, int &, bool &>;

// One run of an item's display text: "\column{}" starts the next column,
// "\style{+B}" and "\style{-B}" switch bold on and off.
struct TProposalTextRun
{
    QString Text;
    bool Bold = false;
};
using TProposalColumnRuns = QList<QList<TProposalTextRun>>;
TProposalColumnRuns ParseProposalMarkup(const QString &text);
// The text an item is filtered by: its bold runs, or all of its text when none is bold.
QString ProposalFilterText(const QString &text);

// The popup window: a frameless list of the items that fit the typed fragment, drawn
// in the proposal's columns and colours. It never takes the focus from the editor.
class TSynCompletionForm : public QFrame
{
    Q_OBJECT

public:
    explicit TSynCompletionForm(TSynCompletionProposal &owner);

    QListView *List() const { return FList; }
    // The display texts shown, in order.
    QStringList ShownItems() const;
    // The index into the proposal's item list of each shown row.
    const QList<qsizetype> &ShownIndexes() const { return FShown; }
    int SelectedRow() const;
    void SelectRow(int row);
    void MoveSelection(int rows);

    // Shows the items whose filter text starts with Fragment; false when none does.
    bool Filter(const QString &fragment);
    void ApplyLook();

private:
    TSynCompletionProposal &FOwner;
    QListView *FList = nullptr;
    QStringListModel *FModel = nullptr;
    QList<qsizetype> FShown;
};

// The completion popup of code editors: attached editors open it with Ctrl+Space (or,
// with the built-in timer, by themselves after an identifier character or "."), it
// lists what OnExecute put in its item list, narrows the list while the user types,
// and puts the chosen item's insert text in place of the typed fragment.
class TSynCompletionProposal : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int NbLinesInWindow READ NbLinesInWindow WRITE SetNbLinesInWindow)
    Q_PROPERTY(int TimerInterval READ TimerInterval WRITE SetTimerInterval)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnClose READ OnClose WRITE SetOnClose)

public:
    Q_INVOKABLE explicit TSynCompletionProposal(QObject *owner = nullptr);
    ~TSynCompletionProposal() override;

    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }
    int NbLinesInWindow() const { return FNbLinesInWindow; }
    void SetNbLinesInWindow(int value) { FNbLinesInWindow = std::max(1, value); }
    int TimerInterval() const { return FTimer.interval(); }
    void SetTimerInterval(int value) { FTimer.setInterval(std::max(0, value)); }
    const QFont &Font() const { return FFont; }
    void SetFont(const QFont &value);
    TSynCompletionOptions Options() const { return FOptions; }
    void SetOptions(TSynCompletionOptions value) { FOptions = value; }
    QKeyCombination ShortCut() const { return FShortCut; }
    void SetShortCut(QKeyCombination value) { FShortCut = value; }
    // The biggest word of each column: the column is as wide as that word in bold.
    const QStringList &Columns() const { return FColumns; }
    void SetColumns(const QStringList &biggestWords) { FColumns = biggestWords; }

    QStringList &ItemList() { return FItemList; }
    QStringList &InsertList() { return FInsertList; }
    const QStringList &ItemList() const { return FItemList; }
    const QStringList &InsertList() const { return FInsertList; }

    UI::TColor ClSelect = UI::clHighlight;
    UI::TColor ClSelectedText = UI::clHighlightText;
    UI::TColor ClBackground = UI::clWindow;
    UI::TColor ClTitleBackground = UI::clBtnFace;
    UI::TColor ClBorder = UI::clBtnFace;

    const TSynCompletionExecuteEvent &OnExecute() const { return FOnExecute; }
    void SetOnExecute(const TSynCompletionExecuteEvent &event) { FOnExecute = event; }
    System::TNotifyEvent OnClose() const { return FOnClose; }
    void SetOnClose(const System::TNotifyEvent &event) { FOnClose = event; }

    // The editor's index among the attached ones (attaching twice keeps the first); it
    // binds the short cut in the editor's key table.
    int AddEditor(TJorvSynMemo *editor);
    bool RemoveEditor(TJorvSynMemo *editor);
    int EditorCount() const;

    // The editor that opened the popup last; null before and once it is gone.
    TJorvSynMemo *Editor() const;
    // Asks OnExecute for the items at the editor's caret and shows those that fit the
    // typed fragment; the popup stays closed when none does.
    void Execute(TJorvSynMemo &editor);
    void Close();
    bool IsActive() const;
    // Puts the selected item's insert text in place of the fragment, and closes.
    void Complete();
    TSynCompletionForm *Form() const { return FForm; }
    // The fragment of a word typed before the caret.
    QString CurrentString() const { return FCurrentString; }

    // Letters, digits and "_": what a typed fragment is made of.
    static bool IsWordChar(QChar c);
    // The characters that end a word and, while the popup is open, complete it.
    static bool IsWordBreakChar(QChar c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editorCommand(int command);
    void timerFired();
    void caretMoved();
    // The keys the open popup answers itself: moving, accepting and closing.
    bool isPopupKey(const QKeyEvent &key) const;
    bool popupKey(TJorvSynMemo &editor, QKeyEvent &key);
    void noteTypedKey(TJorvSynMemo &editor, const QKeyEvent &key);
    qsizetype wordStart(const QString &text, qsizetype caret) const;
    void placeForm(TJorvSynMemo &editor);

    int FWidth = 260;
    int FNbLinesInWindow = 8;
    QFont FFont;
    TSynCompletionOptions FOptions;
    QKeyCombination FShortCut{Qt::ControlModifier, Qt::Key_Space};
    QStringList FColumns;
    QStringList FItemList;
    QStringList FInsertList;
    TSynCompletionExecuteEvent FOnExecute;
    System::TNotifyEvent FOnClose;
    QList<QPointer<TJorvSynMemo>> FEditors; // Not owned.
    QPointer<TJorvSynMemo> FEditor;         // Not owned.
    QPointer<TJorvSynMemo> FTimerEditor;    // Not owned.
    QTimer FTimer;
    TSynCompletionForm *FForm = nullptr;    // Owned; a window of its own.
    QString FCurrentString;
    qsizetype FWordStart = -1;
};

} // namespace Jorv::Controls

Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::Controls::TSynCompletionOptions)
