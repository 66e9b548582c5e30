#pragma once

#include "System/Platform/Fields.h"
#include "System/Platform/Stream.h"

#include <QPointer>

namespace Jorv::Data {

class TDLDataSet;
class TDLRecData;

// The BLOB and memo fields of the program's datasets: null means what the record
// object says (no record, or no data for the field), not merely "no bytes".
class TDLBlobField : public System::TBlobField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLBlobField(QObject *owner = nullptr);

    void Clear() override;

protected:
    System::Variant GetAsVariant() const override;
    QByteArray GetAsBytes() const override;
    bool GetIsNull() const override;
    // The bytes as UTF-16 text; an odd last byte is no part of it.
    QString GetAsWideString() const override;
};

class TDLGraphicField : public TDLBlobField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLGraphicField(QObject *owner = nullptr);
};

// Shows its whole text, not the platform's placeholder.
class TDLMemoField : public System::TMemoField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLMemoField(QObject *owner = nullptr);

    void Clear() override;

protected:
    System::Variant GetAsVariant() const override;
    QByteArray GetAsBytes() const override;
    bool GetIsNull() const override;
    void GetText(QString &text, bool displayText) const override;
};

class TDLWideMemoField : public System::TWideMemoField
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDLWideMemoField(QObject *owner = nullptr);

    void Clear() override;

protected:
    System::Variant GetAsVariant() const override;
    QByteArray GetAsBytes() const override;
    QString GetAsWideString() const override;
    bool GetIsNull() const override;
    void GetText(QString &text, bool displayText) const override;
};

// The stream through which a BLOB or memo field of a TDLDataSet reads and writes the
// active record object. The value is copied in when the stream opens and written back
// when it is destroyed, if anything was written.
class TDLBlobStream : public System::TMemoryStream
{
public:
    // EInvalidCast when the field's dataset is no TDLDataSet; in write modes Exception
    // "Field is ReadOnly …" or "Not editing " when the record cannot take a value.
    TDLBlobStream(System::TBlobField *Field, System::TBlobStreamMode Mode);
    // A failed write-back is reported to the application and the field keeps its value.
    ~TDLBlobStream() override;

    qint64 Write(const void *Buffer, qint64 Count) override;
    // Marks the value changed; the content stays as it is.
    void Truncate();
    bool Modified() const { return FModified; }

protected:
    qint64 CapacityStep() const override;
    void SetCapacity(qint64 NewCapacity) override;

private:
    void writeBack();

    System::TBlobField *FField; // Not owned; gone with its dataset.
    QString FFieldName;        // For the message when the dataset went first.
    QPointer<TDLDataSet> FDataSet; // Not owned: the field's dataset.
    TDLRecData *FBuffer = nullptr; // Not owned: the dataset's active record object.
    System::TBlobStreamMode FMode;
    bool FModified = false;
    // Memos grow in small steps, BLOBs in the platform's.
    bool FSystemAlloc;
};

} // namespace Jorv::Data
