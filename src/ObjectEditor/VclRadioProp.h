#pragma once

#include "Controls/RadioButton.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Method.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace Jorv::ObjectEditor {

// The radio buttons of a pick-list row, one per item, and the chosen one as an index
// and as a value.
class TRadioGroupHelper : public TPropertyEditorHelper
{
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    TRadioGroupHelper(QObject *owner, TPickListProperty *prop, TObjectEditorHelper *editorHelper,
                      bool readOnly);
    ~TRadioGroupHelper() override;

    const QStringList &Items() const { return FItems; }
    void SetItems(const QStringList &items) { FItems = items; }
    // The item of the checked button; empty when none is. A value written that is not
    // among the items reads back unchanged until a button is clicked.
    QString Value() const;
    // A value that is not among the items checks the first button.
    void SetValue(const QString &value);
    // The checked button (the last when several are); -1 when none is.
    int Index() const;
    // Clamped to the buttons: a negative index checks the first.
    void SetIndex(int value);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

    // Whether the value is an enumeration's ordinal.
    bool Enumeration = false;
    // The panel that holds the buttons; owned by this helper's row.
    void SetHost(QWidget *host) { FHost = host; }
    const QList<QPointer<Controls::TJorvRadioButton>> &Buttons() const { return FButtons; }

    void BuildButtons();
    // The Refresh button: new items from the description, the value kept when it is still
    // listed, and no change announced for the rebuild itself.
    void RefreshItems();
    // The widest caption with the button's mark; 0 without a panel as host.
    int GetWidestCaption() const;

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    void ButtonChange();
    void ClearButtons();
    void ResizeRow();

    QList<QPointer<Controls::TJorvRadioButton>> FButtons;
    System::TNotifyEvent FOnChange;
    QStringList FItems;
    QPointer<TPickListProperty> FProp;
    QPointer<TObjectEditorHelper> FEditorHelper;
    QPointer<QWidget> FHost;
    bool FReadOnly = false;
    bool FUpdating = false;
    // The value written that no button stands for: the first button is checked for it,
    // but only a click chooses that button's item, so it is not written back before.
    QString FUnlistedValue;
    bool FHoldsUnlistedValue = false;
};

// Pick lists shown as a group of radio buttons.
class TVclRadioPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclRadioPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
    bool RequiresSeparators() const override { return true; }
    // One per item, and two more for the Refresh button when the list can refresh.
    int GetHeightUnits(TProperty *property) const override;
};

} // namespace Jorv::ObjectEditor
