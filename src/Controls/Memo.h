/*
 * Gives QPlainTextEdit a set of named properties. Text, font, wrapping and read-only state are
 * read from and written to the base widget, with no copy kept here, so the two cannot drift apart;
 * the change handler is the one value stored.
 */
#pragma once

#include "System/Platform/Method.h"
#include "UI/Graphics.h"

#include <QPlainTextEdit>

namespace Jorv::Controls {

// A plain multi-line text box. It keeps the tab settings of its kind fixed: TabWidth
// reads 2 and SmartTabs false whatever is written.
class TJorvMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ toPlainText WRITE setPlainText)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    Q_INVOKABLE explicit TJorvMemo(QWidget *parent = nullptr);

    QFont Font() const { return font(); }
    void SetFont(const QFont &font) { setFont(font); }
    int TabWidth() const { return 2; }
    void SetTabWidth(int) {}
    bool SmartTabs() const { return false; }
    void SetSmartTabs(bool) {}
    // Wrapping has two states here: a mode other than NoWrap reads as true, and writing true picks
    // WidgetWidth, which wraps at the widget's edge.
    bool WordWrap() const { return lineWrapMode() != NoWrap; }
    void SetWordWrap(bool value) { setLineWrapMode(value ? WidgetWidth : NoWrap); }
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

private:
    System::TNotifyEvent FOnChange;
};

} // namespace Jorv::Controls
