#pragma once

#include <QObject>

// The enumerations the wrappers publish, under the names views and stored settings use.
namespace Jorv::Controls {
Q_NAMESPACE

enum TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)

// The kinds of button: the drop-down kinds need room for their arrow.
enum TcxButtonKind { cxbkStandard, cxbkDropDown, cxbkDropDownButton, cxbkCommandLink };
Q_ENUM_NS(TcxButtonKind)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

enum TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
Q_ENUM_NS(TComboBoxStyle)

// Where a control docks in its container; alNone leaves it where it was placed.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
Q_ENUM_NS(TResizeStyle)

} // namespace Jorv::Controls
