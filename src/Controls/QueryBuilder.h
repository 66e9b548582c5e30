#pragma once

// The visual query builder: a schema tree, a diagram of tables with a check box per
// column and joins dragged between columns, a columns pane (output, alias, sort,
// criteria) beside the generated SELECT. Its parts:
//   QueryBuilder.cpp           the control: panes, settings, fonts, colours, menus;
//   QueryBuilderDiagram.cpp    the diagram and its table boxes, drag and drop;
//   QueryBuilderModel.cpp      the query, its SQL and its XML layout;
//   QueryBuilderSQLReader.cpp  a SELECT read back into a query;
//   QueryBuilderProviders.cpp  the metadata and syntax providers.

#include "Controls/QueryBuilderModel.h"
#include "Controls/QueryBuilderProviders.h"
#include "System/Platform/Method.h"

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;
class QTreeWidget;

namespace Jorv::UI {
class TFont;
}

namespace Jorv::Controls {

class TJorvQueryBuilderDiagram;
class TJorvToggleSwitch;

class TJorvQueryBuilder : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ShowDatabasePrefix READ ShowDatabasePrefix WRITE SetShowDatabasePrefix)
    Q_PROPERTY(QString DatabasePrefixCaption READ DatabasePrefixCaption WRITE SetDatabasePrefixCaption)
    Q_PROPERTY(QString DatabasePrefixHint READ DatabasePrefixHint WRITE SetDatabasePrefixHint)
    Q_PROPERTY(Jorv::UI::TFont *GridFont READ GridFont WRITE SetGridFont)
    Q_PROPERTY(Jorv::UI::TFont *TreeFont READ TreeFont WRITE SetTreeFont)
    Q_PROPERTY(Jorv::UI::TFont *TableFont READ TableFont WRITE SetTableFont)

public:
    explicit TJorvQueryBuilder(QWidget *owner = nullptr);
    ~TJorvQueryBuilder() override;

    TJorvSQLiteMetadataProvider *MetadataProvider() const { return FMetadataProvider; }
    void SetMetadataProvider(TJorvSQLiteMetadataProvider *provider) { FMetadataProvider = provider; }
    TJorvSQLiteSyntaxProvider *SyntaxProvider() const { return FSyntaxProvider; }
    void SetSyntaxProvider(TJorvSQLiteSyntaxProvider *provider) { FSyntaxProvider = provider; }
    bool UpperCaseKeywords() const { return FUpperCaseKeywords; }
    void SetUpperCaseKeywords(bool value);
    // Regenerates the SQL after the syntax provider's quotes changed.
    void SyntaxChanged();

    bool ShowDatabasePrefix() const { return FShowDatabasePrefix; }
    void SetShowDatabasePrefix(bool value);
    QString DatabasePrefixCaption() const { return FDatabasePrefixCaption; }
    void SetDatabasePrefixCaption(const QString &value);
    QString DatabasePrefixHint() const { return FDatabasePrefixHint; }
    void SetDatabasePrefixHint(const QString &value);

    // The settings' fonts, applied as the widgets' fonts; the objects are not kept.
    UI::TFont *GridFont() const { return nullptr; }
    void SetGridFont(UI::TFont *font);
    UI::TFont *TreeFont() const { return nullptr; }
    void SetTreeFont(UI::TFont *font);
    UI::TFont *TableFont() const { return nullptr; }
    void SetTableFont(UI::TFont *font);

    // --- The query.
    const TQueryBuilderQuery &Query() const { return FQuery; }
    // The generated SELECT; empty without tables.
    QString SQL() const { return FSQL; }
    // Empties the diagram.
    void Clear();
    // The layout text of the diagram, and the applying of one: an empty text empties
    // the diagram; a text that is not a layout leaves it as it was and answers false
    // with the reason.
    QString LayoutText() const { return FQuery.ToLayout(); }
    bool SetLayoutText(const QString &text, QString &error);
    // Shows a SELECT in the diagram; raises, leaving the diagram, for one it cannot show.
    void LoadSQL(const QString &sql);
    // Lays the tables out anew, left to right.
    void RearrangeLayout();

    // Places a table or view of the current database; answers its alias.
    QString AddTable(const QString &schema, const QString &name, const QPoint &position = {});
    void RemoveTable(const QString &alias);
    void SetColumnChecked(const QString &alias, const QString &column, bool checked);
    bool AddJoin(const TQueryBuilderJoin &join);
    void RemoveJoin(qsizetype index);
    void SetJoinKind(qsizetype index, TQueryBuilderJoinKind kind);
    void MoveTable(const QString &alias, const QPoint &position);

    // The schema tree from the providers. Raises "Syntax provider is not specified" or
    // "Metadata provider is not specified" without them.
    void RefreshMetadata();
    void ClearMetadata();

    // --- Sizes kept in the settings.
    void ResizeColumns();
    void SaveColumnWidths();
    void SaveSplitterPositions();
    void RestoreColumnsPaneHeight();
    void ApplyColumnsPaneBounds();
    int ColumnsPaneHeight() const;
    void SetColumnsPaneHeight(int height);

    // --- The context menu of a diagram object, while it is being built.
    QMenu *PopupMenu() const { return FPopupMenu; }
    QAction *PopupMenuAddItem(QMenu *parent, const QString &caption, const std::function<void()> &handler,
                              bool isDefault, bool checked, bool enabled);
    // Builds the menu of a table, of a join's link or of the diagram's free space,
    // raises OnPopupMenuCompleted, and answers the menu; the caller shows it. The
    // control owns it until the next one.
    QMenu *BuildPopupMenu(const QString &alias);
    QMenu *BuildLinkPopupMenu(qsizetype join);
    QMenu *BuildDiagramPopupMenu();

    System::TNotifyEvent OnSQLUpdated() const { return FOnSQLUpdated; }
    void SetOnSQLUpdated(const System::TNotifyEvent &event) { FOnSQLUpdated = event; }
    System::TNotifyEvent OnPopupMenuCompleted() const { return FOnPopupMenuCompleted; }
    void SetOnPopupMenuCompleted(const System::TNotifyEvent &event) { FOnPopupMenuCompleted = event; }
    System::TNotifyEvent OnShowDatabasePrefixChanged() const { return FOnShowDatabasePrefixChanged; }
    void SetOnShowDatabasePrefixChanged(const System::TNotifyEvent &event) { FOnShowDatabasePrefixChanged = event; }
    // Raised once for each object the schema tree gets.
    System::TNotifyEvent OnMetadataObjectAdded() const { return FOnMetadataObjectAdded; }
    void SetOnMetadataObjectAdded(const System::TNotifyEvent &event) { FOnMetadataObjectAdded = event; }

    QTreeWidget *SchemaTree() const { return FSchemaTree; }
    TJorvQueryBuilderDiagram *Diagram() const { return FDiagram; }
    QTableWidget *ColumnsGrid() const { return FColumnsGrid; }
    QPlainTextEdit *SQLText() const { return FSQLText; }
    TJorvToggleSwitch *DatabasePrefixSwitch() const { return FDatabasePrefixSwitch; }
    QSplitter *PaneSplitter() const { return FPaneSplitter; }

    // The caption widths in the grid's font, "ZZ" added ("ZZZZZ" in none here).
    static QStringList ColumnCaptions();

    void ApplyColors();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QMenu *NewPopupMenu();
    QMenu *CompletePopupMenu();
    void AddJoinItems(QMenu *menu, qsizetype index);
    static QString JoinText(const TQueryBuilderJoin &join);
    void QueryChanged(bool diagramToo);
    void FillColumnsGrid();
    void ColumnsGridItemChanged(int row, int column);
    void RestoreColumnWidths();
    void RestoreSplitterPositions();
    TQueryBuilderSQLOptions SQLOptions() const;

    TQueryBuilderQuery FQuery;
    QString FSQL;
    QPointer<TJorvSQLiteMetadataProvider> FMetadataProvider; // Not owned.
    QPointer<TJorvSQLiteSyntaxProvider> FSyntaxProvider;     // Not owned.
    bool FUpperCaseKeywords = true;

    QSplitter *FTreeSplitter;                // Owned, as a child.
    QWidget *FTreePanel;                     // Owned, as a child.
    QTreeWidget *FSchemaTree;                // Owned, as a child.
    TJorvToggleSwitch *FDatabasePrefixSwitch; // Owned, as a child.
    QSplitter *FPaneSplitter;                // Owned, as a child.
    TJorvQueryBuilderDiagram *FDiagram;      // Owned, as a child.
    QSplitter *FColumnsPane;                 // Owned, as a child.
    QTableWidget *FColumnsGrid;              // Owned, as a child.
    QPlainTextEdit *FSQLText;                // Owned, as a child.
    QPointer<QMenu> FPopupMenu;              // Owned, as a child.
    bool FUpdatingGrid = false;

    int FLastSavedTreeWidth = 0;
    int FLastSavedColumnsPaneHeight = 0;
    QString FLastSavedColumnWidths;
    bool FExpressionWidthRestored = false;
    bool FEnforcingPaneBounds = false;
    int FForcedPaneHeight = 0;
    bool FSplittersRestored = false;
    bool FShowDatabasePrefix = false;
    QString FDatabasePrefixCaption;
    QString FDatabasePrefixHint;

    System::TNotifyEvent FOnSQLUpdated;
    System::TNotifyEvent FOnPopupMenuCompleted;
    System::TNotifyEvent FOnShowDatabasePrefixChanged;
    System::TNotifyEvent FOnMetadataObjectAdded;
};

} // namespace Jorv::Controls
