// Runs clipboard operations in a QGuiApplication of its own, which the clipboard needs
// and the test program (a core application) cannot give. Each argument is one
// operation; each prints one line:
//   set:FORMAT:HEX       puts the bytes on the clipboard             -> "set"
//   get:FORMAT           reads them back                             -> "bytes HEX" or "none"
//   copy:FORMAT:NAME     copies a TTestDerivedItem with that name    -> "copied"
//   paste:FORMAT:CLASS   pastes expecting CLASS                      -> "object JSON", "null",
//                                                                       "none" or "error MESSAGE"

#include "TestObjects.h"

#include "System/Clipboard.h"
#include "System/JSONSerialization.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"

#include <QGuiApplication>

#include <cstdio>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

QString run(const QStringList &operation)
{
    const QString &name = operation.value(0);
    const QString format = operation.value(1);
    if (name == QLatin1String("set")) {
        SetClipboardBytes(format, QByteArray::fromHex(operation.value(2).toLatin1()));
        return QStringLiteral("set");
    }
    if (name == QLatin1String("get")) {
        QByteArray bytes;
        if (!GetClipboardBytes(format, bytes))
            return QStringLiteral("none");
        return QStringLiteral("bytes ") + QString::fromLatin1(bytes.toHex());
    }
    if (name == QLatin1String("copy")) {
        TTestDerivedItem item;
        item.SetName(operation.value(2));
        item.SetWeight(1.5);
        CopyComponentToClipboard(format, &item);
        return QStringLiteral("copied");
    }
    if (name == QLatin1String("paste")) {
        const QMetaObject *expected = FindClass(operation.value(2));
        if (!expected)
            return QStringLiteral("error no class ") + operation.value(2);
        std::unique_ptr<QObject> component;
        if (!PasteComponentFromClipboard(format, *expected, component))
            return QStringLiteral("none");
        return component ? QStringLiteral("object ") + ObjectToJSON(component.get())
                         : QStringLiteral("null");
    }
    return QStringLiteral("error unknown operation ") + name;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    for (const QMetaObject *cls : {&TTestItem::staticMetaObject, &TTestDerivedItem::staticMetaObject,
                                   &TTestItemList::staticMetaObject})
        RegisterClass(cls);
    for (const QString &argument : app.arguments().mid(1)) {
        QString line;
        try {
            line = run(argument.split(u':'));
        } catch (const Exception &e) {
            line = QStringLiteral("error ") + e.Message();
        }
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
