#pragma once

#include "Controls/Memo.h"
#include "Controls/SynMemo.h"
#include "ObjectEditor/VclPropertyEditor.h"
#include "System/Platform/Method.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace Jorv::ObjectEditor {

// The plain memo of a multi-line row, its text also as lines.
class TVclMemo : public Controls::TJorvMemo
{
    Q_OBJECT
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)

public:
    explicit TVclMemo(QWidget *parent = nullptr);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
};

// The code editor of a multi-line row with a "Syntax", publishing what the bindings
// and the settings reach.
class TVclSynMemo : public Controls::TJorvSynMemo
{
    Q_OBJECT
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    explicit TVclSynMemo(QWidget *parent = nullptr);

    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    QFont Font() const { return font(); }
    void SetFont(const QFont &font);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }
    bool GutterVisible() const;

    // The editor's identity: the edited class's name, ".", the property name.
    QString FIdent;
    std::function<void(Qt::MouseButtons buttons)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    System::TNotifyEvent FOnChange;
};

class TMemoPropertyHelper : public TPropertyEditorHelper
{
    Q_OBJECT

public:
    using TPropertyEditorHelper::TPropertyEditorHelper;

    QPointer<QWidget> Memo; // A TVclSynMemo or a TVclMemo, in the row.
    bool ListProperty = false;

    // The right button shows the application's text popup, when there is one.
    void MemoMouseDown(Qt::MouseButtons buttons);
    // Applies the editor theme to the memo's highlighter again.
    Q_INVOKABLE void HighlightersChange(QObject *sender = nullptr);

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    QPointer<QObject> FHighlighterList;
};

// String lists, and strings described as multi-line.
class TVclMemoPropertyEditor : public TVclPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclMemoPropertyEditor();
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const override;
    void AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                           TProperty *property, QWidget *container,
                           TObjectEditorHelper *helper) const override;
    int GetHeightUnits(TProperty *) const override { return 10; }
};

} // namespace Jorv::ObjectEditor
