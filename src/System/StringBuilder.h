/*
 * Builds up text in place in one growable buffer of UTF-16 units and hands it out as a QString.
 * The typed Append and Insert templates turn their argument into text first and then pass it to
 * the QString overloads, so overload resolution decides how a value is written. Editing methods
 * return a reference to a builder, which lets calls be chained. The text in use (FLength) and the
 * storage held (FData.size()) are tracked separately.
 */
#pragma once

#include "System/Platform/Exception.h"

#include <QChar>
#include <QString>

#include <concepts>
#include <span>
#include <vector>

namespace Jorv::System {

class TStringBuilder
{
    template <typename T>
    static constexpr bool IsCharacterType = std::same_as<T, char> || std::same_as<T, char8_t>
                                            || std::same_as<T, char16_t>
                                            || std::same_as<T, char32_t> || std::same_as<T, wchar_t>;
    // std::integral also holds for bool and the character types, so both are taken out here.
    // signed char and unsigned char stay in: an unsigned char of 65 is written as "65", not "A".
    template <typename T>
    static constexpr bool IsNumberType = std::integral<T> && !std::same_as<T, bool>
                                         && !IsCharacterType<T>;

public:
    TStringBuilder();
    explicit TStringBuilder(int aCapacity);
    explicit TStringBuilder(const QString &Value);
    TStringBuilder(int aCapacity, int aMaxCapacity);
    TStringBuilder(const QString &Value, int aCapacity);
    TStringBuilder(const QString &Value, int StartIndex, int Length, int aCapacity);

    // This is the vector's size(), not its capacity(): the units past FLength are real elements
    // that text can be written into.
    int Capacity() const { return static_cast<int>(FData.size()); }
    void SetCapacity(int Value);
    int Length() const { return FLength; }
    void SetLength(int Value);
    int MaxCapacity() const { return FMaxCapacity; }

    QChar GetChars(int Index) const;
    void SetChars(int Index, QChar Value);
    // Returns a copy, so assigning to sb[0] changes only a temporary; SetChars is the way to
    // write.
    QChar operator[](int Index) const { return GetChars(Index); }

    TStringBuilder &Append(const QString &Value);
    TStringBuilder &Append(QChar Value);
    // An exact match for u'x'. Without it the conversions to char and to double would rank equally
    // and the call would not compile.
    TStringBuilder &Append(char16_t Value) { return Append(QChar(Value)); }
    // A char would otherwise be appended as its number; say QChar or u'x'.
    TStringBuilder &Append(char Value) = delete;
    TStringBuilder &Append(QChar Value, int RepeatCount);
    // Deduced as exactly bool, because a plain bool parameter would also accept pointers through
    // their implicit conversion.
    template <std::same_as<bool> B>
    TStringBuilder &Append(B Value) { return Append(BoolText(Value)); }
    template <typename N> requires IsNumberType<N>
    TStringBuilder &Append(N Value) { return Append(QString::number(Value)); }
    // A float arrives here too, by promotion.
    TStringBuilder &Append(double Value);
    template <typename T> requires requires(const T &v) { { v.ToString() } -> std::convertible_to<QString>; }
    TStringBuilder &Append(const T &Value) { return Append(QString(Value.ToString())); }
    TStringBuilder &Append(const char *Value);
    TStringBuilder &Append(std::span<const QChar> Value);
    TStringBuilder &Append(std::span<const QChar> Value, int StartIndex, int CharCount);
    TStringBuilder &Append(const QString &Value, int StartIndex, int Count);

    // Placeholders are %1, %2, ...; each value is turned into text as Append would.
    template <typename... Args>
    TStringBuilder &AppendFormat(const QString &Format, const Args &...Values)
    {
        // The arg call takes the values together, so a placeholder inside a value is not expanded
        // again: "%1-%2" with the text "%2" and the number 5 gives "%2-5". Without values Format
        // goes in unchanged, and a %1 in it stays.
        if constexpr (sizeof...(Values) == 0)
            return Append(Format);
        else
            return Append(Format.arg(TStringBuilder().Append(Values).ToString()...));
    }

    TStringBuilder &AppendLine();
    TStringBuilder &AppendLine(const QString &Value);

    TStringBuilder &Insert(int Index, const QString &Value);
    TStringBuilder &Insert(int Index, QChar Value);
    TStringBuilder &Insert(int Index, char16_t Value) { return Insert(Index, QChar(Value)); }
    TStringBuilder &Insert(int Index, char Value) = delete;
    template <std::same_as<bool> B>
    TStringBuilder &Insert(int Index, B Value) { return Insert(Index, BoolText(Value)); }
    // The index comes first: Insert(3, 7) puts "7" at index 3.
    template <typename N> requires IsNumberType<N>
    TStringBuilder &Insert(int Index, N Value) { return Insert(Index, QString::number(Value)); }
    TStringBuilder &Insert(int Index, double Value);
    template <typename T> requires requires(const T &v) { { v.ToString() } -> std::convertible_to<QString>; }
    TStringBuilder &Insert(int Index, const T &Value) { return Insert(Index, QString(Value.ToString())); }
    TStringBuilder &Insert(int Index, std::span<const QChar> Value);
    TStringBuilder &Insert(int Index, const QString &Value, int count);
    TStringBuilder &Insert(int Index, std::span<const QChar> Value, int startIndex, int charCount);

    TStringBuilder &Remove(int StartIndex, int RemLength);
    TStringBuilder &Replace(QChar OldChar, QChar NewChar);
    TStringBuilder &Replace(const QString &OldValue, const QString &NewValue);
    TStringBuilder &Replace(QChar OldChar, QChar NewChar, int StartIndex, int Count);
    TStringBuilder &Replace(const QString &OldValue, const QString &NewValue, int StartIndex,
                            int Count);
    TStringBuilder &Clear();

    void CopyTo(int SourceIndex, std::span<QChar> Destination, int DestinationIndex,
                int Count) const;
    int EnsureCapacity(int aCapacity);
    bool Equals(const TStringBuilder *StringBuilder) const;

    QString ToString() const;
    QString ToString(int StartIndex, int StrLength) const;

private:
    // Shared by Append and Insert, so a bool reads the same through either.
    static QString BoolText(bool Value);

    // Taking qint64 lets a caller pass a sum that int cannot hold, such as 2147483647 + 1.
    void SetLengthChecked(qint64 Value);
    void GrowCapacity();
    void ShrinkCapacity();
    void CheckIndex(qint64 Index) const;
    void CheckInsertIndex(int Index) const;
    void AppendChars(const QChar *Chars, qint64 Count);
    void InsertChars(int Index, const QChar *Chars, qint64 Count);
    void ReplaceAt(int Index, const QString &OldValue, const QString &NewValue);

    // The characters as QChar; stored as char16_t, so that growing the buffer zeroes
    // and moves it in blocks rather than one QChar at a time.
    QChar *Buffer() { return reinterpret_cast<QChar *>(FData.data()); }
    // Pointers from Buffer() dangle once FData reallocates, so fetch them again after any growth.
    const QChar *Buffer() const { return reinterpret_cast<const QChar *>(FData.data()); }

    std::vector<char16_t> FData;
    // Counts UTF-16 units: a character above U+FFFF takes two.
    int FLength = 0;
    int FMaxCapacity = 2147483647;
};

} // namespace Jorv::System
