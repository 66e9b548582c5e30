#include "UI/HintPolicy.h"

#include "UI/Actions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QToolTip>

// A tooltip that only repeats a control's caption tells nothing, so the policy drops it;
// labels keep theirs, since a label's tooltip usually explains the field it names.
// Qt shows tooltips through a QEvent::ToolTip on the control, so the policy is an
// application event filter that answers that event itself.

namespace Jorv::UI {

namespace {

constexpr int HintPolicyHidePause = 10000;

bool hintPolicyApplying = false;

class THintPolicyFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *control = static_cast<QWidget *>(watched);
        const QString hint = control->toolTip();
        if (hint.isEmpty())
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        if (HintPolicyAllows(control, hint))
            QToolTip::showText(help->globalPos(), hint, control, {}, HintPolicyHidePause);
        else
            QToolTip::hideText();
        return true;
    }
};

void installHintPolicy()
{
    static QPointer<THintPolicyFilter> filter; // Owned by the application.
    if (filter || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    filter = new THintPolicyFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

QString ControlCaption(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    return {};
}

bool HintPolicyAllows(const QWidget *control, const QString &hint)
{
    if (qobject_cast<const QLabel *>(control))
        return true;
    QString caption = ControlCaption(control);
    if (caption.isEmpty())
        return true;
    // A doubled ampersand is a literal one; a single one marks the hot key.
    caption.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    caption.remove(u'&');
    caption.replace(QChar(0xE000), u'&');
    return hint.trimmed().compare(caption.trimmed(), Qt::CaseInsensitive) != 0;
}

void ApplyTooltipRules(bool explainCommands)
{
    if (hintPolicyApplying)
        return;
    hintPolicyApplying = true;
    const auto done = qScopeGuard([] { hintPolicyApplying = false; });
    installHintPolicy();
    ApplyExplainCommands(explainCommands);
}

} // namespace Jorv::UI
