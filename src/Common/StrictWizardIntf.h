#pragma once

#include "System/Platform/Interface.h"
#include "System/Services.h"

#include <QStringList>

#include <memory>

namespace Jorv::SQLite3 {
class TDLSQLiteMetadata;
}

namespace Stelvane {

// Turns ordinary tables of one database into STRICT tables, after showing what each
// column would become and what that would do to the stored rows.
class IStrictWizard : public virtual Jorv::System::IInterface
{
public:
    JORV_INTERFACE_ID("{0B3E5F2A-7C41-4C8E-9A2D-1F6B8E4A5C37}")

    // The schema model of the database; its connection is the one the tables change on.
    virtual Jorv::SQLite3::TDLSQLiteMetadata *GetMetadata() const = 0;
    virtual void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) = 0;
    // The names of the tables to examine, in the order they are listed.
    virtual const QStringList &GetTables() const = 0;
    virtual void SetTables(const QStringList &Value) = 0;
    // At least one table was converted by the last Execute.
    virtual bool GetConverted() const = 0;
    // Runs the wizard modally.
    virtual void Execute() = 0;
};

} // namespace Stelvane
