#include "System/StringBuilder.h"

#include "System/Platform/NumberText.h"

#include <algorithm>
#include <limits>
#include <QCoreApplication>

// TStringBuilder is the program's growable UTF-16 text buffer. Unlike a QString it has a
// maximum capacity, and every operation checks its arguments before it changes anything,
// reporting a bad argument with one of four fixed messages; callers and tests rely on
// those texts, so they are built in one place below.
//
// The buffer's element count is the capacity. Characters beyond the length stay in the
// buffer, so shortening the length and lengthening it again within the capacity brings
// the old characters back. Growing doubles the capacity (or doubles the length, when
// that is not enough) and stops at the maximum; shrinking happens only after Remove,
// once three quarters of the buffer are unused.
//
// Index arithmetic is done in 64 bits, so that a start and a count near the 32-bit limit
// are reported as out of bounds instead of wrapping around into the buffer.

namespace Jorv::System {

namespace {

constexpr int MaxInt = std::numeric_limits<int>::max();
constexpr int DefaultCapacity = 16;

ERangeError CapacityError(qint64 value)
{
    return ERangeError(QCoreApplication::translate("Stelvane", "List capacity out of bounds (%1)").arg(value));
}

ERangeError IndexError(qint64 value)
{
    return ERangeError(QCoreApplication::translate("Stelvane", "List index out of bounds (%1)").arg(value));
}

ERangeError NegativeError(const QString &parameter)
{
    return ERangeError(QCoreApplication::translate("Stelvane", "Parameter %1 cannot be a negative value").arg(parameter));
}

ERangeError BufferError(const QString &name1, qint64 value1, const QString &name2, qint64 value2)
{
    return ERangeError(QCoreApplication::translate("Stelvane", "Input buffer exceeded for %1 = %2, %3 = %4")
                           .arg(name1, QString::number(value1), name2, QString::number(value2)));
}

qint64 Doubled(qint64 value)
{
    if (value > MaxInt / 2)
        throw EIntOverflow();
    return value * 2;
}

// A substring clamped to the text: a start before the text counts as its first
// character, and a count running past the end stops there.
QString ClampedCopy(const QString &value, qint64 start, qint64 count)
{
    start = std::clamp<qint64>(start, 0, value.size());
    count = std::clamp<qint64>(count, 0, value.size() - start);
    return value.mid(start, count);
}

} // namespace

TStringBuilder::TStringBuilder()
    : FData(DefaultCapacity)
{}

TStringBuilder::TStringBuilder(int aCapacity)
{
    SetCapacity(aCapacity);
}

TStringBuilder::TStringBuilder(const QString &Value)
    : TStringBuilder()
{
    Append(Value);
}

// The maximum is taken as given, even below the capacity: it limits the length from
// now on, and growth stops at it.
TStringBuilder::TStringBuilder(int aCapacity, int aMaxCapacity)
    : TStringBuilder(aCapacity)
{
    FMaxCapacity = aMaxCapacity;
}

TStringBuilder::TStringBuilder(const QString &Value, int aCapacity)
    : TStringBuilder(aCapacity)
{
    Append(Value);
}

TStringBuilder::TStringBuilder(const QString &Value, int StartIndex, int Length, int aCapacity)
    : TStringBuilder(ClampedCopy(Value, StartIndex, Length), aCapacity)
{}

void TStringBuilder::SetCapacity(int Value)
{
    if (Value < FLength || Value > FMaxCapacity)
        throw CapacityError(Value);
    const bool shrinking = static_cast<size_t>(Value) < FData.size();
    FData.resize(static_cast<size_t>(Value));
    if (shrinking)
        FData.shrink_to_fit();
}

void TStringBuilder::SetLength(int Value)
{
    SetLengthChecked(Value);
}

// Every operation that adds or removes characters goes through here, so the length can
// never pass the maximum or the buffer's end.
void TStringBuilder::SetLengthChecked(qint64 Value)
{
    if (Value < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Value"));
    if (Value > FMaxCapacity)
        throw CapacityError(Value);
    const int oldLength = FLength;
    FLength = static_cast<int>(Value);
    if (Capacity() >= FLength)
        return;
    // Whatever stops the buffer from growing (memory, or the doubling overflowing), the
    // length must not stay beyond the buffer's end.
    try {
        GrowCapacity();
    } catch (...) {
        FLength = oldLength;
        throw;
    }
}

void TStringBuilder::GrowCapacity()
{
    qint64 capacity = Doubled(Capacity());
    if (capacity < FLength)
        capacity = Doubled(FLength);
    SetCapacity(static_cast<int>(std::min<qint64>(capacity, FMaxCapacity)));
}

// A builder created with a capacity above its maximum would otherwise be asked to
// shrink to a capacity that is still above the maximum, and report an error for a
// Remove that has already been done.
void TStringBuilder::ShrinkCapacity()
{
    if (FLength > Capacity() / 4)
        return;
    SetCapacity(std::min(std::max(Capacity() / 2, FLength), FMaxCapacity));
}

void TStringBuilder::CheckIndex(qint64 Index) const
{
    if (Index < 0 || Index >= FLength)
        throw IndexError(Index);
}

void TStringBuilder::CheckInsertIndex(int Index) const
{
    if (Index < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Index"));
    if (Index > FLength)
        throw IndexError(Index);
}

QChar TStringBuilder::GetChars(int Index) const
{
    if (Index < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Index"));
    CheckIndex(Index);
    return Buffer()[Index];
}

void TStringBuilder::SetChars(int Index, QChar Value)
{
    if (Index < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Index"));
    CheckIndex(Index);
    Buffer()[Index] = Value;
}

void TStringBuilder::AppendChars(const QChar *Chars, qint64 Count)
{
    InsertChars(FLength, Chars, Count);
}

void TStringBuilder::InsertChars(int Index, const QChar *Chars, qint64 Count)
{
    if (Count == 0)
        return;
    const int oldLength = FLength;
    SetLengthChecked(oldLength + Count);
    const auto at = Buffer() + Index;
    std::move_backward(at, Buffer() + oldLength, Buffer() + FLength);
    std::copy(Chars, Chars + Count, at);
}

TStringBuilder &TStringBuilder::Append(const QString &Value)
{
    AppendChars(Value.constData(), Value.size());
    return *this;
}

TStringBuilder &TStringBuilder::Append(QChar Value)
{
    AppendChars(&Value, 1);
    return *this;
}

TStringBuilder &TStringBuilder::Append(QChar Value, int RepeatCount)
{
    if (RepeatCount <= 0)
        return *this;
    const int oldLength = FLength;
    SetLengthChecked(qint64(oldLength) + RepeatCount);
    std::fill(Buffer() + oldLength, Buffer() + FLength, Value);
    return *this;
}

TStringBuilder &TStringBuilder::Append(double Value)
{
    return Append(FloatToStr(Value));
}

// 8-bit text comes in the system's local encoding.
TStringBuilder &TStringBuilder::Append(const char *Value)
{
    if (!Value)
        return *this;
    return Append(QString::fromLocal8Bit(Value));
}

// A character array ends at its first #0, as a C string would.
TStringBuilder &TStringBuilder::Append(std::span<const QChar> Value)
{
    const auto end = std::find(Value.begin(), Value.end(), QChar(0));
    AppendChars(Value.data(), end - Value.begin());
    return *this;
}

TStringBuilder &TStringBuilder::Append(std::span<const QChar> Value, int StartIndex, int CharCount)
{
    if (qint64(StartIndex) + CharCount > qint64(Value.size()) || StartIndex < 0)
        throw IndexError(StartIndex);
    if (CharCount < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "CharCount"));
    AppendChars(Value.data() + StartIndex, CharCount);
    return *this;
}

TStringBuilder &TStringBuilder::Append(const QString &Value, int StartIndex, int Count)
{
    if (qint64(StartIndex) + Count > Value.size() || StartIndex < 0)
        throw IndexError(StartIndex);
    if (Count < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Count"));
    AppendChars(Value.constData() + StartIndex, Count);
    return *this;
}

TStringBuilder &TStringBuilder::AppendLine()
{
    return Append(QStringLiteral("\r\n"));
}

TStringBuilder &TStringBuilder::AppendLine(const QString &Value)
{
    return Append(Value).AppendLine();
}

TStringBuilder &TStringBuilder::Insert(int Index, const QString &Value)
{
    CheckInsertIndex(Index);
    InsertChars(Index, Value.constData(), Value.size());
    return *this;
}

TStringBuilder &TStringBuilder::Insert(int Index, QChar Value)
{
    CheckInsertIndex(Index);
    InsertChars(Index, &Value, 1);
    return *this;
}

TStringBuilder &TStringBuilder::Insert(int Index, double Value)
{
    return Insert(Index, FloatToStr(Value));
}

// Unlike Append, inserting an array takes every character, #0 included.
TStringBuilder &TStringBuilder::Insert(int Index, std::span<const QChar> Value)
{
    CheckInsertIndex(Index);
    InsertChars(Index, Value.data(), qint64(Value.size()));
    return *this;
}

TStringBuilder &TStringBuilder::Insert(int Index, const QString &Value, int count)
{
    CheckInsertIndex(Index);
    if (count <= 0 || Value.isEmpty())
        return *this;
    // One gap for all copies: the total is checked against the maximum before any
    // memory is spent on it.
    const int oldLength = FLength;
    SetLengthChecked(oldLength + qint64(Value.size()) * count);
    auto at = Buffer() + Index;
    std::move_backward(at, Buffer() + oldLength, Buffer() + FLength);
    for (int i = 0; i < count; ++i)
        at = std::copy(Value.begin(), Value.end(), at);
    return *this;
}

TStringBuilder &TStringBuilder::Insert(int Index, std::span<const QChar> Value, int startIndex,
                                       int charCount)
{
    if (Index < 0 || Index > FLength)
        throw IndexError(Index);
    if (startIndex < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "StartIndex"));
    if (charCount < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "CharCount"));
    if (qint64(startIndex) + charCount > qint64(Value.size()))
        throw BufferError(QCoreApplication::translate("Stelvane", "StartIndex"), startIndex, QCoreApplication::translate("Stelvane", "CharCount"),
                          charCount);
    InsertChars(Index, Value.data() + startIndex, charCount);
    return *this;
}

TStringBuilder &TStringBuilder::Remove(int StartIndex, int RemLength)
{
    if (RemLength == 0)
        return *this;
    if (StartIndex < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "StartIndex"));
    if (RemLength < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "RemLength"));
    CheckIndex(StartIndex);
    CheckIndex(qint64(StartIndex) + RemLength - 1);
    std::copy(Buffer() + StartIndex + RemLength, Buffer() + FLength,
              Buffer() + StartIndex);
    SetLengthChecked(FLength - RemLength);
    ShrinkCapacity();
    return *this;
}

TStringBuilder &TStringBuilder::Replace(QChar OldChar, QChar NewChar)
{
    std::replace(Buffer(), Buffer() + FLength, OldChar, NewChar);
    return *this;
}

TStringBuilder &TStringBuilder::Replace(QChar OldChar, QChar NewChar, int StartIndex, int Count)
{
    if (Count == 0)
        return *this;
    if (StartIndex < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "StartIndex"));
    if (Count < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Count"));
    CheckIndex(StartIndex);
    CheckIndex(qint64(StartIndex) + Count - 1);
    const auto from = Buffer() + StartIndex;
    std::replace(from, from + Count, OldChar, NewChar);
    return *this;
}

TStringBuilder &TStringBuilder::Replace(const QString &OldValue, const QString &NewValue)
{
    return Replace(OldValue, NewValue, 0, FLength);
}

// Scans left to right and continues after each inserted text, so a replacement is
// never matched again. An empty OldValue occurs nowhere and changes nothing.
TStringBuilder &TStringBuilder::Replace(const QString &OldValue, const QString &NewValue,
                                        int StartIndex, int Count)
{
    if (Count == 0)
        return *this;
    if (StartIndex < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "StartIndex"));
    if (Count < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Count"));
    if (qint64(StartIndex) + Count > FLength)
        throw BufferError(QCoreApplication::translate("Stelvane", "StartIndex"), StartIndex, QCoreApplication::translate("Stelvane", "Count"), Count);
    if (OldValue.isEmpty())
        return *this;

    const qint64 growth = NewValue.size() - OldValue.size();
    qint64 position = StartIndex;
    qint64 lastStart = qint64(StartIndex) + Count - OldValue.size();
    while (position <= lastStart) {
        const auto at = Buffer() + position;
        if (*at == OldValue.front() && std::equal(OldValue.begin(), OldValue.end(), at)) {
            ReplaceAt(static_cast<int>(position), OldValue, NewValue);
            position += NewValue.size();
            lastStart += growth;
        } else {
            ++position;
        }
    }
    return *this;
}

void TStringBuilder::ReplaceAt(int Index, const QString &OldValue, const QString &NewValue)
{
    const qint64 oldSize = OldValue.size();
    const qint64 newSize = NewValue.size();
    const int oldLength = FLength;
    if (newSize > oldSize)
        SetLengthChecked(oldLength + newSize - oldSize);
    const auto tail = Buffer() + Index + oldSize;
    const auto tailEnd = Buffer() + oldLength;
    if (newSize > oldSize)
        std::move_backward(tail, tailEnd, Buffer() + FLength);
    else if (newSize < oldSize)
        std::copy(tail, tailEnd, Buffer() + Index + newSize);
    std::copy(NewValue.begin(), NewValue.end(), Buffer() + Index);
    if (newSize < oldSize)
        SetLengthChecked(oldLength - (oldSize - newSize));
}

TStringBuilder &TStringBuilder::Clear()
{
    SetLengthChecked(0);
    SetCapacity(DefaultCapacity);
    return *this;
}

void TStringBuilder::CopyTo(int SourceIndex, std::span<QChar> Destination, int DestinationIndex,
                            int Count) const
{
    if (Count < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "Count"));
    if (DestinationIndex < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "DestinationIndex"));
    if (qint64(DestinationIndex) + Count > qint64(Destination.size()))
        throw BufferError(QCoreApplication::translate("Stelvane", "DestinationIndex"), DestinationIndex,
                          QCoreApplication::translate("Stelvane", "Count"), Count);
    if (Count == 0)
        return;
    CheckIndex(SourceIndex);
    CheckIndex(qint64(SourceIndex) + Count - 1);
    const auto from = Buffer() + SourceIndex;
    std::copy(from, from + Count, Destination.begin() + DestinationIndex);
}

// The limit is compared as unsigned, so that a negative request is refused as well.
int TStringBuilder::EnsureCapacity(int aCapacity)
{
    if (static_cast<quint32>(aCapacity) > static_cast<quint32>(FMaxCapacity))
        throw IndexError(aCapacity);
    if (Capacity() < aCapacity)
        SetCapacity(aCapacity);
    return Capacity();
}

// Two builders are equal when they hold the same text under the same maximum; the
// capacities do not matter.
bool TStringBuilder::Equals(const TStringBuilder *StringBuilder) const
{
    if (!StringBuilder || StringBuilder->FLength != FLength
        || StringBuilder->FMaxCapacity != FMaxCapacity)
        return false;
    return std::equal(Buffer(), Buffer() + FLength, StringBuilder->Buffer());
}

QString TStringBuilder::ToString() const
{
    return QString(Buffer(), FLength);
}

QString TStringBuilder::ToString(int StartIndex, int StrLength) const
{
    if (StrLength == 0)
        return QString();
    if (StartIndex < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "StartIndex"));
    if (StrLength < 0)
        throw NegativeError(QCoreApplication::translate("Stelvane", "StrLength"));
    CheckIndex(StartIndex);
    CheckIndex(qint64(StartIndex) + StrLength - 1);
    return QString(Buffer() + StartIndex, StrLength);
}

QString TStringBuilder::BoolText(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace Jorv::System
