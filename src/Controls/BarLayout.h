#pragma once

#include <QLayout>
#include <QList>

#include <algorithm>

namespace Jorv::Controls {

// Lays a page's tool bar out on one row while its controls fit there and on two rows
// when they do not, so that no control is pushed past the bar's edge at any window
// width. On a row the left controls stand from the left in the order added, the right
// ones from the right, and the fill control takes the room between. Each control keeps
// its own width; when its row is short of room, a control whose minimumSizeHint is
// narrower (an eliding label, the progress panel) gives way down to that, the last
// added first. On two rows every control stands on the row it was given. A control's
// aligned margins (UI::AlignedMargins) stay free around it.
//
// The bar is as high as its rows: the layout gives its docking container the height of
// one row or of two, queued, when the count of rows changes.
class TBarLayout : public QLayout
{
    Q_OBJECT

public:
    enum TBarSide { bsLeft, bsRight, bsFill };

    explicit TBarLayout(QWidget *bar);
    ~TBarLayout() override;

    // Row is 0 or 1, the row the control stands on when two are needed. A reserved
    // control (the progress panel, which shows only while work runs) counts in the
    // choice of rows while it is hidden too, so that the bar keeps its rows when work
    // starts. An optional one counts in it with no width: it is the one to hide (see
    // FitsWhole) rather than to wrap for.
    void AddControl(QWidget *control, TBarSide side, int row, bool reserved = false, bool optional = false);

    // The height of one row, margins of the controls inside it.
    void SetRowHeight(int height);
    int RowHeight() const { return FRowHeight; }
    // The rows the controls need at a width of the bar: 1 or 2.
    int RowsFor(int width) const;
    // The rows at the last layout (1 before the first).
    int Rows() const { return std::max(1, FToldRows); }
    // Whether the control fits at its own width on its row, beside the shown others at
    // their least, at the bar's present width; false for a control not in the bar.
    bool FitsWhole(const QWidget *control) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(FEntries.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

signals:
    // After every layout pass: a control shown or hidden (the progress panel) may have
    // changed what fits.
    void LaidOut();

private:
    struct TEntry
    {
        QLayoutItem *Item = nullptr;
        TBarSide Side = bsLeft;
        int Row = 0;
        bool Reserved = false;
        bool Optional = false;
    };

    bool Counts(const TEntry &entry) const;
    bool Shown(const TEntry &entry) const;
    int LeastWidth(const TEntry &entry) const;
    int OwnWidth(const TEntry &entry) const;
    // The entries standing on a row when the bar has Rows rows.
    QList<const TEntry *> RowEntries(int row, int rows) const;
    void LayOutRow(const QList<const TEntry *> &entries, const QRect &rect) const;
    void TellContainerTheHeight(int rows);

    QList<TEntry> FEntries;
    int FRowHeight = 0;
    int FWidth = 0;
    int FToldRows = 0;
};

} // namespace Jorv::Controls
