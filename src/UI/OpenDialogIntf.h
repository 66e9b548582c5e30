#pragma once

#include "System/Platform/Interface.h"

#include <QFlags>
#include <QString>

namespace Jorv::UI {

// The options of the file dialog, by their long-standing bit values; the stored
// options of the program's file-name rows carry them.
enum TOpenOption {
    ofReadOnly = 0x1,
    ofOverwritePrompt = 0x2,
    ofHideReadOnly = 0x4,
    ofNoChangeDir = 0x8,
    ofShowHelp = 0x10,
    ofNoValidate = 0x20,
    ofAllowMultiSelect = 0x40,
    ofExtensionDifferent = 0x80,
    ofPathMustExist = 0x100,
    ofFileMustExist = 0x200,
    ofCreatePrompt = 0x400,
    ofShareAware = 0x800,
    ofNoReadOnlyReturn = 0x1000,
    ofNoTestFileCreate = 0x2000,
    ofNoNetworkButton = 0x4000,
    ofNoLongNames = 0x8000,
    ofOldStyleDialog = 0x10000,
    ofNoDereferenceLinks = 0x20000,
    ofEnableIncludeNotify = 0x40000,
    ofEnableSizing = 0x80000,
    ofDontAddToRecent = 0x100000,
    ofForceShowHidden = 0x200000,
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)

enum TOpenOptionEx {
    ofExNoPlacesBar = 0x1,
};
Q_DECLARE_FLAGS(TOpenOptionsEx, TOpenOptionEx)

// Asks for a file name to open or to save. Set IsSaveDialog before anything else: the
// dialog's kind is fixed once another property has been used.
class IOpenDialog : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{3DE36EB0-516D-4E70-BB13-EEEDCC28DA92}")

    virtual QString GetDefaultExt() = 0;
    virtual QString GetFileName() = 0;
    // Pairs of description and patterns between vertical bars: "Text|*.txt;*.csv|All|*.*".
    virtual QString GetFilter() = 0;
    virtual QString GetInitialDir() = 0;
    virtual TOpenOptions GetOptions() = 0;
    virtual QString GetTitle() = 0;
    virtual void SetDefaultExt(const QString &value) = 0;
    virtual void SetFileName(const QString &value) = 0;
    virtual void SetFilter(const QString &value) = 0;
    virtual void SetInitialDir(const QString &value) = 0;
    virtual void SetOptions(TOpenOptions value) = 0;
    virtual void SetTitle(const QString &value) = 0;
    virtual bool GetIsSaveDialog() = 0;
    virtual void SetIsSaveDialog(bool value) = 0;
    virtual TOpenOptionsEx GetOptionsEx() = 0;
    virtual void SetOptionsEx(TOpenOptionsEx value) = 0;
    // Shows the dialog; true when the user accepted a file.
    virtual bool Execute() = 0;
};

} // namespace Jorv::UI

Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::UI::TOpenOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::UI::TOpenOptionsEx)
