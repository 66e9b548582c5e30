/*
 * Reads and writes captions, hints and layout margins of any QObject through Qt's property system,
 * so controls that publish "Caption" or "Hint" and plain Qt widgets go through the same calls.
 * SetHintParts stores a name and a description in a child object, and UpdateHintFromParts composes
 * them and passes the result to SetControlHint. A null control is accepted throughout: getters
 * answer empty, setters do nothing.
 */
#include "UI/ToolsVcl.h"

#include "System/Platform/Exception.h"
#include "UI/Actions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>
#include <QVariant>

#include <optional>
#include <QCoreApplication>

namespace Jorv::UI {

namespace {

const char *const toolsHintPartsName = "JorvHintParts";
// Where layouts find a control's aligned margins; Qt widgets have no outer margins.
const char *const toolsAlignWithMarginsProperty = "AlignWithMargins";
const char *const toolsMarginsProperty = "Margins";

// A published string property, the name compared without regard to case.
std::optional<QMetaProperty> toolsStringProperty(const QObject *control, const char *name)
{
    const QMetaObject *meta = control->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The type must match as well, so a "Caption" that is not a QString is passed over.
        // Inherited properties are included in the walk, dynamic ones are not.
        if (qstricmp(property.name(), name) == 0 && property.metaType().id() == QMetaType::QString)
            return property;
    }
    return std::nullopt;
}

TJorvHintParts *toolsHintPartsOf(const QObject *control)
{
    // Only direct children count; otherwise a container would pick up the hint parts of a control
    // nested in it.
    return control->findChild<TJorvHintParts *>(QString::fromLatin1(toolsHintPartsName),
                                                 Qt::FindDirectChildrenOnly);
}

} // namespace

TJorvHintParts::TJorvHintParts(QObject *owner) : QObject(owner) {}

QString StripHotkey(const QString &caption)
{
    // An ampersand marks the next character, which stays ("&&" is one ampersand).
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The increment steps over the ampersand to the character it marks: "Save && E&xit"
        // becomes "Save & Exit". A lone ampersand at the end has nothing to mark and is dropped.
        if (caption.at(i) == u'&' && ++i >= caption.size())
            break;
        plain += caption.at(i);
    }
    return plain;
}

QString GetControlCaption(const QObject *control)
{
    if (!control)
        return {};
    // A published caption decides even when it is empty; the button, label and group box texts are
    // not tried after it.
    if (const auto property = toolsStringProperty(control, "Caption"))
        return StripHotkey(property->read(control).toString());
    // The toolkit's captioned controls; an edit's text is its content, not a caption.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return StripHotkey(button->text());
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return StripHotkey(label->text());
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return StripHotkey(group->title());
    return {};
}

QString GetControlHint(const QObject *control)
{
    if (!control)
        return {};
    if (const auto property = toolsStringProperty(control, "Hint"))
        return property->read(control).toString();
    // An object without a tool tip gives an invalid variant, which reads as an empty string.
    return control->property("toolTip").toString();
}

void SetControlHint(QObject *control, const QString &text)
{
    if (!control)
        return;
    if (const auto property = toolsStringProperty(control, "Hint"))
        property->write(control, text);
    else
        control->setProperty("toolTip", text);
}

void SetHintParts(QObject *control, const QString &name, const QString &description)
{
    if (!control)
        return;
    TJorvHintParts *parts = toolsHintPartsOf(control);
    if (!parts) {
        parts = new TJorvHintParts(control);
        // toolsHintPartsOf finds the child by this name; without it every call would add another
        // one.
        parts->setObjectName(QString::fromLatin1(toolsHintPartsName));
    }
    parts->SetHintName(name);
    parts->SetDescription(description);
    UpdateHintFromParts(control);
}

bool UpdateHintFromParts(QObject *control)
{
    if (!control)
        return false;
    const TJorvHintParts *parts = toolsHintPartsOf(control);
    if (!parts)
        return false;
    const QString hint = ComposeToolTip(parts->HintName(), parts->Description());
    // An unchanged hint leaves ShowHint alone too, so a value set by hand outlasts repeated
    // updates.
    if (hint != GetControlHint(control)) {
        SetControlHint(control, hint);
        // Controls that publish ShowHint show their hint only when asked to.
        const int showHint = control->metaObject()->indexOfProperty("ShowHint");
        // ShowHint follows the text: on for a hint with content, off for an empty one.
        if (showHint >= 0 && control->property("ShowHint").toBool() != !hint.isEmpty())
            control->setProperty("ShowHint", !hint.isEmpty());
    }
    return true;
}

void SetAlignedMargins(QObject *control, int left, int top, int right, int bottom)
{
    if (!control)
        return;
    // Checked before anything is written, so a refused call keeps the earlier margins. Zero is
    // allowed.
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        throw System::ERangeError(QCoreApplication::translate("Stelvane", "Margins must not be negative"));
    control->setProperty(toolsAlignWithMarginsProperty, true);
    control->setProperty(toolsMarginsProperty, QVariant::fromValue(QMargins(left, top, right, bottom)));
}

QMargins AlignedMargins(const QObject *control)
{
    if (!control)
        return {};
    // Margins never set come back as 0 on all four sides.
    return control->property(toolsMarginsProperty).value<QMargins>();
}

} // namespace Jorv::UI
