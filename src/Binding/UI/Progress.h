#pragma once

#include "System/Platform/Interface.h"

#include <QString>

#include <memory>

namespace Jorv::UI {

// Where long operations report how far they have come, without knowing who shows it.
class IProgress : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{51F8614E-D55E-4FE2-8A52-14813A9975A8}")
    // A total of 0 means that no total is known.
    virtual void DoProgress(const QString &message, int value, int total) = 0;
};

// The program's own sink: it accepts every report and shows nothing, since the busy
// cursor is what the user sees during such work.
class TProgress : public IProgress
{
public:
    void DoProgress(const QString &message, int value, int total) override;
};

// The process-wide sink: the one installed, else the silent default, made on first use.
std::shared_ptr<IProgress> GetProgressService();
// The main window installs itself while it exists; null puts the silent default back.
// Main thread only, like every report.
void SetProgressService(std::shared_ptr<IProgress> service);

} // namespace Jorv::UI
