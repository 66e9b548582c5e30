#pragma once

#include "Controls/SynEditHighlighter.h"

namespace Jorv::Controls {

// JSON: keys apart from string values, the escapes inside strings, numbers, true,
// false and null; anything JSON does not allow is an illegal character. Its range is
// the nesting of objects and arrays at the end of a line, so that a key on the next
// line is still known as one.
class TSynJSONSyn : public TSynCustomHighlighter
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *EscapeAttri READ EscapeAttri WRITE SetEscapeAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *IllegalCharAttri READ IllegalCharAttri WRITE SetIllegalCharAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *KeyAttri READ KeyAttri WRITE SetKeyAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *NumberAttri READ NumberAttri WRITE SetNumberAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *ReservedAttri READ ReservedAttri WRITE SetReservedAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SpaceAttri READ SpaceAttri WRITE SetSpaceAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *StringAttri READ StringAttri WRITE SetStringAttri)
    Q_PROPERTY(Jorv::Controls::TSynHighlighterAttributes *SymbolAttri READ SymbolAttri WRITE SetSymbolAttri)

public:
    enum TtkTokenKind : quint8 { tkEscape, tkIllegalChar, tkKey, tkNull, tkNumber, tkReserved, tkSpace, tkString, tkSymbol };
    Q_ENUM(TtkTokenKind)

    Q_INVOKABLE explicit TSynJSONSyn(QObject *owner = nullptr);
    ~TSynJSONSyn() override;

    void SetLine(const QString &line, int lineNumber) override;
    void Next() override;
    int GetRange() const override { return int(fRange); }
    void SetRange(int value) override { fRange = quint32(value); }
    void ResetRange() override { fRange = 0; }
    int GetTokenKind() const override { return fTokenID; }
    TSynHighlighterAttributes *GetTokenAttribute() const override;
    TSynHighlighterAttributes *GetDefaultAttribute(int index) const override;
    QString GetLanguageName() const override;
    QString GetFriendlyLanguageName() const override;
    QString GetSampleSource() const override;

    TSynHighlighterAttributes *EscapeAttri() const { return fEscapeAttri; }
    void SetEscapeAttri(const TSynHighlighterAttributes *value) { assign(fEscapeAttri, value); }
    TSynHighlighterAttributes *IllegalCharAttri() const { return fIllegalCharAttri; }
    void SetIllegalCharAttri(const TSynHighlighterAttributes *value) { assign(fIllegalCharAttri, value); }
    TSynHighlighterAttributes *KeyAttri() const { return fKeyAttri; }
    void SetKeyAttri(const TSynHighlighterAttributes *value) { assign(fKeyAttri, value); }
    TSynHighlighterAttributes *NumberAttri() const { return fNumberAttri; }
    void SetNumberAttri(const TSynHighlighterAttributes *value) { assign(fNumberAttri, value); }
    TSynHighlighterAttributes *ReservedAttri() const { return fReservedAttri; }
    void SetReservedAttri(const TSynHighlighterAttributes *value) { assign(fReservedAttri, value); }
    TSynHighlighterAttributes *SpaceAttri() const { return fSpaceAttri; }
    void SetSpaceAttri(const TSynHighlighterAttributes *value) { assign(fSpaceAttri, value); }
    TSynHighlighterAttributes *StringAttri() const { return fStringAttri; }
    void SetStringAttri(const TSynHighlighterAttributes *value) { assign(fStringAttri, value); }
    TSynHighlighterAttributes *SymbolAttri() const { return fSymbolAttri; }
    void SetSymbolAttri(const TSynHighlighterAttributes *value) { assign(fSymbolAttri, value); }

private:
    TSynHighlighterAttributes *addAttribute(const char *name, const char *friendlyName);
    static void assign(TSynHighlighterAttributes *target, const TSynHighlighterAttributes *source);

    void scanStringPart();
    void scanEscape();
    void scanNumber();
    void scanWord();
    void open(bool object);
    void close();
    bool inObject() const;
    bool expectsKey() const;
    void setExpectsKey(bool value);

    // Bits 0 to 4: the depth; bit 5: a key comes next; bits 6 to 30: per level, whether
    // it is an object (levels deeper than 25 count as arrays). A string never crosses
    // a line, so being inside one is no part of the range.
    quint32 fRange = 0;
    TtkTokenKind fTokenID = tkNull;
    bool fInString = false;
    bool fStringIsKey = false;

    TSynHighlighterAttributes *fEscapeAttri;
    TSynHighlighterAttributes *fIllegalCharAttri;
    TSynHighlighterAttributes *fKeyAttri;
    TSynHighlighterAttributes *fNumberAttri;
    TSynHighlighterAttributes *fReservedAttri;
    TSynHighlighterAttributes *fSpaceAttri;
    TSynHighlighterAttributes *fStringAttri;
    TSynHighlighterAttributes *fSymbolAttri;
};

} // namespace Jorv::Controls
