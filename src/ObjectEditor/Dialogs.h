#pragma once

#include "ObjectEditor/Base.h"
#include "System/NotifyProperty.h"

#include <QString>

namespace Jorv::ObjectEditor {

// The one-text object of the text prompt.
class TInputQuery : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE SetValue)

public:
    Q_INVOKABLE TInputQuery();

    const QString &Value() const { return m_value; }
    void SetValue(const QString &value);

private:
    QString m_value;
};

// The registered description of TInputQuery.
class TInputQueryViewModel : public TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TInputQueryViewModel();

    const QMetaObject *SourceClassType() const override;
};

// The context of the text prompt: its caption, prompt and editor, and the text the
// field starts with.
class TInputQueryContext : public TObjectEditorContext
{
public:
    QString DefaultValue;
    QString Caption;
    QString Prompt;
    bool ShowGutter = false;
    bool Multiline = false;

    // A TInputQueryViewModel with one "Value" row for TInputQuery; null for any other
    // class.
    TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override;
    // Value := DefaultValue.
    void SetDefault(QObject *source) override;
};

// Asks for one text on the object editor in use; the field starts at DefaultValue.
// True, with Value set to the text, when the user accepted.
bool ObjectEditorInputQuery(const QString &caption, const QString &prompt, QString &value,
                            const QString &defaultValue, bool acceptSameValue,
                            bool showGutter, bool multiline);
// The text the user accepted, or Default when the prompt was cancelled.
QString ObjectEditorInputBox(const QString &caption, const QString &prompt,
                             const QString &defaultValue, bool showGutter, bool multiline);

} // namespace Jorv::ObjectEditor
