#pragma once

// The highlighter framework of the code editors, as the editor component of the design
// had it: token attributes, the highlighter options and the base of every highlighter.
// SynLexerAdapter feeds any highlighter to the editor control.

#include "UI/Graphics.h"

#include <QFlags>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

namespace Jorv::Controls {

// How one kind of token is painted. Background and Foreground are clNone when the
// editor's own colours apply. Name is the key the attribute is stored under; the
// friendly name is what the user sees.
class TSynHighlighterAttributes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TColor Background READ Background WRITE SetBackground)
    Q_PROPERTY(Jorv::UI::TColor Foreground READ Foreground WRITE SetForeground)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    Q_INVOKABLE explicit TSynHighlighterAttributes(QObject *owner = nullptr);
    TSynHighlighterAttributes(const QString &name, const QString &friendlyName,
                              QObject *owner = nullptr);

    const QString &Name() const { return FName; }
    const QString &FriendlyName() const { return FFriendlyName; }

    UI::TColor Background() const { return FBackground; }
    void SetBackground(UI::TColor value);
    UI::TColor Foreground() const { return FForeground; }
    void SetForeground(UI::TColor value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);

    // Colours and style of Source, announced as one change; the names stay.
    void Assign(const TSynHighlighterAttributes &source);

signals:
    void Changed();

private:
    void setAll(UI::TColor background, UI::TColor foreground, TFontStyles style);

    QString FName;
    QString FFriendlyName;
    UI::TColor FBackground = UI::clNone;
    UI::TColor FForeground = UI::clNone;
    TFontStyles FStyle;
};

// What the highlighter tells an editor about the language beyond its tokens.
class TSynEditHighlighterOptions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AutoDetectEnabled READ AutoDetectEnabled WRITE SetAutoDetectEnabled)
    Q_PROPERTY(int AutoDetectLineLimit READ AutoDetectLineLimit WRITE SetAutoDetectLineLimit)
    Q_PROPERTY(QString AutoDetectMatchExpression READ AutoDetectMatchExpression
                   WRITE SetAutoDetectMatchExpression)
    Q_PROPERTY(QString DefaultExtension READ DefaultExtension WRITE SetDefaultExtension)
    Q_PROPERTY(QString LineCommentarEnd READ LineCommentarEnd WRITE SetLineCommentarEnd)
    Q_PROPERTY(QString LineCommentarStart READ LineCommentarStart WRITE SetLineCommentarStart)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    Q_INVOKABLE explicit TSynEditHighlighterOptions(QObject *owner = nullptr);

    bool AutoDetectEnabled() const { return FAutoDetectEnabled; }
    void SetAutoDetectEnabled(bool value) { FAutoDetectEnabled = value; }
    int AutoDetectLineLimit() const { return FAutoDetectLineLimit; }
    void SetAutoDetectLineLimit(int value) { FAutoDetectLineLimit = value; }
    const QString &AutoDetectMatchExpression() const { return FAutoDetectMatchExpression; }
    void SetAutoDetectMatchExpression(const QString &value) { FAutoDetectMatchExpression = value; }
    const QString &DefaultExtension() const { return FDefaultExtension; }
    void SetDefaultExtension(const QString &value) { FDefaultExtension = value; }
    const QString &LineCommentarEnd() const { return FLineCommentarEnd; }
    void SetLineCommentarEnd(const QString &value) { FLineCommentarEnd = value; }
    const QString &LineCommentarStart() const { return FLineCommentarStart; }
    void SetLineCommentarStart(const QString &value) { FLineCommentarStart = value; }
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }

    void Assign(const TSynEditHighlighterOptions &source);

private:
    bool FAutoDetectEnabled = false;
    int FAutoDetectLineLimit = 0;
    QString FAutoDetectMatchExpression;
    QString FDefaultExtension;
    QString FLineCommentarEnd;
    QString FLineCommentarStart;
    QString FTitle;
    bool FVisible = true;
};

// The base of every highlighter. An editor hands it one line at a time with the range
// that the previous line ended in, and reads the line's tokens with Next until GetEol:
//
//     highlighter.SetRange(rangeBefore);
//     highlighter.SetLine(text, lineNumber);      // the first token is ready
//     while (!highlighter.GetEol()) {
//         paint(highlighter.GetTokenPos(), highlighter.GetTokenLength(),
//               highlighter.GetTokenAttribute());
//         highlighter.Next();
//     }
//     rangeAfter = highlighter.GetRange();
//
// Positions are UTF-16 offsets into the line. The line behaves as if a character 0
// followed its last character: scanning that end token puts the position one past the
// line's length, which is GetEol.
//
// Published: "Name" and "Tag" (the component's own), then DefaultFilter, Enabled and
// Options; descendants publish their attributes after these.
class TSynCustomHighlighter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(qint64 Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString DefaultFilter READ DefaultFilter WRITE SetDefaultFilter)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(Jorv::Controls::TSynEditHighlighterOptions *Options READ Options WRITE SetOptions)

public:
    // The indexes of GetDefaultAttribute.
    enum TDefaultAttribute {
        SYN_ATTR_COMMENT = 0,
        SYN_ATTR_IDENTIFIER = 1,
        SYN_ATTR_KEYWORD = 2,
        SYN_ATTR_STRING = 3,
        SYN_ATTR_WHITESPACE = 4,
        SYN_ATTR_SYMBOL = 5,
    };

    Q_INVOKABLE explicit TSynCustomHighlighter(QObject *owner = nullptr);
    ~TSynCustomHighlighter() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &value) { setObjectName(value); }
    qint64 Tag() const { return FTag; }
    void SetTag(qint64 value) { FTag = value; }
    const QString &DefaultFilter() const { return FDefaultFilter; }
    void SetDefaultFilter(const QString &value);
    // Whether the filter differs from the highlighter's own default one.
    bool IsFilterStored() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    TSynEditHighlighterOptions *Options() const { return FOptions; }
    void SetOptions(const TSynEditHighlighterOptions *value);

    // --- scanning
    virtual void SetLine(const QString &line, int lineNumber);
    // Scans the token after the current one.
    virtual void Next();
    virtual bool GetEol() const;
    // The state the scan is in between lines; 0 is the state at the start of a text.
    virtual int GetRange() const;
    virtual void SetRange(int value);
    virtual void ResetRange();
    virtual int GetTokenKind() const;
    virtual QString GetToken() const;
    // The current token's text without a copy; valid until the next SetLine.
    QStringView GetTokenView() const;
    virtual int GetTokenPos() const;
    int GetTokenLength() const;
    // Null for a token that is not painted (the end of the line).
    virtual TSynHighlighterAttributes *GetTokenAttribute() const;
    virtual TSynHighlighterAttributes *GetDefaultAttribute(int index) const;

    // --- the language
    virtual bool IsIdentChar(QChar c) const;
    virtual bool IsKeyword(const QString &word) const;
    virtual QString GetLanguageName() const;
    virtual QString GetFriendlyLanguageName() const;
    // The comma list of the words of one token kind.
    virtual QString GetKeyWords(int tokenKind) const;
    virtual QString GetSampleSource() const;
    // Takes over the attributes of Source that share their stored names with this one's.
    virtual void Assign(const TSynCustomHighlighter &source);

    // --- attributes, in the order the highlighter registered them
    int AttrCount() const { return int(FAttributes.size()); }
    TSynHighlighterAttributes *Attribute(int index) const { return FAttributes.at(index); }
    int AttributeIndex(const TSynHighlighterAttributes *attribute) const;
    TSynHighlighterAttributes *FindAttribute(const QString &name) const;

    // Changes inside the bracket are announced once, when it closes.
    void BeginUpdate();
    void EndUpdate();

signals:
    // The tokens or their painting changed: editors style their text again.
    void HighlightChanged();

protected:
    // The highlighter owns Attribute from now on.
    void AddAttribute(TSynHighlighterAttributes *attribute);
    void DefHighlightChange();
    // The filter a descendant starts with; the stored filter is compared with it.
    void SetDefaultFilterOfClass(const QString &filter);

    // The line being scanned, with a 0 after its last character.
    QChar CharAt(int position) const
    {
        return position < FLineLength ? FLineText[position] : QChar(u'\0');
    }
    const QChar *FLineText = nullptr;
    int FLineLength = 0;
    int FLineNumber = 0;
    int Run = 0;
    int FTokenPos = 0;

private:
    QString FLine;
    qint64 FTag = 0;
    QString FDefaultFilter;
    QString FClassFilter;
    bool FEnabled = true;
    TSynEditHighlighterOptions *FOptions;
    QList<TSynHighlighterAttributes *> FAttributes;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
};

// The highlighter classes an editor can be given and that a stored list may name; each
// is also registered by name for loading.
void RegisterPlaceableHighlighter(const QMetaObject *cls);
QList<const QMetaObject *> PlaceableHighlighters();

} // namespace Jorv::Controls

Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::Controls::TSynHighlighterAttributes::TFontStyles)
