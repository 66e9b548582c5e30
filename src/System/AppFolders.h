#pragma once

#include "System/Platform/Interface.h"
#include "System/Platform/SpecialFolders.h"

#include <QString>

#include <memory>
#include <optional>

namespace Jorv::System {

class IAppFolders : public virtual IInterface
{
public:
    JORV_INTERFACE_ID("{9E11EBD3-F901-4349-920E-CE48531CCDAB}")
    // Both end with "/".
    virtual QString GetCommonDataPath() const = 0;
    virtual QString GetUserDataPath() const = 0;
};

class TAppFolders : public IAppFolders
{
public:
    // Follows the running process.
    TAppFolders();
    // Fixed on the folders given.
    explicit TAppFolders(const TSpecialFolders &specialFolders);

    virtual bool IsPortable() const;
    // The sub-folder below the special folders, ending with "/".
    virtual QString GetAppDir() const;
    QString GetCommonDataPath() const override;
    QString GetUserDataPath() const override;

    TSpecialFolders SpecialFolders() const;

private:
    QString DataPath(const QString &specialFolder) const;

    std::optional<TSpecialFolders> m_fixed;
};

// The process-wide folder service. Until another is installed it is a TAppFolders.
std::shared_ptr<IAppFolders> AppFolders();
void SetAppFolders(std::shared_ptr<IAppFolders> folders);

} // namespace Jorv::System
