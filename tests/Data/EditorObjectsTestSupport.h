#pragma once

// What the tests of the view and virtual table writers share: a file made by the
// shell, a connection with its schema model, and the statements of a script by kind.

#include "DatabaseTestSupport.h"
#include "QtPrinters.h"

#include "Data/SQLite3/MetadataModel.h"
#include "System/NotifyProperty.h"
#include "System/Rtti.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace EditorObjectsTestSupport {

using namespace Jorv::SQLite3;

// Deferred recomputations are queued calls, which need an application object; this
// test program has none of its own. It stays for the rest of the run.
inline void EnsureEditorObjectsApplication()
{
    static int argc = 1;
    static char name[] = "test_Data";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = nullptr;
    if (!QCoreApplication::instance())
        app = new QCoreApplication(argc, argv);
    (void)app;
}

class TEditorObjectsBench
{
public:
    explicit TEditorObjectsBench(const char *SetupSQL)
    {
        EnsureEditorObjectsApplication();
        File = Folder.filePath(QStringLiteral("objects.db"));
        const auto made = DatabaseTestSupport::Cli(File, QString::fromUtf8(SetupSQL));
        EXPECT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        Db = DatabaseTestSupport::NewConnection(File);
        Model = std::make_unique<TDLSQLiteMetadata>();
        Model->SetDatabase(Db.get());
        Db->Open();
    }
    ~TEditorObjectsBench()
    {
        Model.reset();
        Db.reset();
    }

    template <class T>
    T *Find(const char *Name) const
    {
        Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
        EXPECT_TRUE(Model->FindObject(QString::fromLatin1(Name), item)) << Name;
        return qobject_cast<T *>(item);
    }

    QTemporaryDir Folder;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TDLSQLiteMetadata> Model;
};

// What each statement of a script is, upper case ("SAVEPOINT", "DROP VIEW", "CREATE
// TRIGGER"); a comment counts as "--".
inline QStringList StatementKinds(const QStringList &Items)
{
    QStringList kinds;
    for (const QString &item : Items) {
        const QString text = item.trimmed();
        if (text.startsWith(u"--")) {
            kinds << QStringLiteral("--");
            continue;
        }
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        const QString first = words.value(0).toUpper();
        const bool twoWords = first == u"CREATE" || first == u"DROP" || first == u"ALTER";
        kinds << (twoWords ? first + u' ' + words.value(1).toUpper() : first);
    }
    return kinds;
}

// Counts the announcements of one property of an object.
class TAnnouncementCounter : public QObject
{
public:
    TAnnouncementCounter(Jorv::System::TNotifyPropertyChanged &Object, const char *Property)
        : FObject(&Object)
        , FProperty(QString::fromLatin1(Property))
    {
        Object.AddObserver(Jorv::System::TPropertyChangedEvent(this, &TAnnouncementCounter::Changed));
    }
    ~TAnnouncementCounter() override
    {
        if (FObject)
            FObject->RemoveObserver(Jorv::System::TPropertyChangedEvent(this, &TAnnouncementCounter::Changed));
    }
    int Count = 0;

private:
    void Changed(QObject *, const QString &Name)
    {
        if (Name == FProperty)
            ++Count;
    }
    QPointer<Jorv::System::TNotifyPropertyChanged> FObject;
    QString FProperty;
};

} // namespace EditorObjectsTestSupport
