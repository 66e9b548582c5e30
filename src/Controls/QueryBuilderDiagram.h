#pragma once

// The query builder's diagram: a box per table with a check box per column, the joins
// drawn as lines between column rows. Tables come by drag from the schema tree (or a
// double click there), joins by drag from a column of one box to a column of another.

#include <QColor>
#include <QFrame>
#include <QListWidget>
#include <QMap>
#include <QString>
#include <QWidget>

class QLabel;

namespace Jorv::Controls {

class TJorvQueryBuilder;
struct TQueryBuilderJoin;

// The MIME types of the two drags.
QString QueryBuilderObjectMimeType();
QString QueryBuilderColumnMimeType();

class TJorvQueryBuilderColumnList : public QListWidget
{
    Q_OBJECT

public:
    TJorvQueryBuilderColumnList(const QString &alias, TJorvQueryBuilder *builder, QWidget *parent);
    const QString &Alias() const { return FAlias; }
    // The row's centre in the diagram's coordinates, for the join lines.
    QPoint RowAnchor(const QString &column, QWidget *diagram) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString FAlias;
    TJorvQueryBuilder *FBuilder; // Not owned.
};

class TJorvQueryBuilderTableBox : public QFrame
{
    Q_OBJECT

public:
    TJorvQueryBuilderTableBox(const QString &alias, const QString &caption, TJorvQueryBuilder *builder,
                              QWidget *parent);
    TJorvQueryBuilderColumnList *Columns() const { return FColumns; }
    QLabel *Title() const { return FTitle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString FAlias;
    TJorvQueryBuilder *FBuilder; // Not owned.
    QLabel *FTitle;              // Owned, as a child.
    TJorvQueryBuilderColumnList *FColumns; // Owned, as a child.
    QPoint FDragOffset;
    bool FMoving = false;
};

class TJorvQueryBuilderDiagram : public QWidget
{
    Q_OBJECT

public:
    explicit TJorvQueryBuilderDiagram(TJorvQueryBuilder *builder, QWidget *parent);

    // Builds the boxes anew from the builder's query.
    void Rebuild();
    TJorvQueryBuilderTableBox *Box(const QString &alias) const;
    QList<TJorvQueryBuilderTableBox *> Boxes() const { return FBoxes.values(); }

    void SetLinkColor(const QColor &color);
    void SetTableColor(const QColor &color);
    void SetTableFont(const QFont &font);

    // The line drawn for a join, in the diagram's coordinates; empty while one of its
    // tables has no box.
    QList<QPoint> LinkLine(const TQueryBuilderJoin &join) const;
    // The join whose line passes within a few pixels of Point; -1 for none.
    qsizetype LinkAt(const QPoint &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void UpdateExtent();

    TJorvQueryBuilder *FBuilder; // Not owned.
    QMap<QString, TJorvQueryBuilderTableBox *> FBoxes; // Owned, as children; keyed by lower-case alias.
    QColor FLinkColor;
    QColor FTableColor;
    QFont FTableFont;
    bool FHasTableFont = false;
};

} // namespace Jorv::Controls
