/*
 * Holds the state and defaults that a code highlighter builds on: colour and style attributes,
 * language options, and a base scanner for descendants to override. Changes travel upwards: an
 * attribute emits Changed, the highlighter it was added to turns that into HighlightChanged, and
 * an open BeginUpdate bracket holds the signal back until EndUpdate. Scanning works on two
 * positions, FTokenPos and Run, which SetLine resets before it fetches the first token. A registry
 * at the end lists the highlighter classes on offer.
 */
#include "Controls/SynEditHighlighter.h"

#include "System/Platform/ClassRegistry.h"

namespace Jorv::Controls {

// ---------------------------------------------------------------- attributes

TSynHighlighterAttributes::TSynHighlighterAttributes(QObject *owner)
    : QObject(owner)
{}

TSynHighlighterAttributes::TSynHighlighterAttributes(const QString &name,
                                                     const QString &friendlyName, QObject *owner)
    : QObject(owner)
    , FName(name)
    , FFriendlyName(friendlyName)
{}

// The setters and Assign end here, so one call gives at most one Changed however many of the three
// values differ, and equal values give none.
void TSynHighlighterAttributes::setAll(UI::TColor background, UI::TColor foreground,
                                       TFontStyles style)
{
    if (background == FBackground && foreground == FForeground && style == FStyle)
        return;
    FBackground = background;
    FForeground = foreground;
    FStyle = style;
    emit Changed();
}

void TSynHighlighterAttributes::SetBackground(UI::TColor value)
{
    setAll(value, FForeground, FStyle);
}

void TSynHighlighterAttributes::SetForeground(UI::TColor value)
{
    setAll(FBackground, value, FStyle);
}

void TSynHighlighterAttributes::SetStyle(TFontStyles value)
{
    setAll(FBackground, FForeground, value);
}

void TSynHighlighterAttributes::Assign(const TSynHighlighterAttributes &source)
{
    setAll(source.FBackground, source.FForeground, source.FStyle);
}

// ---------------------------------------------------------------- options

TSynEditHighlighterOptions::TSynEditHighlighterOptions(QObject *owner)
    : QObject(owner)
{}

// Copies field by field and sends no signal; a field added to the class must be added here too, or
// SetOptions would drop it.
void TSynEditHighlighterOptions::Assign(const TSynEditHighlighterOptions &source)
{
    FAutoDetectEnabled = source.FAutoDetectEnabled;
    FAutoDetectLineLimit = source.FAutoDetectLineLimit;
    FAutoDetectMatchExpression = source.FAutoDetectMatchExpression;
    FDefaultExtension = source.FDefaultExtension;
    FLineCommentarEnd = source.FLineCommentarEnd;
    FLineCommentarStart = source.FLineCommentarStart;
    FTitle = source.FTitle;
    FVisible = source.FVisible;
}

// ---------------------------------------------------------------- highlighter

TSynCustomHighlighter::TSynCustomHighlighter(QObject *owner)
    : QObject(owner)
    , FOptions(new TSynEditHighlighterOptions(this))
{}

TSynCustomHighlighter::~TSynCustomHighlighter() = default;

void TSynCustomHighlighter::SetDefaultFilter(const QString &value)
{
    FDefaultFilter = value;
}

// Moves both filters together, so IsFilterStored stays false until SetDefaultFilter sets a
// different text.
void TSynCustomHighlighter::SetDefaultFilterOfClass(const QString &filter)
{
    FClassFilter = filter;
    FDefaultFilter = filter;
}

bool TSynCustomHighlighter::IsFilterStored() const
{
    return FDefaultFilter != FClassFilter;
}

void TSynCustomHighlighter::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    DefHighlightChange();
}

// The values are copied into the object made in the constructor, so FOptions is not replaced and
// the caller keeps its own object. Null and the object itself are ignored.
void TSynCustomHighlighter::SetOptions(const TSynEditHighlighterOptions *value)
{
    if (value && value != FOptions)
        FOptions->Assign(*value);
}

void TSynCustomHighlighter::SetLine(const QString &line, int lineNumber)
{
    FLine = line;
    // Points into FLine, not into the argument, so the text lives until the next SetLine.
    FLineText = FLine.constData();
    FLineLength = int(FLine.size());
    FLineNumber = lineNumber;
    Run = 0;
    FTokenPos = 0;
    // This call is virtual, so the first token comes from the descendant's scanner; a descendant
    // must have its own scan state ready before it calls this SetLine.
    Next();
}

// Without a scanner of its own a highlighter sees each line as one token.
void TSynCustomHighlighter::Next()
{
    // For a line of 5 characters the first call gives the token from 0 to 5; the second sets
    // FTokenPos to 5 and Run to 6, which GetEol reports. An empty line reaches Run 1, its end, at
    // once.
    FTokenPos = Run;
    Run = Run < FLineLength ? FLineLength : FLineLength + 1;
}

bool TSynCustomHighlighter::GetEol() const
{
    return Run > FLineLength;
}

int TSynCustomHighlighter::GetRange() const
{
    return 0;
}

void TSynCustomHighlighter::SetRange(int)
{}

void TSynCustomHighlighter::ResetRange()
{}

int TSynCustomHighlighter::GetTokenKind() const
{
    return 0;
}

QStringView TSynCustomHighlighter::GetTokenView() const
{
    // At the end token Run is one past the line, so both ends are clamped: with length 5 and Run 6
    // the view is empty.
    const int start = std::min(FTokenPos, FLineLength);
    const int end = std::min(Run, FLineLength);
    return QStringView(FLine).mid(start, std::max(0, end - start));
}

QString TSynCustomHighlighter::GetToken() const
{
    return GetTokenView().toString();
}

int TSynCustomHighlighter::GetTokenPos() const
{
    return FTokenPos;
}

int TSynCustomHighlighter::GetTokenLength() const
{
    return int(GetTokenView().size());
}

TSynHighlighterAttributes *TSynCustomHighlighter::GetTokenAttribute() const
{
    return nullptr;
}

TSynHighlighterAttributes *TSynCustomHighlighter::GetDefaultAttribute(int) const
{
    return nullptr;
}

bool TSynCustomHighlighter::IsIdentChar(QChar c) const
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
           || u == u'_';
}

bool TSynCustomHighlighter::IsKeyword(const QString &) const
{
    return false;
}

QString TSynCustomHighlighter::GetLanguageName() const
{
    return {};
}

QString TSynCustomHighlighter::GetFriendlyLanguageName() const
{
    return GetLanguageName();
}

QString TSynCustomHighlighter::GetKeyWords(int) const
{
    return {};
}

QString TSynCustomHighlighter::GetSampleSource() const
{
    return {};
}

void TSynCustomHighlighter::Assign(const TSynCustomHighlighter &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    // Attributes are matched by name; those the source lacks keep their colours. Filter, options
    // and the enabled state are not copied.
    for (TSynHighlighterAttributes *attribute : std::as_const(FAttributes)) {
        if (const TSynHighlighterAttributes *from = source.FindAttribute(attribute->Name()))
            attribute->Assign(*from);
    }
    EndUpdate();
}

int TSynCustomHighlighter::AttributeIndex(const TSynHighlighterAttributes *attribute) const
{
    return int(FAttributes.indexOf(const_cast<TSynHighlighterAttributes *>(attribute)));
}

TSynHighlighterAttributes *TSynCustomHighlighter::FindAttribute(const QString &name) const
{
    for (TSynHighlighterAttributes *attribute : FAttributes) {
        if (attribute->Name() == name)
            return attribute;
    }
    return nullptr;
}

void TSynCustomHighlighter::AddAttribute(TSynHighlighterAttributes *attribute)
{
    attribute->setParent(this);
    FAttributes.append(attribute);
    // From here a change made directly through the attribute's setters also reaches the
    // highlighter's listeners.
    connect(attribute, &TSynHighlighterAttributes::Changed, this,
            &TSynCustomHighlighter::DefHighlightChange);
}

void TSynCustomHighlighter::BeginUpdate()
{
    ++FUpdateCount;
}

void TSynCustomHighlighter::EndUpdate()
{
    // Brackets nest: the outermost close sends the signal, and only if a change arrived meanwhile.
    // A close without an open leaves the count at 0.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        emit HighlightChanged();
    }
}

void TSynCustomHighlighter::DefHighlightChange()
{
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    emit HighlightChanged();
}

// ---------------------------------------------------------------- registry

namespace {

QList<const QMetaObject *> &placeableHighlighterClasses()
{
    // Made on the first call, so registration also works during static initialisation, whatever
    // the order.
    static QList<const QMetaObject *> classes;
    return classes;
}

} // namespace

void RegisterPlaceableHighlighter(const QMetaObject *cls)
{
    System::RegisterClass(cls);
    QList<const QMetaObject *> &classes = placeableHighlighterClasses();
    if (!classes.contains(cls))
        classes.append(cls);
}

QList<const QMetaObject *> PlaceableHighlighters()
{
    return placeableHighlighterClasses();
}

} // namespace Jorv::Controls
