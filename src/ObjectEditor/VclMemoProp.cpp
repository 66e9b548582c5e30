/*
 * Builds the editor row for string lists and multi-line strings: a plain memo, or a code editor
 * when the property has a "Syntax" value. AddPropertyEditor creates the widgets and hands the
 * memo, the property name and a list flag to a TMemoPropertyHelper. Once a source is attached,
 * that helper binds the memo and the source property in both directions, ties the memo to the
 * editor settings and listens to the highlighter list. Detaching removes those ties again, so
 * attach and detach have to stay mirror images.
 */
#include "ObjectEditor/VclMemoProp.h"

#include "Binding/Action.h"
#include "Binding/Converters.h"
#include "Binding/Properties.h"
#include "Controls/DockLayout.h"
#include "Controls/Panel.h"
#include "Data/Identifier.h"
#include "ObjectEditor/VclMemoHighlighting.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "System/Services.h"
#include "UI/Graphics.h"
#include "UI/SettingsIntfVcl.h"
#include "UI/TextPopupIntf.h"
#include "UI/ToolsVcl.h"

#include <QFrame>
#include <QMouseEvent>

#include <Qsci/qscilexer.h>

namespace Jorv::UI {

std::shared_ptr<IJorvTextPopup> JorvTextPopup()
{
    return System::FindService<IJorvTextPopup>();
}

} // namespace Jorv::UI

namespace Jorv::ObjectEditor {

namespace {

QStringList memoLinesOf(const QString &text)
{
    // Splitting an empty string would give one empty line, so empty text is answered with an empty
    // list. A list holding a single empty string therefore also reads back as empty.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text with CR LF breaks keeps its CR after the split: "a\r\nb" arrives here as "a\r" and "b"
    // and leaves as "a" and "b".
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

bool memoIsText(const QMetaProperty &propInfo)
{
    // An identifier string counts as text too, so it can have a memo when its property is
    // multi-line.
    const QMetaType type = propInfo.metaType();
    return type == QMetaType::fromType<QString>() || type == QMetaType::fromType<Data::TIdentString>();
}

} // namespace

TVclMemo::TVclMemo(QWidget *parent) : TJorvMemo(parent) {}

QStringList TVclMemo::Lines() const
{
    return memoLinesOf(toPlainText());
}

void TVclMemo::SetLines(const QStringList &lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

TVclSynMemo::TVclSynMemo(QWidget *parent) : TJorvSynMemo(parent)
{
    // Passes the editor's own change signal on as OnChange, the event that SourceAttached names
    // for writing the memo back to the source.
    connect(this, &QsciScintilla::textChanged, this, [this] { FOnChange(this); });
}

QStringList TVclSynMemo::Lines() const
{
    return memoLinesOf(text());
}

void TVclSynMemo::SetLines(const QStringList &lines)
{
    // An item that itself contains a line feed comes back from Lines as two items.
    setText(lines.join(QLatin1Char('\n')));
}

void TVclSynMemo::SetFont(const QFont &font)
{
    // The editor's own setter leaves the widget's font alone once a highlighter is
    // attached; the widget keeps it too, so that Font reads back what was set.
    setFont(font);
    QWidget::setFont(font);
    // Style -1 addresses all styles of the highlighter, which otherwise paints the text in its own
    // fonts.
    if (QsciLexer *const highlighter = lexer())
        highlighter->setFont(font, -1);
    setMarginsFont(font);
}

bool TVclSynMemo::GutterVisible() const
{
    return marginLineNumbers(0) && marginWidth(0) > 0;
}

void TVclSynMemo::mousePressEvent(QMouseEvent *event)
{
    // The editor handles the press first, so its caret and selection are up to date before a popup
    // can open.
    TJorvSynMemo::mousePressEvent(event);
    if (OnMouseDown)
        OnMouseDown(event->buttons() | event->button());
}

void TMemoPropertyHelper::MemoMouseDown(Qt::MouseButtons buttons)
{
    if (!buttons.testFlag(Qt::RightButton))
        return;
    if (const auto popup = UI::JorvTextPopup())
        popup->Popup();
}

void TMemoPropertyHelper::HighlightersChange(QObject *)
{
    // A plain memo fails the cast, and a code editor for a syntax other than SQL has no lexer;
    // both are left alone.
    if (auto *const memo = qobject_cast<TVclSynMemo *>(Memo.data()); memo && memo->lexer())
        MemoHighlighting().ApplyEditorTheme(memo->lexer());
}

void TMemoPropertyHelper::SourceAttached()
{
    // AddPropertyEditor must have set Memo by now. The check comes before the test for a source,
    // so a missing memo is reported even without one.
    PropEditAssert(Memo != nullptr, QStringLiteral("the memo of property %1 is missing").arg(PropertyName()));
    if (!Source())
        return;
    // The same choice serves both directions: a string list travels through Lines, a string
    // through Text.
    const QString memoProperty = ListProperty ? QStringLiteral("Lines") : QStringLiteral("Text");
    Binding::PropertyBinding().Add(Source(), PropertyName(), Memo, memoProperty);
    Binding::PropertyBinding().Add(Memo, memoProperty, Source(), PropertyName(), QStringLiteral("OnChange"));
    const auto settings = UI::UISettings();
    // The settings are reached through an interface, so the cast finds the object behind it;
    // without settings the result is null and the memo keeps its own font and tabs.
    if (auto *const settingsObject = dynamic_cast<QObject *>(settings.get())) {
        Binding::PropertyBinding().Add(settingsObject, QStringLiteral("EditorFont"), Memo, QStringLiteral("Font"));
        Binding::PropertyBinding().Add(settingsObject, QStringLiteral("TabWidth"), Memo, QStringLiteral("TabWidth"));
        Binding::PropertyBinding().Add(settingsObject, QStringLiteral("SmartTabs"), Memo, QStringLiteral("SmartTabs"));
        Binding::PropertyBinding().Add(settingsObject, QStringLiteral("WordWrap"), Memo, QStringLiteral("WordWrap"));
    }
    // The list is remembered so that SourceDetaching unhooks from the very object hooked here; the
    // guarded pointer turns null if the list is destroyed first.
    FHighlighterList = MemoHighlighting().HighlighterList();
    if (FHighlighterList)
        Binding::ActionBinding().Add(FHighlighterList, QStringLiteral("OnChange"), this,
                                     QStringLiteral("HighlightersChange"));
}

void TMemoPropertyHelper::SourceDetaching(QObject *)
{
    if (FHighlighterList)
        Binding::ActionBinding().Remove(FHighlighterList, QStringLiteral("OnChange"), this,
                                        QStringLiteral("HighlightersChange"));
    FHighlighterList = nullptr;
    // Drops the bindings to the settings along with those to the source, since the memo takes part
    // in them all.
    if (Memo)
        Binding::PropertyBinding().RemoveBindingsForObject(Memo);
}

TVclMemoPropertyEditor::TVclMemoPropertyEditor() = default;

bool TVclMemoPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const
{
    // A string list qualifies by its type alone; a string must also be described by a
    // TStringProperty that is multi-line.
    if (propInfo.metaType() == QMetaType::fromType<QStringList>())
        return true;
    const auto *const text = qobject_cast<TStringProperty *>(property);
    return memoIsText(propInfo) && text && text->MultiLine();
}

void TVclMemoPropertyEditor::AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                                               TProperty *property, QWidget *container,
                                               TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const propertyHelper = new TMemoPropertyHelper(helper);
    auto *const panel = PropEditAdd<Controls::TJorvPanel>(row, Controls::alClient);
    PropEditDock(panel);
    auto *const frame = new QFrame(panel);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setObjectName(QStringLiteral("pnlMemoFrame"));
    PropEditDockControl(panel, frame, Controls::alClient);
    // One pixel on each side keeps the memo off the frame's sunken line.
    PropEditDock(frame)->SetPadding(QMargins(1, 1, 1, 1));
    const bool readOnly = PropEditReadOnly(property);
    const QString syntax = property->GetValue(QStringLiteral("Syntax"));
    QWidget *memo = nullptr;
    // Any "Syntax" value selects the code editor, but only "SQL", in any letter case, brings a
    // highlighter.
    if (!syntax.isEmpty()) {
        auto *const synMemo = new TVclSynMemo(frame);
        synMemo->setReadOnly(readOnly);
        if (syntax.compare(u"SQL", Qt::CaseInsensitive) == 0) {
            QsciLexer *const highlighter = MemoHighlighting().CreateSQLiteHighlighter(synMemo);
            if (highlighter) {
                synMemo->setLexer(highlighter);
                MemoHighlighting().ApplyEditorTheme(highlighter);
            }
        }
        // The gutter is shown unless "ShowGutter" is explicitly false. Its width is that of ten
        // zeros, so it follows the font rather than a pixel count.
        if (!property->IsFalse(QStringLiteral("ShowGutter"))) {
            synMemo->setMarginLineNumbers(0, true);
            synMemo->setMarginWidth(0, QString(10, QLatin1Char('0')));
        } else {
            synMemo->setMarginLineNumbers(0, false);
            synMemo->setMarginWidth(0, 0);
        }
        synMemo->setMarginWidth(1, 0);
        // Only the part after the last "::" is kept: class "A::B::TItem" with property "Script"
        // gives "TItem.Script".
        synMemo->FIdent = QString::fromLatin1(sourceClass ? sourceClass->className() : "")
                              .section(QStringLiteral("::"), -1)
                          + QLatin1Char('.') + propertyName;
        synMemo->setFrameShape(QFrame::NoFrame);
        synMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        synMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        synMemo->OnMouseDown = [propertyHelper](Qt::MouseButtons buttons) { propertyHelper->MemoMouseDown(buttons); };
        memo = synMemo;
    } else {
        auto *const plain = new TVclMemo(frame);
        plain->setReadOnly(readOnly);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo = plain;
    }
    memo->setObjectName(QStringLiteral("mm") + propertyName);
    PropEditDockControl(frame, memo, Controls::alClient);
    memo->setProperty("AlignWithMargins", false);
    UI::SetAlignedMargins(memo, 0, 0, 0, 0);
    // The helper reads these three when a source is attached, so they must be filled in before
    // that happens.
    propertyHelper->ListProperty = PropEditProperty(sourceClass, propertyName).metaType()
                                   == QMetaType::fromType<QStringList>();
    propertyHelper->SetPropertyName(propertyName);
    propertyHelper->Memo = memo;
}

} // namespace Jorv::ObjectEditor
