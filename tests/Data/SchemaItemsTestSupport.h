#pragma once

// Concrete classes over the database-neutral schema bases, for the tests of those
// bases: a table whose indexes are the base index class, and a model that reads the
// table and view names of every schema of a real SQLite file.

#include "Data/DbCommon/BaseMetadata.h"
#include "Data/QuoteTools.h"
#include "SQLiteOracle.h"

#include <QStringList>

#include <functional>

namespace SchemaItemsTestSupport {

class TSchemaItemsTable : public Jorv::DbCommon::TBaseTableInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TSchemaItemsTable() = default;

    Jorv::DbCommon::TBaseIndexInfo *CreateIndexInfo() const override
    {
        return new Jorv::DbCommon::TBaseIndexInfo;
    }
};

class TSchemaItemsView : public Jorv::DbCommon::TBaseViewInfo
{
    Q_OBJECT

public:
    Q_INVOKABLE TSchemaItemsView() = default;
};

// Tables and views named as the schema model names them: bare in "main", qualified by
// their schema elsewhere. Failures are whatever the test hands to FailWith.
class TSchemaItemsFileModel : public Jorv::DbCommon::TBaseMetadata
{
    Q_OBJECT

public:
    explicit TSchemaItemsFileModel(SQLiteOracle &db)
        : m_db(db)
    {}

    std::function<void(QStringList &)> FailWith;

    void RefreshTables(QStringList &errors) override
    {
        Tables()->Clear();
        for (const QString &name : ObjectNames(QStringLiteral("table"))) {
            auto *table = new TSchemaItemsTable;
            table->SetTableName(name);
            table->SetIsSystemTable(name.contains(QStringLiteral("sqlite_")));
            Tables()->Add(table);
        }
        if (FailWith)
            FailWith(errors);
    }

    void RefreshViews(QStringList &) override
    {
        Views()->Clear();
        for (const QString &name : ObjectNames(QStringLiteral("view"))) {
            auto *view = new TSchemaItemsView;
            view->SetViewName(name);
            Views()->Add(view);
        }
    }

private:
    QStringList ObjectNames(const QString &type)
    {
        QStringList names;
        for (const QString &schema : Lines(QStringLiteral(
                 "select group_concat(name, char(10)) from pragma_database_list"))) {
            const QString prefix = schema == QStringLiteral("main") ? QString() : schema;
            const QStringList objects = Lines(
                QStringLiteral("select group_concat(name, char(10)) from (select name from "
                               "%1.sqlite_master where type = '%2' order by rowid)")
                    .arg(Jorv::Data::QuoteIdentifierAlways(schema), type));
            for (const QString &object : objects)
                names.append(Jorv::Data::QuoteQualifiedNameIfNeeded(prefix, object));
        }
        return names;
    }

    QStringList Lines(const QString &sql)
    {
        const auto value = m_db.Query(sql);
        if (!value || value->Type != SQLITE_TEXT)
            return {};
        return value->Text.split(u'\n');
    }

    SQLiteOracle &m_db;
};

} // namespace SchemaItemsTestSupport
