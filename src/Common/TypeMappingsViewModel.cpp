/*
 * Builds the editor description of one type mapping: a declared type and a display type picked
 * from a drop-down list. The constructor fills that list from SupportedDisplayTypes, which asks
 * the buffered data class what it can hold, and SourceClassType ties the description to the
 * mapping class being edited.
 */
#include "Common/TypeMappingsViewModel.h"

#include "Data/BufferedData.h"
#include "Data/DbCommon/TypeMapping.h"
#include "Data/DbCommon/TypeMappingExt.h"

#include <QCoreApplication>

#include <algorithm>

namespace Stelvane {

using namespace Jorv::ObjectEditor;

QStringList SupportedDisplayTypes()
{
    const Jorv::System::TFieldTypes supported = Jorv::Data::TDLBufferedData::SupportedTypes();
    QStringList names;
    // The range ends at ftSingle, inclusive, so a field type numbered above it is not offered even
    // when the buffer supports it.
    for (int type = 0; type <= int(Jorv::System::ftSingle); ++type) {
        if (supported.Contains(Jorv::System::TFieldType(type)))
            names.append(Jorv::DbCommon::FieldTypeName(Jorv::System::TFieldType(type)));
    }
    // Replaces the enum order with plain QString order, which is case-sensitive and ignores the
    // locale.
    std::sort(names.begin(), names.end());
    return names;
}

TTypeMappingViewModel::TTypeMappingViewModel()
{
    const auto text = [](const char *source) { return QCoreApplication::translate("Stelvane", source); };
    SetTitle(text("Type mapping"));
    ShowApplyButton = false;
    TProperty *declared = Add<TProperty>(QStringLiteral("DeclaredType"), QString());
    declared->SetValue(QStringLiteral("ColumnTitle"), text("Declared type"));
    declared->SetValue(QStringLiteral("Label"), text("Declared type"));
    auto *display = Add<TPickListProperty>(QStringLiteral("DisplayType"), QString());
    display->SetValue(QStringLiteral("ColumnTitle"), text("Data type"));
    display->SetValue(QStringLiteral("Label"), text("Data type"));
    display->EditorType = plDropDownList;
    display->Items().SetTexts(SupportedDisplayTypes());
}

const QMetaObject *TTypeMappingViewModel::SourceClassType() const
{
    return &Jorv::DbCommon::TDLTypeMappingExt::staticMetaObject;
}

} // namespace Stelvane
