#pragma once

// The extension catalogue window: the catalogue as a sortable list with a details box.
// From it the user opens an extension's download page, locates the downloaded library
// on disk (the window then closes with OK and names the file and its entry point), or
// refreshes the list from the update server. Pages open only when they are web or mail
// addresses; any other kind leaves Download Page disabled.

#include "UI/ViewFormVcl.h"

#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::Controls {
class TJorvButton;
class TJorvDBGrid;
class TJorvGroupBox;
class TJorvMemo;
class TJorvPanel;
} // namespace Jorv::Controls
namespace Jorv::Data {
class TDLMemDataSet;
}
namespace Jorv::System {
class TDataSet;
class TDataSource;
} // namespace Jorv::System

namespace Stelvane {

class TCatalogEntry;
class TExtensionCatalog;

class TfrmExtensionCatalog : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    explicit TfrmExtensionCatalog(QWidget *Owner = nullptr);
    ~TfrmExtensionCatalog() override;

    // Shows the window modally over RefreshURL; true, with the file and its entry point,
    // after a successful Locate.
    static bool Browse(const QString &RefreshURL, QString &FileName, QString &EntryPoint);

    const QString &RefreshURL() const { return FRefreshURL; }
    void SetRefreshURL(const QString &Value) { FRefreshURL = Value; }
    const QString &SelectedFileName() const { return FSelectedFileName; }
    const QString &SelectedEntryPoint() const { return FSelectedEntryPoint; }

    // The catalogue the window shows, and the entry of the current row (null without).
    TExtensionCatalog &Catalog() const { return *FCatalog; }
    const TCatalogEntry *CurrentCatalogEntry() const;
    void PopulateCatalogGrid();

    // The commands of the buttons.
    void btnDownloadClick(QObject *Sender);
    void btnLocateClick(QObject *Sender);
    void btnRefreshClick(QObject *Sender);

    // The client height that shows Rows rows of the list.
    int CatalogHeightForRows(int Rows) const;
    QSize GetMinimumClientSize() const override;

    // --- the window's parts, for the tests and the window checks
    Jorv::Data::TDLMemDataSet *DataSet() const { return FDataSet; }
    Jorv::Controls::TJorvDBGrid *Grid() const { return grdCatalog; }
    Jorv::Controls::TJorvMemo *Details() const { return memDetails; }
    Jorv::Controls::TJorvButton *DownloadButton() const { return btnDownload; }
    Jorv::Controls::TJorvButton *LocateButton() const { return btnLocate; }
    Jorv::Controls::TJorvButton *RefreshButton() const { return btnRefresh; }
    Jorv::Controls::TJorvButton *CloseButton() const { return btnClose; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateFields();
    void AdjustCatalogLayout();
    void ShowEntryDetails();
    void UpdateCatalogButtons();
    void CatalogAfterScroll(Jorv::System::TDataSet *DataSet);
    void SortingChanged(QObject *Sender);
    // The catalogue positions in the order the grid's sorting asks for.
    std::vector<qsizetype> SortedPositions() const;

    Jorv::Controls::TJorvGroupBox *gbCatalog;  // Owned, as a child.
    Jorv::Controls::TJorvDBGrid *grdCatalog;   // Owned, as a child.
    Jorv::Controls::TJorvGroupBox *gbDetails;  // Owned, as a child.
    Jorv::Controls::TJorvMemo *memDetails;     // Owned, as a child.
    Jorv::Controls::TJorvPanel *pnlBottom;     // Owned, as a child.
    Jorv::Controls::TJorvButton *btnDownload;  // Owned, as a child.
    Jorv::Controls::TJorvButton *btnLocate;    // Owned, as a child.
    Jorv::Controls::TJorvButton *btnRefresh;   // Owned, as a child.
    Jorv::Controls::TJorvButton *btnClose;     // Owned, as a child.
    std::unique_ptr<TExtensionCatalog> FCatalog;
    Jorv::Data::TDLMemDataSet *FDataSet;       // Owned, as a child.
    Jorv::System::TDataSource *FDataSource;    // Owned, as a child.
    QString FSelectedFileName;
    QString FSelectedEntryPoint;
    QString FRefreshURL;
    bool FPopulating = false;
    bool FShownOnce = false;
};

} // namespace Stelvane
