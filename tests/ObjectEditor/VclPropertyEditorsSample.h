/*
 * Declares the fixture for testing single property editors: an observable object with many
 * property types, a settings fake and a view over both. A test passes a function that adds rows to
 * TPropEditView, which builds the view through TPropEditContext and then exposes the buffer, the
 * row widgets and the helpers for checks. The object's properties are mostly generated by a macro,
 * so that each setter announces a real change under the property's own name. The settings object
 * is shared by the whole process, so values set in one test are still there in the next.
 */
#pragma once

#include "Data/Identifier.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/ViewModel.h"
#include "System/NotifyProperty.h"
#include "UI/Graphics.h"
#include "UI/SettingsIntfVcl.h"
#include "VclEditFormTestSupport.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// An object with one property of every kind the windowed editors tell apart, a fake of
// the UI settings, and a context that gives each row the editor that the program's
// registration order chooses, without touching the test program's shared registry.
namespace PropEditSample {

// Generates getter, setter and field for one property. PROPEDIT_MEMBER(int, Count) gives Count(),
// SetCount() and m_Count, which starts at 0, and SetCount(0) on a new object sends no notice. The
// stringised name keeps the notice in step with the property. The expansion ends in a private
// section, so a public declaration placed after it needs its own access label.
#define PROPEDIT_MEMBER(Type, Name)                                                                \
public:                                                                                            \
    Type Name() const { return m_##Name; }                                                         \
    void Set##Name(const Type &value)                                                              \
    {                                                                                              \
        if (value == m_##Name)                                                                     \
            return;                                                                                \
        m_##Name = value;                                                                          \
        NotifyPropertyChanged(QStringLiteral(#Name));                                              \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type m_##Name{};

// Some types appear more than once on purpose: QString in Name, Notes, Choice and Command,
// QStringList in Lines and Fields, TKind in Kind and Mode. An editor is asked with both the meta
// property and the described row, so rows over the same type can end up with different editors.
class TPropEditObject : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
    Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(qint64 Big READ Big WRITE SetBig)
    Q_PROPERTY(quint32 Plain READ Plain WRITE SetPlain)
    Q_PROPERTY(Jorv::UI::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(Jorv::Data::TIdentString Ident READ Ident WRITE SetIdent)
    Q_PROPERTY(QString Notes READ Notes WRITE SetNotes)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(Jorv::ObjectEditor::TFileName File READ File WRITE SetFile)
    Q_PROPERTY(Jorv::ObjectEditor::TDirectoryName Folder READ Folder WRITE SetFolder)
    Q_PROPERTY(TKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(TKind Mode READ Mode WRITE SetMode)
    Q_PROPERTY(QString Choice READ Choice WRITE SetChoice)
    Q_PROPERTY(QStringList Fields READ Fields WRITE SetFields)
    Q_PROPERTY(QString Command READ Command WRITE SetCommand)
    Q_PROPERTY(Jorv::UI::TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)

public:
    // The values run from 0, so a value-initialised Kind or Mode starts as kdLow.
    enum TKind { kdLow, kdMiddle, kdHigh };
    // Puts the enumerator names into the meta-object, where an editor can read them at run time.
    Q_ENUM(TKind)
    enum TOption { opFirst = 0x1, opSecond = 0x2, opThird = 0x4 };
    // Each option is a bit of its own, so a set is their sum: opFirst with opThird is 0x5.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

    Q_INVOKABLE TPropEditObject();
    // Written by hand rather than with the macro, because the setter has to copy the font's
    // content instead of the pointer.
    Jorv::UI::TFont *Font() const { return m_font; }
    void SetFont(Jorv::UI::TFont *font);

    // The names must match the READ and WRITE entries of the Q_PROPERTY lines above, which refer
    // to the generated methods.
    PROPEDIT_MEMBER(bool, Flag)
    PROPEDIT_MEMBER(TOptions, Options)
    PROPEDIT_MEMBER(int, Count)
    PROPEDIT_MEMBER(qint64, Big)
    PROPEDIT_MEMBER(quint32, Plain)
    PROPEDIT_MEMBER(Jorv::UI::TColor, Color)
    PROPEDIT_MEMBER(QString, Name)
    PROPEDIT_MEMBER(Jorv::Data::TIdentString, Ident)
    PROPEDIT_MEMBER(QString, Notes)
    PROPEDIT_MEMBER(QStringList, Lines)
    PROPEDIT_MEMBER(Jorv::ObjectEditor::TFileName, File)
    PROPEDIT_MEMBER(Jorv::ObjectEditor::TDirectoryName, Folder)
    PROPEDIT_MEMBER(TKind, Kind)
    PROPEDIT_MEMBER(TKind, Mode)
    PROPEDIT_MEMBER(QString, Choice)
    PROPEDIT_MEMBER(QStringList, Fields)
    PROPEDIT_MEMBER(QString, Command)
    PROPEDIT_MEMBER(double, Ratio)

private:
    // Created in the constructor and not replaced afterwards; SetFont only assigns into it.
    Jorv::UI::TFont *m_font;
};

// The four settings the memo rows follow, observable; everything else answers defaults.
class TPropEditSettings : public Jorv::System::TNotifyPropertyChanged, public Jorv::UI::IUISettings
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TFont *EditorFont READ EditorFontObject)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

public:
    // Gives the editor font a fixed name and size.
    TPropEditSettings();
    // The one instance, registered as the settings service on first use.
    static TPropEditSettings &Instance();

    // The same font as EditorFont(), but as the pointer that the EditorFont property is declared
    // with.
    Jorv::UI::TFont *EditorFontObject() { return &m_editorFont; }
    void SetApplicationFont(const Jorv::UI::TFont &) override {}
    void SetMenuFont(const Jorv::UI::TFont &) override {}
    // Assigned in place, so pointers and references handed out earlier see the new font.
    void SetEditorFont(const Jorv::UI::TFont &value) override { m_editorFont.Assign(value); }
    // The application and menu fonts share one object, so a change made through either reference
    // shows in both. Their setters above drop the value.
    Jorv::UI::TFont &ApplicationFont() override { return m_other; }
    Jorv::UI::TFont &MenuFont() override { return m_other; }
    Jorv::UI::TFont &EditorFont() override { return m_editorFont; }
    // From here on a setter with an empty body discards its value and its getter keeps answering
    // the constant. Code that writes such a setting and reads it back will not see the change.
    bool ShowFilter() const override { return false; }
    void SetShowFilter(bool) override {}
    bool CellSelect() const override { return false; }
    void SetCellSelect(bool) override {}
    bool ShowCellHints() const override { return false; }
    void SetShowCellHints(bool) override {}
    bool CellAutoHeight() const override { return false; }
    void SetCellAutoHeight(bool) override {}
    bool ShowImages() const override { return false; }
    void SetShowImages(bool) override {}
    bool ShowNullValues() const override { return false; }
    void SetShowNullValues(bool) override {}
    bool ShowHyperlinks() const override { return false; }
    void SetShowHyperlinks(bool) override {}
    bool ThumbTracking() const override { return false; }
    void SetThumbTracking(bool) override {}
    int MaxTextSize() const override { return 1; }
    Jorv::UI::TShowResults ShowResults() const override { return Jorv::UI::srGrid; }
    void SetMaxTextSize(int) override {}
    void SetShowResults(Jorv::UI::TShowResults) override {}
    // This getter, like those of TabWidth and SmartTabs, serves both the interface and the
    // Q_PROPERTY of the same name, so the two views of a setting cannot differ.
    bool WordWrap() const override { return m_wordWrap; }
    void SetWordWrap(bool value) override;
    int TabWidth() const override { return m_tabWidth; }
    void SetTabWidth(int value) override;
    bool AutoSaveFiles() const override { return false; }
    void SetAutoSaveFiles(bool) override {}
    bool ShowEditButtons() const override { return false; }
    void SetShowEditButtons(bool) override {}
    bool HighlightSuspiciousValues() const override { return false; }
    void SetHighlightSuspiciousValues(bool) override {}
    bool LargeToolbarIcons() const override { return false; }
    void SetLargeToolbarIcons(bool) override {}
    bool SmartTabs() const override { return m_smartTabs; }
    void SetSmartTabs(bool value) override;
    // Returns a modifiable reference, so the list behind it is kept in static storage.
    Jorv::System::TJorvObjectListBase &Highlighters() override;
    void SetHighlighters(const Jorv::System::TJorvObjectListBase &) override {}
    bool ImmediateEditor() const override { return false; }
    void SetImmediateEditor(bool) override {}
    Jorv::UI::TJorvHorzAlignment HorzAlignment() const override { return Jorv::UI::taDefault; }
    Jorv::UI::TJorvVertAlignment VertAlignment() const override { return Jorv::UI::taVDefault; }
    void SetHorzAlignment(Jorv::UI::TJorvHorzAlignment) override {}
    void SetVertAlignment(Jorv::UI::TJorvVertAlignment) override {}
    bool AlignmentFixed() const override { return false; }
    void SetAlignmentFixed(bool) override {}

private:
    Jorv::UI::TFont m_editorFont;
    Jorv::UI::TFont m_other;
    // The starting values matter for tests: setting the tab width to 4 on a fresh instance is no
    // change and sends no notice, while setting it to 8 does.
    int m_tabWidth = 4;
    bool m_smartTabs = false;
    bool m_wordWrap = false;
};

// The windowed editors in the program's registration order.
const QList<const QMetaObject *> &PropEditEditorClasses();
// The editor the registration order chooses for the property: the last registered that
// takes it; null when none does.
const QMetaObject *PropEditChoose(const QString &propertyName, Jorv::ObjectEditor::TProperty *property);

// Describes the rows the test asks for and gives each the chosen editor.
class TPropEditContext : public Jorv::ObjectEditor::TObjectEditorContext
{
public:
    // Must hold a function before CreateViewModel runs. It receives the empty model and may also
    // set an editor class on a row, which is then kept.
    std::function<void(Jorv::ObjectEditor::TObjectViewModel &)> Describe;
    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override;
};

// A built embedded view of a TPropEditObject with the rows Describe adds; the buffer is
// a copy of Source.
struct TPropEditView
{
    // Builds the complete view, with the source already set, so the buffer and the rows can be
    // used as soon as the constructor returns. The read-only state applies to the context, not to
    // single rows.
    explicit TPropEditView(std::function<void(Jorv::ObjectEditor::TObjectViewModel &)> describe,
                           bool readOnly = false);
    ~TPropEditView();
    // The copy that the editors write to; the source member is a separate object.
    TPropEditObject &Buffer() const;
    QWidget *Row(const QString &propertyName) const;
    // Searches the container and its descendants for a child of this type and object name; null
    // when either does not match, so a test should check the result first.
    template <class T>
    T *Find(const QString &objectName) const
    {
        return container->findChild<T *>(objectName);
    }
    // Searches below the helper by type alone. With several rows of the same kind it returns just
    // one of them, so it suits views with a single such row.
    template <class T>
    T *Helper() const
    {
        return helper->findChild<T *>();
    }

    VclEditFormTests::VclEditorInUse editorInUse; // Outlives the view.
    // Members are destroyed in reverse order, so the container with its widgets goes before
    // editorInUse. Keep this order when adding members.
    std::unique_ptr<QWidget> container;
    TPropEditObject source;
    // Set by the constructor through MakeObjectView and not deleted here.
    Jorv::ObjectEditor::TObjectEditorHelper *helper = nullptr;
};

} // namespace PropEditSample

// Without these operators, joining two TOption values with | would give a plain integer, which
// does not convert to TOptions implicitly.
Q_DECLARE_OPERATORS_FOR_FLAGS(PropEditSample::TPropEditObject::TOptions)
