/*
 * Clears, copies, converts and compares variants that hold a GUID. Conversions in both directions
 * pass through text, while comparison works on the raw bytes. Text that is no GUID and comparisons
 * with another kind raise exceptions.
 */
#include "System/GUIDVariant.h"

#include "System/DataCompare.h"
#include "System/DataConversion.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Guid.h"
#include <QCoreApplication>

namespace Jorv::System {

const TGUIDVariantType GUIDVariantType;

void TGUIDVariantType::Clear(Variant &V) const
{
    V = Variant();
}

void TGUIDVariantType::Copy(Variant &Dest, const Variant &Source, bool Indirect) const
{
    (void)Indirect;
    Dest = Source.Type() == varGuid ? Variant(Source.AsGuid()) : Source;
}

void TGUIDVariantType::Cast(Variant &Dest, const Variant &Source) const
{
    const QString text = Source.Type() == varString ? Source.AsString()
                                                    : Source.AsType(varString).AsString();
    QUuid guid;
    // Dest is assigned only after the text has parsed, so a failed cast leaves it unchanged.
    if (!TryStringToGuid(text, guid))
        throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid GUID value").arg(text));
    Dest = Variant(guid);
}

void TGUIDVariantType::CastTo(Variant &Dest, const Variant &Source, TVarType AVarType) const
{
    if (Source.Type() != varGuid) {
        Dest = Source.AsType(AVarType);
        return;
    }
    // The GUID's text is taken before Dest is written, so Dest and Source may be the same variant.
    const Variant text(Source.AsString());
    Dest = AVarType == varString ? text : text.AsType(AVarType);
}

TVariantRelationship TGUIDVariantType::Compare(const Variant &Left, const Variant &Right) const
{
    if (Left.Type() != varGuid || Right.Type() != varGuid) {
        // The message names the left side's type if that is not a GUID, otherwise the right
        // side's.
        throw EInvalidCast(QCoreApplication::translate("Stelvane", "Invalid variant operation: a GUID compares only "
                                          "with a GUID, not with a variant of type (%1)")
                               .arg((Left.Type() != varGuid ? Left : Right).TypeName()));
    }
    const int order = CompareBytes(GuidToBytes(Left.AsGuid()), GuidToBytes(Right.AsGuid()));
    // Only the sign of order counts: -1 and -5 both give vrLessThan, and 0 gives vrEqual.
    return order < 0 ? vrLessThan : (order > 0 ? vrGreaterThan : vrEqual);
}

} // namespace Jorv::System
