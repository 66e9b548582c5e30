#pragma once

// The editor of one row: a caption and a data-aware editor per visible data field in a
// tall group box that scrolls inside the window, a navigator over the rows, and OK and
// Cancel, which post or cancel the pending change. Multi-line editors get a grip below
// them that changes their height; BLOB fields get buttons that open the value editors.
// The caller sets DataSet, calls Execute and frees the window.

#include "UI/ViewFormVcl.h"

#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace Jorv::Controls {
class TJorvButton;
class TJorvDBNavigator;
class TJorvGroupBox;
class TJorvLabel;
class TJorvPanel;
class TJorvScrollBar;
}
namespace Jorv::System {
class TDataSet;
class TDataSource;
class TField;
}

namespace Stelvane {

// The drag handle under a multi-line editor that changes the editor's height.
class TRecordEditorGrip : public QWidget
{
    Q_OBJECT

public:
    explicit TRecordEditorGrip(QWidget *Parent = nullptr);

    QWidget *Editor() const { return FEditor; }
    void SetEditor(QWidget *Value) { FEditor = Value; }
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value) { FMinHeight = Value; }
    std::function<void()> OnResized;

    // A drag from the screen Y StartY to Y, as the pointer makes it.
    void BeginDrag(int StartY);
    void DragTo(int Y);
    void EndDrag();
    bool Dragging() const { return FDragging; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

private:
    QWidget *FEditor = nullptr; // Not owned.
    int FMinHeight = 0;
    bool FDragging = false;
    bool FHot = false;
    int FStartY = 0;
    int FStartHeight = 0;
};

struct TRecordEditorRow
{
    Jorv::Controls::TJorvLabel *Caption = nullptr;
    QWidget *Editor = nullptr;
    TRecordEditorGrip *Grip = nullptr;
};

class TfrmRecordEditor : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmRecordEditor(QWidget *AOwner = nullptr);
    ~TfrmRecordEditor() override;

    Jorv::System::TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(Jorv::System::TDataSet *Value) { FDataSet = Value; }
    // Builds the rows and shows the window modally; "Unsupported field type" before
    // showing when a field has a type without an editor.
    void Execute();

    // Tests and window checks run the shown window themselves.
    using TModalRunner = std::function<int(TfrmRecordEditor &)>;
    static void SetModalRunner(TModalRunner Runner);
    // The value editors the BLOB buttons open; tests put their own in place. Empty
    // entries put the program's own back.
    struct TValueEditors
    {
        std::function<void(Jorv::System::TField *)> Image;
        std::function<void(Jorv::System::TField *)> Text;
        std::function<void(Jorv::System::TField *)> Hex;
    };
    static void SetValueEditors(TValueEditors Editors);

    // The BLOB buttons' work: "Auto", "Hex Editor", "Image Editor", "Text Editor".
    enum class TBlobButton { Auto, Hex, Image, Text };
    void OpenBlobEditor(Jorv::System::TField *Field, TBlobButton Button);
    // Which editor "Auto" opens for the field's value.
    static TBlobButton AutoEditor(Jorv::System::TField *Field);
    // Lines a multi-line editor starts with (1 to 6) for the text at the width.
    static int InitialLineCount(const QString &Text, const QFontMetrics &Metrics, int Width);

    // --- the window's parts, for the tests and window checks
    const QList<TRecordEditorRow> &Rows() const { return FRows; }
    Jorv::Controls::TJorvGroupBox *RecordGroupBox() const { return FRecordGroupBox; }
    Jorv::Controls::TJorvScrollBar *ScrollBar() const { return FScrollBar; }
    Jorv::Controls::TJorvPanel *TopPanel() const { return FTopPanel; }
    Jorv::Controls::TJorvButton *OKButton() const { return FOKButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Jorv::Controls::TJorvDBNavigator *Navigator() const { return FNavigator; }
    int WgHeight() const;

    void LayoutRows();
    void ScrollIntoView(QWidget *Editor);

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildRows();
    void LayoutWindow();
    QWidget *NewEditor(Jorv::System::TField *Field, int &Height);
    void ApplyScrollBarRule(QWidget *Editor);
    void ViewportStep();
    void ScrollBarMoved(int Position);
    void SetScrollPosition(int Position);
    void UpdateCaption();
    void DataChanged(QObject *Sender, Jorv::System::TField *Field);
    void OKClick(QObject *Sender);
    void CancelClick(QObject *Sender);
    int ScrollRange() const { return FMax - FPageSize + 1; }

    QList<TRecordEditorRow> FRows;
    Jorv::Controls::TJorvPanel *FBottomPanel = nullptr; // Owned by the form, as all below.
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    Jorv::Controls::TJorvButton *FOKButton = nullptr;
    Jorv::Controls::TJorvPanel *FMainPanel = nullptr;
    Jorv::Controls::TJorvPanel *FTopPanel = nullptr;
    Jorv::Controls::TJorvGroupBox *FRecordGroupBox = nullptr;
    Jorv::Controls::TJorvScrollBar *FScrollBar = nullptr;
    Jorv::System::TDataSource *FDataSource = nullptr;
    Jorv::Controls::TJorvDBNavigator *FNavigator = nullptr;
    Jorv::System::TDataSet *FDataSet = nullptr; // Not owned.
    // The scroll bar in the window's own units: its end, page and large change.
    int FMax = 1000;
    int FPageSize = 0;
    int FLargeChange{100};
    bool FScrolling = false;
};

} // namespace Stelvane
