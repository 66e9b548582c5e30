#pragma once

#include "Controls/SynMemoDX.h"
#include "System/Platform/Method.h"

#include <QFlags>
#include <QHash>
#include <QKeyCombination>

namespace Jorv::Controls {

// The editing options of the code editor, by their long-standing bit values.
enum TSynEditorOption : quint32 {
    eoAltSetsColumnMode = 0x1,
    eoAutoIndent = 0x2,
    eoAutoSizeMaxScrollWidth = 0x4,
    eoDragDropEditing = 0x10,
    eoDropFiles = 0x20,
    eoEnhanceHomeKey = 0x40,
    eoEnhanceEndKey = 0x80,
    eoGroupUndo = 0x100,
    eoHideShowScrollbars = 0x400,
    eoKeepCaretX = 0x800,
    eoShowScrollHint = 0x80000,
    eoSmartTabDelete = 0x200000,
    eoSmartTabs = 0x400000,
    eoTabIndent = 0x1000000,
    eoTabsToSpaces = 0x2000000,
};
Q_DECLARE_FLAGS(TSynEditorOptions, TSynEditorOption)

// The SQL and script editor. Its positions are UTF-16 offsets, as everywhere else in
// the program; the editor below counts UTF-8 bytes, and this is the one place that
// turns one into the other.
class TJorvSynMemo : public TSynMemoDX
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int TabWidth READ tabWidth WRITE setTabWidth)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    Q_INVOKABLE explicit TJorvSynMemo(QWidget *parent = nullptr);

    // The options a placed editor works with.
    static constexpr quint32 PlacedOptions = 0x3680DF7;

    QString Text() const { return text(); }
    void SetText(const QString &text) { setText(text); }
    bool SmartTabs() const { return FOptions.testFlag(eoSmartTabs); }
    void SetSmartTabs(bool value);
    // Long lines break at word boundaries, or run on under a horizontal scroll bar.
    bool WordWrap() const { return wrapMode() != WrapNone; }
    void SetWordWrap(bool value) { setWrapMode(value ? WrapWord : WrapNone); }
    TSynEditorOptions Options() const { return FOptions; }
    void SetOptions(TSynEditorOptions options);
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

    // A UTF-16 offset inside a surrogate pair counts as the pair's start.
    qsizetype BytePositionOf(qsizetype utf16Position) const;
    qsizetype Utf16PositionOf(qsizetype bytePosition) const;
    // The caret and the selection, as UTF-16 offsets.
    qsizetype CaretPosition() const;
    void SetCaretPosition(qsizetype utf16Position);

    // --- the key table: keys bound to editor commands, ahead of the editor's own keys
    void AddKeystroke(QKeyCombination key, int command);
    // -1 when the key is bound to no command.
    int KeystrokeCommand(QKeyCombination key) const;
    // Announces the command to those who carry it out (CommandProcessed).
    void ExecuteCommand(int command);

signals:
    void CommandProcessed(int command);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void EditorThemeApplied() override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TSynEditorOptions FOptions;
    System::TNotifyEvent FOnResize;
    QHash<QKeyCombination, int> FKeystrokes;
};

} // namespace Jorv::Controls

Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::Controls::TSynEditorOptions)
