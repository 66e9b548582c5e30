/*
 * Declares a Lua highlighter that is driven a line at a time through the virtual methods of
 * TSynCustomHighlighter. Next moves to the following token, and GetTokenKind and GetTokenAttribute
 * then describe it. What GetRange returns at the end of a line is what SetRange needs before the
 * next line is scanned. The attributes are made by the constructor and offered as properties whose
 * setters change them in place.
 */
#pragma once

#include "Controls/SynEditHighlighter.h"

namespace Jorv::Controls {

// Lua, enough to colour a script: reserved words, line comments, quoted strings with
// their escapes, numbers (hex too), and long comments and strings in level brackets
// ("--[==[ ... ]==]"), which carry over lines.
class TSynLuaSyn : public TSynCustomHighlighter
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *CommentAttri READ CommentAttri WRITE SetCommentAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *IdentifierAttri READ IdentifierAttri WRITE SetIdentifierAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *KeyAttri READ KeyAttri WRITE SetKeyAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *NumberAttri READ NumberAttri WRITE SetNumberAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SpaceAttri READ SpaceAttri WRITE SetSpaceAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *StringAttri READ StringAttri WRITE SetStringAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SymbolAttri READ SymbolAttri WRITE SetSymbolAttri)

public:
    // tkNull stands for the end of a line and tkUnknown for a character that no branch of Next
    // takes.
    enum TtkTokenKind : quint8 { tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown };
    Q_ENUM(TtkTokenKind)

    Q_INVOKABLE explicit TSynLuaSyn(QObject *owner = nullptr);
    ~TSynLuaSyn() override;

    void Next() override;
    // 0 outside long brackets; else 1 + 2 * level for a long comment, 2 + 2 * level for
    // a long string.
    int GetRange() const override { return fRange; }
    // Next decodes the value without checking it, so it must be 0 or one that GetRange gave. For
    // example, 5 means a comment that only "]==]" ends.
    void SetRange(int value) override { fRange = value; }
    // Suits the first line of a text, which has nothing before it to carry on.
    void ResetRange() override { fRange = 0; }
    int GetTokenKind() const override { return fTokenID; }
    // Null for tkNull, so the result needs a test before use.
    TSynHighlighterAttributes *GetTokenAttribute() const override;
    // Null for an index without a case; numbers are the one kind of attribute that cannot be asked
    // for this way.
    TSynHighlighterAttributes *GetDefaultAttribute(int index) const override;
    bool IsKeyword(const QString &word) const override;
    QString GetLanguageName() const override;
    QString GetFriendlyLanguageName() const override;
    QString GetKeyWords(int tokenKind) const override;
    QString GetSampleSource() const override;

    TSynHighlighterAttributes *CommentAttri() const { return fCommentAttri; }
    // This setter and those below hand over to assign: null is ignored, and the attribute object
    // itself is not exchanged.
    void SetCommentAttri(const TSynHighlighterAttributes *value) { assign(fCommentAttri, value); }
    TSynHighlighterAttributes *IdentifierAttri() const { return fIdentifierAttri; }
    void SetIdentifierAttri(const TSynHighlighterAttributes *value) { assign(fIdentifierAttri, value); }
    TSynHighlighterAttributes *KeyAttri() const { return fKeyAttri; }
    void SetKeyAttri(const TSynHighlighterAttributes *value) { assign(fKeyAttri, value); }
    TSynHighlighterAttributes *NumberAttri() const { return fNumberAttri; }
    void SetNumberAttri(const TSynHighlighterAttributes *value) { assign(fNumberAttri, value); }
    TSynHighlighterAttributes *SpaceAttri() const { return fSpaceAttri; }
    void SetSpaceAttri(const TSynHighlighterAttributes *value) { assign(fSpaceAttri, value); }
    TSynHighlighterAttributes *StringAttri() const { return fStringAttri; }
    void SetStringAttri(const TSynHighlighterAttributes *value) { assign(fStringAttri, value); }
    TSynHighlighterAttributes *SymbolAttri() const { return fSymbolAttri; }
    void SetSymbolAttri(const TSynHighlighterAttributes *value) { assign(fSymbolAttri, value); }

private:
    // Makes the attribute, sets its style and registers it with the base class; the constructor
    // calls it once for each attribute.
    TSynHighlighterAttributes *addAttribute(const char *name, const char *friendlyName,
                                            TSynHighlighterAttributes::TFontStyles style = {});
    static void assign(TSynHighlighterAttributes *target, const TSynHighlighterAttributes *source);
    // The level of a long bracket "[", "=" * level, "[" at the position; -1 for none.
    int longBracketLevel(int at) const;
    // Needs Run after the opening bracket, or at the start of a line that continues one.
    void scanLong(bool comment, int level);
    // Needs Run on the opening quote, which is passed before the search for its partner.
    void scanQuoted(char16_t quote);
    // Needs Run on a digit, or on a point with a digit after it.
    void scanNumber();

    // Outlives the line: it returns to 0 at the matching closer, or through SetRange or
    // ResetRange.
    int fRange = 0;
    // The kind of the token that Next found last; tkNull until the first call.
    TtkTokenKind fTokenID = tkNull;

    TSynHighlighterAttributes *fCommentAttri;
    TSynHighlighterAttributes *fIdentifierAttri;
    TSynHighlighterAttributes *fKeyAttri;
    TSynHighlighterAttributes *fNumberAttri;
    TSynHighlighterAttributes *fSpaceAttri;
    TSynHighlighterAttributes *fStringAttri;
    TSynHighlighterAttributes *fSymbolAttri;
};

} // namespace Jorv::Controls
