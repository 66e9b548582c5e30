/*
 * Stores rows as lists of Variants and walks them with one index, m_cur, which can rest before the
 * first row or past the last. The base class drives the overrides: opening sets up the fields,
 * GetRecord copies a row into a buffer, and field reads and writes use the buffer that the
 * dataset's state selects. Posting carries the active buffer back into the rows. Bookmarks are
 * plain row indices, so inserting or deleting a row changes what later ones refer to.
 */
#pragma once

// A dataset over rows held in memory, for tests of the platform's dataset base. Each
// record buffer holds one value per field (Null for none), the row's number as its
// bookmark (4 bytes) and a bookmark flag; native field buffers follow the platform's
// forms, so values travel the same path as in the in-house datasets.

#include "System/Platform/DataSet.h"

#include <QList>
#include <QString>

#include <cstring>
#include <utility>

namespace PlatformTest {

using namespace Jorv::System;

struct TTestColumn
{
    QString Name;
    TFieldType Type = ftWideString;
    int Size = 0;
};

class TTestRowsDataSet : public TDataSet
{
public:
    TTestRowsDataSet(QList<TTestColumn> columns, QList<QList<Variant>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows))
    {}
    // Closing must happen here, because once this destructor ends the base class can no longer
    // reach the overrides.
    ~TTestRowsDataSet() override { Close(); }

    const QList<QList<Variant>> &Rows() const { return m_rows; }
    bool ReadOnlyRows = false;

    bool BookmarkValid(const TBookmark &bookmark) override
    {
        const int row = rowOf(bookmark);
        return row >= 0 && row < m_rows.size();
    }

protected:
    // Values follows field order, not column order, so calculated fields have a slot too. Row
    // stays -1 until a row is loaded or a bookmark is set.
    struct TBuffer
    {
        QList<Variant> Values;
        int Row = -1;
        TBookmarkFlag Flag = bfCurrent;
    };

    static TBuffer &buf(TRecBuf buffer) { return *static_cast<TBuffer *>(buffer); }

    TRecBuf AllocRecBuf() override
    {
        auto *buffer = new TBuffer;
        // The size is fixed from the field count at this moment, so the fields must exist before
        // buffers are allocated.
        buffer->Values.fill(Variant::Null(), FieldCount());
        return buffer;
    }
    void FreeRecBuf(TRecBuf &buffer) override
    {
        delete static_cast<TBuffer *>(buffer);
        buffer = nullptr;
    }
    bool IsCursorOpen() const override { return m_open; }
    void InternalInitFieldDefs() override
    {
        // Clearing first keeps a second opening from adding the columns twice.
        FieldDefs().Clear();
        for (const TTestColumn &column : m_columns)
            FieldDefs().Add(column.Name, column.Type, column.Size);
    }
    void InternalOpen() override
    {
        // The order matters: default fields are created from the definitions, and binding needs
        // the fields.
        InternalInitFieldDefs();
        if (DefaultFields())
            CreateFields();
        BindFields(true);
        // Must match the qint32 written by GetBookmarkData and the size tested in rowOf.
        SetBookmarkSize(4);
        m_cur = -1;
        m_open = true;
    }
    void InternalClose() override
    {
        m_open = false;
        // Fields are destroyed under the same condition that created them, so ones set up by the
        // caller survive.
        if (DefaultFields())
            DestroyFields();
        m_cur = -1;
    }
    void InternalFirst() override { m_cur = -1; }
    // One past the end, so that the next gmPrior lands on the last row.
    void InternalLast() override { m_cur = int(m_rows.size()); }
    TGetResult GetRecord(TRecBuf buffer, TGetMode mode, bool doCheck) override
    {
        const int count = int(m_rows.size());
        TGetResult result = grOK;
        switch (mode) {
        case gmNext:
            // With 3 rows and m_cur at 2, the cursor parks at 3 and stays there on repeated calls.
            // An empty set ends at once.
            if (m_cur >= count - 1) {
                m_cur = count;
                result = grEOF;
            } else {
                ++m_cur;
            }
            break;
        case gmPrior:
            if (m_cur <= 0) {
                m_cur = -1;
                result = grBOF;
            } else {
                --m_cur;
            }
            break;
        case gmCurrent:
            if (m_cur < 0 || m_cur >= count)
                result = grError;
            break;
        }
        if (result == grOK) {
            TBuffer &b = buf(buffer);
            for (int i = 0; i < FieldCount(); ++i) {
                // A field without a column starts as Null; GetCalcFields runs after the copy so
                // that calculations can read the row's values.
                const int column = columnOf(Fields()[i]);
                b.Values[i] = column >= 0 ? m_rows[m_cur][column] : Variant::Null();
            }
            b.Row = m_cur;
            b.Flag = bfCurrent;
            GetCalcFields(buffer);
        } else if (result == grError && doCheck) {
            throw EDatabaseError(QStringLiteral("Record not found"));
        }
        return result;
    }
    void InternalInitRecord(TRecBuf buffer) override
    {
        buf(buffer).Values.fill(Variant::Null(), FieldCount());
    }
    void InternalPost() override
    {
        // Runs before the rows are touched, so an exception here leaves them unchanged.
        TDataSet::InternalPost();
        const TBuffer &b = buf(ActiveBuffer());
        QList<Variant> row(m_columns.size(), Variant::Null());
        for (int i = 0; i < FieldCount(); ++i)
            if (const int column = columnOf(Fields()[i]); column >= 0)
                row[column] = b.Values[i];
        if (State() == dsEdit) {
            // An edit replaces its row, an append goes to the end, and an insert goes in front of
            // the cursor's row: at m_cur 1 the old row 1 becomes row 2.
            m_rows[m_cur] = row;
        } else if (b.Flag == bfEOF) {
            m_rows.append(row);
            m_cur = int(m_rows.size()) - 1;
        } else {
            // On an empty set the cursor may be -1, which is no valid insert position.
            m_cur = qMax(m_cur, 0);
            m_rows.insert(m_cur, row);
        }
    }
    void InternalDelete() override
    {
        m_rows.removeAt(m_cur);
        // Deleting the last of 3 rows moves the cursor from 2 to 1; deleting the sole row leaves
        // -1.
        if (m_cur >= m_rows.size())
            m_cur = int(m_rows.size()) - 1;
    }
    bool GetCanModify() override { return !ReadOnlyRows; }
    int GetRecordCount() override { return int(m_rows.size()); }
    int GetRecNo() override
    {
        if (State() == dsEdit || State() == dsInsert || m_rows.isEmpty())
            return 0;
        // Filling buffers can leave the cursor on another row than the active record, so it is
        // brought back before counting from 1.
        UpdateCursorPos();
        return m_cur < 0 ? 1 : m_cur + 1;
    }
    void SetRecNo(int value) override
    {
        if (value <= 0 || value > m_rows.size() || value == GetRecNo())
            return;
        // The handlers must frame the move: the first still sees the old record, and the last runs
        // after Resync has refilled the buffers around m_cur.
        DoBeforeScroll();
        m_cur = value - 1;
        Resync({});
        DoAfterScroll();
    }
    void GetBookmarkData(TRecBuf buffer, TBookmark &data) override
    {
        const qint32 row = buf(buffer).Row;
        data = TBookmark(reinterpret_cast<const char *>(&row), 4);
    }
    void SetBookmarkData(TRecBuf buffer, const TBookmark &data) override
    {
        buf(buffer).Row = rowOf(data);
    }
    TBookmarkFlag GetBookmarkFlag(TRecBuf buffer) override
    {
        return buffer ? buf(buffer).Flag : bfCurrent;
    }
    void SetBookmarkFlag(TRecBuf buffer, TBookmarkFlag flag) override { buf(buffer).Flag = flag; }
    void InternalGotoBookmark(const TBookmark &bookmark) override
    {
        const int row = rowOf(bookmark);
        // The check comes before the assignment, so a bad bookmark leaves the cursor where it was.
        if (row < 0 || row >= m_rows.size())
            throw EBookmarkError(QStringLiteral("Bookmark not found"));
        m_cur = row;
    }
    void InternalSetToRecord(TRecBuf buffer) override { m_cur = buf(buffer).Row; }

    // The buffer that field reads address in the present state.
    TBuffer *recordOfState()
    {
        switch (State()) {
        case dsBrowse:
        case dsEdit:
        case dsInsert:
            return IsEmpty() ? nullptr : &buf(ActiveBuffer());
        case dsCalcFields:
            return &buf(CalcBuffer());
        case dsOldValue:
            // A record being inserted has no stored row yet, hence no old values.
            if (IsEmpty() || buf(ActiveBuffer()).Flag != bfCurrent)
                return nullptr;
            // The rows keep their former values until the post, so they supply the old ones. m_old
            // is refilled on each such read.
            m_old.Values.fill(Variant::Null(), FieldCount());
            for (int i = 0; i < FieldCount(); ++i)
                if (const int column = columnOf(Fields()[i]); column >= 0)
                    m_old.Values[i] = m_rows[buf(ActiveBuffer()).Row][column];
            return &m_old;
        default:
            return nullptr;
        }
    }

    bool GetFieldData(TField *field, TValueBuffer &buffer) override
    {
        TBuffer *record = recordOfState();
        if (!record)
            return false;
        const Variant &value = record->Values[field->Index()];
        if (value.IsNull())
            return false;
        // An empty buffer asks just whether a value exists, so nothing is copied.
        if (!buffer.isEmpty())
            toNative(field, value, buffer);
        return true;
    }
    void SetFieldData(TField *field, const TValueBuffer &buffer) override
    {
        if (TBuffer *record = recordOfState())
            record->Values[field->Index()] = buffer.isEmpty() ? Variant::Null() : fromNative(field, buffer);
        // Sent after the value is stored, so that whoever reacts reads the new one.
        DataEvent(deFieldChange, reinterpret_cast<qintptr>(field));
    }

private:
    // Returns -1 for a field that has no column, such as a calculated one; callers must test for
    // it before indexing a row.
    int columnOf(const TField *field) const
    {
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].Name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    static int rowOf(const TBookmark &bookmark)
    {
        // A bookmark of another size, including an empty one, yields -1, which the callers' range
        // checks reject.
        qint32 row = -1;
        if (bookmark.size() == 4)
            std::memcpy(&row, bookmark.constData(), 4);
        return row;
    }
    template <typename T>
    static void put(TValueBuffer &buffer, T value)
    {
        // Copies the smaller of the two sizes, so neither the value nor the buffer is overrun.
        std::memcpy(buffer.data(), &value, qMin<qsizetype>(sizeof(T), buffer.size()));
    }
    template <typename T>
    static T take(const TValueBuffer &buffer)
    {
        // Zeroed first, because a short buffer fills just part of the value.
        T value{};
        std::memcpy(&value, buffer.constData(), qMin<qsizetype>(sizeof(T), buffer.size()));
        return value;
    }
    void toNative(TField *field, const Variant &value, TValueBuffer &buffer)
    {
        switch (field->DataType()) {
        case ftInteger: put(buffer, value.AsInteger()); break;
        case ftLargeint: put(buffer, value.AsInt64()); break;
        case ftFloat:
        case ftCurrency: put(buffer, value.AsDouble()); break;
        // Booleans travel as 16 bits; fromNative must read the same width.
        case ftBoolean: put(buffer, qint16(value.AsBoolean() ? 1 : 0)); break;
        case ftDate:
        case ftTime:
        case ftDateTime: {
            // DataConvert turns the 8-byte double into the field's own form; the flag true means
            // towards native, and fromNative passes false for the way back.
            TValueBuffer native;
            TValueBuffer moment(8, '\0');
            put(moment, value.AsDateTime());
            DataConvert(field, moment, native, true);
            buffer = native;
            break;
        }
        case ftString:
        case ftGuid: {
            // One byte is kept for the closing zero: an 11-byte buffer takes at most 10
            // characters.
            const QByteArray text = value.AsString().toLatin1().left(buffer.size() - 1);
            buffer.fill('\0');
            std::memcpy(buffer.data(), text.constData(), text.size());
            break;
        }
        default: {
            // Each UTF-16 unit takes two bytes and one unit is kept for the closing zero, so 42
            // bytes hold 42 / 2 - 1 = 20 units.
            const QString text = value.AsString().left(buffer.size() / 2 - 1);
            buffer.fill('\0');
            std::memcpy(buffer.data(), text.utf16(), text.size() * 2);
            break;
        }
        }
    }
    Variant fromNative(TField *field, const TValueBuffer &buffer)
    {
        switch (field->DataType()) {
        case ftInteger: return Variant(take<qint32>(buffer));
        case ftLargeint: return Variant(take<qint64>(buffer));
        case ftFloat:
        case ftCurrency: return Variant(take<double>(buffer));
        case ftBoolean: return Variant(take<qint16>(buffer) != 0);
        case ftDate:
        case ftTime:
        case ftDateTime: {
            TValueBuffer moment(8, '\0');
            DataConvert(field, buffer, moment, false);
            return Variant::FromDateTime(take<double>(moment));
        }
        case ftString:
        // Reading stops at the closing zero that toNative left, so the padding does not become
        // part of the text.
        case ftGuid: return Variant(QString::fromLatin1(buffer.constData()));
        default:
            return Variant(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData())));
        }
    }

    QList<TTestColumn> m_columns;
    QList<QList<Variant>> m_rows;
    bool m_open = false;
    // Runs from -1, before the first row, to the row count, past the last.
    int m_cur = -1;
    TBuffer m_old;
};

} // namespace PlatformTest
