/*
 * Splits a line of SQL text into tokens and gives each a kind that leads to a paint style. Next
 * moves to the following token and the kind left in fTokenID is what GetTokenKind and GetTokenID
 * report. An unfinished comment or string passes from one line to the next in fRange, so a line
 * can be scanned alone only after SetRange has given it the state its predecessor ended with.
 * Words are looked up in a hashed table, which has to be filled again when the dialect or a list
 * of names changes.
 */
#pragma once

// The SQL highlighter of eleven dialects: its keyword table, scanner and language in
// SynHighlighterSQL.cpp, the word lists of the dialects other than SQLite in
// SynHighlighterSQLWords.cpp.

#include "Controls/SynEditHighlighter.h"

#include <QStringList>

#include <array>
#include <vector>

namespace Jorv::Controls {

// Words of a highlighter and their token kinds, looked up without the case of A to Z.
// The scanner asks for every word of every visible line, so the table hashes: 256
// buckets, each with its words ordered by length, so a search stops at the first
// longer word. The first kind a word is added with stays.
class TSQLKeywordTable
{
public:
    // The weight of each character in a word's hash; 0 for characters outside words.
    using TWeights = std::array<quint8, 128>;
    // The array is held by reference, not copied, so it has to outlive the table. The weights also
    // decide which bucket a stored word sits in: after changing them, call Clear and add the words
    // again, or Find searches the wrong bucket.
    explicit TSQLKeywordTable(const TWeights &weights);

    // Drops the words only. The weight array stays the same one, since a reference member cannot
    // be pointed elsewhere.
    void Clear();
    // False when the word was there already.
    bool Add(QStringView word, int kind);
    // -1 when the word is not in the table.
    int Find(QStringView word) const;

    // The result indexes FBuckets, so it has to stay within 0 to 255 however long the word is. Add
    // and Find have to agree on it, with A to Z and a to z hashing alike, or a stored word is not
    // met again.
    int Bucket(QStringView word) const;

private:
    // One word with its kind. A word has one entry at most, because Add refuses a second one.
    struct TEntry
    {
        // A search has to treat A to Z as lower case before comparing, so that SELECT and select
        // meet the same entry.
        QString Word; // lower case
        // A plain int, so the table needs no knowledge of the highlighter's enum. Minus one is
        // Find's answer for a miss and cannot serve as a kind. As the first kind stays,
        // Add("date", 1) followed by Add("DATE", 4) returns false and Find still gives 1.
        int Kind;
    };
    // A reference member also rules out assigning one table to another; refill through Clear and
    // Add instead.
    const TWeights &FWeights;
    // Lengths never decrease within a bucket. With words of 3, 4 and 6 letters in it, a search for
    // one of 5 letters ends at the 6-letter word; an insertion that broke this order would hide
    // words from Find.
    std::array<std::vector<TEntry>, 256> FBuckets;
};

// The SQL highlighter of eleven dialects. Its range is what a line leaves open: a
// block comment, a conditional comment or a string literal.
class TJorvSynSQLSyn : public TSynCustomHighlighter
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *CommentAttri READ CommentAttri WRITE SetCommentAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *ConditionalCommentAttri READ ConditionalCommentAttri WRITE SetConditionalCommentAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *DataTypeAttri READ DataTypeAttri WRITE SetDataTypeAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *DefaultPackageAttri READ DefaultPackageAttri WRITE SetDefaultPackageAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *DelimitedIdentifierAttri READ DelimitedIdentifierAttri WRITE SetDelimitedIdentifierAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *ExceptionAttri READ ExceptionAttri WRITE SetExceptionAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *FunctionAttri READ FunctionAttri WRITE SetFunctionAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *IdentifierAttri READ IdentifierAttri WRITE SetIdentifierAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *KeyAttri READ KeyAttri WRITE SetKeyAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *NumberAttri READ NumberAttri WRITE SetNumberAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *PLSQLAttri READ PLSQLAttri WRITE SetPLSQLAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SpaceAttri READ SpaceAttri WRITE SetSpaceAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SQLPlusAttri READ SQLPlusAttri WRITE SetSQLPlusAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *StringAttri READ StringAttri WRITE SetStringAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SymbolAttri READ SymbolAttri WRITE SetSymbolAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *TableNameAttri READ TableNameAttri WRITE SetTableNameAttri)
    Q_PROPERTY(QStringList TableNames READ TableNames WRITE SetTableNames)
    Q_PROPERTY(QStringList FunctionNames READ FunctionNames WRITE SetFunctionNames)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *VariableAttri READ VariableAttri WRITE SetVariableAttri)
    Q_PROPERTY(TSQLDialect SQLDialect READ SQLDialect WRITE SetSQLDialect)

public:
    // The values run without gaps from tkComment, 0, to tkDelimitedIdentifier, 18, which gives the
    // 19 of TokenKindCount and the size of fAttributeOfKind. A kind added here needs that constant
    // raised, and one inserted in the middle shifts the ints GetTokenKind hands out.
    enum TtkTokenKind : quint8 {
        tkComment,
        tkDatatype,
        tkDefaultPackage,
        tkException,
        tkFunction,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkPLSQL,
        tkSQLPlus,
        tkString,
        tkSymbol,
        tkTableName,
        tkUnknown,
        tkVariable,
        tkConditionalComment,
        tkDelimitedIdentifier,
    };
    // Puts the names of the values into the meta-object, so they can be turned to text and back at
    // run time; renaming one changes that text.
    Q_ENUM(TtkTokenKind)

    enum TRangeState : quint8 { rsUnknown, rsComment, rsString, rsConditionalComment };
    Q_ENUM(TRangeState)

    enum TSQLDialect : quint8 {
        // The value fDialect starts with.
        sqlStandard,
        sqlInterbase6,
        sqlMSSQL7,
        sqlMySQL,
        sqlOracle,
        sqlSybase,
        sqlIngres,
        sqlMSSQL2K,
        sqlPostgres,
        sqlNexus,
        sqlSQLite,
    };
    Q_ENUM(TSQLDialect)

    static constexpr int TokenKindCount = 19;

    // Q_INVOKABLE lets an instance be created from the QMetaObject alone, through newInstance, by
    // code that does not name the class.
    Q_INVOKABLE explicit TJorvSynSQLSyn(QObject *owner = nullptr);
    ~TJorvSynSQLSyn() override;

    // --- scanning
    void Next() override;
    bool GetEol() const override;
    // Once a line has been scanned to its end, this is the state the next line has to start from.
    // Before that it is only the state at the current token.
    int GetRange() const override { return fRange; }
    // Takes back a value that GetRange gave, without a check. The enum is a quint8, so the cast
    // keeps the low eight bits: 2 becomes rsString, and so would 258.
    void SetRange(int value) override { fRange = TRangeState(value); }
    // Suits the first line of a text, which has no line before it to leave anything open.
    void ResetRange() override { fRange = rsUnknown; }
    // The same field as GetTokenID, as an int for callers that know only the base class.
    int GetTokenKind() const override { return fTokenID; }
    TtkTokenKind GetTokenID() const { return fTokenID; }
    TSynHighlighterAttributes *GetTokenAttribute() const override;
    TSynHighlighterAttributes *GetDefaultAttribute(int index) const override;

    // --- the language
    bool IsIdentChar(QChar c) const override;
    bool IsKeyword(const QString &word) const override;
    QString GetLanguageName() const override;
    QString GetFriendlyLanguageName() const override;
    QString GetKeyWords(int tokenKind) const override;
    QString GetSampleSource() const override;
    void Assign(const TSynCustomHighlighter &source) override;

    // The kind the keyword table gives the word; tkIdentifier when it is not there.
    TtkTokenKind KindOfWord(QStringView word) const;

    // --- published
    TSynHighlighterAttributes *CommentAttri() const { return fCommentAttri; }
    // As in the other attribute setters, the field is passed as a pointer by value, so it goes on
    // pointing to the same object and pointers obtained from the getter stay good. The value given
    // is const and is only a source.
    void SetCommentAttri(const TSynHighlighterAttributes *value) { assignAttribute(fCommentAttri, value); }
    TSynHighlighterAttributes *ConditionalCommentAttri() const { return fConditionalCommentAttri; }
    void SetConditionalCommentAttri(const TSynHighlighterAttributes *value) { assignAttribute(fConditionalCommentAttri, value); }
    TSynHighlighterAttributes *DataTypeAttri() const { return fDataTypeAttri; }
    void SetDataTypeAttri(const TSynHighlighterAttributes *value) { assignAttribute(fDataTypeAttri, value); }
    TSynHighlighterAttributes *DefaultPackageAttri() const { return fDefaultPackageAttri; }
    void SetDefaultPackageAttri(const TSynHighlighterAttributes *value) { assignAttribute(fDefaultPackageAttri, value); }
    TSynHighlighterAttributes *DelimitedIdentifierAttri() const { return fDelimitedIdentifierAttri; }
    void SetDelimitedIdentifierAttri(const TSynHighlighterAttributes *value) { assignAttribute(fDelimitedIdentifierAttri, value); }
    TSynHighlighterAttributes *ExceptionAttri() const { return fExceptionAttri; }
    void SetExceptionAttri(const TSynHighlighterAttributes *value) { assignAttribute(fExceptionAttri, value); }
    TSynHighlighterAttributes *FunctionAttri() const { return fFunctionAttri; }
    void SetFunctionAttri(const TSynHighlighterAttributes *value) { assignAttribute(fFunctionAttri, value); }
    TSynHighlighterAttributes *IdentifierAttri() const { return fIdentifierAttri; }
    void SetIdentifierAttri(const TSynHighlighterAttributes *value) { assignAttribute(fIdentifierAttri, value); }
    TSynHighlighterAttributes *KeyAttri() const { return fKeyAttri; }
    void SetKeyAttri(const TSynHighlighterAttributes *value) { assignAttribute(fKeyAttri, value); }
    TSynHighlighterAttributes *NumberAttri() const { return fNumberAttri; }
    void SetNumberAttri(const TSynHighlighterAttributes *value) { assignAttribute(fNumberAttri, value); }
    TSynHighlighterAttributes *PLSQLAttri() const { return fPLSQLAttri; }
    void SetPLSQLAttri(const TSynHighlighterAttributes *value) { assignAttribute(fPLSQLAttri, value); }
    TSynHighlighterAttributes *SpaceAttri() const { return fSpaceAttri; }
    void SetSpaceAttri(const TSynHighlighterAttributes *value) { assignAttribute(fSpaceAttri, value); }
    TSynHighlighterAttributes *SQLPlusAttri() const { return fSQLPlusAttri; }
    void SetSQLPlusAttri(const TSynHighlighterAttributes *value) { assignAttribute(fSQLPlusAttri, value); }
    TSynHighlighterAttributes *StringAttri() const { return fStringAttri; }
    void SetStringAttri(const TSynHighlighterAttributes *value) { assignAttribute(fStringAttri, value); }
    TSynHighlighterAttributes *SymbolAttri() const { return fSymbolAttri; }
    void SetSymbolAttri(const TSynHighlighterAttributes *value) { assignAttribute(fSymbolAttri, value); }
    TSynHighlighterAttributes *TableNameAttri() const { return fTableNameAttri; }
    void SetTableNameAttri(const TSynHighlighterAttributes *value) { assignAttribute(fTableNameAttri, value); }
    TSynHighlighterAttributes *VariableAttri() const { return fVariableAttri; }
    void SetVariableAttri(const TSynHighlighterAttributes *value) { assignAttribute(fVariableAttri, value); }

    // A reference to the member, not a snapshot: copy it if the old list is still needed after
    // SetTableNames.
    const QStringList &TableNames() const { return fTableNames; }
    void SetTableNames(const QStringList &value);
    const QStringList &FunctionNames() const { return fFunctionNames; }
    void SetFunctionNames(const QStringList &value);
    TSQLDialect SQLDialect() const { return fDialect; }
    void SetSQLDialect(TSQLDialect value);

protected:
    // Takes no arguments, so its words come from the state of the object: the dialect and the name
    // lists have to be in place before the call. The order of adding matters, since a word found
    // in two lists keeps the kind of the first.
    void InitializeKeywordTable();

private:
    TSynHighlighterAttributes *addAttribute(const char *name, const char *friendlyName,
                                            TSynHighlighterAttributes::TFontStyles style);
    static void assignAttribute(TSynHighlighterAttributes *target,
                                const TSynHighlighterAttributes *source);

    // The range test comes first because it guards the index: for é, code 233, the answer is false
    // without a read beyond the 128 entries. Letters outside ASCII are therefore not identifier
    // characters by this test.
    bool isIdent(char16_t c) const { return c < 128 && fIdentChars[c]; }
    int identEnd(int from) const;
    void scanBlockComment(int from);
    void scanString(int from);
    void scanDelimited(char16_t closer);
    void scanVariable();
    void scanNumber();
    void scanWord();
    void scanSpace();
    void scanToEol(TtkTokenKind kind);
    void symbolWith(int length);
    void symbolTaking(char16_t a, char16_t b = 0);
    void updateDialectCharacters();

    // Outlives the token and the line, unlike fTokenID, which describes the current token alone.
    TRangeState fRange = rsUnknown;
    TtkTokenKind fTokenID = tkNull;
    TSQLDialect fDialect = sqlStandard;
    // Indexed by character code and all false at first, so isIdent accepts nothing until the array
    // is filled.
    std::array<bool, 128> fIdentChars {};
    TSQLKeywordTable::TWeights fWeights {};
    // Has no default constructor and needs a weight array at once. Members are built in the order
    // declared, so fWeights, standing before it, already exists by then and is destroyed after it;
    // keep the two in this order.
    TSQLKeywordTable fKeywords;
    // Kept as given. The keyword table holds lower case and drops duplicates, so the getter could
    // not answer from it.
    QStringList fTableNames;
    QStringList fFunctionNames;

    // The seventeen attribute pointers have no initial value here, so construction has to set each
    // of them before a getter or setter is used.
    TSynHighlighterAttributes *fCommentAttri;
    TSynHighlighterAttributes *fConditionalCommentAttri;
    TSynHighlighterAttributes *fDataTypeAttri;
    TSynHighlighterAttributes *fDefaultPackageAttri;
    TSynHighlighterAttributes *fDelimitedIdentifierAttri;
    TSynHighlighterAttributes *fExceptionAttri;
    TSynHighlighterAttributes *fFunctionAttri;
    TSynHighlighterAttributes *fIdentifierAttri;
    TSynHighlighterAttributes *fKeyAttri;
    TSynHighlighterAttributes *fNumberAttri;
    TSynHighlighterAttributes *fPLSQLAttri;
    TSynHighlighterAttributes *fSpaceAttri;
    TSynHighlighterAttributes *fSQLPlusAttri;
    TSynHighlighterAttributes *fStringAttri;
    TSynHighlighterAttributes *fSymbolAttri;
    TSynHighlighterAttributes *fTableNameAttri;
    TSynHighlighterAttributes *fVariableAttri;
    // Starts with null in every slot, so a kind that is given no attribute yields null. tkNull and
    // tkUnknown have no attribute field of their own among those above.
    std::array<TSynHighlighterAttributes *, TokenKindCount> fAttributeOfKind {};
};

// The comma list of a dialect's words of one token kind, as the product spells them;
// empty when the dialect has none of that kind. The SQLite keywords are the loaded
// library's and are not among these.
QString SQLDialectWords(TJorvSynSQLSyn::TSQLDialect dialect, TJorvSynSQLSyn::TtkTokenKind kind);
// The SQLite functions the highlighter knows without a database: the built-in ones.
QString SQLiteDefaultFunctionNames();

} // namespace Jorv::Controls
