/*
 * Ties a date editor and a time editor to a field link each, both working on one part of a
 * date-time value. Showing a value decodes the field and sets the editor with its signals blocked.
 * A change by the user decodes the field again, replaces just the editor's own part and writes the
 * whole value back.
 */
#include "Controls/DBDateEdit.h"

#include "System/Platform/DateTime.h"

#include <QAction>
#include <QIcon>
#include <QSignalBlocker>

namespace Jorv::Controls {

TJorvDBDateEdit::TJorvDBDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    FLink.OnShowValue = [this](System::TField *field) {
        // Without this, setDate would raise dateChanged, and moving to another record would put
        // the dataset into edit state.
        QSignalBlocker block(this);
        if (!field || field->IsNull()) {
            // A date editor can't be empty, so the minimum date stands for no value.
            setDate(minimumDate());
            return;
        }
        const System::TDateTimeParts parts = System::DecodeDateTime(field->AsDateTime());
        setDate(QDate(parts.Year, parts.Month, parts.Day));
    };
    FLink.OnReadOnlyChange = [this](bool readOnly) { setReadOnly(readOnly); };
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        FLink.WriteValue([&date](System::TField &field) {
            // The time of day the field held stays.
            System::TDateTimeParts parts;
            if (!field.IsNull())
                parts = System::DecodeDateTime(field.AsDateTime());
            // With 2024-03-05 14:30 in the field, picking 7 March stores 2024-03-07 14:30.
            parts.Year = date.year();
            parts.Month = date.month();
            parts.Day = date.day();
            field.SetAsDateTime(System::EncodeDateTime(parts));
        });
    });
}

TJorvDBTimeEdit::TJorvDBTimeEdit(QWidget *parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
    FLink.OnShowValue = [this](System::TField *field) {
        QSignalBlocker block(this);
        if (!field || field->IsNull()) {
            // A missing time looks the same as midnight.
            setTime(QTime(0, 0));
            return;
        }
        const System::TDateTimeParts parts = System::DecodeDateTime(field->AsDateTime());
        setTime(QTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond));
    };
    FLink.OnReadOnlyChange = [this](bool readOnly) { setReadOnly(readOnly); };
    connect(this, &QTimeEdit::timeChanged, this, [this](const QTime &time) {
        FLink.WriteValue([&time](System::TField &field) {
            // The date the field held stays.
            System::TDateTimeParts parts;
            if (!field.IsNull())
                parts = System::DecodeDateTime(field.AsDateTime());
            parts.Hour = time.hour();
            parts.Minute = time.minute();
            parts.Second = time.second();
            // Milliseconds are not displayed, but they are part of the editor's time and are
            // written with it.
            parts.MilliSecond = time.msec();
            field.SetAsDateTime(System::EncodeDateTime(parts));
        });
    });
}

} // namespace Jorv::Controls
