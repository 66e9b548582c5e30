#pragma once

// The recover window of the database page: rebuilds the database with SQLite's
// recovery extension into a new file or into the same one, with the recovery's options
// (the shared window: RescueWindow.h). On a library without the extension it explains
// and keeps Start disabled.

#include "System/Platform/Method.h"
#include "View/RescueWindow.h"

namespace Jorv::Controls {
class TJorvCheckBox;
class TJorvEdit;
class TJorvGroupBox;
} // namespace Jorv::Controls
namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

class TfrmRecover : public TRescueWindow
{
    Q_OBJECT

public:
    explicit TfrmRecover(QWidget *Owner = nullptr);

    Jorv::Controls::TJorvCheckBox *LostAndFoundBox() const { return FLostAndFoundBox; }
    Jorv::Controls::TJorvEdit *LostAndFoundEdit() const { return FLostAndFound; }
    Jorv::Controls::TJorvCheckBox *FreelistBox() const { return FFreelist; }
    Jorv::Controls::TJorvCheckBox *RowIDsBox() const { return FRowIDs; }

protected:
    void RunEngine(const QString &Source, const QString &Dest, const QByteArray &Key, bool InPlace) override;
    bool Supported() const override;
    QString IntroText() const override;
    QWidget *OptionsGroup() const override;
    void UpdateOwnControls() override;
    QSize OptionsMinimumSize() const override;

private:
    Jorv::Controls::TJorvGroupBox *FOptions;        // Owned, as a child.
    Jorv::Controls::TJorvCheckBox *FLostAndFoundBox; // Owned, as a child.
    Jorv::Controls::TJorvEdit *FLostAndFound;        // Owned, as a child.
    Jorv::Controls::TJorvCheckBox *FFreelist;        // Owned, as a child.
    Jorv::Controls::TJorvCheckBox *FRowIDs;          // Owned, as a child.
};

// Shows the window modally for the connection's database. Before runs ahead of an
// in-place swap of the file, After once it is done.
void ShowRecoverWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                     const Jorv::System::TNotifyEvent &after);

} // namespace Stelvane
