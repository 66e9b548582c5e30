#pragma once

#include "System/Platform/Exception.h"
#include "System/StringBuilder.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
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
    virtual QString GetText() const = 0;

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

private:
    SQLClasses::TSQLToken FSQLToken;
    QString FValue;
};

class TSQLBaseItemList : public TOwnedList<TSQLBase>
{
public:
    QString Text() const;
};

class TSQLList : public TSQLBase
{
public:
    TSQLList();

    TSQLBaseItemList &Items() { return FItems; }
    const TSQLBaseItemList &Items() const { return FItems; }
    TSQLItem *Add(SQLClasses::TSQLToken SQLToken, const QString &Value);
    TSQLItem *Add(SQLClasses::TSQLToken SQLToken, QString &&Value);

    QString GetText() const override;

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

    QString GetText() const override;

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
};

class TRaise : public TSQLBase
{
public:
    const QString &RaiseKind() const { return FRaiseKind; }
    void SetRaiseKind(const QString &Value) { FRaiseKind = Value; }
    const QString &ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString &Value) { FErrorMessage = Value; }

    QString GetText() const override;

private:
    QString FRaiseKind;
    QString FErrorMessage;
};

class TSQLBuilder
{
public:
    TSQLBuilder();

    TSQLBuilder &Append(const QString &Value);
    TSQLBuilder &AppendKeyword(const QString &Value);
    TSQLBuilder &AppendIdentifier(const QString &Value);
    TSQLBuilder &AppendObject(const QString &Value);

    int CurrentCol() const { return FCurrentCol; }
    QString ToString() const;

    static QString GetAsKeyword(const QString &Value);
    static QString GetAsFunction(const QString &Value);
    static QString GetAsIdentifier(const QString &Value);
    static QString GetAsObject(const QString &Value);

private:
    System::TStringBuilder FStringBuilder;
    int FCurrentCol = 0;
};

bool IsValidIdentifier(const QString &Text);

// Placements shared by the statement nodes.
void AppendNewLine(TSQLBuilder &Builder);
void AppendNewIndentedLine(TSQLBuilder &Builder);
void AppendAligned(TSQLBuilder &Builder, const QString &ChildText);
void AppendOneBlankIndented(TSQLBuilder &Builder, const QString &ChildText);
void AppendBlockIndented(TSQLBuilder &Builder, const QString &ChildText);
// A name followed by ".", only when the name is not empty.
void AppendQualifier(TSQLBuilder &Builder, const QString &Name);
// The text of a node that may be absent; an absent one writes nothing.
QString TextOf(const TSQLBase *Node);

} // namespace Jorv::SQLite3
