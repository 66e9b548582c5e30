/*
 * Declares a migration engine that takes over the destination steps of TSQLiteToSQLite, together
 * with the options that shape its text. The base reaches these steps through virtual methods.
 * Stream and options are both stored by the base under more general types, so the script class
 * adds typed accessors and no fields of its own.
 */
#pragma once

// The SQLite-to-SQLite engine into an SQL script: the same passes and order, with
// every destination step written as text into a stream in a chosen encoding.

#include "DataMigration/SQLiteToSQLite.h"
#include "System/Platform/TextEncoding.h"

#include <QIODevice>

#include <optional>

namespace Jorv::DataMigration {

class TSQLiteToSQLiteScriptOptions : public TSQLiteToSQLiteOptions
{
    Q_OBJECT
    Q_PROPERTY(bool WriteEncodingPreamble READ WriteEncodingPreamble WRITE SetWriteEncodingPreamble)
    Q_PROPERTY(bool IncludeComments READ IncludeComments WRITE SetIncludeComments)
    Q_PROPERTY(bool IncludeColumnList READ IncludeColumnList WRITE SetIncludeColumnList)

public:
    Q_INVOKABLE TSQLiteToSQLiteScriptOptions() = default;

    bool WriteEncodingPreamble() const { return FWriteEncodingPreamble; }
    void SetWriteEncodingPreamble(bool Value) { FWriteEncodingPreamble = Value; }
    // A comment line before each section.
    bool IncludeComments() const { return FIncludeComments; }
    void SetIncludeComments(bool Value) { FIncludeComments = Value; }
    // Of everything written; must be set before Execute.
    const std::optional<System::TEncoding> &Encoding() const { return FEncoding; }
    void SetEncoding(const System::TEncoding &Value) { FEncoding = Value; }
    // Names the columns in every INSERT.
    bool IncludeColumnList() const { return FIncludeColumnList; }
    void SetIncludeColumnList(bool Value) { FIncludeColumnList = Value; }

private:
    bool FWriteEncodingPreamble = true;
    bool FIncludeComments = false;
    // Stays empty until SetEncoding is called, so an unset encoding can be told from a chosen one.
    // Unlike the bool settings it is not a Q_PROPERTY, so code that walks the meta-object does not
    // find it.
    std::optional<System::TEncoding> FEncoding;
    bool FIncludeColumnList = false;
};

class TSQLiteToSQLiteScript : public TSQLiteToSQLite
{
public:
    TSQLiteToSQLiteScript();

    static const TDataMigrationServiceClass &Class();

    TSQLiteToSQLiteScriptOptions &Options() const
    {
        // The cast is not checked at run time: it is valid only while the base holds an options
        // object of the script class or of one derived from it.
        return static_cast<TSQLiteToSQLiteScriptOptions &>(TDataMigrationService::Options());
    }
    // Not owned.
    QIODevice *DestStream() const { return static_cast<QIODevice *>(Dest()); }
    // Stores the stream in the base's Dest slot, where DestStream() casts it back unchecked; an
    // object that is no QIODevice put there through SetDest would break that cast.
    void SetDestStream(QIODevice *Value) { SetDest(Value); }

    // Read from the record of Class(), so the destination type is kept in one place.
    const QMetaObject *DestClass() const override { return Class().DestClass; }
    void Execute() override;

protected:
    void WriteText(const QString &Text);
    void WriteLine(const QString &Text);
    void WriteComment(const QString &Text);
    void WritePreamble();

    void ExecuteSQL(const QString &SQL) override;
    void CopyRecord(Data::TDLDataSet &DataSet, const QString &TableName) override;
    void WriteDatabaseProperties() override;
    void EmptyTable(const SQLite3::TSQLiteTableInfo &Table) override;
    void DropTable(const SQLite3::TSQLiteTableInfo &Table) override;
    void CreateTable(const SQLite3::TSQLiteTableInfo &Table, bool ColumnsOnly) override;
    void CreateTableTriggers(const SQLite3::TSQLiteTableInfo &Table) override;
    void DropView(const SQLite3::TSQLiteViewInfo &View) override;
    void CreateView(const SQLite3::TSQLiteViewInfo &View) override;
    void CreateViewTriggers(const SQLite3::TSQLiteViewInfo &View) override;
    void EmptyVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table) override;
    void DropVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table) override;
    void CreateVirtualTable(const SQLite3::TSQLiteVirtualTableInfo &Table) override;
    void CopyData(const QString &SourceName, const QString &DestName) override;
    void DropColumnsOnlyTable(const SQLite3::TSQLiteTableInfo &Table) override;

private:
    // An empty line and, with comments, the label and the object's name.
    void WriteSectionHead(const QString &Label, const QString &Name);
};

} // namespace Jorv::DataMigration
