#pragma once

#include "System/Platform/Interface.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Jorv::UI {

// Asks the user to choose one of a few options, each a button.
class IOptionDialog : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{8FC01EC9-D644-45AF-8DAD-968E0E7DF81E}")

    // Options are the button captions in order; DefaultAction (Enter) and CancelAction
    // (Escape, the close box) index into them. Answers the index of the chosen option.
    virtual int GetOption(const QString &caption, const QString &prompt, const QStringList &options,
                          int defaultAction, int cancelAction) = 0;
};

// The registered option dialog; raises "Service factory not found for " and the
// identifier when nothing serves it.
std::shared_ptr<IOptionDialog> GetOptionDialog();

} // namespace Jorv::UI
