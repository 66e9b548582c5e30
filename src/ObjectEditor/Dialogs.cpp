/*
 * Asks for one text by giving the object editor a small object with a single property. The context
 * supplies the view model for that object and the text it starts with. The query function fills
 * the context, runs the editor and copies the text back when the user accepted; the input box
 * function wraps it and returns the text directly.
 */
#include "ObjectEditor/Dialogs.h"

#include <memory>

namespace Jorv::ObjectEditor {

TInputQuery::TInputQuery() = default;

void TInputQuery::SetValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    NotifyPropertyChanged(QStringLiteral("Value"));
}

TInputQueryViewModel::TInputQueryViewModel() = default;

const QMetaObject *TInputQueryViewModel::SourceClassType() const
{
    return &TInputQuery::staticMetaObject;
}

namespace {

// The comma expression gives the registration call a value to store, so that it runs during static
// initialisation.
const bool inputQueryViewModelRegistered =
    (RegisterObjectViewModelClass(&TInputQueryViewModel::staticMetaObject), true);

QString inputQueryBoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TObjectViewModel *TInputQueryContext::CreateViewModel(const QMetaObject *sourceClass)
{
    if (sourceClass != &TInputQuery::staticMetaObject)
        return nullptr;
    // The smart pointer frees the view model if adding the row throws; on success the caller gets
    // the raw pointer.
    auto viewModel = std::make_unique<TInputQueryViewModel>();
    viewModel->ShowApplyButton = false;
    viewModel->SetTitle(Caption);
    // With Multiline the text editor fills the form; without it the one-line editor is
    // used.
    TStringProperty *value = viewModel->Add<TStringProperty>(
        QStringLiteral("Value"),
        QStringLiteral("Syntax=Text,AlignToClient=") + inputQueryBoolText(Multiline));
    // These calls set attributes of the row, which are texts, so the flags are passed as True or
    // False. The edited text itself comes from SetDefault.
    value->SetValue(QStringLiteral("Label"), Prompt);
    value->SetValue(QStringLiteral("ShowGutter"), inputQueryBoolText(ShowGutter));
    value->SetValue(QStringLiteral("Multiline"), inputQueryBoolText(Multiline));
    return viewModel.release();
}

void TInputQueryContext::SetDefault(QObject *source)
{
    if (auto *query = qobject_cast<TInputQuery *>(source))
        query->SetValue(DefaultValue);
}

bool ObjectEditorInputQuery(const QString &caption, const QString &prompt, QString &value,
                            const QString &defaultValue, bool acceptSameValue,
                            bool showGutter, bool multiline)
{
    TInputQuery query;
    query.SetValue(value);
    auto context = std::make_shared<TInputQueryContext>();
    context->DefaultValue = defaultValue;
    context->Caption = caption;
    context->Prompt = prompt;
    context->SetAcceptSameValue(acceptSameValue);
    context->ShowGutter = showGutter;
    context->Multiline = multiline;
    const bool accepted = ObjectEditor().EditObject(&query, context);
    if (accepted)
        value = query.Value();
    return accepted;
}

QString ObjectEditorInputBox(const QString &caption, const QString &prompt,
                             const QString &defaultValue, bool showGutter, bool multiline)
{
    QString result = defaultValue;
    // The same variable serves as value and default. It is written only on acceptance, so after a
    // cancel it still holds the default.
    ObjectEditorInputQuery(caption, prompt, result, result, false, showGutter, multiline);
    return result;
}

} // namespace Jorv::ObjectEditor
