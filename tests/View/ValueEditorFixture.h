#pragma once

// What the tests of the text and JSON editors share: a file the sqlite3 shell made,
// opened as the program opens it through the bundled library or through Debian's older
// one, a dataset over its table, and the shell's view of the stored values after a
// post.

#include "SchemaTreeFixture.h"

#include "Controls/MessageDlg.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace ValueEditorFixture {

enum class TLibrary { Bundled, Debian };

// Debian's SQLite (3.40, older than JSONB), loaded from a copy of its own, as a user
// who picks the system library would.
inline Jorv::SQLite3::TSQLite3Driver &DebianDriver()
{
    static QTemporaryDir folder;
    static Jorv::SQLite3::TSQLite3Driver *driver = nullptr;
    if (!driver) {
        const QString copy = folder.filePath(QStringLiteral("libsqlite3.so.0"));
        QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0"), copy);
        driver = new Jorv::SQLite3::TSQLite3Driver;
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load " << copy.toStdString();
    }
    return *driver;
}

class TValueEditorFixture : public testing::Test
{
protected:
    void SetUp() override { Jorv::Data::RegisterDataSetFieldClasses(); }
    void TearDown() override
    {
        messageCatcher.stop();
        dataSet.reset();
    }

    // Makes the file with the shell's SQL and opens "select * from t" over it.
    void Open(const QString &SQL, TLibrary Library = TLibrary::Bundled)
    {
        file = folder.filePath(QStringLiteral("values.db"));
        SchemaTreeFixture::Shell(file, SQL);
        auto *db = new Jorv::SQLite3::TDLSQLiteDatabaseExt;
        db->SetSQLite3Driver(Library == TLibrary::Bundled ? &SchemaTreeFixture::BundledDriver() : &DebianDriver());
        db->SetFileName(file);
        db->SetAliasName(QStringLiteral("values"));
        auto *metadata = new Jorv::SQLite3::TDLSQLiteMetadata;
        metadata->SetDatabase(db);
        list.AddDatabase(metadata);
        db->Open();
        connection = db;
        dataSet = std::make_unique<Jorv::SQLite3::TDLSQLDataSet>();
        dataSet->SetDatabase(connection);
        dataSet->SetSQLStr(QStringLiteral("select * from t"));
        dataSet->Open();
    }
    Jorv::System::TField *Field(const char *Name) { return dataSet->FieldByName(QString::fromLatin1(Name)); }
    // Posts a pending edit, then asks the shell.
    QString Stored(const QString &SQL)
    {
        if (dataSet->State() == Jorv::System::dsEdit || dataSet->State() == Jorv::System::dsInsert)
            dataSet->Post();
        return SchemaTreeFixture::Shell(file, SQL);
    }

    // Closes every message box that opens with its OK and keeps its text.
    void CatchMessages()
    {
        messageCatcher.setInterval(0);
        QObject::connect(&messageCatcher, &QTimer::timeout, qApp, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<Jorv::Controls::TMessageForm *>(top);
                if (form && form->isVisible()) {
                    messages << form->Message()->text();
                    form->done(Jorv::UI::mrOk);
                }
            }
        });
        messageCatcher.start();
    }

    QTemporaryDir folder;
    QString file;
    Stelvane::TMetadataList list;
    Jorv::SQLite3::TDLSQLiteDatabase *connection = nullptr; // Owned by the list.
    std::unique_ptr<Jorv::SQLite3::TDLSQLDataSet> dataSet;
    QTimer messageCatcher;
    QStringList messages;
};

} // namespace ValueEditorFixture
