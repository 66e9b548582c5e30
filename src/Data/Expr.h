#pragma once

// The filter language of the datasets, evaluated while its text is parsed. Its parts:
//   Expr.cpp         the evaluator TDLExpr, which computes a row's value;
//   ExprScanner.cpp  the scanner: the language's tokens;
//   ExprRules.h      the driver and grammar that the evaluator and the SQL writer share;
//   ExprSQL.h/.cpp   the writer of the SQL text that accepts exactly the rows the
//                    evaluator accepts.

#include "Data/SQLite3/BaseParser.h"
#include "System/Platform/Method.h"
#include "System/Platform/Variant.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Jorv::Data {

using SQLite3::TCocoError;
using SQLite3::TGenListType;

// The symbols of the filter language. Their numbers are the codes of the errors that
// say a symbol was expected.
enum TDLExprSymbol : int {
    esEOF,
    esIdent,
    esInteger,
    esFloat,
    esString,
    esEqual,
    esGreater,
    esLess,
    esNotEqual,
    esGreaterEqual,
    esLessEqual,
    esAND,
    esOR,
    esIS,
    esNOT,
    esNULL,
    esLIKE,
    esPlus,
    esMinus,
    esBETWEEN,
    esIN,
    esComma,
    esStar,
    esSlash,
    esTRUE,
    esFALSE,
    esOpen,
    esClose,
    esNoSymbol, // a character that starts no token
};

// Errors that name no symbol.
constexpr int ExprInvalidFactorError = 29;
// How deep a filter's parentheses may nest. Lower than the SQL grammar's: the filter's
// rules take more stack a level, and a filter is evaluated on worker threads too.
constexpr int MaxFilterDepth = 1000;
constexpr int ExprInvalidTermError = 30;
// A number literal that does not fit its type.
constexpr int ExprNumberError = 201;

struct TDLExprToken
{
    int Symbol = esEOF;
    qsizetype BlankStart = 0; // where the blanks before the token begin
    qsizetype Pos = 0;
    qsizetype Len = 0;
    int Line = 1;
    int Col = 1;
};

class TDLExpr;

// Reads the tokens of a filter text. Only the space character separates tokens; the
// text ends at its end or at a code unit 0.
class TDLExprScanner
{
public:
    explicit TDLExprScanner(TDLExpr *Owner = nullptr);

    TDLExpr *Owner() const { return FOwner; }

    // Starts over on Source, which must outlive the reading.
    void Reset(QStringView Source);
    // The next token; at the end, end-of-text again and again.
    TDLExprToken Get();

    // The keyword's symbol for Text, without regard to case, or esIdent.
    static int KeywordSymbol(QStringView Text);

private:
    TDLExpr *FOwner = nullptr; // Not owned.
    QStringView FSource;
    qsizetype FPos = 0;
    int FLine = 1;
    qsizetype FLineStart = 0;
};

// The identifier as written and the value it stands for, Null when it was not given one.
using TGetIdentifierEvent = System::TMethod<const QString &, System::Variant &>;
// Source, Pattern and whether Source matches Pattern (false unless the handler says so).
using TCustomLikeEvent =
    System::TMethod<const System::Variant &, const System::Variant &, bool &>;
// The sender and the number of errors recorded.
using TExprFailureEvent = System::TMethod<QObject *, int>;
// The sender, an error code, its data and the message to give for it.
using TExprCustomErrorEvent = System::TMethod<QObject *, int, const QString &, QString &>;

// Evaluates a dataset's filter text while it parses it.
class TDLExpr : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(bool CaseInsensitive READ CaseInsensitive WRITE SetCaseInsensitive)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(QString TimeFormat READ TimeFormat WRITE SetTimeFormat)
    Q_PROPERTY(QChar DecimalSeparator READ DecimalSeparator WRITE SetDecimalSeparator)

public:
    Q_INVOKABLE explicit TDLExpr(QObject *AOwner = nullptr);
    ~TDLExpr() override;

    // One run over the source stream: Value and ErrorList are this run's. Exceptions of
    // the values (conversions, overflow, an identifier handler's) leave it.
    void Execute();
    void Parse();

    // The text of an error code, Data added for codes the language does not know.
    QString ErrorStr(int ErrorCode, const QString &Data) const;

    const QString &Expression() const { return FExpression; }
    // Stores the text and puts it into the source stream.
    void SetExpression(const QString &Value);
    // The text the next run reads; emptied by every run unless ClearSourceStream is off.
    QString &SourceStream() { return FSourceStream; }
    // The last run's value; Null until a run ends, and after one that raised.
    const System::Variant &Value() const { return FValue; }

    bool CaseInsensitive() const { return FCaseInsensitive; }
    void SetCaseInsensitive(bool Value) { FCaseInsensitive = Value; }
    // Setting a format takes its first character that is not a letter a to z as the
    // separator; a format of such letters only keeps the separator there was.
    const QString &DateFormat() const { return FDateFormat; }
    void SetDateFormat(const QString &Value);
    const QString &TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(const QString &Value);
    QChar DateSeparator() const { return FDateSeparator; }
    QChar TimeSeparator() const { return FTimeSeparator; }
    QChar DecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(QChar Value) { FDecimalSeparator = Value; }

    TGetIdentifierEvent OnGetIdentifier() const { return FOnGetIdentifier; }
    void SetOnGetIdentifier(const TGetIdentifierEvent &Event) { FOnGetIdentifier = Event; }
    TCustomLikeEvent OnCustomLike() const { return FOnCustomLike; }
    void SetOnCustomLike(const TCustomLikeEvent &Event) { FOnCustomLike = Event; }

    const QList<TCocoError> &ErrorList() const { return FErrorList; }
    bool Successful() const { return FErrorList.isEmpty(); }
    // The value's text of the last run, then its error listing when GenListWhen asks.
    const QString &ListStream() const { return FListStream; }
    bool ClearSourceStream() const { return FClearSourceStream; }
    void SetClearSourceStream(bool Value) { FClearSourceStream = Value; }
    TGenListType GenListWhen() const { return FGenListWhen; }
    void SetGenListWhen(TGenListType Value) { FGenListWhen = Value; }

    System::TNotifyEvent BeforeParse() const { return FBeforeParse; }
    void SetBeforeParse(const System::TNotifyEvent &Event) { FBeforeParse = Event; }
    System::TNotifyEvent AfterParse() const { return FAfterParse; }
    void SetAfterParse(const System::TNotifyEvent &Event) { FAfterParse = Event; }
    System::TNotifyEvent OnSuccess() const { return FOnSuccess; }
    void SetOnSuccess(const System::TNotifyEvent &Event) { FOnSuccess = Event; }
    TExprFailureEvent OnFailure() const { return FOnFailure; }
    void SetOnFailure(const TExprFailureEvent &Event) { FOnFailure = Event; }
    TExprCustomErrorEvent OnCustomError() const { return FOnCustomError; }
    void SetOnCustomError(const TExprCustomErrorEvent &Event) { FOnCustomError = Event; }

    // What the evaluation asks of its owner.
    System::Variant IdentifierValue(const QString &Ident) const;
    bool MatchesLike(const System::Variant &Source, const System::Variant &Pattern) const;
    // Replaces B by the date-time its text gives when A is a date-time and B a text.
    void ReadDate(const System::Variant &A, System::Variant &B) const;

private:
    void WriteListing(QStringView Source);

    TDLExprScanner FScanner;
    TGetIdentifierEvent FOnGetIdentifier;
    TCustomLikeEvent FOnCustomLike;
    System::Variant FValue = System::Variant::Null();
    QString FExpression;
    bool FCaseInsensitive = false;
    QString FDateFormat;
    QChar FDateSeparator;
    QString FTimeFormat;
    QChar FTimeSeparator;
    QChar FDecimalSeparator;

    QString FSourceStream;
    QString FListStream;
    QList<TCocoError> FErrorList;
    bool FClearSourceStream = true;
    TGenListType FGenListWhen = SQLite3::glOnError;
    System::TNotifyEvent FBeforeParse;
    System::TNotifyEvent FAfterParse;
    System::TNotifyEvent FOnSuccess;
    TExprFailureEvent FOnFailure;
    TExprCustomErrorEvent FOnCustomError;
};

// The filter in SQLite's words with the meaning the evaluator gives it. Identifiers,
// when given, receives every identifier that the filter's value depends on, as
// written. Empty for an empty filter, and for one that would nest deeper than SQLite's
// parser takes.
QString FilterExpressionToSQL(const QString &Filter, QStringList *Identifiers = nullptr);

} // namespace Jorv::Data
