#pragma once

// The cell painters of the data grid: one item delegate per kind of cell editor, and
// the focus rectangle that every grid cell draws.

#include "Controls/DBGridDX.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <memory>

class QPainter;

namespace Jorv::Controls {

enum TJorvCellPainterKind : quint8 { cpText, cpLabel, cpPicture, cpCheck, cpLink, cpCombo };

TJorvCellPainterKind CellPainterFor(TJorvCellEditorKind Kind);
std::unique_ptr<QStyledItemDelegate> NewCellPainter(TJorvCellPainterKind Kind, TJorvDBGridDX *Grid);
// The height a cell's painter asks for, as its size hint gives it; text cells spare
// measuring their width.
int CellHeightHint(const QAbstractItemDelegate *Painter, const QStyleOptionViewItem &Option,
                   const QModelIndex &Index);

// The row indicator column. Its size hint measures up to two hundred rows, and every
// row but the current one has the same empty caption: that size is measured once.
class TJorvGridIndicatorHeader : public QHeaderView
{
public:
    explicit TJorvGridIndicatorHeader(QWidget *Parent) : QHeaderView(Qt::Vertical, Parent) {}

protected:
    QSize sectionSizeFromContents(int LogicalIndex) const override;
    void changeEvent(QEvent *Event) override;

private:
    mutable QSize FEmptyCaptionSize;
};

// A solid one-pixel black outline along the rectangle's inner edge.
void DrawFocusRectangle(QPainter &Painter, const QRect &Rect);

// A picture fitted into Room: a stretched one grows or shrinks to it keeping its
// proportions, a plain one only shrinks; centred.
QRect PictureRect(const QSize &Picture, const QRect &Room, bool Stretch, bool Proportional);

} // namespace Jorv::Controls
