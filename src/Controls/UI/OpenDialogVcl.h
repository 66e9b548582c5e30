#pragma once

#include "System/Services.h"
#include "UI/OpenDialogIntf.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QFileDialog;

namespace Jorv::UI {

// The file dialog service on Qt's file dialog. The dialog itself is made on first use,
// a save dialog when IsSaveDialog is set by then, owned by the main form and freed with
// this object. Filters are given in the program's form ("Text|*.txt;*.csv") and shown
// in Qt's ("Text (*.txt *.csv)"). With the overwrite prompt among the options a save
// dialog asks its own question, and Qt's is always off, so only one is asked.
class TOpenDialogVcl : public IOpenDialog
{
public:
    TOpenDialogVcl();
    ~TOpenDialogVcl() override;

    QString GetDefaultExt() override;
    QString GetFileName() override;
    QString GetFilter() override;
    QString GetInitialDir() override;
    TOpenOptions GetOptions() override;
    QString GetTitle() override;
    void SetDefaultExt(const QString &value) override;
    void SetFileName(const QString &value) override;
    void SetFilter(const QString &value) override;
    void SetInitialDir(const QString &value) override;
    void SetOptions(TOpenOptions value) override;
    void SetTitle(const QString &value) override;
    bool GetIsSaveDialog() override { return FIsSaveDialog; }
    // Only before the dialog exists: afterwards an assertion failure, and the kind stays.
    void SetIsSaveDialog(bool value) override;
    TOpenOptionsEx GetOptionsEx() override;
    void SetOptionsEx(TOpenOptionsEx value) override;
    bool Execute() override;

    // The dialog, made on first use.
    QFileDialog &Dialog();

private:
    void ApplyOptions();

    bool FIsSaveDialog = false;
    QPointer<QFileDialog> FOpenDialog; // Owned; parented to the main form for placement.
    QString FFilter;
    TOpenOptions FOptions = TOpenOptions(ofHideReadOnly | ofEnableSizing);
    TOpenOptionsEx FOptionsEx;
};

class TOpenDialogVclFactory : public System::TServiceFactoryOf<TOpenDialogVcl, IOpenDialog>
{
};

// "Text|*.txt;*.csv|All|*.*" as Qt's name filters: "Text (*.txt *.csv)", "All (*.*)".
QStringList QtNameFilters(const QString &filter);

// What shows the file dialog and answers whether it was accepted: exec() unless
// replaced (tests answer without a window). Answers the previous runner; an empty one
// puts exec() back.
using TFileDialogRunner = std::function<bool(QFileDialog &dialog)>;
TFileDialogRunner SetFileDialogRunner(TFileDialogRunner runner);

// Registers the factory once; the unit does it when the program starts.
void RegisterOpenDialogVcl();

} // namespace Jorv::UI
