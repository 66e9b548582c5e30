/*
 * Declares an Object Pascal highlighter that works on one line at a time behind the interface of
 * TSynCustomHighlighter. After each Next, the kind and the attribute of the current token can be
 * asked for. The open block, if there is one, passes from line to line as a number through
 * GetRange and SetRange. Each kind of token has an attribute made by the constructor, except
 * tkNull, which has none, and tkUnknown, which shares the identifier's.
 */
#pragma once

#include "Controls/SynEditHighlighter.h"

namespace Jorv::Controls {

// Object Pascal, enough to colour a unit: reserved words, the three comment forms and
// compiler directives (both block forms carry over lines), strings, character codes
// ("#13"), decimal, float and hex numbers.
class TSynPasSyn : public TSynCustomHighlighter
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *CharAttri READ CharAttri WRITE SetCharAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *CommentAttri READ CommentAttri WRITE SetCommentAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *DirectiveAttri READ DirectiveAttri WRITE SetDirectiveAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *FloatAttri READ FloatAttri WRITE SetFloatAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *HexAttri READ HexAttri WRITE SetHexAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *IdentifierAttri READ IdentifierAttri WRITE SetIdentifierAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *KeyAttri READ KeyAttri WRITE SetKeyAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *NumberAttri READ NumberAttri WRITE SetNumberAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SpaceAttri READ SpaceAttri WRITE SetSpaceAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *StringAttri READ StringAttri WRITE SetStringAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SymbolAttri READ SymbolAttri WRITE SetSymbolAttri)

public:
    // Float and hex are kinds apart from tkNumber, so that each can have its own colour. tkNull
    // stands for the end of a line.
    enum TtkTokenKind : quint8 {
        tkChar, tkComment, tkDirective, tkFloat, tkHex, tkIdentifier, tkKey, tkNull, tkNumber,
        tkSpace, tkString, tkSymbol, tkUnknown,
    };
    Q_ENUM(TtkTokenKind)
    // What a line leaves open: a { } comment, a (* *) comment or a {$ } directive.
    enum TRangeState : quint8 { rsUnknown, rsBor, rsAnsi, rsDirective };
    Q_ENUM(TRangeState)

    Q_INVOKABLE explicit TSynPasSyn(QObject *owner = nullptr);
    // Defaulted in the source file; the attributes are not deleted there by this class.
    ~TSynPasSyn() override;

    // Expects the base class to have set the line and Run; the call that finds Run at the line's
    // end reports tkNull.
    void Next() override;
    // Read after the last token of a line, this tells how the next line has to begin.
    int GetRange() const override { return fRange; }
    // The number is cast without a check, so it must be one that GetRange gave: 2, for example,
    // resumes a "(*" comment.
    void SetRange(int value) override { fRange = TRangeState(value); }
    // For a line that has no open block before it, such as the first of a text.
    void ResetRange() override { fRange = rsUnknown; }
    // Holds for the token that Next found last, and is tkNull before the first call.
    int GetTokenKind() const override { return fTokenID; }
    // Null when the current token is tkNull, so test the result before using it.
    TSynHighlighterAttributes *GetTokenAttribute() const override;
    // Null for an index without a case; six of the eleven attributes can be reached.
    TSynHighlighterAttributes *GetDefaultAttribute(int index) const override;
    // Takes the word in any case, unlike a direct search of the list, which is in lower case.
    bool IsKeyword(const QString &word) const override;
    QString GetLanguageName() const override;
    QString GetFriendlyLanguageName() const override;
    // Gives the reserved words, separated by commas, for tkKey and an empty string for other
    // kinds.
    QString GetKeyWords(int tokenKind) const override;
    QString GetSampleSource() const override;

    TSynHighlighterAttributes *CharAttri() const { return fCharAttri; }
    // Like the setters below, it changes the existing attribute through assign and ignores null,
    // so pointers handed out by the getters stay good.
    void SetCharAttri(const TSynHighlighterAttributes *value) { assign(fCharAttri, value); }
    TSynHighlighterAttributes *CommentAttri() const { return fCommentAttri; }
    void SetCommentAttri(const TSynHighlighterAttributes *value) { assign(fCommentAttri, value); }
    TSynHighlighterAttributes *DirectiveAttri() const { return fDirectiveAttri; }
    void SetDirectiveAttri(const TSynHighlighterAttributes *value) { assign(fDirectiveAttri, value); }
    TSynHighlighterAttributes *FloatAttri() const { return fFloatAttri; }
    void SetFloatAttri(const TSynHighlighterAttributes *value) { assign(fFloatAttri, value); }
    TSynHighlighterAttributes *HexAttri() const { return fHexAttri; }
    void SetHexAttri(const TSynHighlighterAttributes *value) { assign(fHexAttri, value); }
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
    // Also registers the attribute with the base class, so it should be called once for each; the
    // constructor does that.
    TSynHighlighterAttributes *addAttribute(const char *name, const char *friendlyName,
                                            TSynHighlighterAttributes::TFontStyles style = {});
    // Static, as it touches nothing but its two arguments. The target must not be null.
    static void assign(TSynHighlighterAttributes *target, const TSynHighlighterAttributes *source);
    // Needs Run after the opener, or at the start of a line that goes on with the block, and a
    // range other than rsUnknown.
    void scanBlock(TRangeState range);
    // Needs Run on the opening quote.
    void scanString();
    // Needs Run on a digit. It reports tkNumber, or tkFloat once a fraction or an exponent with
    // digits is found.
    void scanNumber();

    // Written by scanBlock, which clears it at the closer; strings and numbers leave it alone.
    TRangeState fRange = rsUnknown;
    TtkTokenKind fTokenID = tkNull;

    // Set in the constructor and not pointed elsewhere afterwards.
    TSynHighlighterAttributes *fCharAttri;
    TSynHighlighterAttributes *fCommentAttri;
    TSynHighlighterAttributes *fDirectiveAttri;
    TSynHighlighterAttributes *fFloatAttri;
    TSynHighlighterAttributes *fHexAttri;
    TSynHighlighterAttributes *fIdentifierAttri;
    TSynHighlighterAttributes *fKeyAttri;
    TSynHighlighterAttributes *fNumberAttri;
    TSynHighlighterAttributes *fSpaceAttri;
    TSynHighlighterAttributes *fStringAttri;
    TSynHighlighterAttributes *fSymbolAttri;
};

} // namespace Jorv::Controls
