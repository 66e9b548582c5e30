/*
 * Gives a line edit a method-style OnChange event and a text background set as a TColor.
 */
#include "Controls/Edit.h"

#include <QApplication>

namespace Jorv::Controls {

void ApplyBaseColor(QWidget *widget, UI::TColor color)
{
    QPalette palette = widget->palette();
    const QColor base = UI::ToQColor(color);
    // An invalid colour takes the application's base for this kind of widget, which undoes an
    // earlier override.
    palette.setColor(QPalette::Base,
                     base.isValid() ? base : QApplication::palette(widget).color(QPalette::Base));
    widget->setPalette(palette);
}

TJorvEdit::TJorvEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { FOnChange(this); });
}

void TJorvEdit::SetColor(UI::TColor color)
{
    FColor = color;
    ApplyBaseColor(this, color);
}

} // namespace Jorv::Controls
