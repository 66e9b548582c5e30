#pragma once

#include "Binding/Converters.h"

namespace Jorv::UI {

// The settings keep their fonts as font objects (TFont); controls publish Qt's QFont.
// One converter copies either way, so a font setting binds to any control's "Font" and a
// control's font to a font setting. It is registered with the bindings where TFont lives.
class TPropertyConverterFont : public Binding::TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

} // namespace Jorv::UI
