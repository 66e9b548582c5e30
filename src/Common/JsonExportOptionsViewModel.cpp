/*
 * Describes the edit form row by row: the target file, the choice of value format and two Boolean
 * options. The rows name properties of TJsonExportOptions, the class that SourceClassType returns.
 */
#include "Common/JsonExportOptionsViewModel.h"

#include "Common/GridExportOptionsViewModel.h"
#include "Common/JsonExportOptions.h"

#include <QCoreApplication>

namespace Stelvane {

using namespace Jorv::ObjectEditor;

TJsonExportOptionsViewModel::TJsonExportOptionsViewModel()
{
    auto text = [](const char *Text) { return QCoreApplication::translate("Stelvane", Text); };
    SetTitle(text("JSON export options"));
    ShowApplyButton = false;
    // The filter alternates captions and patterns, parted by bars, as in "JSON files
    // (*.json)|*.json|All files (*.*)|*.*"; a translated caption must therefore contain no bar.
    AddExportFileRows(*this, text("Export To JSON"), QStringLiteral(".json"),
                      text("JSON files") + QStringLiteral(" (*.json)|*.json|") + text("All files") +
                          QStringLiteral(" (*.*)|*.*"),
                      QStringLiteral("LastJSONFileFolder"));
    AddExportChoiceRow(*this, TJsonExportOptions::staticMetaObject, "JsonValues", text("JSON values"),
                       {text("Embedded in the file"), text("As JSON-escaped strings")});
    // These names are plain strings that the compiler does not check, so they must match the
    // Q_PROPERTY names exactly.
    Add<TProperty>(QStringLiteral("IncludeBlobs"), QStringLiteral("Label=") + text("Include BLOB columns"));
    Add<TProperty>(QStringLiteral("Indented"), QStringLiteral("Label=") + text("Format JSON"));
}

const QMetaObject *TJsonExportOptionsViewModel::SourceClassType() const
{
    return &TJsonExportOptions::staticMetaObject;
}

namespace {

const bool jsonExportViewModelRegistered = [] {
    RegisterObjectViewModelClass(&TJsonExportOptionsViewModel::staticMetaObject);
    return true;
}();

} // namespace

} // namespace Stelvane
