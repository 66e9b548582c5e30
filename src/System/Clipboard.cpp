/*
 * Moves blocks of bytes to and from the Qt clipboard and turns objects into JSON bytes and back.
 * Copying an object runs through ComponentToBytes into SetClipboardBytes. Pasting goes from
 * GetClipboardBytes to BytesToComponent, which wraps the block in a buffer for
 * TextStreamToComponent to parse, check and load. Nothing is kept here between calls; the
 * clipboard itself holds the only lasting state. Errors raise, while a format that the clipboard
 * lacks is a plain false.
 */
#include "System/Clipboard.h"

#include "System/JSONSerialization.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"
#include "System/StringBuilder.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <limits>
#include <QCoreApplication>

// The clipboard moves blocks of bytes under the program's formats; what a block holds
// is its writer's business. Objects travel as the serializer's JSON, and pasting makes
// only an object of the class the caller asks for: the clipboard is filled by whatever
// program the user copied from last, so its text must not choose what gets created.

namespace Jorv::System {

namespace {

// The largest signed 32-bit value: a block of 2147483647 bytes passes checkBlockSize, and one byte
// more raises.
constexpr qint64 MaxBlockSize = std::numeric_limits<qint32>::max();

QClipboard &clipboard()
{
    // The cast gives null both when no application object exists and when it is only a
    // QCoreApplication, so either case raises before QGuiApplication::clipboard() is reached.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Exception(QCoreApplication::translate("Stelvane", "The clipboard needs a QGuiApplication; create one first"));
    return *QGuiApplication::clipboard();
}

void checkBlockSize(qint64 size)
{
    if (size > MaxBlockSize)
        throw ERangeError(QCoreApplication::translate("Stelvane", "Range check error: a clipboard block of %1 bytes").arg(size));
}

Exception notAComponent(const QString &reason)
{
    return Exception(QCoreApplication::translate("Stelvane", "The text is not a component: %1").arg(reason));
}

const QMetaObject &classOfText(const TJSONValue &envelope, const QMetaObject &expectedClass)
{
    const TJSONValue *type = envelope.Find(QStringLiteral("Type"));
    if (!type || !type->IsString())
        throw notAComponent(QCoreApplication::translate("Stelvane", "it names no class"));
    const QMetaObject *cls = FindClass(type->Text());
    // A class inherits itself, so an exact match passes as well as a descendant. A name that
    // FindClass does not know raises the same error as an unrelated class.
    if (!cls || !cls->inherits(&expectedClass)) {
        throw notAComponent(QCoreApplication::translate("Stelvane", "it holds a %1 where a %2 is expected")
                                .arg(type->Text(), ClassName(&expectedClass)));
    }
    return *cls;
}

} // namespace

void SetClipboardBytes(const QString &format, const QByteArray &bytes)
{
    checkBlockSize(bytes.size());
    QClipboard &target = clipboard();
    auto *data = new QMimeData; // Owned by the clipboard.
    data->setData(format, bytes);
    target.setMimeData(data);
}

void SetClipboardFormats(const QList<TClipboardFormat> &formats, const QString &plainText)
{
    // Every size is checked before the QMimeData exists, so one oversized block raises with the
    // clipboard unchanged and no half-filled data left behind.
    for (const TClipboardFormat &format : formats)
        checkBlockSize(format.Bytes.size());
    QClipboard &target = clipboard();
    auto *data = new QMimeData; // Owned by the clipboard.
    if (!plainText.isNull())
        data->setText(plainText);
    for (const TClipboardFormat &format : formats)
        data->setData(format.Format, format.Bytes);
    target.setMimeData(data);
}

bool GetClipboardBytes(const QString &format, QByteArray &bytes)
{
    bytes.clear();
    const QMimeData *data = clipboard().mimeData();
    if (!data || !data->hasFormat(format))
        return false;
    // Held in a local until its size has passed, so a caller that catches the range error finds
    // bytes empty.
    QByteArray block = data->data(format);
    checkBlockSize(block.size());
    bytes = std::move(block);
    return true;
}

void ComponentToTextStream(const QObject *component, QIODevice &stream)
{
    const QByteArray text = ComponentToBytes(component);
    if (stream.write(text) != text.size())
        throw EInOutError(QCoreApplication::translate("Stelvane", "Stream write error: %1").arg(stream.errorString()));
}

QByteArray ComponentToBytes(const QObject *component)
{
    return ObjectToJSON(component).toLatin1(); // the text is ASCII
}

QObject *TextStreamToComponent(QIODevice &stream, QObject *instance,
                               const QMetaObject &expectedClass)
{
    QString error;
    const std::optional<TJSONValue> envelope = TJSONValue::Parse(QByteArrayView(stream.readAll()),
                                                                 &error);
    if (!envelope)
        throw notAComponent(error);
    if (!envelope->IsObject())
        throw notAComponent(QCoreApplication::translate("Stelvane", "it is no JSON object"));
    if (instance) {
        if (!instance->metaObject()->inherits(&expectedClass)) {
            throw notAComponent(QCoreApplication::translate("Stelvane", "it is read into a %1 where a %2 is expected")
                                    .arg(ClassName(instance), ClassName(&expectedClass)));
        }
        LoadObjectFromJSONObject(&*envelope, instance);
        return instance;
    }
    // The class is settled before anything is created, and the unique_ptr frees the new object if
    // loading raises; ownership passes to the caller only once the object is filled.
    std::unique_ptr<QObject> created(CreateInstance(&classOfText(*envelope, expectedClass)));
    LoadObjectFromJSONObject(&*envelope, created.get());
    return created.release();
}

QObject *BytesToComponent(const QByteArray &bytes, QObject *instance,
                          const QMetaObject &expectedClass)
{
    // An instance passed with no bytes is left untouched, and the answer is null rather than that
    // instance.
    if (bytes.isEmpty())
        return nullptr;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return TextStreamToComponent(buffer, instance, expectedClass);
}

void CopyComponentToClipboard(const QString &format, const QObject *component)
{
    SetClipboardBytes(format, ComponentToBytes(component));
}

bool PasteComponentFromClipboard(const QString &format, const QMetaObject &expectedClass,
                                 std::unique_ptr<QObject> &component)
{
    // Reset first, so that a missing format or an error while reading leaves null here, not the
    // object from an earlier paste.
    component.reset();
    QByteArray bytes;
    if (!GetClipboardBytes(format, bytes))
        return false;
    component.reset(BytesToComponent(bytes, nullptr, expectedClass));
    return true;
}

} // namespace Jorv::System
