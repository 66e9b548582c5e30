#pragma once

#include "ObjectEditor/Base.h"
#include "ObjectEditor/Resetable.h"
#include "ObjectEditor/ViewModel.h"
#include "QtPrinters.h"
#include "System/NotifyProperty.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// Edited classes, a fake toolkit that records the layout slots it is asked for, and two
// fake property editors (one for texts, one for Booleans that wants separators).

namespace ObjectEditorTest {

using namespace Jorv::ObjectEditor;

// BaseText reaches TSample by inheritance: in TSample's metaobject it comes before the class's own
// properties, and its enclosing metaobject is that of TSampleBase.
class TSampleBase : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString BaseText READ BaseText WRITE SetBaseText)

public:
    Q_INVOKABLE TSampleBase() = default;
    QString BaseText() const { return m_baseText; }
    void SetBaseText(const QString &value) { m_baseText = value; }

private:
    QString m_baseText;
};

// One property of each kind that the automatic description tells apart.
class TSample : public TSampleBase
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(Jorv::ObjectEditor::TFileName File READ File WRITE SetFile)
    Q_PROPERTY(Jorv::ObjectEditor::TDirectoryName Folder READ Folder WRITE SetFolder)
    Q_PROPERTY(bool Flag READ Flag WRITE SetFlag)
    Q_PROPERTY(TKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(QObject *Child READ Child)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)

public:
    // Declared out of value order: the pick list lists them by value.
    enum TKind { kdHigh = 2, kdLow = 0, kdMiddle = 1 };
    // The metaobject keeps the keys as declared, kdHigh, kdLow, kdMiddle, while by value they run
    // kdLow 0, kdMiddle 1, kdHigh 2. The two orders differ on purpose, so a list that was not
    // sorted shows.
    Q_ENUM(TKind)
    enum TOption { opFirst = 0x1, opSecond = 0x2, opThird = 0x4 };
    // Single-bit constants, so opFirst with opThird is 0x1 + 0x4 = 5 and the metaobject reports
    // the property as a flag type.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

    Q_INVOKABLE TSample() = default;
    // From here on the getters return constants and the setters drop their argument. The class is
    // there for its property declarations; a value written to it cannot be read back.
    QString Text() const { return {}; }
    void SetText(const QString &) {}
    TFileName File() const { return {}; }
    void SetFile(const TFileName &) {}
    TDirectoryName Folder() const { return {}; }
    void SetFolder(const TDirectoryName &) {}
    bool Flag() const { return false; }
    void SetFlag(bool) {}
    TKind Kind() const { return kdLow; }
    void SetKind(TKind) {}
    TOptions Options() const { return {}; }
    void SetOptions(TOptions) {}
    // Has no setter and no WRITE in its declaration, so the property is read-only, and its value
    // is null.
    QObject *Child() const { return nullptr; }
    double Ratio() const { return 0; }
    void SetRatio(double) {}
};

// Derives from QObject directly, so it has no change notification. Its enum starts at 1: no
// constant stands for 0.
class TSampleBadEnum : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TLevel Level READ Level WRITE SetLevel)

public:
    enum TLevel { lvOne = 1, lvTwo = 2 };
    Q_ENUM(TLevel)

    Q_INVOKABLE TSampleBadEnum() = default;
    TLevel Level() const { return lvOne; }
    void SetLevel(TLevel) {}
};

// The object that the form tests edit; Reset puts the defaults back.
class TSettingsSample : public Jorv::System::TNotifyPropertyChanged, public IResetable
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(QString Path READ Path WRITE SetPath)

public:
    Q_INVOKABLE TSettingsSample() = default;

    QString Name() const { return m_name; }
    void SetName(const QString &value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    double Ratio() const { return m_ratio; }
    // Stores without a notification, as SetPath does; only Name and Enabled announce a change.
    void SetRatio(double value) { m_ratio = value; }
    QString Path() const { return m_path; }
    void SetPath(const QString &value) { m_path = value; }

    // Goes through the setters, so observers hear of each value that really changes. On a new
    // object both do, from "" to "default" and from false to true; a second Reset is silent. Ratio
    // and Path keep what they hold.
    void Reset() override
    {
        SetName(QStringLiteral("default"));
        SetEnabled(true);
    }

private:
    QString m_name;
    bool m_enabled = false;
    double m_ratio = 0;
    QString m_path;
};

inline void TSettingsSample::SetName(const QString &value)
{
    // An equal value ends here, which also stops a control and the object from answering each
    // other's updates without end.
    if (value == m_name)
        return;
    // Stored first, so observers reading Name() during the notification get the new text.
    m_name = value;
    NotifyPropertyChanged(QStringLiteral("Name"));
}

inline void TSettingsSample::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    NotifyPropertyChanged(QStringLiteral("Enabled"));
}

// Declared ahead because the helper holds a pointer to the toolkit, while the toolkit's
// CreateHelper builds the helper.
class TFakeObjectEditor;

class TFakeEditorHelper : public TObjectEditorHelper
{
    Q_OBJECT

public:
    TFakeEditorHelper(QObject *owner, TFakeObjectEditor *toolkit)
        : TObjectEditorHelper(owner)
        , m_toolkit(toolkit)
    {}

    void BufferChanged(QObject *sender, const QString &propertyName) override;
    void MapListBoxToPageControl() override;

    // (sender is the buffer, property name) of every call, "" for reloads.
    QStringList BufferChanges;

private:
    // Not owned; the toolkit has to outlive any call that records through it.
    TFakeObjectEditor *m_toolkit;
};

// Records every slot call as a line of text; containers are plain widgets.
class TFakeObjectEditor : public TObjectEditor
{
public:
    // The object editor in use while it lives; one at a time.
    TFakeObjectEditor()
    {
        // The editor that was in use is kept and put back by the destructor, so a test leaves the
        // program as it found it.
        m_previous = SetObjectEditor(this);
        s_current = this;
    }
    ~TFakeObjectEditor() override
    {
        SetObjectEditor(m_previous);
        // Cleared rather than set back to an earlier fake, hence the rule of one at a time.
        s_current = nullptr;
    }

    // Null while no fake toolkit lives, so callers have to check.
    static TFakeObjectEditor *Current() { return s_current; }

    void CreateListBox(QWidget *, TObjectEditorHelper *) override { Record("CreateListBox"); }
    void ClearContainer(QWidget *) override { Record("ClearContainer"); }
    QWidget *CreatePropertyContainer(QWidget *groupContainer, TProperty *property,
                                     TPropertyEditorClass, TObjectEditorHelper *) override
    {
        Record("CreatePropertyContainer " + property->Name());
        // Parented to the group container, which deletes it; the other row, label and page widgets
        // are owned by their parents in the same way.
        return new QWidget(groupContainer);
    }
    void CreatePageControl(QWidget *container, TObjectEditorHelper *helper, bool showTabs,
                           const TObjectEditorContextRef &) override
    {
        Record(QStringLiteral("CreatePageControl tabs=%1").arg(showTabs));
        // Taken by reference: the container must be stored in the helper's own page, not in a
        // copy.
        for (TEditorPage &page : helper->Pages())
            page.Container = new QWidget(container);
    }
    QWidget *CreateLabel(TProperty *property, QWidget *row, TObjectEditorHelper *) override
    {
        Record("CreateLabel " + property->Name());
        return new QWidget(row);
    }
    void SetPropertyHint(TProperty *property, QWidget *) override
    {
        Record("SetPropertyHint " + property->Name());
    }
    void AlignLabelList(const TLabelList &labels) override
    {
        // Only the number of labels is recorded, not which ones.
        Record(QStringLiteral("AlignLabelList %1").arg(labels.size()));
    }
    void SetContainerTitle(QWidget *, TObjectViewModel *viewModel) override
    {
        Record("SetContainerTitle " + viewModel->Title());
    }
    void FitContainer(QWidget *, TObjectViewModel *) override { Record("FitContainer"); }
    void CreateButtons(QWidget *, TObjectEditorHelper *, bool ok, bool cancel, bool apply,
                       bool reset) override
    {
        // One digit per button in the order ok, cancel, apply, reset: a form without a reset
        // button gives "CreateButtons 1110".
        Record(QStringLiteral("CreateButtons %1%2%3%4").arg(ok).arg(cancel).arg(apply).arg(reset));
    }
    QWidget *CreateGroup(QWidget *pageContainer, const QString &groupName, bool alignToClient,
                         TObjectEditorHelper *) override
    {
        Record(QStringLiteral("CreateGroup '%1' align=%2").arg(groupName).arg(alignToClient));
        return new QWidget(pageContainer);
    }
    TObjectEditorHelper *CreateHelper(QWidget *container) override
    {
        Record("CreateHelper");
        // The container is passed as owner; ShowFormContainer later looks for the helper among the
        // container's children.
        return new TFakeEditorHelper(container, this);
    }
    void FinishGroup(QWidget *, const QList<QWidget *> &rows) override
    {
        Record(QStringLiteral("FinishGroup %1").arg(rows.size()));
    }
    void AddSeparator(QWidget *, TObjectEditorHelper *) override { Record("AddSeparator"); }
    QWidget *CreateFormContainer(const QString &name) override
    {
        Record("CreateFormContainer " + name);
        // Has no parent, so whoever receives it must delete it.
        return new QWidget;
    }
    // The user's part: what OnShow does to the built view, and whether it accepted.
    bool ShowFormContainer(QWidget *container) override
    {
        Record("ShowFormContainer");
        auto *helper = container->findChild<TFakeEditorHelper *>();
        // Without OnShow the form counts as not accepted. The helper passed on is null when the
        // container has none.
        return OnShow ? OnShow(helper) : false;
    }

    void Record(const QString &call) { Calls.append(call); }

    QStringList Calls;
    std::function<bool(TFakeEditorHelper *)> OnShow;

private:
    TObjectEditor *m_previous = nullptr;
    static inline TFakeObjectEditor *s_current = nullptr;
};

inline void TFakeEditorHelper::BufferChanged(QObject *sender, const QString &propertyName)
{
    // The comparison is written as 1 or 0, so a change of Name in the buffer gives "1 Name". A
    // reload has an empty name and leaves "1 " with its trailing space.
    BufferChanges.append(QStringLiteral("%1 %2").arg(sender == Buffer()).arg(propertyName));
}

inline void TFakeEditorHelper::MapListBoxToPageControl()
{
    // Defined after TFakeObjectEditor because Record needs the complete class.
    m_toolkit->Record("MapListBoxToPageControl");
}

// Takes text properties.
class TFakeTextEditor : public TPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TFakeTextEditor() = default;
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *) const override
    {
        // An exact comparison of types: of TSample's properties, a QString such as Text matches,
        // while Kind or Ratio does not.
        return propInfo.metaType() == QMetaType::fromType<QString>();
    }
    void AddPropertyEditor(const QMetaObject *, const QString &propertyName, TProperty *,
                           QWidget *, TObjectEditorHelper *) const override
    {
        // The registration outlives each fake toolkit, so with none alive the call does nothing.
        // No widget is created in either case.
        if (TFakeObjectEditor::Current())
            TFakeObjectEditor::Current()->Record("AddPropertyEditor " + propertyName);
    }
};

// Takes Boolean properties and wants separators around its rows.
class TFakeSwitchEditor : public TFakeTextEditor
{
    Q_OBJECT

public:
    // AddPropertyEditor is inherited, so a Boolean row is recorded with the same wording as a text
    // row.
    Q_INVOKABLE TFakeSwitchEditor() = default;
    bool HandlesProperty(const QMetaProperty &propInfo, TProperty *) const override
    {
        return propInfo.metaType() == QMetaType::fromType<bool>();
    }
    bool RequiresSeparators() const override { return true; }
};

// Registers the two fake editors once; later registrations win, so they take their
// types before any editor the program registered at start.
inline void RegisterFakeEditors()
{
    // The static is initialized on the first call only, so later calls add no duplicates. The two
    // editors claim different types, so their order does not matter.
    static const bool registered = [] {
        TObjectEditor::RegisterPropertyEditor(&TFakeTextEditor::staticMetaObject);
        TObjectEditor::RegisterPropertyEditor(&TFakeSwitchEditor::staticMetaObject);
        return true;
    }();
    (void)registered;
}

// A context that hands out a prepared description.
class TPreparedContext : public TObjectEditorContext
{
public:
    explicit TPreparedContext(std::function<void(TObjectViewModel &)> describe = {})
        : m_describe(std::move(describe))
    {}
    TObjectViewModel *CreateViewModel(const QMetaObject *) override
    {
        // With no description function the result is null, so the context offers no view model of
        // its own.
        if (!m_describe)
            return nullptr;
        // Held by the unique_ptr while the function fills it, so an exception there leaks nothing;
        // release then hands it to the caller.
        auto viewModel = std::make_unique<TObjectViewModel>();
        m_describe(*viewModel);
        return viewModel.release();
    }

private:
    std::function<void(TObjectViewModel &)> m_describe;
};

} // namespace ObjectEditorTest

Q_DECLARE_OPERATORS_FOR_FLAGS(ObjectEditorTest::TSample::TOptions)
