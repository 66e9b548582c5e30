#pragma once

#include "System/Platform/Exception.h"
#include "System/StringBuilder.h"

#include <QString>

#include <atomic>
#include <memory>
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

// A list that owns its items; what it hands out by pointer stays owned by it.
template <class T>
class TOwnedList
{
public:
    TOwnedList() = default;
    TOwnedList(TOwnedList &&) noexcept = default;
    TOwnedList &operator=(TOwnedList &&) noexcept = default;
    TOwnedList(const TOwnedList &) = delete;
    TOwnedList &operator=(const TOwnedList &) = delete;

    qsizetype Count() const { return static_cast<qsizetype>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T *Items(qsizetype Index) const { return FItems[CheckedIndex(Index, Count())].get(); }
    T *operator[](qsizetype Index) const { return Items(Index); }

    template <class U>
    U *Add(std::unique_ptr<U> Item)
    {
        U *added = Item.get();
        FItems.push_back(std::move(Item));
        return added;
    }
    template <class U = T, class... Args>
    U *AddNew(Args &&...Arguments)
    {
        return Add(std::make_unique<U>(std::forward<Args>(Arguments)...));
    }
    void Insert(qsizetype Index, std::unique_ptr<T> Item)
    {
        FItems.insert(FItems.begin() + CheckedIndex(Index, Count() + 1), std::move(Item));
    }
    std::unique_ptr<T> Extract(qsizetype Index)
    {
        auto position = FItems.begin() + CheckedIndex(Index, Count());
        std::unique_ptr<T> item = std::move(*position);
        FItems.erase(position);
        return item;
    }
    void Delete(qsizetype Index) { Extract(Index); }
    void Clear() { FItems.clear(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    static qsizetype CheckedIndex(qsizetype Index, qsizetype Limit)
    {
        if (Index < 0 || Index >= Limit)
            throw System::EListError::IndexOutOfBounds(Index);
        return Index;
    }

    std::vector<std::unique_ptr<T>> FItems;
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
    void CollectFlatItems(std::vector<const TSQLBase *> &Items) const;

    QString FRawText;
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
