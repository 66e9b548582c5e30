#pragma once

// The filter row under the grid's header (one editor per column, with its list of
// blank and empty tests) and the filter bar under the rows (the active filter, with
// clear and customise).

#include <QComboBox>
#include <QVector>
#include <QWidget>

#include <vector>

class QLabel;
class QToolButton;
class QCheckBox;

namespace Jorv::Controls {

class TJorvDBGridDX;

class TJorvGridFilterRow : public QWidget
{
    Q_OBJECT
public:
    explicit TJorvGridFilterRow(TJorvDBGridDX *Grid, QWidget *Parent);

    // One editor per column, with the entries its field's type offers; none while the
    // grid hides the row.
    void RebuildEditors();
    // Places the editors under their header sections.
    void LayoutEditors();
    // The editors show the column filters of the grid's criteria.
    void ShowCriteria();
    QComboBox *Editor(int Column) const;
    int RowHeight() const;
    bool HasFocusedEditor() const;

private:
    void EntryPicked(int Column, int Index);
    void TextEntered(int Column);
    QVector<int> EditorShapes() const;
    void DropEditors(const std::vector<QComboBox *> &Editors);

    TJorvDBGridDX *FGrid;
    std::vector<QComboBox *> FEditors; // Owned, as children.
    QVector<int> FEditorShapes;        // Of the columns the editors were made for.
    // Hidden editors of the columns a closed dataset had, for the next columns.
    std::vector<QComboBox *> FSpareEditors;
    QVector<int> FSpareShapes;
    bool FShowing = false;
    mutable int FRowHeight = 0;
};

class TJorvGridFilterBar : public QWidget
{
    Q_OBJECT
public:
    explicit TJorvGridFilterBar(TJorvDBGridDX *Grid);
    void ShowCriteria();
    QString Text() const;

private:
    TJorvDBGridDX *FGrid;
    QCheckBox *FActive;
    QLabel *FText;
    QToolButton *FClear;
    QToolButton *FCustomize;
};

} // namespace Jorv::Controls
