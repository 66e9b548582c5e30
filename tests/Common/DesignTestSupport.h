#pragma once

// What the design page's tests share: a file made by Debian's sqlite3 shell, the
// program's connection on it under the alias "Main" with its schema model, and the
// shell's answers as the oracle.

#include "OpenDatabasesTestSupport.h"
#include "QtPrinters.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace DesignTestSupport {

using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;

class TDesignBench
{
public:
    explicit TDesignBench(const QString &SetupSQL)
    {
        File = Folder.filePath(QStringLiteral("design.db"));
        OpenDatabasesTestSupport::SqliteShell(File, SetupSQL);
        Db = std::make_unique<TDLSQLiteDatabase>();
        Db->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        Db->SetFileName(File);
        Db->SetAliasName(QStringLiteral("Main"));
        Model = std::make_unique<TDLSQLiteMetadata>();
        Model->SetDatabase(Db.get());
        Db->Open();
    }
    ~TDesignBench()
    {
        Model.reset();
        Db.reset();
    }

    template <class T>
    T *Find(const QString &Name) const
    {
        Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
        if (!Model->FindObject(Name, item))
            return nullptr;
        return qobject_cast<T *>(item);
    }

    // The shell's answer, trimmed; the shell runs on the file as the disk holds it.
    QString Shell(const QString &SQL) const { return OpenDatabasesTestSupport::SqliteShell(File, SQL); }
    // The file's bytes as the disk holds them.
    QByteArray FileBytes() const
    {
        QFile file(File);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs Apply and answers the message of what it raised; empty when it raised
    // nothing.
    static QString Raised(const std::function<void()> &Apply)
    {
        try {
            Apply();
            return {};
        } catch (const Jorv::System::Exception &error) {
            return error.Message();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    }

    QTemporaryDir Folder;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TDLSQLiteMetadata> Model;
};

// The designer's copy of a schema item: a clone, owned by the test, that keeps the
// item's schema model as its owner.
template <class T>
std::unique_ptr<T> DesignCopy(const T *Item)
{
    return std::unique_ptr<T>(Jorv::System::CloneObject(Item));
}

} // namespace DesignTestSupport
