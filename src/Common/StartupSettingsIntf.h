#pragma once

#include "System/Platform/Interface.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Stelvane {

// What the program reads of the settings before its main window exists.
class IStelvaneStartupSettings : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{17D3A984-AAD1-4060-BF5E-6CFC7C501BBD}")

    virtual bool SingleInstance() const = 0;
    virtual void SetSingleInstance(bool value) = 0;
    // The files of the SQL tabs to reopen.
    virtual void SetSQLFiles(const QStringList &value) = 0;
    virtual QStringList SQLFiles() const = 0;
    virtual QString ScriptLanguage() const = 0;
    virtual void SetScriptLanguage(const QString &value) = 0;
    virtual QString ScriptFile() const = 0;
    virtual void SetScriptFile(const QString &value) = 0;
};

// The registered service; raises "Service factory not found for " and the identifier
// when nothing serves it.
std::shared_ptr<IStelvaneStartupSettings> StelvaneStartupSettings();

} // namespace Stelvane
