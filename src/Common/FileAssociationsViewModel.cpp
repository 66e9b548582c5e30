/*
 * Describes the two editable columns of a file association and names TFileAssociation as the class
 * they belong to.
 */
#include "Common/FileAssociationsViewModel.h"

#include "Common/FileAssociations.h"

#include <QCoreApplication>

namespace Stelvane {

using namespace Jorv::ObjectEditor;

TFileAssociationViewModel::TFileAssociationViewModel()
{
    const auto text = [](const char *source) { return QCoreApplication::translate("Stelvane", source); };
    SetTitle(text("File associations"));
    ShowApplyButton = false;
    // Each name is both the property's name, which must match TFileAssociation's, and the source
    // text for its translated title and label.
    for (const char *name : {"Selected", "Extension"}) {
        TProperty *row = Add<TProperty>(QString::fromLatin1(name), QString());
        row->SetValue(QStringLiteral("ColumnTitle"), text(name));
        row->SetValue(QStringLiteral("Label"), text(name));
    }
}

const QMetaObject *TFileAssociationViewModel::SourceClassType() const
{
    return &TFileAssociation::staticMetaObject;
}

} // namespace Stelvane
