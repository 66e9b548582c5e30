#pragma once

#include "System/Platform/CustomConnection.h"

#include <QString>

namespace Jorv::DbCommon {

// What every database connection of the program answers, whatever engine it talks to:
// the name it is shown under, transactions, and the few table operations the tools
// need without knowing the engine.
class TBaseDatabase : public System::TCustomConnection
{
    Q_OBJECT
    Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
    Q_PROPERTY(bool InTransaction READ InTransaction)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnRenameAlias READ OnRenameAlias WRITE SetOnRenameAlias)

public:
    explicit TBaseDatabase(QObject *AOwner = nullptr);
    ~TBaseDatabase() override;

    const QString &AliasName() const { return FAliasName; }
    // A different name raises OnRenameAlias; the same name does nothing.
    void SetAliasName(const QString &Value);
    bool InTransaction() const { return GetInTransaction(); }

    System::TNotifyEvent OnRenameAlias() const { return FOnRenameAlias; }
    void SetOnRenameAlias(const System::TNotifyEvent &Value) { FOnRenameAlias = Value; }

    virtual bool GetInTransaction() const = 0;
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool TableExists(const QString &TableName) = 0;
    virtual void DropTable(const QString &TableName) = 0;
    virtual void DropView(const QString &ViewName) = 0;

private:
    QString FAliasName;
    System::TNotifyEvent FOnRenameAlias;
};

} // namespace Jorv::DbCommon
