/*
 * Feeds template text to the completion list and binds its key in attached editors. Both setters
 * store their value and then rebuild the list from the two fields.
 */
#include "Common/AutoComplete.h"

#include "Common/CodeTemplatesText.h"
#include "Controls/SynMemo.h"

namespace Stelvane {

TAutoComplete::TAutoComplete(QObject *owner)
    : Jorv::Controls::TSynAutoComplete(owner)
{}

void TAutoComplete::SetEnabled(bool value)
{
    FEnabled = value;
    refresh();
}

void TAutoComplete::SetText(const QString &value)
{
    FText = value;
    refresh();
}

void TAutoComplete::refresh()
{
    SetAutoCompleteList(FEnabled ? FText : QString());
}

int TAutoComplete::AddEditor(Jorv::Controls::TJorvSynMemo *editor)
{
    const int index = TSynAutoComplete::AddEditor(editor);
    // A null editor still goes to the base class; just the key binding is skipped.
    if (editor)
        editor->AddKeystroke(QKeyCombination(Qt::ControlModifier, Qt::Key_J), Jorv::Controls::ecAutoCompletion);
    return index;
}

TAutoComplete &AutoComplete()
{
    static TAutoComplete instance;
    // The built-in text goes to the list alone: Text stays empty until the settings
    // write it.
    static const bool filled = (instance.SetAutoCompleteList(DefaultCodeTemplates()), true);
    // The comma expression ties the filling to a static's initialisation, so it runs once.
    Q_UNUSED(filled);
    return instance;
}

} // namespace Stelvane
