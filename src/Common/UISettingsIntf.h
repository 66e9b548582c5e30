/*
 * Declares the abstract settings service as pairs of getters and setters, plus the function that
 * fetches the registered instance. The interface carries no change signal, so code that must react
 * to a new value has to learn of it another way.
 */
#pragma once

#include "System/Platform/Interface.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Stelvane {

// What the main window and the schema tree read of the settings.
class IStelvaneUISettings : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{71552478-CD31-4497-BDF7-A3CABB18F61B}")

    virtual QStringList ExpandedNodes() const = 0;
    // The list travels whole: the getter returns it by value, so adding a node to that result
    // changes no setting until the list is passed in here.
    virtual void SetExpandedNodes(const QStringList &value) = 0;
    virtual QString LookAndFeel() const = 0;
    virtual void SetLookAndFeel(const QString &value) = 0;
    virtual QString ThemeMode() const = 0;
    virtual void SetThemeMode(const QString &value) = 0;
    virtual QString LightTheme() const = 0;
    virtual void SetLightTheme(const QString &value) = 0;
    virtual QString DarkTheme() const = 0;
    virtual void SetDarkTheme(const QString &value) = 0;
    virtual bool ShowObjectDetails() const = 0;
    virtual void SetShowObjectDetails(bool value) = 0;
    virtual bool ShowRecordCounts() const = 0;
    virtual void SetShowRecordCounts(bool value) = 0;
    // The tree adapter's GroupObjectsByAttached has no counterpart in this interface, so its value
    // cannot be read from or kept through this service.
    virtual bool GroupObjectsByType() const = 0;
    virtual void SetGroupObjectsByType(bool value) = 0;
    virtual bool ShowSystemTables() const = 0;
    virtual void SetShowSystemTables(bool value) = 0;
    virtual bool ShowShadowTables() const = 0;
    virtual void SetShowShadowTables(bool value) = 0;
    virtual bool ShowConstraintNames() const = 0;
    virtual void SetShowConstraintNames(bool value) = 0;
    virtual QStringList DataTransferWizardState() const = 0;
    virtual void SetDataTransferWizardState(const QStringList &value) = 0;
    virtual QStringList HiddenToolbars() const = 0;
    virtual void SetHiddenToolbars(const QStringList &value) = 0;
};

// The registered service; raises "Service factory not found for " and the identifier
// when nothing serves it.
std::shared_ptr<IStelvaneUISettings> StelvaneUISettings();

} // namespace Stelvane
