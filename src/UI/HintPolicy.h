#pragma once

#include <QString>

class QWidget;

namespace Jorv::UI {

// Whether a control should show its tooltip: a label always shows it; any other control
// only when it has no caption, or when the tooltip (trimmed) differs, letter case aside,
// from the caption trimmed and without its hot-key ampersand.
bool HintPolicyAllows(const QWidget *control, const QString &hint);
// The caption that a control shows, as the hint policy compares it; empty when the
// control has none.
QString ControlCaption(const QWidget *control);

// Installs the application's hint policy (once): tooltips pass through the test above
// and stay 10000 ms. Then sets the actions' explain flag to the value. Nothing happens
// while a previous call is still applying.
void ApplyTooltipRules(bool explainCommands);

} // namespace Jorv::UI
