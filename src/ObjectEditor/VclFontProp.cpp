/*
 * Shows a font as its name, its size and a sample text, and lets a button change it through Qt's
 * font dialog. The helper keeps its own copy of the font, bound both ways to the source property.
 * Fonts from the source enter by SetFont, which drops equal ones, and fonts from the dialog by
 * ButtonClick; both end in AssignFont, which refreshes the labels and then announces the change.
 */
#include "ObjectEditor/VclFontProp.h"

#include "Binding/Properties.h"
#include "Controls/Button.h"
#include "Controls/SkinHooks.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "System/Platform/Format.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDialog>
#include <QPainter>
#include <QPalette>

namespace Jorv::ObjectEditor {

TFontPreviewPanel::TFontPreviewPanel(QWidget *parent) : TJorvPanel(parent) {}

void TFontPreviewPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The whole panel is filled and the base class's painting is not called. The colour is read at
    // each paint, so a new palette shows at the next one.
    painter.fillRect(rect(), palette().color(QPalette::Button));
}

TFontPropertyHelper::TFontPropertyHelper(QObject *owner)
    : TPropertyEditorHelper(owner)
    , FFont(new UI::TFont(this))
{}

TFontPropertyHelper::~TFontPropertyHelper() = default;

void TFontPropertyHelper::AssignFont(const UI::TFont &font)
{
    // The values are copied into the one owned object, so a pointer got from Font() stays the same
    // across changes and the caller keeps its own font.
    FFont->Assign(font);
    if (SampleLabel) {
        SampleLabel->setFont(FFont->ToQFont());
        SampleLabel->update();
    }
    // Name and size are read back from the helper's copy, for example "Arial, 10". Either label
    // may be missing; the font is still stored and announced.
    if (FontLabel)
        FontLabel->setText(System::Format(QCoreApplication::translate("Stelvane", "%s, %d"),
                                          {FFont->Name(), FFont->Size()}));
    FOnChange(this);
}

void TFontPropertyHelper::SetFont(UI::TFont *font)
{
    // A null font is ignored, not taken as a reset. The SameAs test stops the echo when the source
    // hands back the font it was just given.
    if (!font || font == FFont || font->SameAs(*FFont))
        return;
    AssignFont(*font);
}

void TFontPropertyHelper::ButtonClick()
{
    if (!FFontDialog)
        FFontDialog = new QFontDialog(UI::UxGuide()->GetMainForm());
    // The dialog is reused, so it is set to the current font each time; otherwise it would open
    // with the last choice, even a cancelled one.
    FFontDialog->setCurrentFont(FFont->ToQFont());
    const bool accepted = OnExecuteDialog ? OnExecuteDialog(*FFontDialog) : FFontDialog->exec() == QDialog::Accepted;
    if (!accepted)
        return;
    // Qt's font carries no colour: the current font's colour stays whatever the dialog
    // showed.
    UI::TFont chosen;
    chosen.Assign(*FFont);
    // This copy has to come second: it lays the dialog's font over the current one. Swapped, the
    // current font would overwrite the choice.
    chosen.Assign(FFontDialog->currentFont());
    // This goes past SetFont's comparison, so accepting the dialog announces a change even when
    // the font is the same.
    AssignFont(chosen);
}

void TFontPropertyHelper::SourceAttached()
{
    if (!Source())
        return;
    Binding::PropertyBinding().Add(Source(), PropertyName(), this, QStringLiteral("Font"));
    Binding::PropertyBinding().Add(this, QStringLiteral("Font"), Source(), PropertyName(),
                                   QStringLiteral("OnChange"));
}

void TFontPropertyHelper::SourceDetaching(QObject *)
{
    Binding::PropertyBinding().RemoveBindingsForObject(this);
}

TVclFontPropertyEditor::TVclFontPropertyEditor() = default;

bool TVclFontPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    return PropEditIsObjectOf(propInfo, UI::TFont::staticMetaObject);
}

void TVclFontPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                               TProperty *property, QWidget *container,
                                               TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const fontHelper = new TFontPropertyHelper(helper);
    // The outer panel fills the row; the strip takes its top, and the sample gets the space below.
    auto *const outer = PropEditAdd<TFontPreviewPanel>(row, Controls::alClient);
    PropEditDock(outer);
    auto *const strip = PropEditAdd<TFontPreviewPanel>(outer, Controls::alTop);
    PropEditDock(strip);
    helper->LayoutNotifier().Add(strip, &PropEditCommandStripHeight);
    auto *const modify = PropEditAdd<Controls::TJorvButton>(strip, Controls::alRight);
    modify->setObjectName(QStringLiteral("btn") + propertyName);
    modify->SetCaption(QCoreApplication::translate("Stelvane", "Modify"));
    modify->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(modify, 0, 0, 0, 0);
    modify->setVisible(!PropEditReadOnly(property));
    helper->LayoutNotifier().Add(modify, &PropEditCommandButtonWidth);
    // The button holds the strip's right side, and the font label fills what is left.
    auto *const fontLabel = PropEditAdd<Controls::TJorvLabel>(strip, Controls::alClient);
    fontLabel->setObjectName(QStringLiteral("lblFont") + propertyName);
    fontLabel->SetLayout(Controls::tlCenter);
    auto *const sample = PropEditAdd<Controls::TJorvLabel>(outer, Controls::alClient);
    sample->setObjectName(QStringLiteral("lblSample") + propertyName);
    sample->SetAlignment(Controls::taCenter);
    sample->SetLayout(Controls::tlCenter);
    sample->setText(QStringLiteral("AaBbYyZz"));
    QObject::connect(modify, &QAbstractButton::clicked, fontHelper, &TFontPropertyHelper::ButtonClick);
    // AssignFont writes to these labels, so they have to be set before the first font arrives for
    // the row to show it.
    fontHelper->FontLabel = fontLabel;
    fontHelper->SampleLabel = sample;
    fontHelper->SetPropertyName(propertyName);
}

} // namespace Jorv::ObjectEditor
