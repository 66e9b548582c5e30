#pragma once

// The application's data grid: the row-command grid with cell alignment, edit buttons
// to the value editors, and a picker of the referenced row in a single-column foreign
// key's cells. Used by the data and SQL pages and the log view.

#include "Common/MetadataList.h"
#include "Controls/DBGrid.h"
#include "UI/SettingsIntfVcl.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLineEdit;

namespace Jorv::System {
class TField;
}
namespace Jorv::SQLite3 {
class TDLSQLDataSet;
}

namespace Stelvane {

// One foreign key of the table a result comes from.
struct TForeignKeyData
{
    QStringList ChildColumns;
    QString ParentTable;
    QStringList ParentColumns;
    // The child table's schema, in which SQLite looks the parent up; empty for main.
    QString ParentSchema;
};

class TSQLiteDBGrid : public Jorv::Controls::TJorvDBGrid
{
    Q_OBJECT
    Q_PROPERTY(bool ShowEditButtons READ ShowEditButtons WRITE SetShowEditButtons)
    Q_PROPERTY(Jorv::UI::TJorvHorzAlignment HorzAlignment READ HorzAlignment WRITE SetHorzAlignment)
    Q_PROPERTY(Jorv::UI::TJorvVertAlignment VertAlignment READ VertAlignment WRITE SetVertAlignment)

public:
    Q_INVOKABLE explicit TSQLiteDBGrid(QWidget *AOwner = nullptr);
    ~TSQLiteDBGrid() override;

    bool ShowEditButtons() const { return FShowEditButtons; }
    void SetShowEditButtons(bool Value);
    Jorv::UI::TJorvHorzAlignment HorzAlignment() const { return FHorzAlignment; }
    void SetHorzAlignment(Jorv::UI::TJorvHorzAlignment Value);
    Jorv::UI::TJorvVertAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(Jorv::UI::TJorvVertAlignment Value);
    // The open databases the foreign keys are read from. Not owned.
    TMetadataList *MetadataList() const { return FMetadataList; }
    void SetMetadataList(TMetadataList *Value);

    // Built on the first question after each column rebuild.
    const std::vector<TForeignKeyData> &ForeignKeys();
    bool ForeignKeysInitialized() const { return FForeignKeysInitialized; }
    // The field is the only child column of one of the table's foreign keys.
    bool IsSingleColumnForeignKey(Jorv::System::TField *Field);
    // Whether the column's cells get an edit button while ShowEditButtons is on.
    bool HasEditButton(Jorv::System::TField *Field);
    // What the edit button of the focused cell does.
    void EditButtonClick();

    // ---- overrides of the grid
    void AdjustCellProperties(const Jorv::Controls::TJorvGridColumn &Column,
                              Jorv::Controls::TJorvCellProperties *&Properties) override;
    void RebuildColumns() override;
    bool ColumnHasButton(const Jorv::Controls::TJorvGridColumn &Column) override;
    void InitView() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void AddEditButton(QLineEdit *Editor);
    // The parent as SQL, in the child's schema, quoted always: the names come from the
    // file, not from the program.
    static QString ParentTableName(const TForeignKeyData &Key);
    // The parent column a key refers to: its first, or the parent's one-column primary
    // key when the key names none, else "rowid".
    static QString ReferencedColumn(Jorv::SQLite3::TDLSQLDataSet *DataSet, const TForeignKeyData &Key);
    void LoadForeignKeys(Jorv::System::TField *Field);
    // The table column the field shows; empty when not known.
    QString ColumnOfField(Jorv::System::TField *Field);
    void PickReferencedValue(Jorv::System::TField *Field);
    void OpenValueEditor(Jorv::System::TField *Field);

    bool FShowEditButtons = false;
    Jorv::UI::TJorvHorzAlignment FHorzAlignment = Jorv::UI::taDefault;
    Jorv::UI::TJorvVertAlignment FVertAlignment = Jorv::UI::taVDefault;
    QPointer<TMetadataList> FMetadataList;
    std::vector<TForeignKeyData> FForeignKeys;
    bool FForeignKeysInitialized = false;
    // Owned, one per alignment actually in use: the properties the base chose are
    // shared by every column of their kind, so adjusted ones are copies.
    std::vector<std::unique_ptr<Jorv::Controls::TJorvCellProperties>> FAdjusted;
};

} // namespace Stelvane
