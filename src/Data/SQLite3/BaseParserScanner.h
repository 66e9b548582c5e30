#pragma once

#include <QList>
#include <QString>

#include <array>

namespace Jorv::SQLite3 {

// The terminal symbols of the SQLite grammar, numbered as the parser and the facade
// know them. Keywords are spelled in upper case, punctuation by its name.
enum TSQLiteSymbol : int {
    symEOF = 0, symIdent, symIntegerLiteral, symFloatingPointLiteral, symStringLiteral,
    symBlobLiteral, symBindParam, symSemicolon, symEXPLAIN, symQUERY, symPLAN, symALTER,
    symTABLE, symPoint, symRENAME, symADD, symCONSTRAINT, symCHECK, symOpenParen,
    symCloseParen, symCOLUMN, symDROP, symANALYZE, symATTACH, symDATABASE, symAS, symKEY,
    symBEGIN, symDEFERRED, symIMMEDIATE, symEXCLUSIVE, symTRANSACTION, symPRIMARY, symASC,
    symDESC, symAUTOINCREMENT, symNOT, symNULL, symUNIQUE, symDEFAULT, symTRUE, symFALSE,
    symCOLLATE, symGENERATED, symALWAYS, symSTORED, symVIRTUAL, symCOMMIT, symEND, symON,
    symCONFLICT, symROLLBACK, symABORT, symFAIL, symIGNORE, symREPLACE, symUNION, symALL,
    symINTERSECT, symEXCEPT, symCREATE, symTEMP, symTEMPORARY, symINDEX, symIF, symEXISTS,
    symComma, symWHERE, symSTRICT, symWITHOUT, symROWID, symWITH, symRECURSIVE,
    symMATERIALIZED, symTRIGGER, symBEFORE, symAFTER, symINSTEAD, symOF, symDELETE,
    symINSERT, symUPDATE, symFOR, symEACH, symROW, symSTATEMENT, symWHEN, symStar,
    symRETURNING, symFROM, symORDER, symBY, symLIMIT, symOFFSET, symDO, symNOTHING, symSET,
    symOR, symINTO, symVALUES, symEqual, symVIEW, symUSING, symDETACH, symREFERENCES,
    symDEFERRABLE, symINITIALLY, symCASCADE, symRESTRICT, symNO, symACTION, symMATCH,
    symNATURAL, symCROSS, symINNER, symLEFT, symRIGHT, symFULL, symOUTER, symJOIN,
    symCURRENT_TIME, symCURRENT_DATE, symCURRENT_TIMESTAMP, symNULLS, symFIRST, symLAST,
    symPRAGMA, symINDEXED, symRAISE, symREINDEX, symRELEASE, symSAVEPOINT, symTO,
    symSELECT, symDISTINCT, symGROUP, symHAVING, symWINDOW, symPlus, symMinus, symFOREIGN,
    symVACUUM, symAND, symCAST, symCASE, symTHEN, symELSE, symTilde, symISNULL, symNOTNULL,
    symIS, symEqualEqual, symNotEqual, symLessGreater, symLIKE, symGLOB, symREGEXP,
    symESCAPE, symBETWEEN, symIN, symLess, symLessEqual, symGreater, symGreaterEqual,
    symShiftLeft, symShiftRight, symBitAnd, symBitOr, symSlash, symPercent, symConcat,
    symArrow, symLongArrow, symFILTER, symOVER, symUNBOUNDED, symPRECEDING, symFOLLOWING,
    symCURRENT, symPARTITION, symRANGE, symROWS, symGROUPS, symEXCLUDE, symOTHERS, symTIES,
    symInvalid, // input that forms no token
};

// Numbers above this are reserved for pragmas, which the grammar does not have.
constexpr int MaxTerminalSymbol = symInvalid;

// How the grammar writes a symbol: the keyword, the punctuation, or the class name.
QString SymbolSpelling(int Symbol);
bool IsKeywordSymbol(int Symbol);

// Where a symbol stands. Pos counts UTF-16 units from the start of the text (0-based);
// Line and Col are 1-based; Len is in UTF-16 units.
struct TSymbolPosition
{
    int Line = 0;
    int Col = 0;
    int Len = 0;
    int Pos = 0;

    bool operator==(const TSymbolPosition &) const = default;
};

struct TSQLComment
{
    QString Text;
    int Line = 0;
};

class TSQLiteBaseParserScanner
{
public:
    // Everything that says where the scanner stands, for going back after peeking.
    struct TState
    {
        int Position = 0;
        int Line = 1;
        int LineStart = 0;
        TSymbolPosition LastSymbol;
        TSymbolPosition CurrentSymbol;
        TSymbolPosition NextSymbol;
    };

    TSQLiteBaseParserScanner();

    // Starts over on Source, which must outlive the scan, at line 1.
    void Reset(const QString &Source);
    // Skips blanks and comments, scans the next symbol and shifts the positions.
    int Get();

    // The symbol consumed before the current one, the current one, and the lookahead.
    const TSymbolPosition &LastSymbol() const { return FState.LastSymbol; }
    const TSymbolPosition &CurrentSymbol() const { return FState.CurrentSymbol; }
    const TSymbolPosition &NextSymbol() const { return FState.NextSymbol; }

    // A symbol's text with a to z in upper case, and exactly as written.
    QString GetName(const TSymbolPosition &Symbol) const;
    QString GetString(const TSymbolPosition &Symbol) const;
    // The same without a copy; it refers to the text and is good only while the scan
    // lasts, for a look at it.
    QString GetStringInPlace(const TSymbolPosition &Symbol) const;

    QList<TSQLComment> &LastCommentList() { return FLastCommentList; }

    TState State() const { return FState; }
    void SetState(const TState &State) { FState = State; }
    QString Bookmark() const;
    // Raises EConvertError for a text that Bookmark did not make.
    void GoToBookmark(const QString &Bookmark);

private:
    // Texts handed out lately, by a hash of their characters; see GetString.
    static constexpr int RecentTextSlots = 256;
    static constexpr int MaxRecentTextLength = 32;

    // Past the end of the text every character reads as 0.
    char16_t CharAt(int Position) const { return Position < FEnd ? FText[Position] : char16_t(0); }
    void StepOver();
    bool AtBlank() const;
    void SkipComment(bool LineComment);
    int ScanSymbol();
    int ScanName();
    int ScanNumber();
    int ScanParameter();
    int ScanParameterSuffix(bool Refused);
    int ScanQuoted(char16_t Closer);
    int ScanString();
    int ScanBlob();
    int KeywordOrIdent(int Start) const;

    QString FSource;                  // shared with the caller's text, never changed
    const char16_t *FText = nullptr;  // Not owned: FSource's characters.
    int FEnd = 0;                     // the first 0, or the length
    TState FState;
    QList<TSQLComment> FLastCommentList;
    mutable std::array<QString, RecentTextSlots> FRecentTexts;
};

} // namespace Jorv::SQLite3
