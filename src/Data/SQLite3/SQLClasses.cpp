#include "Data/SQLite3/SQLClasses.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesLayout.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "System/UnicodeTools.h"

// The syntax tree of SQLite statements writes itself back as normalised SQL: every
// node builds its text in a fresh TSQLBuilder, keywords and function names follow the
// process-wide case settings, names go through the program's identifier quoting.
//
// An expression (TExpr) is a flat list of tokens and nested nodes in text order, not an
// operator tree. Nested expressions are laid out as if their items stood in the outer
// list, so that long conditions break before every AND and OR however deeply they are
// nested; the nesting is walked on each read and never changed, so a tree that several
// threads read at once (a cached statement) stays as it was built.
//
// Example:
//     TExpr where;
//     where.Add(TSQLToken::stIdentifier, "a");
//     where.Add(TSQLToken::stOperator, "=");
//     where.Add(TSQLToken::stIntegerLiteral, "1");
//     where.Text();   // "[a] = 1"

namespace Jorv::SQLite3 {


constinit std::atomic<quint8> KeywordCase{0};
constinit std::atomic<quint8> FunctionNameCase{0};
constinit std::atomic<int> SQLTabWidth{2};
constinit std::atomic<int> SQLLineWidth{80};

namespace {

// A flat text this long or longer is written with one condition a line.
constexpr int WrapThreshold = 60;
// Wrapped conditions continue two blanks in, whatever the tab width.
QString WrappedConditionBreak()
{
    return QStringLiteral("\r\n  ");
}

QString WithLetterCase(const QString &Value, quint8 LetterCase)
{
    QString result = Value;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (LetterCase == 0 && u >= u'a' && u <= u'z')
            c = QChar(u - (u'a' - u'A'));
        else if (LetterCase != 0 && u >= u'A' && u <= u'Z')
            c = QChar(u + (u'a' - u'A'));
    }
    return result;
}

// The expression of a SELECT that has exactly one result column, when that column has
// one (a "*" has none).
TExpr *SoleResultExpression(TSQLStmt *Statement)
{
    const auto *select = dynamic_cast<TSelectStmt *>(Statement);
    if (!select || !select->SelectCore())
        return nullptr;
    const TOwnedList<TResultColumn> &columns = select->SelectCore()->Columns();
    return columns.Count() == 1 ? columns[0]->Expr() : nullptr;
}

bool IsBlankOrControlChar(QChar c)
{
    return c.unicode() <= u' ';
}

bool IsBlankOrControlOnly(const QString &Text)
{
    for (QChar c : Text)
        if (!IsBlankOrControlChar(c))
            return false;
    return true;
}

// One layout of an item list: flat, or with a break before every AND and OR that does
// not close a BETWEEN.
QString LayOutItemTexts(const std::vector<QString> &Texts, bool Wrap)
{
    TSQLBuilder builder;
    bool insideBetween = false;
    for (size_t i = 0; i < Texts.size(); ++i) {
        const QString &current = Texts[i];
        builder.Append(current);
        if (i + 1 == Texts.size())
            break;
        const QString &next = Texts[i + 1];
        if (System::SameTextFast(next, QStringLiteral("BETWEEN")))
            insideBetween = true;
        if (System::SameTextFast(next, QStringLiteral("AND"))) {
            if (!insideBetween && Wrap) {
                builder.Append(WrappedConditionBreak());
            } else {
                insideBetween = false;
                builder.Append(QStringLiteral(" "));
            }
        } else if (System::SameTextFast(next, QStringLiteral("OR"))) {
            builder.Append(Wrap ? WrappedConditionBreak() : QStringLiteral(" "));
        } else if (current != u"(" && current != u"." && next != u")" && next != u","
                   && next != u".") {
            builder.Append(QStringLiteral(" "));
        }
    }
    return builder.ToString();
}

QString LayOutItemTexts(const std::vector<QString> &Texts)
{
    const QString flat = LayOutItemTexts(Texts, false);
    if (flat.size() < WrapThreshold)
        return flat;
    return LayOutItemTexts(Texts, true);
}

template <class Range>
QString LayOutItems(const Range &Items)
{
    std::vector<QString> texts;
    for (const auto &item : Items)
        texts.push_back(item->GetText());
    return LayOutItemTexts(texts);
}

bool IsQuoteOrBracket(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u'[' || c == u']';
}

// Whether the inner characters of a quoted name are all allowed: the closing quote may
// not occur inside, except doubled when it is also the opening one, as SQLite writes a
// name such as "odd ""name""". Line breaks and "[" stand inside as SQLite reads them.
bool InnerCharactersAllowed(const QString &Text, char16_t Closer)
{
    const bool doubledQuoteAllowed = Closer != u']';
    for (qsizetype i = 1; i + 1 < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c != Closer)
            continue;
        if (doubledQuoteAllowed && i + 2 < Text.size() && Text[i + 1].unicode() == c) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

bool IsUnquotedNameCharacter(char16_t c)
{
    return c > 255 || c == u'!' || c == u'#' || c == u'$' || (c >= u'0' && c <= u'9')
           || (c >= u'@' && c <= u'_') || (c >= u'a' && c <= u'{') || c >= u'}';
}

} // namespace

// --- Nodes -----------------------------------------------------------------------------

TSQLBase::~TSQLBase() = default;

TSQLItem::TSQLItem(SQLClasses::TSQLToken SQLToken, const QString &Value)
    : FSQLToken(SQLToken)
    , FValue(Value)
{}

QString TSQLItem::GetText() const
{
    switch (FSQLToken) {
    case SQLClasses::TSQLToken::stKeyword:
        return TSQLBuilder::GetAsKeyword(FValue);
    case SQLClasses::TSQLToken::stCollateOption:
    case SQLClasses::TSQLToken::stIdentifier:
        return TSQLBuilder::GetAsIdentifier(FValue);
    case SQLClasses::TSQLToken::stFunction:
        return TSQLBuilder::GetAsFunction(FValue);
    default:
        return FValue;
    }
}

QString TSQLBaseItemList::Text() const
{
    return LayOutItems(*this);
}

TSQLList::TSQLList() = default;

TSQLItem *TSQLList::Add(SQLClasses::TSQLToken SQLToken, const QString &Value)
{
    return FItems.AddNew<TSQLItem>(SQLToken, Value);
}

QString TSQLList::GetText() const
{
    return FItems.Text();
}

TExpr::TExpr() = default;

// An operator chain nests one expression per operator, and freed through the members'
// destructors a long one would use stack in proportion to its length. Up to a modest
// depth that is what happens; below it, the nested expressions are taken out and freed
// one after another from a list.
TExpr::~TExpr()
{
    constexpr int RecursiveDepth = 128;
    thread_local int depth = 0;
    if (depth < RecursiveDepth) {
        ++depth;
        Items().Clear();
        --depth;
        return;
    }
    std::vector<std::unique_ptr<TSQLBase>> nestedExprs;
    const auto detachItems = [&nestedExprs](TSQLBaseItemList &List) {
        while (!List.IsEmpty()) {
            std::unique_ptr<TSQLBase> item = List.Extract(List.Count() - 1);
            if (dynamic_cast<TExpr *>(item.get()))
                nestedExprs.push_back(std::move(item));
        }
    };
    detachItems(Items());
    while (!nestedExprs.empty()) {
        std::unique_ptr<TSQLBase> nested = std::move(nestedExprs.back());
        nestedExprs.pop_back();
        detachItems(static_cast<TExpr &>(*nested).Items());
    }
}

// Walked with a stack of its own, for the same reason as the destructor.
void TExpr::CollectFlatItems(std::vector<const TSQLBase *> &Items) const
{
    struct TLevel
    {
        const TSQLBaseItemList *List;
        qsizetype Next;
    };
    std::vector<TLevel> levels{{&this->Items(), 0}};
    while (!levels.empty()) {
        TLevel &level = levels.back();
        if (level.Next == level.List->Count()) {
            levels.pop_back();
            continue;
        }
        const TSQLBase *item = level.List->Items(level.Next++);
        // A nested expression kept as raw text has no items to dissolve into.
        const auto *nested = dynamic_cast<const TExpr *>(item);
        if (nested && nested->FRawText.isEmpty())
            levels.push_back({&nested->Items(), 0});
        else
            Items.push_back(item);
    }
}

QString TExpr::GetText() const
{
    if (!FRawText.isEmpty())
        return FRawText;
    std::vector<const TSQLBase *> flatItems;
    CollectFlatItems(flatItems);
    return LayOutItems(flatItems);
}

void TExpr::SetText(const QString &Value)
{
    Items().Clear();
    FRawText.clear();
    if (IsBlankOrControlOnly(Value))
        return;
    // The grammar has no rule that reads an expression alone; as the one result
    // column of a SELECT it is read with everything an expression may hold.
    QString unusedError;
    const std::unique_ptr<TSQLStmt> parsed = ParseSingleStatement(QStringLiteral("SELECT ") + Value, unusedError);
    if (TExpr *expression = SoleResultExpression(parsed.get())) {
        Items() = std::move(expression->Items());
        return;
    }
    FRawText = Value;
}

TSQLStmt::TSQLStmt(TSQLCommand SQLCommand)
    : FSQLCommand(SQLCommand)
{}

QString TSQLStmtList::Text() const
{
    TSQLBuilder builder;
    for (const auto &statement : *this) {
        builder.Append(statement->GetText());
        builder.Append(QStringLiteral(";"));
        AppendNewLine(builder);
    }
    return builder.ToString();
}

QString TRaise::GetText() const
{
    TSQLBuilder builder;
    builder.AppendKeyword(QStringLiteral("RAISE("));
    builder.AppendKeyword(FRaiseKind);
    if (!System::SameTextFast(FRaiseKind, QStringLiteral("IGNORE"))) {
        builder.Append(QStringLiteral(", "));
        builder.Append(FErrorMessage);
    }
    builder.Append(QStringLiteral(")"));
    return builder.ToString();
}

// --- Builder ---------------------------------------------------------------------------

TSQLBuilder::TSQLBuilder() = default;

TSQLBuilder &TSQLBuilder::Append(const QString &Value)
{
    FStringBuilder.Append(Value);
    for (QChar c : Value) {
        if (c == u'\r' || c == u'\n')
            FCurrentCol = 0;
        else
            ++FCurrentCol;
    }
    return *this;
}

TSQLBuilder &TSQLBuilder::AppendKeyword(const QString &Value)
{
    return Append(GetAsKeyword(Value));
}

TSQLBuilder &TSQLBuilder::AppendIdentifier(const QString &Value)
{
    return Append(GetAsIdentifier(Value));
}

TSQLBuilder &TSQLBuilder::AppendObject(const QString &Value)
{
    return Append(GetAsObject(Value));
}

QString TSQLBuilder::ToString() const
{
    return FStringBuilder.ToString();
}

QString TSQLBuilder::GetAsKeyword(const QString &Value)
{
    return WithLetterCase(Value, KeywordCase.load(std::memory_order_relaxed));
}

QString TSQLBuilder::GetAsFunction(const QString &Value)
{
    return WithLetterCase(Value, FunctionNameCase.load(std::memory_order_relaxed));
}

QString TSQLBuilder::GetAsIdentifier(const QString &Value)
{
    return Data::QuoteIdentifier(Value);
}

QString TSQLBuilder::GetAsObject(const QString &Value)
{
    return Data::RequoteQualifiedName(Value);
}

// --- Names -----------------------------------------------------------------------------

bool IsValidIdentifier(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    if (Text.size() == 1 && IsQuoteOrBracket(Text[0].unicode()))
        return false;

    bool quoted = false;
    if (Text.size() >= 2) {
        const char16_t first = Text.front().unicode();
        const char16_t last = Text.back().unicode();
        if (first == u'[' && last == u']') {
            if (!InnerCharactersAllowed(Text, u']'))
                return false;
            quoted = true;
        } else if ((first == u'"' || first == u'`' || first == u'\'') && last == first) {
            if (!InnerCharactersAllowed(Text, first))
                return false;
            quoted = true;
        }
    }

    const char16_t first = Text.front().unicode();
    if (first >= u'0' && first <= u'9')
        return false;
    if (quoted)
        return true;
    if (first == u'$' || first == u':' || first == u'?' || first == u'@')
        return false;
    for (QChar c : Text)
        if (!IsUnquotedNameCharacter(c.unicode()))
            return false;
    return true;
}

// --- Placements ------------------------------------------------------------------------

void AppendNewLine(TSQLBuilder &Builder)
{
    Builder.Append(QStringLiteral("\r\n"));
}

void AppendNewIndentedLine(TSQLBuilder &Builder)
{
    Builder.Append(QStringLiteral("\r\n") + SpaceString(SQLTabWidth.load(std::memory_order_relaxed)));
}

void AppendAligned(TSQLBuilder &Builder, const QString &ChildText)
{
    Builder.Append(IndentText(ChildText, Builder.CurrentCol(), false));
}

void AppendOneBlankIndented(TSQLBuilder &Builder, const QString &ChildText)
{
    Builder.Append(IndentText(ChildText, 1, false));
}

void AppendBlockIndented(TSQLBuilder &Builder, const QString &ChildText)
{
    Builder.Append(IndentText(ChildText, SQLTabWidth.load(std::memory_order_relaxed), true));
}

void AppendQualifier(TSQLBuilder &Builder, const QString &Name)
{
    if (Name.isEmpty())
        return;
    Builder.AppendIdentifier(Name);
    Builder.Append(QStringLiteral("."));
}

QString TextOf(const TSQLBase *Node)
{
    return Node ? Node->GetText() : QString();
}

} // namespace Jorv::SQLite3
