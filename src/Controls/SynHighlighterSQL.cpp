/*
 * Splits SQL into coloured tokens according to the chosen dialect, and holds the hashed table that
 * tells what kind a word is. The dialect decides which characters form an identifier, which words
 * are known and how quotes, comments and variables are read, so a change of dialect resets the
 * characters first and then refills the table. Next chooses a scanner by the character at Run;
 * words go through scanWord to the table, and the resulting kind selects the attribute. Open block
 * comments and strings are kept in fRange from one line to the next.
 */
#include "Controls/SynHighlighterSQL.h"

#include "Data/SQLite3/ScriptSplitter.h"

#include <QCoreApplication>

#include <algorithm>

namespace Jorv::Controls {

// ---------------------------------------------------------------- keyword table

TSQLKeywordTable::TSQLKeywordTable(const TWeights &weights)
    : FWeights(weights)
{}

// Empties the buckets but keeps them in place, ready for the words to be added again.
void TSQLKeywordTable::Clear()
{
    for (auto &bucket : FBuckets)
        bucket.clear();
}

int TSQLKeywordTable::Bucket(QStringView word) const
{
    quint32 hash = 0;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        // Both cases of a letter weigh the same, so any spelling lands in one bucket. With a = 2
        // and s = 20, "as" gives 2, then 2 * 2 + 20 = 24.
        hash = (hash * 2 + (u < 128 ? FWeights[u] : 0)) & 0xFFFFFF;
    }
    // The result is 0 to 255. Each step doubles what came before, so letters more than eight
    // places from the end no longer affect it, and long words with the same ending share a bucket.
    return int(hash & 0xFF);
}

namespace {

char16_t sqlKeywordFold(char16_t c)
{
    // Only A to Z change, by the fixed distance of 32 to the small letter; other characters are
    // compared as they are.
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Entry is lower case already; Word may be in any case of A to Z.
bool sqlKeywordSame(const QString &entry, QStringView word)
{
    // The length is taken from the word alone, so the caller must have checked that the entry is
    // equally long; Find does.
    const QChar *a = entry.constData();
    const QChar *b = word.data();
    for (qsizetype i = 0, n = word.size(); i < n; ++i) {
        if (a[i].unicode() != sqlKeywordFold(b[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

bool TSQLKeywordTable::Add(QStringView word, int kind)
{
    if (word.isEmpty())
        return false;
    const QString lower = word.toString().toLower();
    // The first kind given to a word wins; a later Add of the same word returns false and changes
    // nothing. The order of the calls is therefore a matter of priority.
    if (Find(lower) >= 0)
        return false;
    std::vector<TEntry> &bucket = FBuckets[Bucket(lower)];
    // Keeps each bucket sorted by length, a new word going after those equally long. Find depends
    // on this order to stop early.
    const auto at = std::upper_bound(bucket.begin(), bucket.end(), lower.size(),
                                     [](qsizetype size, const TEntry &entry) {
                                         return size < entry.Word.size();
                                     });
    bucket.insert(at, TEntry {lower, kind});
    return true;
}

int TSQLKeywordTable::Find(QStringView word) const
{
    const qsizetype size = word.size();
    for (const TEntry &entry : FBuckets[Bucket(word)]) {
        if (entry.Word.size() > size)
            break;
        if (entry.Word.size() == size && sqlKeywordSame(entry.Word, word))
            return entry.Kind;
    }
    // Means not found, so kinds must not be negative. An empty word ends here too, as Add accepts
    // none.
    return -1;
}

// ---------------------------------------------------------------- highlighter

namespace {

const QString sqlDefaultFilter = QStringLiteral("SQL Files (*.sql)|*.sql");

bool sqlIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool sqlIsWordStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

} // namespace

TJorvSynSQLSyn::TJorvSynSQLSyn(QObject *owner)
    : TSynCustomHighlighter(owner)
    , fKeywords(fWeights)
{
    using S = TSynHighlighterAttributes;
    fCommentAttri = addAttribute("Comment", QT_TR_NOOP("Comment"), S::fsItalic);
    fConditionalCommentAttri = addAttribute("ConditionalComment", QT_TR_NOOP("Conditional Comment"), S::fsItalic);
    fDataTypeAttri = addAttribute("DataType", QT_TR_NOOP("Data Type"), S::fsBold);
    fDefaultPackageAttri = addAttribute("DefaultPackages", QT_TR_NOOP("Default Packages"), S::fsBold);
    fDelimitedIdentifierAttri = addAttribute("DelimitedIdentifier", QT_TR_NOOP("Delimited Identifier"), {});
    fExceptionAttri = addAttribute("Exception", QT_TR_NOOP("Exception"), S::fsItalic);
    fFunctionAttri = addAttribute("Function", QT_TR_NOOP("Function"), S::fsBold);
    fIdentifierAttri = addAttribute("Identifier", QT_TR_NOOP("Identifier"), {});
    fKeyAttri = addAttribute("ReservedWord", QT_TR_NOOP("Reserved Word"), S::fsBold);
    fNumberAttri = addAttribute("Number", QT_TR_NOOP("Number"), {});
    fPLSQLAttri = addAttribute("PLSQL-ReservedWord", QT_TR_NOOP("PL/SQL Reserved Word"), S::fsBold);
    fSpaceAttri = addAttribute("Space", QT_TR_NOOP("Space"), {});
    fSQLPlusAttri = addAttribute("SQLPlus-Command", QT_TR_NOOP("SQL*Plus Command"), S::fsBold);
    fStringAttri = addAttribute("String", QT_TR_NOOP("String"), {});
    fSymbolAttri = addAttribute("Symbol", QT_TR_NOOP("Symbol"), {});
    fTableNameAttri = addAttribute("TableName", QT_TR_NOOP("Table Name"), {});
    fVariableAttri = addAttribute("Variable", QT_TR_NOOP("Variable"), {});

    // The position in this list is the token kind, so it must follow the order of TtkTokenKind,
    // and the attributes must exist before it is filled. The nullptr belongs to a kind without an
    // attribute, and fIdentifierAttri stands twice because two kinds share it.
    fAttributeOfKind = {fCommentAttri, fDataTypeAttri, fDefaultPackageAttri, fExceptionAttri,
                        fFunctionAttri, fIdentifierAttri, fKeyAttri, nullptr, fNumberAttri,
                        fSpaceAttri, fPLSQLAttri, fSQLPlusAttri, fStringAttri, fSymbolAttri,
                        fTableNameAttri, fIdentifierAttri, fVariableAttri,
                        fConditionalCommentAttri, fDelimitedIdentifierAttri};

    SetDefaultFilterOfClass(sqlDefaultFilter);
    // Has to come before the table is filled, since the word lists are split with these characters
    // and hashed with these weights.
    updateDialectCharacters();
    InitializeKeywordTable();
}

TJorvSynSQLSyn::~TJorvSynSQLSyn() = default;

TSynHighlighterAttributes *TJorvSynSQLSyn::addAttribute(const char *name, const char *friendlyName,
                                                        TSynHighlighterAttributes::TFontStyles style)
{
    auto *attribute = new TSynHighlighterAttributes(QString::fromLatin1(name), tr(friendlyName));
    attribute->SetStyle(style);
    AddAttribute(attribute);
    return attribute;
}

void TJorvSynSQLSyn::assignAttribute(TSynHighlighterAttributes *target,
                                     const TSynHighlighterAttributes *source)
{
    // A null source or the target itself changes nothing. The attribute keeps its address, which
    // matters because fAttributeOfKind holds the pointer as well.
    if (source && source != target)
        target->Assign(*source);
}

void TJorvSynSQLSyn::updateDialectCharacters()
{
    // Everything is cleared first, so that no character of the previous dialect stays an
    // identifier character.
    fIdentChars.fill(false);
    fWeights.fill(0);
    for (char16_t c = u'0'; c <= u'9'; ++c) {
        fIdentChars[c] = true;
        // Digits weigh 2 to 11 and letters 2 to 27, so they overlap; that only puts more words in
        // one bucket, as Find compares the characters too.
        fWeights[c] = quint8(c - u'0' + 2);
    }
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        fIdentChars[c] = fIdentChars[c + 32] = true;
        fWeights[c] = fWeights[c + 32] = quint8(c - u'A' + 2);
    }
    fIdentChars[u'_'] = true;
    fWeights[u'_'] = 1;
    switch (fDialect) {
    case sqlMSSQL7:
    case sqlMSSQL2K:
        fIdentChars[u'@'] = true;
        // Gives "@" a share in the hash for words that start with "@@", which scanVariable sends
        // to the table.
        fWeights[u'@'] = 24;
        break;
    case sqlOracle:
        // These characters keep weight 0. Words that contain them are still told apart by the
        // comparison in Find.
        fIdentChars[u'#'] = fIdentChars[u'$'] = true;
        break;
    case sqlNexus:
        for (char16_t c : {u'#', u'$', u'!', u'^', u'{', u'}', u'~'})
            fIdentChars[c] = true;
        break;
    case sqlStandard:
        // A dash may then be part of a name, which is why identEnd has to watch for "--".
        fIdentChars[u'-'] = true;
        break;
    default:
        break;
    }
}

void TJorvSynSQLSyn::InitializeKeywordTable()
{
    fKeywords.Clear();
    for (int kind = tkComment; kind <= tkConditionalComment; ++kind) {
        const QString words = GetKeyWords(kind).toLower();
        qsizetype start = -1;
        // Runs one step past the last character, so that a word at the very end is added too: for
        // "abs,cos" the step at 7 closes "cos". The separator may be any character that is not
        // part of an identifier.
        for (qsizetype i = 0; i <= words.size(); ++i) {
            const bool ident = i < words.size() && IsIdentChar(words[i]);
            if (ident && start < 0)
                start = i;
            else if (!ident && start >= 0) {
                // Kinds come in rising order and Add keeps the first, so a word found in two lists
                // gets the lower kind. The view points into words, but Add stores its own copy.
                fKeywords.Add(QStringView(words).mid(start, i - start), kind);
                start = -1;
            }
        }
    }
    // Names come after the dialect's words, so a table called like a keyword stays a keyword, and
    // a function called like a table stays a table name.
    for (const QString &name : std::as_const(fTableNames))
        fKeywords.Add(name, tkTableName);
    for (const QString &name : std::as_const(fFunctionNames))
        fKeywords.Add(name, tkFunction);
    // Left to the end, when the table is complete again.
    DefHighlightChange();
}

void TJorvSynSQLSyn::SetTableNames(const QStringList &value)
{
    fTableNames = value;
    // The whole table is refilled, because it has no way to remove single words; the old names
    // would otherwise remain.
    InitializeKeywordTable();
}

void TJorvSynSQLSyn::SetFunctionNames(const QStringList &value)
{
    fFunctionNames = value;
    InitializeKeywordTable();
}

void TJorvSynSQLSyn::SetSQLDialect(TSQLDialect value)
{
    // Saves refilling the table when nothing changes.
    if (value == fDialect)
        return;
    fDialect = value;
    // Reads fDialect, so it must follow the assignment and come before the refill.
    updateDialectCharacters();
    InitializeKeywordTable();
}

TJorvSynSQLSyn::TtkTokenKind TJorvSynSQLSyn::KindOfWord(QStringView word) const
{
    const int kind = fKeywords.Find(word);
    // A word the table does not know is an ordinary identifier.
    return kind < 0 ? tkIdentifier : TtkTokenKind(kind);
}

// ---------------------------------------------------------------- scanner

int TJorvSynSQLSyn::identEnd(int from) const
{
    int i = from;
    for (;;) {
        const char16_t c = CharAt(i).unicode();
        // Where a dash belongs to names, a double one still begins a comment: "a-b--c" ends after
        // "a-b". The loop ends with the line because the zero found there is no identifier
        // character.
        if (!isIdent(c) || (c == u'-' && CharAt(i + 1) == u'-'))
            return i;
        ++i;
    }
}

void TJorvSynSQLSyn::scanToEol(TtkTokenKind kind)
{
    fTokenID = kind;
    Run = FLineLength;
}

// Run is where the comment's text goes on; fRange says which comment it is.
void TJorvSynSQLSyn::scanBlockComment(int from)
{
    // fRange must be set before the call, since the kind depends on it.
    fTokenID = fRange == rsConditionalComment ? tkConditionalComment : tkComment;
    for (int i = from; i + 1 < FLineLength; ++i) {
        if (FLineText[i] == u'*' && FLineText[i + 1] == u'/') {
            Run = i + 2;
            fRange = rsUnknown;
            return;
        }
    }
    // No closer was found, so fRange is left as it is and the next line goes on with the comment.
    Run = FLineLength;
}

void TJorvSynSQLSyn::scanString(int from)
{
    fTokenID = tkString;
    const bool backslashEscapes = fDialect == sqlMySQL;
    for (int i = from; i < FLineLength; ++i) {
        // In MySQL a quote after a backslash does not close the string. A doubled quote closes one
        // token and opens the next, and as both are tkString the text looks unbroken.
        if (FLineText[i] == u'\'' && !(backslashEscapes && i > 0 && FLineText[i - 1] == u'\\')) {
            Run = i + 1;
            fRange = rsUnknown;
            return;
        }
    }
    Run = FLineLength;
    // The string carries over to the next line, unlike a delimited identifier, which ends with its
    // line.
    fRange = rsString;
}

void TJorvSynSQLSyn::scanDelimited(char16_t closer)
{
    fTokenID = tkDelimitedIdentifier;
    int i = Run + 1;
    while (i < FLineLength) {
        if (FLineText[i] == closer) {
            // A doubled closer stands for itself: in "[a]]b]" the pair at 2 and 3 is passed
            // together, and the bracket at 5 ends the token at 6.
            if (CharAt(i + 1) != closer) {
                Run = i + 1;
                return;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    Run = FLineLength;
}

void TJorvSynSQLSyn::scanVariable()
{
    const char16_t c = FLineText[Run].unicode();
    // A name such as "@@ERROR" is looked up as a word instead of being shown as a variable; "@" is
    // an identifier character in these two dialects.
    if ((fDialect == sqlMSSQL7 || fDialect == sqlMSSQL2K) && c == u'@' && CharAt(Run + 1) == u'@') {
        scanWord();
        return;
    }
    // MySQL and Oracle read "@" as a symbol, and a colon begins a variable only in Oracle and
    // Ingres. So ":limit" is one variable token there, and a symbol with a word after it
    // elsewhere.
    if ((c == u'@' && (fDialect == sqlMySQL || fDialect == sqlOracle))
        || (c == u':' && fDialect != sqlOracle && fDialect != sqlIngres)) {
        symbolWith(1);
        return;
    }
    fTokenID = tkVariable;
    Run = identEnd(Run + 1);
}

// A number never runs into "--": what follows the dashes is a comment, as for a word.
void TJorvSynSQLSyn::scanNumber()
{
    fTokenID = tkNumber;
    ++Run;
    for (;;) {
        // A point followed by another ends the number, so "1..5" gives "1", two symbols and "5". A
        // single dash is taken in.
        const char16_t c = CharAt(Run).unicode();
        if (sqlIsDigit(c) || (c == u'.' && CharAt(Run + 1) != u'.')
            || (c == u'-' && CharAt(Run + 1) != u'-'))
            ++Run;
        else
            return;
    }
}

void TJorvSynSQLSyn::scanWord()
{
    // The first character is accepted unseen, as the caller has already tested it.
    Run = identEnd(Run + 1);
    // The table is searched through a view on the line itself, so no string is made for each word.
    // FTokenPos must still be the start of this word.
    fTokenID = KindOfWord(QStringView(FLineText + FTokenPos, Run - FTokenPos));
    // A word listed under tkComment turns the rest of the line into a comment along with itself.
    if (fTokenID == tkComment)
        Run = FLineLength;
}

void TJorvSynSQLSyn::scanSpace()
{
    fTokenID = tkSpace;
    const char16_t c = FLineText[Run].unicode();
    ++Run;
    // CR with LF after it is one token, and a lone CR or LF is a token too. Other blanks run on to
    // the next character above 32, or to a zero or the line's end.
    if (c == 13) {
        if (CharAt(Run) == u'\n')
            ++Run;
    } else if (c != 10) {
        while (Run < FLineLength && FLineText[Run].unicode() >= 1 && FLineText[Run].unicode() <= 32)
            ++Run;
    }
}

void TJorvSynSQLSyn::symbolWith(int length)
{
    fTokenID = tkSymbol;
    Run += length;
}

// The symbol character at Run, together with a following A or B.
void TJorvSynSQLSyn::symbolTaking(char16_t a, char16_t b)
{
    const char16_t next = CharAt(Run + 1).unicode();
    // The test for 0 matters at the end of the line: if a or b is 0 it would match there, and Run
    // would move one too far.
    symbolWith(next != 0 && (next == a || next == b) ? 2 : 1);
}

void TJorvSynSQLSyn::Next()
{
    FTokenPos = Run;
    // The null token has been given already; a further call leaves its kind in place.
    if (Run > FLineLength)
        return;
    const char16_t c = CharAt(Run).unicode();
    const bool lineEnd = c == 0 || c == 10 || c == 13;

    // At a line end the comment is not resumed: the character becomes a null or space token, and
    // fRange keeps the comment open.
    if ((fRange == rsComment || fRange == rsConditionalComment) && !lineEnd) {
        scanBlockComment(Run);
        return;
    }
    // Only a zero is excluded here, so CR and LF inside an open string belong to the string.
    if (fRange == rsString && c != 0) {
        scanString(Run);
        return;
    }

    if (c == 0) {
        fTokenID = tkNull;
        // Takes Run past FLineLength, which is what GetEol tests.
        ++Run;
        return;
    }
    if (c <= 32) {
        scanSpace();
        return;
    }
    // Letters and the underscore begin a word in all dialects. Characters that only some dialects
    // allow in names, such as "-" or "$", cannot begin one here and go to the switch.
    if (sqlIsWordStart(c)) {
        scanWord();
        return;
    }
    if (sqlIsDigit(c)) {
        scanNumber();
        return;
    }
    const char16_t next = CharAt(Run + 1).unicode();
    switch (c) {
    case u'\'':
        // The opening quote is skipped by passing Run + 1; while continuing a string, Next passes
        // Run itself, since there is no opener.
        fRange = rsString;
        scanString(Run + 1);
        return;
    case u'"':
        scanDelimited(u'"');
        return;
    case u'`':
        // Only these two dialects quote names with backticks; elsewhere the character is a single
        // unknown token.
        if (fDialect == sqlMySQL || fDialect == sqlSQLite)
            scanDelimited(u'`');
        else {
            fTokenID = tkUnknown;
            ++Run;
        }
        return;
    case u'[':
        // Elsewhere "[" is a plain symbol, and what follows is scanned as usual.
        if (fDialect == sqlMSSQL7 || fDialect == sqlMSSQL2K || fDialect == sqlSQLite)
            scanDelimited(u']');
        else
            symbolWith(1);
        return;
    case u'-':
        if (next == u'-')
            scanToEol(tkComment);
        else
            symbolWith(1);
        return;
    case u'/':
        if (next == u'*') {
            const bool conditional = fDialect == sqlMySQL && CharAt(Run + 2) == u'!';
            fRange = conditional ? rsConditionalComment : rsComment;
            scanBlockComment(Run + (conditional ? 3 : 2));
        } else if (next == u'=')
            symbolWith(2);
        else if (next == u'/' && fDialect == sqlNexus)
            scanToEol(tkComment);
        else
            symbolWith(1);
        return;
    case u'#':
        // MySQL alone reads "#" as a comment to the end of the line. In other dialects it may
        // still occur inside a name, which identEnd handles.
        if (fDialect == sqlMySQL)
            scanToEol(tkComment);
        else {
            fTokenID = tkUnknown;
            ++Run;
        }
        return;
    case u':':
    case u'@':
        scanVariable();
        return;
    case u'!':
    case u'%':
    case u'*':
    case u'^':
        symbolTaking(u'=');
        return;
    case u'&':
        symbolTaking(u'&', u'=');
        return;
    case u'+':
        symbolTaking(u'+', u'=');
        return;
    case u'|':
        symbolTaking(u'|', u'=');
        return;
    case u'=':
        symbolTaking(u'=', u'>');
        return;
    case u'>':
        symbolTaking(u'=', u'>');
        return;
    case u'<':
        if (next == u'=')
            symbolWith(2);
        else if (next == u'<')
            symbolWith(CharAt(Run + 2) == u'=' ? 3 : 2);
        else
            symbolWith(1);
        return;
    case u'(':
    case u')':
    case u',':
    case u'.':
    case u';':
    case u'?':
    case u']':
    case u'{':
    case u'}':
    case u'~':
        symbolWith(1);
        return;
    default:
        fTokenID = tkUnknown;
        // A character beyond the basic plane stays one token.
        Run += QChar::isHighSurrogate(c) && QChar::isLowSurrogate(next) ? 2 : 1;
        return;
    }
}

bool TJorvSynSQLSyn::GetEol() const
{
    // True only once the null token is reached. With Run equal to FLineLength the last real token
    // is still the current one and must not be lost.
    return Run > FLineLength;
}

TSynHighlighterAttributes *TJorvSynSQLSyn::GetTokenAttribute() const
{
    // Indexes the list made in the constructor, so null is possible for the kind that has no
    // attribute.
    return fAttributeOfKind[fTokenID];
}

TSynHighlighterAttributes *TJorvSynSQLSyn::GetDefaultAttribute(int index) const
{
    switch (index) {
    case SYN_ATTR_COMMENT: return fCommentAttri;
    case SYN_ATTR_IDENTIFIER: return fIdentifierAttri;
    case SYN_ATTR_KEYWORD: return fKeyAttri;
    case SYN_ATTR_STRING: return fStringAttri;
    case SYN_ATTR_WHITESPACE: return fSpaceAttri;
    case SYN_ATTR_SYMBOL: return fSymbolAttri;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- the language

bool TJorvSynSQLSyn::IsIdentChar(QChar c) const
{
    return isIdent(c.unicode());
}

bool TJorvSynSQLSyn::IsKeyword(const QString &word) const
{
    // Table names, SQL*Plus commands and words that open comments are in the table too, but do not
    // count as keywords.
    switch (fKeywords.Find(word.toLower())) {
    case tkDatatype:
    case tkDefaultPackage:
    case tkException:
    case tkFunction:
    case tkKey:
    case tkPLSQL:
        return true;
    default:
        return false;
    }
}

QString TJorvSynSQLSyn::GetLanguageName() const
{
    return QStringLiteral("SQL");
}

QString TJorvSynSQLSyn::GetFriendlyLanguageName() const
{
    return tr("SQL");
}

namespace {

// Each piece but the last must end in a comma, or its last name would run together with the first
// of the next piece.
const char *const sqlSQLiteFunctions =
    "abs,acos,acosh,asin,asinh,atan,atan2,atanh,avg,ceil,ceiling,changes,char,coalesce,cos,"
    "cosh,count,cume_dist,date,datetime,degrees,dense_rank,exp,first_value,floor,format,"
    "group_concat,hex,ifnull,iif,instr,json,json_array,json_array_length,json_each,"
    "json_error_position,json_extract,json_group_array,json_group_object,json_insert,"
    "json_object,json_patch,json_quote,json_remove,json_replace,json_set,json_tree,json_type,"
    "json_valid,julianday,lag,last_insert_rowid,last_value,lead,length,likelihood,likely,ln,"
    "load_extension,log,log10,log2,lower,ltrim,max,min,mod,nth_value,ntile,nullif,"
    "octet_length,percent_rank,pi,pow,power,printf,quote,radians,random,randomblob,rank,round,"
    "row_number,rtrim,sign,sin,sinh,soundex,sqlite_compileoption_get,"
    "sqlite_compileoption_used,sqlite_offset,sqlite_source_id,sqlite_version,sqrt,strftime,"
    "substr,substring,sum,tan,tanh,time,timediff,total,total_changes,trim,trunc,typeof,unhex,"
    "unicode,unixepoch,unlikely,upper,zeroblob";

} // namespace

QString SQLiteDefaultFunctionNames()
{
    return QString::fromLatin1(sqlSQLiteFunctions);
}

QString TJorvSynSQLSyn::GetKeyWords(int tokenKind) const
{
    // SQLite has lists of its own here. Its keywords come from the same object the SQLite3 code
    // offers, so this file keeps no second copy of them.
    if (fDialect == sqlSQLite) {
        switch (tokenKind) {
        case tkDatatype: return QStringLiteral("INTEGER,REAL,TEXT,BLOB");
        case tkFunction: return SQLiteDefaultFunctionNames();
        case tkKey: return Jorv::SQLite3::SQLiteKeywords()->Words().join(u',');
        default: return {};
        }
    }
    // The argument is a plain int, so it is checked before the cast; a number that is no token
    // kind gets an empty string.
    if (tokenKind < 0 || tokenKind >= TokenKindCount)
        return {};
    return SQLDialectWords(fDialect, TtkTokenKind(tokenKind));
}

QString TJorvSynSQLSyn::GetSampleSource() const
{
    // Each sample shows what is special in its dialect, such as the conditional comment and the
    // escaped quote for MySQL or ":max_diameter" for Oracle. Nexus has none and gives an empty
    // string.
    switch (fDialect) {
    case sqlStandard:
    case sqlPostgres:
    case sqlSQLite:
        return QStringLiteral("-- ANSI SQL sample source\r\nSELECT *\r\nFROM planets\r\n"
                              "WHERE diameter < 13000\r\n  AND name <> 'Earth'");
    case sqlInterbase6:
        return QStringLiteral("/* Interbase sample source */\r\nSELECT EMP_NO, FIRST_NAME\r\n"
                              "FROM EMPLOYEE\r\nWHERE SALARY > 50000 AND HIRE_DATE < 'NOW'");
    case sqlMSSQL7:
    case sqlMSSQL2K:
        return QStringLiteral("/* SQL Server sample source */\r\nDECLARE @Count INT\r\n"
                              "SELECT @Count = COUNT(*) FROM [Order Details]\r\n"
                              "IF @@ERROR <> 0 PRINT 'failed'");
    case sqlMySQL:
        return QStringLiteral("# MySQL sample source\r\nSELECT `name`, COUNT(*) AS n\r\n"
                              "FROM `planets` /*!40000 USE INDEX (ix_name) */\r\n"
                              "WHERE name <> 'Earth\\'s moon'\r\nGROUP BY `name`");
    case sqlOracle:
        return QStringLiteral("REM Oracle sample source\r\nDECLARE\r\n  v_count NUMBER;\r\n"
                              "BEGIN\r\n  SELECT COUNT(*) INTO v_count FROM planets\r\n"
                              "  WHERE diameter < :max_diameter;\r\n"
                              "EXCEPTION\r\n  WHEN NO_DATA_FOUND THEN NULL;\r\nEND;");
    case sqlSybase:
        return QStringLiteral("/* Sybase sample source */\r\nSELECT title_id, price\r\n"
                              "FROM titles\r\nWHERE price > 20\r\nCOMPUTE AVG(price)");
    case sqlIngres:
        return QStringLiteral("/* Ingres sample source */\r\nSELECT name, diameter\r\n"
                              "FROM planets\r\nWHERE diameter < :limit\r\nORDER BY name");
    case sqlNexus:
        return {};
    }
    return {};
}

void TJorvSynSQLSyn::Assign(const TSynCustomHighlighter &source)
{
    // Brackets both changes, as the base class part and the dialect are set one after the other.
    BeginUpdate();
    TSynCustomHighlighter::Assign(source);
    // The cast gives null for a highlighter of another class, and then only the base class part is
    // taken over. SetSQLDialect is used so that characters and table follow the dialect.
    if (const auto *sql = qobject_cast<const TJorvSynSQLSyn *>(&source))
        SetSQLDialect(sql->SQLDialect());
    EndUpdate();
}

namespace {

// Registers the class while static objects are set up, before main runs. The comma operator drops
// the call's result and yields true, as a variable needs a value for the call to serve as its
// initializer.
const bool sqlHighlighterRegistered =
    (RegisterPlaceableHighlighter(&TJorvSynSQLSyn::staticMetaObject), true);

} // namespace

} // namespace Jorv::Controls
