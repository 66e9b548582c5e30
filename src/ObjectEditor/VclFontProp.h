#pragma once

#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Method.h"
#include "UI/Graphics.h"

#include <QPointer>

#include <functional>

class QFontDialog;

namespace Jorv::ObjectEditor {

// A panel in the control colour of the skin, the button face without one.
class TFontPreviewPanel : public Controls::TJorvPanel
{
    Q_OBJECT

public:
    explicit TFontPreviewPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The font of a font row, its name and size in a label and a sample in the font.
class TFontPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    explicit TFontPropertyHelper(QObject *owner);
    ~TFontPropertyHelper() override;

    UI::TFont *Font() const { return FFont; }
    // A font that differs from the current one shows and is announced.
    void SetFont(UI::TFont *font);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

    QPointer<Controls::TJorvLabel> FontLabel;
    QPointer<Controls::TJorvLabel> SampleLabel;

    // The font dialog from the current font; the colour picked there is dropped.
    void ButtonClick();
    // What shows the font dialog: exec() unless replaced (tests answer without a window).
    std::function<bool(QFontDialog &dialog)> OnExecuteDialog;

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    void AssignFont(const UI::TFont &font);

    UI::TFont *FFont;       // Owned, as a child.
    QFontDialog *FFontDialog = nullptr; // Owned; made on first use.
    System::TNotifyEvent FOnChange;
};

class TVclFontPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclFontPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
    int GetHeightUnits(TProperty *) const override { return 3; }
};

} // namespace Jorv::ObjectEditor
