#pragma once

#include "System/Platform/Variant.h"

namespace Jorv::System {

// The operations of the variant kind that carries a GUID (varGuid). The variant holds
// its own copy of the 16 bytes, so the kind needs no registration of its own.
class TGUIDVariantType
{
public:
    TVarType VarType() const { return varGuid; }

    void Clear(Variant &V) const;
    // Dest gets its own copy of Source's GUID; a Source of another kind is copied as
    // it is. Variants are never held by reference here, so Indirect changes nothing.
    void Copy(Variant &Dest, const Variant &Source, bool Indirect) const;
    // Source of any kind as text in the braced registry form; EConvertError for a text
    // that is no GUID.
    void Cast(Variant &Dest, const Variant &Source) const;
    // A GUID as its braced upper-case text, or that text as the kind asked for; a
    // Source of another kind by the variant's own conversion.
    void CastTo(Variant &Dest, const Variant &Source, TVarType AVarType) const;
    // The 16 record bytes compared as unsigned bytes in layout order; EInvalidCast
    // unless both sides are GUIDs.
    TVariantRelationship Compare(const Variant &Left, const Variant &Right) const;
};

extern const TGUIDVariantType GUIDVariantType;

} // namespace Jorv::System
