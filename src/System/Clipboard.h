#pragma once

#include <QByteArray>
#include <QString>

#include <QList>

#include <memory>

class QIODevice;
class QObject;
struct QMetaObject;

namespace Jorv::System {

// The program's own clipboard formats, as MIME types.
inline const QString CF_CSV = QStringLiteral("text/csv");
inline const QString CF_CSV_BINARY = QStringLiteral("application/x-stelvane-csv-binary");
inline const QString CF_CSV_BINARY_QUOTED =
    QStringLiteral("application/x-stelvane-csv-binary-quoted");
inline const QString CF_JSON_DATASET = QStringLiteral("application/x-stelvane-json-dataset");
// The UTF-16 form of the CSV copy, with its byte-order mark: other programs read
// "text/csv" as UTF-8, so this form travels under a type of the program's own.
inline const QString CF_CSV_UTF16 = QStringLiteral("application/x-stelvane-csv");
// The UTF-8 CSV copy as other programs look for it.
inline const QString CF_CSV_UTF8 = QStringLiteral("text/csv;charset=utf-8");

// One block of bytes under a format.
struct TClipboardFormat
{
    QString Format;
    QByteArray Bytes;
};

// Puts exactly these bytes on the clipboard under the format, in place of what it held.
// Needs a QGuiApplication.
void SetClipboardBytes(const QString &format, const QByteArray &bytes);
// Puts every block and the plain text (unless null) on the clipboard together, in
// place of what it held.
void SetClipboardFormats(const QList<TClipboardFormat> &formats, const QString &plainText);
// False, with no bytes, when the clipboard holds nothing in the format.
bool GetClipboardBytes(const QString &format, QByteArray &bytes);

// A component's text form is its JSON envelope.
void ComponentToTextStream(const QObject *component, QIODevice &stream);
QByteArray ComponentToBytes(const QObject *component);
// Reads into Instance, or with a null Instance into a new object of the class that the
// text names. Either must be ExpectedClass or derive from it; anything else raises, as
// does text that is not a component. The caller owns a new object.
QObject *TextStreamToComponent(QIODevice &stream, QObject *instance,
                               const QMetaObject &expectedClass);
// Null for no bytes.
QObject *BytesToComponent(const QByteArray &bytes, QObject *instance,
                          const QMetaObject &expectedClass);

void CopyComponentToClipboard(const QString &format, const QObject *component);
// False when the clipboard holds nothing in the format; otherwise Component is the
// object read from it, null for an empty block.
bool PasteComponentFromClipboard(const QString &format, const QMetaObject &expectedClass,
                                 std::unique_ptr<QObject> &component);

} // namespace Jorv::System
