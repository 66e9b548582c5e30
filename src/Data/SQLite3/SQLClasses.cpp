#include "Data/SQLite3/SQLClasses.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesLayout.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "System/UnicodeTools.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STELVANE_NODE_POISONING 1
#else
#define STELVANE_NODE_POISONING 0
#endif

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

// Whether the inner characters of a quoted name are all allowed; the closing quote may
// not occur inside, nor may a line break. A quote that closes with itself stands inside
// doubled, as SQLite writes a name such as "odd ""name""".
bool InnerCharactersAllowed(const QString &Text, char16_t Forbidden1, char16_t Forbidden2)
{
    const bool doubledQuoteAllowed = Forbidden1 == Forbidden2;
    for (qsizetype i = 1; i + 1 < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c > 255)
            continue;
        if (doubledQuoteAllowed && c == Forbidden1 && i + 2 < Text.size()
            && Text[i + 1].unicode() == c) {
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n' || c == Forbidden1 || c == Forbidden2)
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

// --- Node blocks -----------------------------------------------------------------------

// A parse makes a node or two per token, and a dump of half a million statements
// makes millions of them at once; from the heap each costs a search of its free lists
// and a header. Here each thread carves its nodes in turn from a block of its own, 64
// KiB, aligned to its size so that a node finds its block from its own address. A
// block counts the nodes still alive in it; the thread that frees the last one, which
// may be any thread (a cached parser's tree is freed wherever its last holder lets go
// of it), gives the block back. Freed room inside a block is not used again: a tree is
// made at once and freed at once, and a block outlives its nodes only while some of
// them are kept (a statement taken out of its parser keeps its block).
//
// While a block is its thread's current one, its count holds a large offset instead of
// the nodes handed out, so that carving a node touches nothing shared; when the thread
// moves on to a new block it takes back the part of the offset that was not handed out.
// Frees are counted the same way, per thread, while they stay in one block; so a
// block may wait for its last freeing thread to free in another block, take a new
// one or end before it goes back (at most one block per thread).
//
// Blocks come 64 at a time in one region from the heap (the heap cannot hand out
// memory aligned to 64 KiB without wasting as much again beside it); a region goes
// back once all its blocks are back.

namespace {

constexpr std::size_t NodeBlockSize = 64 * 1024;
constexpr int BlocksPerRegion = 64;
constexpr std::size_t LargestPooledNode = 1024;
constexpr std::size_t NodeAlignment = alignof(void *);
constexpr std::int64_t CurrentBlockOffset = std::int64_t(1) << 40;

struct TNodeRegion
{
    void *Memory = nullptr; // Owned: what the heap gave, blocks and slack.
    char *FirstBlock = nullptr;
    std::uint64_t FreeBlocks = 0; // bit i: block i is free
};

struct alignas(64) TNodeBlock
{
    std::atomic<std::int64_t> Alive;
    TNodeRegion *Region; // Not owned.
};
constexpr std::size_t FirstNodeOffset = sizeof(TNodeBlock);

constexpr std::uint64_t AllBlocksFree = ~std::uint64_t(0);
static_assert(BlocksPerRegion == 64, "a region's free blocks are the bits of one word");

void PoisonNodeRoom([[maybe_unused]] void *Start, [[maybe_unused]] std::size_t Size)
{
#if STELVANE_NODE_POISONING
    ASAN_POISON_MEMORY_REGION(Start, Size);
#endif
}

void UnpoisonNodeRoom([[maybe_unused]] void *Start, [[maybe_unused]] std::size_t Size)
{
#if STELVANE_NODE_POISONING
    ASAN_UNPOISON_MEMORY_REGION(Start, Size);
#endif
}

// Nodes fill a region from its start, so it is touched whole, and in 2 MiB pages the
// system takes a five-hundredth of the page faults to give it.
void AskForLargePages([[maybe_unused]] char *Start, [[maybe_unused]] std::size_t Size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t LargePage = 2 * 1024 * 1024;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(Start) + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(Start) + Size) & ~(LargePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

// The regions of the process; a block is taken or given back under its lock, once per
// 64 KiB of nodes.
class TNodeRegions
{
public:
    TNodeBlock *TakeBlock(std::int64_t Alive)
    {
        std::lock_guard lock(FLock);
        if (FWithFreeBlocks.empty())
            FWithFreeBlocks.push_back(NewRegion());
        TNodeRegion *region = FWithFreeBlocks.back();
        const int index = std::countr_zero(region->FreeBlocks);
        region->FreeBlocks &= ~(std::uint64_t(1) << index);
        if (region->FreeBlocks == 0)
            FWithFreeBlocks.pop_back();
        char *room = region->FirstBlock + std::size_t(index) * NodeBlockSize;
        PoisonNodeRoom(room + FirstNodeOffset, NodeBlockSize - FirstNodeOffset);
        return ::new (room) TNodeBlock{{Alive}, region};
    }

    void GiveBack(TNodeBlock *Block)
    {
        TNodeRegion *region = Block->Region;
        const auto index = int((reinterpret_cast<char *>(Block) - region->FirstBlock) / NodeBlockSize);
        Block->~TNodeBlock();
        UnpoisonNodeRoom(Block, NodeBlockSize);
        std::lock_guard lock(FLock);
        if (region->FreeBlocks == 0)
            FWithFreeBlocks.push_back(region);
        region->FreeBlocks |= std::uint64_t(1) << index;
        if (region->FreeBlocks != AllBlocksFree)
            return;
        FWithFreeBlocks.erase(std::find(FWithFreeBlocks.begin(), FWithFreeBlocks.end(), region));
        std::free(region->Memory);
        delete region;
    }

private:
    static TNodeRegion *NewRegion()
    {
        auto region = std::make_unique<TNodeRegion>();
        region->Memory = std::malloc(BlocksPerRegion * NodeBlockSize + NodeBlockSize - 1);
        if (!region->Memory)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(region->Memory);
        region->FirstBlock = reinterpret_cast<char *>((start + NodeBlockSize - 1) & ~(NodeBlockSize - 1));
        region->FreeBlocks = AllBlocksFree;
        AskForLargePages(region->FirstBlock, BlocksPerRegion * NodeBlockSize);
        return region.release();
    }

    std::mutex FLock;
    std::vector<TNodeRegion *> FWithFreeBlocks; // Not owned: each region owns itself.
};

// Never destroyed: nodes may be freed by the destructors of other statics.
TNodeRegions &NodeRegions()
{
    static TNodeRegions *regions = new TNodeRegions;
    return *regions;
}

// Trivially destructible, so that it can still be read while the thread ends.
struct TThreadBlock
{
    char *Next = nullptr;
    char *End = nullptr;
    TNodeBlock *Block = nullptr; // the block nodes are carved from
    std::int64_t HandedOut = 0;
    // A tree is freed node after node, and its nodes lie block after block: the frees
    // in one block are counted here and taken off its count at once, when the thread
    // frees in another block, takes a new one or ends.
    TNodeBlock *FreeingIn = nullptr;
    std::int64_t FreedThere = 0;
    bool ThreadEnded = false;
};
constinit thread_local TThreadBlock t_block;

TNodeBlock *BlockOf(void *Node)
{
    return reinterpret_cast<TNodeBlock *>(reinterpret_cast<std::uintptr_t>(Node) & ~(NodeBlockSize - 1));
}

void SettleFrees(TThreadBlock &Thread)
{
    if (!Thread.FreeingIn)
        return;
    TNodeBlock *block = std::exchange(Thread.FreeingIn, nullptr);
    const std::int64_t freed = std::exchange(Thread.FreedThere, 0);
    if (block->Alive.fetch_sub(freed, std::memory_order_acq_rel) == freed)
        NodeRegions().GiveBack(block);
}

// Whether every node of the thread's block has been freed already.
bool LetGoOfCurrentBlock(TThreadBlock &Thread)
{
    SettleFrees(Thread);
    const std::int64_t notHandedOut = CurrentBlockOffset - Thread.HandedOut;
    return Thread.Block->Alive.fetch_sub(notHandedOut, std::memory_order_acq_rel) == notHandedOut;
}

// Ends the thread's use of its block when the thread ends.
struct TThreadBlockEnd
{
    ~TThreadBlockEnd()
    {
        SettleFrees(t_block);
        if (t_block.Block && LetGoOfCurrentBlock(t_block))
            NodeRegions().GiveBack(t_block.Block);
        t_block = TThreadBlock();
        t_block.ThreadEnded = true;
    }
};
thread_local TThreadBlockEnd t_blockEnd;

void TakeNewBlock(TThreadBlock &Thread)
{
    TNodeBlock *block = nullptr;
    if (Thread.Block && LetGoOfCurrentBlock(Thread)) {
        block = Thread.Block; // all of it free again: carve it anew
        PoisonNodeRoom(reinterpret_cast<char *>(block) + FirstNodeOffset, NodeBlockSize - FirstNodeOffset);
        block->Alive.store(CurrentBlockOffset, std::memory_order_relaxed);
    } else {
        Thread.Block = nullptr;
        block = NodeRegions().TakeBlock(CurrentBlockOffset);
        (void)&t_blockEnd; // registers the thread's end
    }
    Thread.Block = block;
    Thread.Next = reinterpret_cast<char *>(block) + FirstNodeOffset;
    Thread.End = reinterpret_cast<char *>(block) + NodeBlockSize;
    Thread.HandedOut = 0;
}

constexpr std::size_t NodeRoom(std::size_t Size)
{
    return (Size + NodeAlignment - 1) & ~(NodeAlignment - 1);
}

} // namespace

namespace SQLClasses {

void *AllocateNode(std::size_t Size)
{
    const std::size_t room = NodeRoom(Size);
    if (room > LargestPooledNode)
        return ::operator new(Size);
    TThreadBlock &thread = t_block;
    if (thread.ThreadEnded) {
        // Made while the thread ends: a block of its own, given back with the node.
        TNodeBlock *block = NodeRegions().TakeBlock(1);
        char *node = reinterpret_cast<char *>(block) + FirstNodeOffset;
        UnpoisonNodeRoom(node, room);
        return node;
    }
    if (std::size_t(thread.End - thread.Next) < room)
        TakeNewBlock(thread);
    char *node = thread.Next;
    thread.Next += room;
    ++thread.HandedOut;
    UnpoisonNodeRoom(node, room);
    return node;
}

void FreeNode(void *Node, std::size_t Size) noexcept
{
    if (!Node)
        return;
    const std::size_t room = NodeRoom(Size);
    if (room > LargestPooledNode) {
        ::operator delete(Node);
        return;
    }
    PoisonNodeRoom(Node, room);
    TNodeBlock *block = BlockOf(Node);
    TThreadBlock &thread = t_block;
    if (thread.ThreadEnded) {
        if (block->Alive.fetch_sub(1, std::memory_order_acq_rel) == 1)
            NodeRegions().GiveBack(block);
        return;
    }
    if (block != thread.FreeingIn) {
        SettleFrees(thread);
        thread.FreeingIn = block;
        (void)&t_blockEnd; // settles the last frees when the thread ends
    }
    ++thread.FreedThere;
}

} // namespace SQLClasses

// --- Nodes -----------------------------------------------------------------------------

TSQLBase::~TSQLBase() = default;

TSQLItem::TSQLItem(SQLClasses::TSQLToken SQLToken, const QString &Value)
    : FSQLToken(SQLToken)
    , FValue(Value)
{}

TSQLItem::TSQLItem(SQLClasses::TSQLToken SQLToken, QString &&Value) noexcept
    : FSQLToken(SQLToken)
    , FValue(std::move(Value))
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

TSQLItem *TSQLList::Add(SQLClasses::TSQLToken SQLToken, QString &&Value)
{
    return FItems.AddNew<TSQLItem>(SQLToken, std::move(Value));
}

QString TSQLList::GetText() const
{
    return FItems.Text();
}

TExpr::TExpr() = default;

TExpr::TRareText::operator const QString &() const
{
    static const QString empty;
    return FText ? *FText : empty;
}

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
            if (!InnerCharactersAllowed(Text, u'[', u']'))
                return false;
            quoted = true;
        } else if ((first == u'"' || first == u'`' || first == u'\'') && last == first) {
            if (!InnerCharactersAllowed(Text, first, first))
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
