#pragma once

// The window from which a foreign-key cell's new value is picked: the referenced
// table's rows in a read-only grid, with OK and Cancel at the right.

#include "System/Platform/DataSet.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Variant.h"
#include "UI/ViewFormVcl.h"

#include <QString>

#include <functional>

namespace Jorv::Controls {
class TJorvButton;
class TJorvDBGrid;
class TJorvPanel;
}
namespace Jorv::SQLite3 {
class TDLQuery;
class TDLSQLiteDatabase;
}

namespace Stelvane {

class TfrmTableValueSelector : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmTableValueSelector(QWidget *AOwner = nullptr);
    ~TfrmTableValueSelector() override;

    // Shows TableName's rows with the row whose FieldName is Value current; true, with
    // the picked value in Value, when the user confirms a value other than Value.
    // TableName is SQL (qualified and quoted as needed); an SQL error of the query
    // escapes after the window is gone.
    static bool SelectTableValue(Jorv::SQLite3::TDLSQLiteDatabase *Database, const QString &TableName,
                                 const QString &FieldName, Jorv::System::Variant &Value);

    // Tests and window checks run the shown window themselves: the runner gets the
    // window in place of the modal loop and answers its modal result.
    using TModalRunner = std::function<int(TfrmTableValueSelector &)>;
    static void SetModalRunner(TModalRunner Runner);

    Jorv::Controls::TJorvDBGrid *DataGrid() const { return FDataGrid; }
    Jorv::SQLite3::TDLQuery *Query() const { return FQuery; }
    Jorv::Controls::TJorvButton *OKButton() const { return FOKButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    const QString &FieldName() const { return FFieldName; }
    // Lays the window out by the layout metrics.
    void UpdateLayout();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    // The grid's sort order goes to the query, and the picked row stays current.
    void GridSortingChanged();
    // The grid's sorting as the query's order; the one place it is handed over.
    void ApplySortOrder();

    Jorv::Controls::TJorvPanel *FPanelMain = nullptr;  // Owned by the form, as all below.
    Jorv::Controls::TJorvPanel *FPanelRight = nullptr;
    Jorv::Controls::TJorvButton *FOKButton = nullptr;
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    Jorv::Controls::TJorvDBGrid *FDataGrid = nullptr;
    Jorv::System::TDataSource *FDataSource = nullptr;
    Jorv::SQLite3::TDLQuery *FQuery = nullptr;
    QString FFieldName;
};

} // namespace Stelvane
