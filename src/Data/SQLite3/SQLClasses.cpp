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
#include <optional>
#include <vector>
#include <QCoreApplication>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STELVANE_NODE_POISONING 1
#else
#define STELVANE_NODE_POISONING 0
#endif

// The syntax tree of SQLite statements writes itself back as normalised SQL: keywords
// and function names follow the process-wide case settings, names go through the
// program's identifier quoting.
//
// A node's text is defined as if the node wrote it into a builder of its own, and its
// parent placed that text, indenting the continuation lines under where it starts.
// Built that way, each level would copy and re-indent the whole text of every level
// inside it, and 300 nested subqueries would take minutes. So the whole tree writes
// into one builder instead (WriteText), and the builder does the placing as the
// characters arrive: inside an indented part a line break is stored with the blanks of
// every part around it, CurrentCol counts from the start of the node being written, and
// a break that would end a part is held back until something follows it, since a placed
// text drops its last line break. Each character is then written once, whatever the
// depth. GetText writes a node into a fresh builder and gives the same text.
//
// An expression (TExpr) is a flat list of tokens and nested nodes in text order, not an
// operator tree. Nested expressions are laid out as if their items stood in the outer
// list, so that long conditions break before every AND and OR however deeply they are
// nested; the nesting is walked on each read and never changed, so a tree that several
// threads read at once (a cached statement) stays as it was built. Whether a list is
// long enough to break is learnt by writing it flat into a builder that stops at the
// threshold, so the decision costs the threshold, not the list.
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

// What the layout of an item list needs to know of an item's text.
struct TItemWord
{
    QString Text;  // a token's text; nodes are written in place
    bool Between = false;
    bool And = false;
    bool Or = false;
    bool OpensOrDot = false;         // "(" or "."
    bool ClosesOrSeparates = false;  // ")", "," or "."
};

// The longest text among the words the layout compares ("BETWEEN").
constexpr int LongestLayoutWord = 7;

// The layout of one item list. Its separators depend on the texts of the items on
// either side; a token's text is at hand, a node's is learnt from its first characters
// only (it is one of the words only when it is that short; a list that would break is
// far longer, so that probe writes lists flat), and only where a separator is about to
// be written, so that a builder that stops early asks nothing further.
class TItemLayout
{
public:
    explicit TItemLayout(const std::vector<const TSQLBase *> &Items)
        : FItems(Items)
        , FWords(Items.size())
    {}

    void Write(TSQLBuilder &Builder, bool Wrap)
    {
        bool insideBetween = false;
        for (size_t i = 0; i < FItems.size() && !Builder.LimitReached(); ++i) {
            if (IsToken(i))
                Builder.Append(Word(i).Text);
            else
                Builder.Write(FItems[i]);
            if (i + 1 == FItems.size() || Builder.LimitReached())
                break;
            const TItemWord &next = Word(i + 1);
            if (next.Between)
                insideBetween = true;
            if (next.And) {
                if (!insideBetween && Wrap) {
                    Builder.Append(WrappedConditionBreak());
                } else {
                    insideBetween = false;
                    Builder.Append(QStringLiteral(" "));
                }
            } else if (next.Or) {
                Builder.Append(Wrap ? WrappedConditionBreak() : QStringLiteral(" "));
            } else if (!Word(i).OpensOrDot && !next.ClosesOrSeparates) {
                Builder.Append(QStringLiteral(" "));
            }
        }
    }

    // Whether the flat layout has WrapThreshold characters or more. A list inside that
    // would break is itself that long, so the probe writes every list flat.
    bool ReachesWrapThreshold()
    {
        TSQLBuilder probe(TSQLTextLimit{WrapThreshold, false, true});
        Write(probe, false);
        return probe.LimitReached();
    }

private:
    bool IsToken(size_t Index) const
    {
        return dynamic_cast<const TSQLItem *>(FItems[Index]) != nullptr;
    }

    const TItemWord &Word(size_t Index)
    {
        if (!FWords[Index])
            FWords[Index] = WordOf(FItems[Index]);
        return *FWords[Index];
    }

    static TItemWord WordOf(const TSQLBase *Item)
    {
        TItemWord word;
        QString text;
        if (const auto *token = dynamic_cast<const TSQLItem *>(Item)) {
            word.Text = token->GetText();
            text = word.Text;
        } else {
            TSQLBuilder prefix(TSQLTextLimit{LongestLayoutWord + 1, false, true});
            prefix.Write(Item);
            if (prefix.LimitReached())
                return word;
            text = prefix.ToString();
        }
        word.Between = System::SameTextFast(text, QStringLiteral("BETWEEN"));
        word.And = System::SameTextFast(text, QStringLiteral("AND"));
        word.Or = System::SameTextFast(text, QStringLiteral("OR"));
        word.OpensOrDot = text == u"(" || text == u".";
        word.ClosesOrSeparates = text == u")" || text == u"," || text == u".";
        return word;
    }

    const std::vector<const TSQLBase *> &FItems;
    std::vector<std::optional<TItemWord>> FWords;
};

// Flat, or, when the flat text has WrapThreshold characters or more, with a break
// before every AND and OR that does not close a BETWEEN.
void LayOutItems(TSQLBuilder &Builder, const std::vector<const TSQLBase *> &Items)
{
    TItemLayout layout(Items);
    const bool wrap = !Builder.WritesListsFlat() && layout.ReachesWrapThreshold();
    layout.Write(Builder, wrap);
}

template <class Range>
void LayOutItemRange(TSQLBuilder &Builder, const Range &Items)
{
    std::vector<const TSQLBase *> items;
    for (const auto &item : Items)
        items.push_back(item.get());
    LayOutItems(Builder, items);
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

namespace {

// The node whose WriteText is asking its own GetText for the text.
thread_local const TSQLBase *NodeWrittenByItsText = nullptr;

} // namespace

QString TSQLBase::GetText() const
{
    if (NodeWrittenByItsText == this)
        throw System::Exception(QCoreApplication::translate("Stelvane", "A node class of the syntax tree writes no text; "
                                               "it must override WriteText."));
    TSQLBuilder builder;
    builder.Write(this);
    return builder.ToString();
}

void TSQLBase::WriteText(TSQLBuilder &Builder) const
{
    const TSQLBase *outer = NodeWrittenByItsText;
    NodeWrittenByItsText = this;
    QString text;
    try {
        text = GetText();
    } catch (...) {
        NodeWrittenByItsText = outer;
        throw;
    }
    NodeWrittenByItsText = outer;
    Builder.Append(text);
}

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

void TSQLItem::WriteText(TSQLBuilder &Builder) const
{
    Builder.Append(GetText());
}

QString TSQLBaseItemList::Text() const
{
    TSQLBuilder builder;
    WriteText(builder);
    return builder.ToString();
}

void TSQLBaseItemList::WriteText(TSQLBuilder &Builder) const
{
    LayOutItemRange(Builder, *this);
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

void TSQLList::WriteText(TSQLBuilder &Builder) const
{
    FItems.WriteText(Builder);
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

void TExpr::WriteText(TSQLBuilder &Builder) const
{
    if (!FRawText.isEmpty()) {
        Builder.Append(FRawText);
        return;
    }
    std::vector<const TSQLBase *> flatItems;
    CollectFlatItems(flatItems);
    LayOutItems(Builder, flatItems);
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
    WriteText(builder);
    return builder.ToString();
}

void TSQLStmtList::WriteText(TSQLBuilder &Builder) const
{
    for (const auto &statement : *this) {
        Builder.Write(*statement);
        Builder.Append(QStringLiteral(";"));
        AppendNewLine(Builder);
    }
}

void TRaise::WriteText(TSQLBuilder &Builder) const
{
    Builder.AppendKeyword(QStringLiteral("RAISE("));
    Builder.AppendKeyword(FRaiseKind);
    if (!System::SameTextFast(FRaiseKind, QStringLiteral("IGNORE"))) {
        Builder.Append(QStringLiteral(", "));
        Builder.Append(FErrorMessage);
    }
    Builder.Append(QStringLiteral(")"));
}

// --- Builder ---------------------------------------------------------------------------

TSQLBuilder::TSQLBuilder()
    : TSQLBuilder(TSQLTextLimit{})
{}

TSQLBuilder::TSQLBuilder(const TSQLTextLimit &Limit)
    : FLimit(Limit)
{
    FFrames.push_back({0, 0, 0});
}

TSQLBuilder &TSQLBuilder::Append(const QString &Value)
{
    if (!FLimitReached)
        WriteChars(Value);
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

TSQLBuilder &TSQLBuilder::Write(const TSQLBase *Node)
{
    if (!Node || FLimitReached)
        return *this;
    FFrames.push_back({FIndentLevels.size(), PendingCol(), PendingBreaks()});
    try {
        Node->WriteText(*this);
    } catch (...) {
        FFrames.pop_back();
        throw;
    }
    FFrames.pop_back();
    return *this;
}

// A node's text starts at column 0 of its own, and each of its lines starts with the
// indents of the parts that the node itself opened: those of the parts around the node
// belong to the place it was put in.
int TSQLBuilder::CurrentCol() const
{
    const TNodeFrame &frame = FFrames.back();
    if (PendingBreaks() == frame.StartBreaks)
        return PendingCol() - frame.StartCol;
    const bool indented = FBreakPending || FLastBreakIndented;
    return PendingCol() - (indented ? IndentAround(frame.IndentLevels) : 0);
}

QString TSQLBuilder::ToString() const
{
    return FText;
}

TSQLBuilder::TIndentedPart::TIndentedPart(TSQLBuilder &Builder, int Indent, bool IndentFirst)
    : FBuilder(Builder)
{
    FBuilder.BeginIndent(Indent, IndentFirst);
}

TSQLBuilder::TIndentedPart::~TIndentedPart()
{
    FBuilder.EndIndent();
}

void TSQLBuilder::BeginIndent(int Indent, bool IndentFirst)
{
    Indent = std::max(Indent, 0);
    const size_t level = FIndentLevels.size();
    FIndentLevels.push_back({Indent, FTotalIndent, IndentFirst});
    FTotalIndent += Indent;
    if (FLeadFrom == level && !IndentFirst)
        FLeadFrom = level + 1;
    if (IndentFirst)
        FPendingLead += Indent;
    // The part is read from its own start, as if it stood alone.
    FScan = TScan();
}

// A part that stored nothing has no first line to indent, and a line break that ends a
// part ends its last line rather than opening another.
void TSQLBuilder::EndIndent()
{
    const size_t level = FIndentLevels.size() - 1;
    const TIndentLevel ending = FIndentLevels.back();
    FIndentLevels.pop_back();
    FTotalIndent -= ending.Indent;
    if (FLeadFrom <= level && ending.IndentFirst)
        FPendingLead -= ending.Indent;
    FLeadFrom = std::min(FLeadFrom, level);
    if (FBreakPending && FBreakLevels == level + 1)
        FBreakPending = false;
    FScan.AfterCR = false;
}

int TSQLBuilder::IndentAround(size_t Levels) const
{
    return Levels < FIndentLevels.size() ? FIndentLevels[Levels].OuterIndent : FTotalIndent;
}

int TSQLBuilder::PendingCol() const
{
    return (FBreakPending ? FBreakIndent : FCol) + FPendingLead;
}

qint64 TSQLBuilder::PendingBreaks() const
{
    return FBreaks + (FBreakPending ? 1 : 0);
}

void TSQLBuilder::WriteChars(const QString &Text)
{
    if (Text.isEmpty())
        return;
    if (!FIndentLevels.empty()) {
        WriteIndented(Text);
        return;
    }
    // Outside any indented part the text is stored as it stands.
    Store(Text, 0, Text.size());
    if (FLimitReached)
        return;
    const qsizetype lastBreak = std::max(Text.lastIndexOf(u'\r'), Text.lastIndexOf(u'\n'));
    if (lastBreak < 0) {
        FCol += int(Text.size());
        return;
    }
    FCol = int(Text.size() - lastBreak - 1);
    FBreaks += Text.count(u'\r') + Text.count(u'\n');
    FLastBreakIndented = false;
}

void TSQLBuilder::WriteIndented(const QString &Text)
{
    qsizetype runStart = 0;
    const auto storeRun = [&](qsizetype End) {
        if (End == runStart)
            return;
        FlushPending();
        Store(Text, runStart, End - runStart);
        FCol += int(End - runStart);
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c != u'\r' && c != u'\n') {
            FScan.Step(c);
            continue;
        }
        storeRun(i);
        runStart = i + 1;
        if (FLimitReached)
            return;
        if (FScan.Mode == TScanMode::Quoted) {
            WriteBreakAsIs(Text[i]);
            continue;
        }
        if (c == u'\n' && FScan.AfterCR) {
            FScan.AfterCR = false;
            continue;
        }
        FlushPending();
        FBreakPending = true;
        FBreakLevels = FIndentLevels.size();
        FBreakIndent = FTotalIndent;
        FScan.AfterCR = c == u'\r';
        FScan.Armed = 0;
        if (FScan.Mode == TScanMode::LineComment)
            FScan.Mode = TScanMode::Plain;
    }
    storeRun(Text.size());
}

// A line break inside a quoted stretch is part of the value it stands in.
void TSQLBuilder::WriteBreakAsIs(QChar Break)
{
    FlushPending();
    Store(QString(Break), 0, 1);
    FCol = 0;
    ++FBreaks;
    FLastBreakIndented = false;
}

void TSQLBuilder::FlushPending()
{
    if (FBreakPending) {
        FBreakPending = false;
        Store(QStringLiteral("\r\n"), 0, 2);
        StoreBlanks(FBreakIndent);
        FCol = FBreakIndent;
        ++FBreaks;
        FLastBreakIndented = true;
    }
    if (FPendingLead > 0) {
        StoreBlanks(FPendingLead);
        FCol += FPendingLead;
    }
    FPendingLead = 0;
    FLeadFrom = FIndentLevels.size();
}

void TSQLBuilder::Store(const QString &Text, qsizetype Start, qsizetype Count)
{
    if (FLimitReached || Count == 0)
        return;
    FText.append(QStringView(Text).sliced(Start, Count));
    if (FLimit.UpToNonBlank) {
        for (qsizetype i = Start; i < Start + Count; ++i)
            if (!Text[i].isSpace())
                FLimitReached = true;
    }
    if (FText.size() >= FLimit.Length)
        FLimitReached = true;
}

void TSQLBuilder::StoreBlanks(int Count)
{
    if (FLimitReached || Count <= 0)
        return;
    static const QString blanks(256, u' ');
    for (int left = Count; left > 0; left -= int(blanks.size()))
        FText.append(QStringView(blanks).first(std::min<qsizetype>(left, blanks.size())));
    if (FText.size() >= FLimit.Length)
        FLimitReached = true;
}

// Indenting a child text by its lines is a matter of layout only as long as every line
// break it touches lies between tokens. One inside a string literal is part of the
// value: indenting it would add blanks to the text that a trigger writes or a query
// compares with, and would grow them again on every round trip through the designer.
// So lines break only outside quoted stretches, and a comment is read as a whole, so
// that a quote inside it opens nothing. The scan reads one character at a time: what
// needs the next character is decided at that character.
void TSQLBuilder::TScan::Step(char16_t C)
{
    AfterCR = false;
    const char16_t armed = Armed;
    Armed = 0;
    switch (Mode) {
    case TScanMode::Plain:
        if (armed == u'-' && C == u'-') {
            Mode = TScanMode::LineComment;
        } else if (armed == u'/' && C == u'*') {
            Mode = TScanMode::BlockComment;
        } else if (C == u'\'' || C == u'"' || C == u'`') {
            Mode = TScanMode::Quoted;
            ClosingQuote = C;
        } else if (C == u'[') {
            Mode = TScanMode::Quoted;
            ClosingQuote = u']';
        } else if (C == u'-' || C == u'/') {
            Armed = C;
        }
        break;
    case TScanMode::Quoted:
        if (C == ClosingQuote)
            Mode = TScanMode::Plain;
        break;
    case TScanMode::BlockComment:
        if (armed == u'*' && C == u'/')
            Mode = TScanMode::Plain;
        else if (C == u'*')
            Armed = C;
        break;
    case TScanMode::LineComment:
        break;
    }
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

void AppendAligned(TSQLBuilder &Builder, const TSQLBase *Child)
{
    const TSQLBuilder::TIndentedPart part(Builder, Builder.CurrentCol(), false);
    Builder.Write(Child);
}

void AppendOneBlankIndented(TSQLBuilder &Builder, const TSQLBase *Child)
{
    const TSQLBuilder::TIndentedPart part(Builder, 1, false);
    Builder.Write(Child);
}

void AppendBlockIndented(TSQLBuilder &Builder, const TSQLBase *Child)
{
    const TSQLBuilder::TIndentedPart part(Builder, SQLTabWidth.load(std::memory_order_relaxed), true);
    Builder.Write(Child);
}

void AppendLines(TSQLBuilder &Builder, const TSQLBase *Child)
{
    const TSQLBuilder::TIndentedPart part(Builder, 0, false);
    Builder.Write(Child);
}

void AppendQualifier(TSQLBuilder &Builder, const QString &Name)
{
    if (Name.isEmpty())
        return;
    Builder.AppendIdentifier(Name);
    Builder.Append(QStringLiteral("."));
}

// SQLite keeps a temporary table or view in temp and refuses any other schema on its
// name ("temporary table name must be unqualified"); temp itself it takes.
void AppendCreatedObjectQualifier(TSQLBuilder &Builder, const QString &Name, bool Temporary)
{
    if (Temporary && !System::SameTextFast(Data::DequoteIdentifier(Name), QStringLiteral("temp")))
        return;
    AppendQualifier(Builder, Name);
}

QString TextOf(const TSQLBase *Node)
{
    return Node ? Node->GetText() : QString();
}

bool HasNonBlankText(const TSQLBase *Node)
{
    TSQLBuilder probe(TSQLTextLimit{std::numeric_limits<int>::max(), true, true});
    probe.Write(Node);
    return probe.LimitReached();
}

} // namespace Jorv::SQLite3
