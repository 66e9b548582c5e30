/*
 * Offers a drop-down list of colours with swatches and binds its selection to a colour property.
 * SetStyle rebuilds the list from the fixed tables; each colour is stored as item data, and
 * lookups go by that data rather than by the text. User choices arrive in EntryActivated and, like
 * values from a binding, pass through SetSelected, which moves the list, stores the colour and
 * raises OnChange if it differs. The property helper binds Selected in both directions while a
 * source is attached.
 */
#include "ObjectEditor/VclColorProp.h"

#include "Binding/Properties.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

namespace Jorv::ObjectEditor {

namespace {

struct TColorBoxEntry
{
    UI::TColor Color;
    const char *Name;
};

// Values hold red in the lowest byte and blue in the third: 0x0000FF is Red and 0xFF0000 is Blue,
// the reverse of the usual RGB notation. New entries must keep this order.
constexpr TColorBoxEntry colorBoxStandard[] = {
    {0x000000, "Black"}, {0x000080, "Maroon"}, {0x008000, "Green"},  {0x008080, "Olive"},
    {0x800000, "Navy"},  {0x800080, "Purple"}, {0x808000, "Teal"},   {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},   {0x00FF00, "Lime"},   {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},  {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},  {0xFFFFFF, "White"},
};
constexpr TColorBoxEntry colorBoxExtended[] = {
    {0xC0DCC0, "Money Green"}, {0xF0CAA6, "Sky Blue"}, {0xF0FBFF, "Cream"}, {0xA4A0A0, "Medium Gray"},
};
constexpr TColorBoxEntry colorBoxSystem[] = {
    {UI::clScrollBar, "Scroll Bar"},         {UI::clBackground, "Background"},
    {UI::clActiveCaption, "Active Caption"}, {UI::clInactiveCaption, "Inactive Caption"},
    {UI::clMenu, "Menu"},                    {UI::clWindow, "Window"},
    {UI::clWindowFrame, "Window Frame"},     {UI::clMenuText, "Menu Text"},
    {UI::clWindowText, "Window Text"},       {UI::clCaptionText, "Caption Text"},
    {UI::clActiveBorder, "Active Border"},   {UI::clInactiveBorder, "Inactive Border"},
    {UI::clAppWorkSpace, "Application Workspace"}, {UI::clHighlight, "Highlight"},
    {UI::clHighlightText, "Highlight Text"}, {UI::clBtnFace, "Button Face"},
    {UI::clBtnShadow, "Button Shadow"},      {UI::clGrayText, "Gray Text"},
    {UI::clBtnText, "Button Text"},          {UI::clInactiveCaptionText, "Inactive Caption Text"},
    {UI::clBtnHighlight, "Button Highlight"}, {UI::cl3DDkShadow, "3D Dark Shadow"},
    {UI::cl3DLight, "3D Light"},             {UI::clInfoText, "Info Text"},
    {UI::clInfoBk, "Info Background"},       {UI::clHotLight, "Hot Light"},
    {UI::clGradientActiveCaption, "Gradient Active Caption"},
    {UI::clGradientInactiveCaption, "Gradient Inactive Caption"},
    {UI::clMenuHighlight, "Menu Highlight"}, {UI::clMenuBar, "Menu Bar"},
};

constexpr int colorBoxRole = Qt::UserRole + 1;
// Marks the "Custom..." entry under Qt::UserRole. That entry has no data under colorBoxRole, which
// is how lookups tell it from a real colour.
constexpr int colorBoxCustomEntry = -1;

QString colorBoxText(const char *name)
{
    return QCoreApplication::translate("Stelvane", name);
}

} // namespace

TColorBox::TColorBox(QWidget *parent) : QComboBox(parent)
{
    // activated is emitted for a user's choice only, even of the entry already shown, so
    // setCurrentIndex calls in this class do not lead back into EntryActivated.
    connect(this, &QComboBox::activated, this, &TColorBox::EntryActivated);
    // 0xFF turns on all eight styles, from cbStandardColors (0x1) to cbCustomColors (0x80).
    SetStyle(TColorBoxStyles::fromInt(0xFF));
}

void TColorBox::SetStyle(TColorBoxStyles style)
{
    FStyle = style;
    FillList();
}

UI::TColor TColorBox::Colors(int index) const
{
    const QVariant value = itemData(index, colorBoxRole);
    return value.isValid() ? value.value<UI::TColor>() : UI::clNone;
}

int TColorBox::IndexOfColor(UI::TColor color) const
{
    // The validity test matters for clNone: Colors also returns clNone for an entry without a
    // colour, so without the test a search for clNone would stop at "Custom...".
    for (int i = 0; i < count(); ++i)
        if (itemData(i, colorBoxRole).isValid() && Colors(i) == color)
            return i;
    return -1;
}

void TColorBox::AddColor(UI::TColor color, const QString &name)
{
    const int side = qMax(8, fontMetrics().height() - 4);
    QPixmap swatch(side, side);
    // These two values have no fixed colour to paint, so they get a white swatch with a diagonal
    // line.
    if (color == UI::clNone || color == UI::clDefault) {
        swatch.fill(Qt::white);
        QPainter painter(&swatch);
        painter.drawLine(0, side - 1, side - 1, 0);
    } else {
        swatch.fill(UI::ToQColor(color));
    }
    {
        // The block ends the painter before the pixmap goes into the icon. With a font height of
        // 16 the side is 12, and a rectangle of 11 by 11 puts its one-pixel border on the
        // outermost pixels, 0 to 11.
        QPainter painter(&swatch);
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, side - 1, side - 1);
    }
    addItem(QIcon(swatch), name);
    setItemData(count() - 1, QVariant::fromValue(color), colorBoxRole);
}

void TColorBox::FillList()
{
    FFilling = true;
    clear();
    const bool pretty = FStyle.testFlag(cbPrettyNames);
    // With cbPrettyNames the name is translated, as in "Money Green"; without it the spaces go and
    // a prefix is added, giving "clMoneyGreen".
    const auto nameOf = [pretty](const TColorBoxEntry &entry) {
        return pretty ? colorBoxText(entry.Name)
                      : QStringLiteral("cl") + QString::fromLatin1(entry.Name).remove(QLatin1Char(' '));
    };
    if (FStyle.testFlag(cbCustomColor)) {
        addItem(colorBoxText("Custom..."));
        // Index 0 is right only because this entry is added first, straight after clear().
        setItemData(0, colorBoxCustomEntry, Qt::UserRole);
    }
    if (FStyle.testFlag(cbStandardColors))
        for (const TColorBoxEntry &entry : colorBoxStandard)
            AddColor(entry.Color, nameOf(entry));
    if (FStyle.testFlag(cbExtendedColors))
        for (const TColorBoxEntry &entry : colorBoxExtended)
            AddColor(entry.Color, nameOf(entry));
    if (FStyle.testFlag(cbSystemColors))
        for (const TColorBoxEntry &entry : colorBoxSystem)
            AddColor(entry.Color, nameOf(entry));
    if (FStyle.testFlag(cbIncludeNone))
        AddColor(UI::clNone, pretty ? colorBoxText("None") : QStringLiteral("clNone"));
    if (FStyle.testFlag(cbIncludeDefault))
        AddColor(UI::clDefault, pretty ? colorBoxText("Default") : QStringLiteral("clDefault"));
    FFilling = false;
    // clear() lost the current index, while FSelected kept the colour; its entry is looked up
    // again as its position depends on the style.
    setCurrentIndex(IndexOfColor(FSelected));
}

void TColorBox::SetSelected(UI::TColor color)
{
    int index = IndexOfColor(color);
    // cbCustomColors lets an unlisted colour join the list, while cbCustomColor only adds the
    // "Custom..." entry. The name is eight hexadecimal digits: 0x12AB34 becomes "$0012AB34".
    // Without the style the index stays -1 and the box shows no entry, though the colour is still
    // stored.
    if (index < 0 && FStyle.testFlag(cbCustomColors)) {
        AddColor(color, QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper());
        index = count() - 1;
    }
    // Comes before the equality test on purpose: if the user picks "Custom..." and accepts the
    // colour already selected, the list must still move back from that entry, without an OnChange.
    setCurrentIndex(index);
    if (color == FSelected)
        return;
    // Stored before OnChange is raised, so a handler that reads Selected gets the new colour.
    FSelected = color;
    if (!FFilling)
        FOnChange(this);
}

void TColorBox::EntryActivated(int index)
{
    // Colour entries have nothing under Qt::UserRole, so toInt gives 0 for them, not -1.
    if (itemData(index, Qt::UserRole).toInt() == colorBoxCustomEntry && !itemData(index, colorBoxRole).isValid()) {
        UI::TColor color = FSelected;
        bool accepted = false;
        if (OnPickCustomColor) {
            accepted = OnPickCustomColor(color);
        } else {
            const QColor chosen = QColorDialog::getColor(UI::ToQColor(FSelected), this);
            accepted = chosen.isValid();
            if (accepted)
                color = UI::FromQColor(chosen);
        }
        // By now the list shows "Custom..." itself. SetSelected moves it to the accepted colour;
        // after a cancel the entry of the unchanged colour is shown again.
        if (accepted)
            SetSelected(color);
        else
            setCurrentIndex(IndexOfColor(FSelected));
        return;
    }
    SetSelected(Colors(index));
}

void TColorPropertyHelper::SourceAttached()
{
    if (!Source() || !ColorBox)
        return;
    Binding::PropertyBinding().Add(Source(), PropertyName(), ColorBox, QStringLiteral("Selected"));
    Binding::PropertyBinding().Add(ColorBox, QStringLiteral("Selected"), Source(), PropertyName(),
                                   QStringLiteral("OnChange"));
}

void TColorPropertyHelper::SourceDetaching(QObject *)
{
    if (ColorBox)
        Binding::PropertyBinding().RemoveBindingsForObject(ColorBox);
}

TVclColorPropertyEditor::TVclColorPropertyEditor() = default;

bool TVclColorPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    return PropEditIsColor(propInfo);
}

void TVclColorPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                TProperty *property, QWidget *container,
                                                TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const propertyHelper = new TColorPropertyHelper(helper);
    auto *const box = PropEditAdd<TColorBox>(row, Controls::alClient);
    box->setObjectName(QStringLiteral("clb") + propertyName);
    // Taken from the row once: the margins do not follow later changes of the metrics.
    const int rowHeight = row->height() > 0 ? row->height() : UI::UxGuide()->GetTextBoxHeight();
    const int boxHeight = UI::UxGuide()->GetTextBoxHeight();
    // Centres the box in the row: heights 41 and 24 give a top margin of 8 and a bottom margin of
    // 9. In a row lower than the box both margins are held at 0.
    const int top = qMax(0, (rowHeight - boxHeight) / 2);
    box->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(box, 0, top, 0, qMax(0, rowHeight - top - boxHeight));
    box->setEnabled(!PropEditReadOnly(property));
    propertyHelper->SetPropertyName(propertyName);
    // SourceAttached makes no bindings while ColorBox is null, so the box has to be set before a
    // source arrives.
    propertyHelper->ColorBox = box;
}

} // namespace Jorv::ObjectEditor
