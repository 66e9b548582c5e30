#pragma once

// The syntax tree of SQLite statements, which writes itself back as normalised SQL.
// This header holds the token kinds, the node base and lists, expressions, the
// statement base and the builder the nodes write into; the nodes by kind of statement
// lie in parts beside it, each with a header of its own:
//   SQLClassesLayout        the indentation and the parentheses around a default value;
//   SQLClassesSelect        queries: SELECT, compound selects, joins, common table
//                           expressions, ordering terms;
//   SQLClassesDataChange    INSERT, UPDATE and DELETE with upserts and RETURNING;
//   SQLClassesTable         CREATE TABLE with its columns and constraints, ALTER TABLE;
//   SQLClassesSchemaObjects CREATE INDEX, VIEW, TRIGGER and VIRTUAL TABLE, and the
//                           indexed column that indexes, keys and upserts share;
//   SQLClassesSimpleStmts   the one-line statements: transactions, savepoints, ATTACH,
//                           DETACH, maintenance, DROP, PRAGMA, EXPLAIN;
//   SQLClassesHelperParser  the parser with which the tree reads its own fragments.

#include "System/Platform/Exception.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Jorv::SQLite3 {

namespace SQLClasses {

// The kind of one token item of the syntax tree. It lives in a namespace of its own
// because the statement classifier's token class is called TSQLToken too.
enum class TSQLToken : quint8 {
    stNone,
    stUnknown,
    stIntegerLiteral,
    stFloatingPointLiteral,
    stStringLiteral,
    stBlobLiteral,
    stKeyword,
    stOperator,
    stNumber,
    stCollateOption,
    stBindParam,
    stIdentifier,
    stDot,
    stOpenParen,
    stCloseParen,
    stComma,
    stFunction,
    stAll,
};

} // namespace SQLClasses

enum TSQLCommand : quint8 {
    scUnknown,
    scAlterTable,
    scAnalyze,
    scAttach,
    scBegin,
    scCommit,
    scCreateIndex,
    scCreateTable,
    scCreateTrigger,
    scCreateView,
    scCreateVirtualTable,
    scDelete,
    scDetach,
    scDropIndex,
    scDropTable,
    scDropTrigger,
    scDropView,
    scEnd,
    scExplain,
    scInsert,
    scPragma,
    scReindex,
    scRelease,
    scRollback,
    scSavepoint,
    scSelect,
    scUpdate,
    scVacuum,
    scWith,
};

// Style of every generated text. The application shell writes them on the main thread;
// text generation reads them on any thread.
extern std::atomic<quint8> KeywordCase;      // 0 upper case, 1 lower case
extern std::atomic<quint8> FunctionNameCase; // 0 upper case, 1 lower case
extern std::atomic<int> SQLTabWidth;
extern std::atomic<int> SQLLineWidth;

namespace SQLClasses {

// Where the tree's nodes live: small blocks carved in turn from large ones, which go
// back to the heap once every node in them is freed (SQLClasses.cpp). Any thread may
// free a node, whichever thread made it.
void *AllocateNode(std::size_t Size);
void FreeNode(void *Node, std::size_t Size) noexcept;

} // namespace SQLClasses

// A list that owns its items; what it hands out by pointer stays owned by it. Most
// lists of a tree hold no item or one, so one item is kept in the list itself and
// only a second one moves them all to an array of their own.
template <class T>
class TOwnedList
{
public:
    TOwnedList() noexcept {}
    TOwnedList(TOwnedList &&Other) noexcept { TakeItemsOf(Other); }
    TOwnedList &operator=(TOwnedList &&Other) noexcept
    {
        if (this != &Other) {
            Clear();
            TakeItemsOf(Other);
        }
        return *this;
    }
    TOwnedList(const TOwnedList &) = delete;
    TOwnedList &operator=(const TOwnedList &) = delete;
    ~TOwnedList() { Clear(); }

    static void *operator new(std::size_t Size) { return SQLClasses::AllocateNode(Size); }
    static void operator delete(void *List, std::size_t Size) noexcept { SQLClasses::FreeNode(List, Size); }

    qsizetype Count() const { return qsizetype(FCount); }
    bool IsEmpty() const { return FCount == 0; }
    T *Items(qsizetype Index) const { return Data()[CheckedIndex(Index, Count())].get(); }
    T *operator[](qsizetype Index) const { return Items(Index); }

    template <class U>
    U *Add(std::unique_ptr<U> Item)
    {
        U *added = Item.get();
        Reserve(FCount + 1);
        ::new (Data() + FCount) std::unique_ptr<T>(std::move(Item));
        ++FCount;
        return added;
    }
    template <class U = T, class... Args>
    U *AddNew(Args &&...Arguments)
    {
        return Add(std::make_unique<U>(std::forward<Args>(Arguments)...));
    }
    void Insert(qsizetype Index, std::unique_ptr<T> Item)
    {
        const qsizetype at = CheckedIndex(Index, Count() + 1);
        Reserve(FCount + 1);
        std::unique_ptr<T> *items = Data();
        ::new (items + FCount) std::unique_ptr<T>();
        ++FCount;
        std::move_backward(items + at, items + FCount - 1, items + FCount);
        items[at] = std::move(Item);
    }
    std::unique_ptr<T> Extract(qsizetype Index)
    {
        const qsizetype at = CheckedIndex(Index, Count());
        std::unique_ptr<T> *items = Data();
        std::unique_ptr<T> item = std::move(items[at]);
        std::move(items + at + 1, items + FCount, items + at);
        --FCount;
        items[FCount].~unique_ptr();
        return item;
    }
    void Delete(qsizetype Index) { Extract(Index); }
    void Clear()
    {
        std::unique_ptr<T> *items = Data();
        for (quint32 i = 0; i < FCount; ++i)
            items[i].~unique_ptr();
        FCount = 0;
        if (FCapacity > 1) {
            ::operator delete(FStorage.Heap);
            FCapacity = 1;
        }
    }

    const std::unique_ptr<T> *begin() const { return Data(); }
    const std::unique_ptr<T> *end() const { return Data() + FCount; }

private:
    // With a capacity of 1 the one slot is Inline; otherwise the items lie in Heap.
    // Inline is constructed only while it holds an item.
    union TStorage {
        TStorage() noexcept {}
        ~TStorage() {}
        std::unique_ptr<T> Inline;
        std::unique_ptr<T> *Heap;
    };

    static qsizetype CheckedIndex(qsizetype Index, qsizetype Limit)
    {
        if (Index < 0 || Index >= Limit)
            throw System::EListError::IndexOutOfBounds(Index);
        return Index;
    }

    std::unique_ptr<T> *Data() const
    {
        return FCapacity == 1 ? const_cast<std::unique_ptr<T> *>(&FStorage.Inline) : FStorage.Heap;
    }

    void Reserve(quint32 Needed)
    {
        if (Needed <= FCapacity)
            return;
        const quint32 capacity = std::max<quint32>(Needed, FCapacity < 4 ? 4 : FCapacity * 2);
        auto *heap = static_cast<std::unique_ptr<T> *>(::operator new(capacity * sizeof(std::unique_ptr<T>)));
        std::unique_ptr<T> *items = Data();
        for (quint32 i = 0; i < FCount; ++i) {
            ::new (heap + i) std::unique_ptr<T>(std::move(items[i]));
            items[i].~unique_ptr();
        }
        if (FCapacity > 1)
            ::operator delete(FStorage.Heap);
        FStorage.Heap = heap;
        FCapacity = capacity;
    }

    void TakeItemsOf(TOwnedList &Other) noexcept
    {
        if (Other.FCapacity > 1) {
            FStorage.Heap = Other.FStorage.Heap;
            FCapacity = Other.FCapacity;
            Other.FCapacity = 1;
        } else if (Other.FCount == 1) {
            ::new (&FStorage.Inline) std::unique_ptr<T>(std::move(Other.FStorage.Inline));
            Other.FStorage.Inline.~unique_ptr();
        }
        FCount = Other.FCount;
        Other.FCount = 0;
    }

    TStorage FStorage;
    quint32 FCount = 0;
    quint32 FCapacity = 1;
};

// Stores Value in Field, freeing what Field held; handing back the node it already
// holds changes nothing.
template <class T, class U>
void ReplaceOwned(std::unique_ptr<T> &Field, std::unique_ptr<U> Value)
{
    if (Field.get() == Value.get()) {
        (void)Value.release();
        return;
    }
    Field = std::move(Value);
}

class TSQLBuilder;

class TSQLBase
{
public:
    static void *operator new(std::size_t Size) { return SQLClasses::AllocateNode(Size); }
    static void operator delete(void *Node, std::size_t Size) noexcept { SQLClasses::FreeNode(Node, Size); }
    // Nodes hold pointers, integers and strings; the blocks they live in are aligned
    // for those and no more.
    static void *operator new(std::size_t, std::align_val_t) = delete;

    TSQLBase(const TSQLBase &) = delete;
    TSQLBase &operator=(const TSQLBase &) = delete;
    virtual ~TSQLBase();

    QString Text() const { return GetText(); }
    // The node's text on its own, as written into a fresh builder.
    virtual QString GetText() const;
    // Writes the node's text where the builder stands: the lines it writes take the
    // indentation of the place they go to, so no level copies the text of the levels
    // inside it. A node overrides this one; a node that overrides only GetText is
    // written as that one string.
    virtual void WriteText(TSQLBuilder &Builder) const;

protected:
    TSQLBase() = default;
};

class TSQLItem : public TSQLBase
{
public:
    TSQLItem(SQLClasses::TSQLToken SQLToken, const QString &Value);
    TSQLItem(SQLClasses::TSQLToken SQLToken, QString &&Value) noexcept;

    SQLClasses::TSQLToken SQLToken() const { return FSQLToken; }
    void SetSQLToken(SQLClasses::TSQLToken Value) { FSQLToken = Value; }
    const QString &Value() const { return FValue; }
    void SetValue(const QString &Value) { FValue = Value; }

    QString GetText() const override;
    void WriteText(TSQLBuilder &Builder) const override;

private:
    SQLClasses::TSQLToken FSQLToken;
    QString FValue;
};

class TSQLBaseItemList : public TOwnedList<TSQLBase>
{
public:
    QString Text() const;
    void WriteText(TSQLBuilder &Builder) const;
};

class TSQLList : public TSQLBase
{
public:
    TSQLList();

    TSQLBaseItemList &Items() { return FItems; }
    const TSQLBaseItemList &Items() const { return FItems; }
    TSQLItem *Add(SQLClasses::TSQLToken SQLToken, const QString &Value);
    TSQLItem *Add(SQLClasses::TSQLToken SQLToken, QString &&Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    TSQLBaseItemList FItems;
};

class TExpr : public TSQLList
{
public:
    TExpr();
    ~TExpr() override;

    const QString &RawText() const { return FRawText; }
    // Parses Value as one expression into the items; a text that is not exactly one
    // expression (a list, a "*", bad SQL) is kept raw and written back as given. An
    // alias or a FROM clause after the expression is dropped.
    void SetText(const QString &Value);

    void WriteText(TSQLBuilder &Builder) const override;

private:
    // A text that is nearly always empty, held where it takes the room of one pointer.
    class TRareText
    {
    public:
        bool isEmpty() const { return !FText || FText->isEmpty(); }
        void clear() { FText.reset(); }
        TRareText &operator=(const QString &Value)
        {
            FText = Value.isEmpty() ? nullptr : std::make_unique<QString>(Value);
            return *this;
        }
        operator const QString &() const;

    private:
        std::unique_ptr<QString> FText;
    };

    void CollectFlatItems(std::vector<const TSQLBase *> &Items) const;

    TRareText FRawText;
};

class TWindowDefn : public TSQLList
{
public:
    const QString &Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }

private:
    QString FName;
};

class TSQLStmt : public TSQLBase
{
public:
    TSQLCommand SQLCommand() const { return FSQLCommand; }
    void SetSQLCommand(TSQLCommand Value) { FSQLCommand = Value; }

protected:
    explicit TSQLStmt(TSQLCommand SQLCommand);

private:
    TSQLCommand FSQLCommand;
};

class TSQLStmtList : public TOwnedList<TSQLStmt>
{
public:
    QString Text() const;
    // Every statement followed by ";" and a new line.
    void WriteText(TSQLBuilder &Builder) const;
};

class TRaise : public TSQLBase
{
public:
    const QString &RaiseKind() const { return FRaiseKind; }
    void SetRaiseKind(const QString &Value) { FRaiseKind = Value; }
    const QString &ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString &Value) { FErrorMessage = Value; }

    void WriteText(TSQLBuilder &Builder) const override;

private:
    QString FRaiseKind;
    QString FErrorMessage;
};

// Where a builder stops writing: a text that reaches Length characters, or, with
// UpToNonBlank, its first character that is not white space. What a node's text holds
// at its start is then learnt for the cost of that start alone. With FlatLists, item
// lists are written flat without asking whether they are long enough to break, for a
// probe that looks only for texts shorter than that.
struct TSQLTextLimit
{
    int Length = std::numeric_limits<int>::max();
    bool UpToNonBlank = false;
    bool FlatLists = false;
};

class TSQLBuilder
{
public:
    TSQLBuilder();
    explicit TSQLBuilder(const TSQLTextLimit &Limit);
    TSQLBuilder(const TSQLBuilder &) = delete;
    TSQLBuilder &operator=(const TSQLBuilder &) = delete;

    TSQLBuilder &Append(const QString &Value);
    TSQLBuilder &AppendKeyword(const QString &Value);
    TSQLBuilder &AppendIdentifier(const QString &Value);
    TSQLBuilder &AppendObject(const QString &Value);
    // Node's text, in place; a null node writes nothing.
    TSQLBuilder &Write(const TSQLBase *Node);
    TSQLBuilder &Write(const TSQLBase &Node) { return Write(&Node); }

    // Characters since the last line break of the text of the node being written (of
    // the whole text outside any node).
    int CurrentCol() const;
    QString ToString() const;
    bool LimitReached() const { return FLimitReached; }
    bool WritesListsFlat() const { return FLimit.FlatLists; }

    // While one lives, every line of what is written into the builder starts with
    // Indent more blanks, the first line too when IndentFirst is set, exactly as if
    // that text had been written on its own and passed through IndentText.
    class TIndentedPart
    {
    public:
        TIndentedPart(TSQLBuilder &Builder, int Indent, bool IndentFirst);
        ~TIndentedPart();
        TIndentedPart(const TIndentedPart &) = delete;
        TIndentedPart &operator=(const TIndentedPart &) = delete;

    private:
        TSQLBuilder &FBuilder;
    };

    static QString GetAsKeyword(const QString &Value);
    static QString GetAsFunction(const QString &Value);
    static QString GetAsIdentifier(const QString &Value);
    static QString GetAsObject(const QString &Value);

private:
    // How the characters written inside an indented part are read, so that a line
    // break inside a quoted literal or name is kept as it stands.
    enum class TScanMode : quint8 { Plain, Quoted, LineComment, BlockComment };
    struct TScan
    {
        TScanMode Mode = TScanMode::Plain;
        char16_t ClosingQuote = 0;
        char16_t Armed = 0;    // a "-", "/" or "*" that the next character may pair with
        bool AfterCR = false;  // the line feed of a CR LF belongs to the break before it
        void Step(char16_t C);
    };
    struct TIndentLevel
    {
        int Indent;
        int OuterIndent;  // the indents of the levels around it, summed
        bool IndentFirst;
    };
    struct TNodeFrame
    {
        size_t IndentLevels;
        int StartCol;
        qint64 StartBreaks;
    };

    void BeginIndent(int Indent, bool IndentFirst);
    void EndIndent();
    void WriteChars(const QString &Text);
    void WriteIndented(const QString &Text);
    void WriteBreakAsIs(QChar Break);
    void FlushPending();
    void Store(const QString &Text, qsizetype Start, qsizetype Count);
    void StoreBlanks(int Count);
    int IndentAround(size_t Levels) const;
    int PendingCol() const;
    qint64 PendingBreaks() const;

    // A QString rather than a TStringBuilder: the text is handed out without a copy.
    QString FText;
    TSQLTextLimit FLimit;
    bool FLimitReached = false;
    int FCol = 0;               // characters stored since the last line break stored
    qint64 FBreaks = 0;         // line breaks stored
    bool FLastBreakIndented = false;
    std::vector<TIndentLevel> FIndentLevels;
    int FTotalIndent = 0;
    size_t FLeadFrom = 0;       // the levels from here on have stored nothing yet
    int FPendingLead = 0;       // the first-line indents of those levels
    bool FBreakPending = false; // a break that is dropped if its part ends right after it
    size_t FBreakLevels = 0;
    int FBreakIndent = 0;
    TScan FScan;
    std::vector<TNodeFrame> FFrames;
};

bool IsValidIdentifier(const QString &Text);

// Placements shared by the statement nodes. A null child writes nothing.
void AppendNewLine(TSQLBuilder &Builder);
void AppendNewIndentedLine(TSQLBuilder &Builder);
// Continuation lines under the child's first character.
void AppendAligned(TSQLBuilder &Builder, const TSQLBase *Child);
// Continuation lines one blank in.
void AppendOneBlankIndented(TSQLBuilder &Builder, const TSQLBase *Child);
// Every line, the first too, SQLTabWidth blanks in.
void AppendBlockIndented(TSQLBuilder &Builder, const TSQLBase *Child);
// The child's lines rejoined by CR LF, without indent.
void AppendLines(TSQLBuilder &Builder, const TSQLBase *Child);
// A name followed by ".", only when the name is not empty.
void AppendQualifier(TSQLBuilder &Builder, const QString &Name);
// The schema of a table or view that CREATE makes; for a temporary one only temp.
void AppendCreatedObjectQualifier(TSQLBuilder &Builder, const QString &Name, bool Temporary);
// The text of a node that may be absent; an absent one writes nothing.
QString TextOf(const TSQLBase *Node);
// Whether the node's text holds anything but white space; reads only up to the first
// character that is not.
bool HasNonBlankText(const TSQLBase *Node);

} // namespace Jorv::SQLite3
