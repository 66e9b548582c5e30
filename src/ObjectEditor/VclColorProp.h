#pragma once

#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Method.h"
#include "UI/Graphics.h"

#include <QComboBox>
#include <QFlags>
#include <QPointer>

namespace Jorv::ObjectEditor {

// What a colour box lists.
enum TColorBoxStyle {
    cbStandardColors = 0x1,
    cbExtendedColors = 0x2,
    cbSystemColors = 0x4,
    cbIncludeNone = 0x8,
    cbIncludeDefault = 0x10,
    cbCustomColor = 0x20,
    cbPrettyNames = 0x40,
    cbCustomColors = 0x80,
};
Q_DECLARE_FLAGS(TColorBoxStyles, TColorBoxStyle)

// A drop-down list of colours, each with its swatch. The custom-colour entry asks for
// any colour; a selected colour that is not listed joins the list as a custom one.
class TColorBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TColor Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    explicit TColorBox(QWidget *parent = nullptr);

    TColorBoxStyles Style() const { return FStyle; }
    void SetStyle(TColorBoxStyles style);
    UI::TColor Selected() const { return FSelected; }
    void SetSelected(UI::TColor color);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

    // The colour of entry Index; clNone for the custom-colour entry.
    UI::TColor Colors(int index) const;
    // Where the custom-colour entry asks for a colour; QColorDialog unless replaced.
    std::function<bool(UI::TColor &color)> OnPickCustomColor;

private:
    void FillList();
    void AddColor(UI::TColor color, const QString &name);
    void EntryActivated(int index);
    int IndexOfColor(UI::TColor color) const;

    TColorBoxStyles FStyle;
    UI::TColor FSelected = UI::clBlack;
    System::TNotifyEvent FOnChange;
    bool FFilling = false;
};

class TColorPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;
    QPointer<TColorBox> ColorBox;

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;
};

// TColor properties.
class TVclColorPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclColorPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
};

} // namespace Jorv::ObjectEditor

Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::ObjectEditor::TColorBoxStyles)
