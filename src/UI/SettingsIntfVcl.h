#pragma once

#include "System/Platform/Interface.h"
#include "UI/Graphics.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Jorv::System {
class TJorvObjectListBase;
}

namespace Jorv::UI {

// The enumerations have a namespace of their own so that the meta-object system knows
// their names, which the settings file stores. Properties spell them with that scope.
namespace SettingsEnums {
Q_NAMESPACE

// How the SQL page shows the rows of a query.
enum TShowResults { srGrid, srText, srTextRecords };
Q_ENUM_NS(TShowResults)

// Alignment of the text in grid cells; the Default members leave it to the column.
enum TJorvHorzAlignment { taLeftJustify, taRightJustify, taCenter, taDefault };
Q_ENUM_NS(TJorvHorzAlignment)
enum TJorvVertAlignment { taTopJustify, taBottomJustify, taVCenter, taVDefault };
Q_ENUM_NS(TJorvVertAlignment)

} // namespace SettingsEnums
using SettingsEnums::TJorvHorzAlignment;
using SettingsEnums::TJorvVertAlignment;
using SettingsEnums::TShowResults;
using enum SettingsEnums::TJorvHorzAlignment;
using enum SettingsEnums::TJorvVertAlignment;
using enum SettingsEnums::TShowResults;

// What the grids, editors and windows read of the settings. The readers of fonts and of
// the highlighter list give the settings' own objects, which may be changed in place;
// the writers copy what they are given.
class IUISettings : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{F263D053-1D41-4F9A-9A7F-8C962A04B33C}")

    virtual void SetApplicationFont(const TFont &value) = 0;
    virtual void SetMenuFont(const TFont &value) = 0;
    virtual void SetEditorFont(const TFont &value) = 0;
    virtual TFont &ApplicationFont() = 0;
    virtual TFont &MenuFont() = 0;
    virtual TFont &EditorFont() = 0;
    virtual bool ShowFilter() const = 0;
    virtual void SetShowFilter(bool value) = 0;
    virtual bool CellSelect() const = 0;
    virtual void SetCellSelect(bool value) = 0;
    virtual bool ShowCellHints() const = 0;
    virtual void SetShowCellHints(bool value) = 0;
    virtual bool CellAutoHeight() const = 0;
    virtual void SetCellAutoHeight(bool value) = 0;
    virtual bool ShowImages() const = 0;
    virtual void SetShowImages(bool value) = 0;
    virtual bool ShowNullValues() const = 0;
    virtual void SetShowNullValues(bool value) = 0;
    virtual bool ShowHyperlinks() const = 0;
    virtual void SetShowHyperlinks(bool value) = 0;
    virtual bool ThumbTracking() const = 0;
    virtual void SetThumbTracking(bool value) = 0;
    // Megabytes.
    virtual int MaxTextSize() const = 0;
    virtual TShowResults ShowResults() const = 0;
    virtual void SetMaxTextSize(int value) = 0;
    virtual void SetShowResults(TShowResults value) = 0;
    virtual bool WordWrap() const = 0;
    virtual void SetWordWrap(bool value) = 0;
    virtual int TabWidth() const = 0;
    virtual void SetTabWidth(int value) = 0;
    virtual bool AutoSaveFiles() const = 0;
    virtual void SetAutoSaveFiles(bool value) = 0;
    virtual bool ShowEditButtons() const = 0;
    virtual void SetShowEditButtons(bool value) = 0;
    virtual bool HighlightSuspiciousValues() const = 0;
    virtual void SetHighlightSuspiciousValues(bool value) = 0;
    virtual bool LargeToolbarIcons() const = 0;
    virtual void SetLargeToolbarIcons(bool value) = 0;
    virtual bool SmartTabs() const = 0;
    virtual void SetSmartTabs(bool value) = 0;
    // The TJorvSyntaxHighlighterList of the control wrappers, which this library cannot
    // name.
    virtual System::TJorvObjectListBase &Highlighters() = 0;
    virtual void SetHighlighters(const System::TJorvObjectListBase &value) = 0;
    virtual bool ImmediateEditor() const = 0;
    virtual void SetImmediateEditor(bool value) = 0;
    virtual TJorvHorzAlignment HorzAlignment() const = 0;
    virtual TJorvVertAlignment VertAlignment() const = 0;
    virtual void SetHorzAlignment(TJorvHorzAlignment value) = 0;
    virtual void SetVertAlignment(TJorvVertAlignment value) = 0;
    virtual bool AlignmentFixed() const = 0;
    virtual void SetAlignmentFixed(bool value) = 0;
};

// The registered service; raises "Service factory not found for " and the identifier
// when nothing serves it. The look-ups of both settings interfaces are in
// SettingsServices.cpp.
std::shared_ptr<IUISettings> UISettings();

} // namespace Jorv::UI
