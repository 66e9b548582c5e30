#pragma once

#include "ObjectEditor/Base.h"
#include "ObjectEditor/ViewModel.h"
#include "System/NotifyProperty.h"

#include <QStringList>

namespace Stelvane {

// The attached database to choose, as its alias.
class TSelectAttachedDatabase : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Alias READ Alias WRITE SetAlias)

public:
    Q_INVOKABLE TSelectAttachedDatabase() = default;

    const QString &Alias() const { return FAlias; }
    void SetAlias(const QString &value);

private:
    QString FAlias;
};

// "Select Attached Database": Alias as a fixed drop-down list, without Apply.
class TSelectAttachedDatabaseViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSelectAttachedDatabaseViewModel();

    const QMetaObject *SourceClassType() const override;
};

// The choices: the aliases of the attached databases. The prompt comes with the first
// of them chosen, and that choice is one OK accepts as it stands.
class TSelectAttachedDatabaseContext : public QObject, public Jorv::ObjectEditor::TObjectEditorContext
{
    Q_OBJECT

public:
    TSelectAttachedDatabaseContext() { SetAcceptSameValue(true); }

    QStringList Aliases;

    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override;

private:
    void GetAliasItems(QObject *sender, QObject *source, Jorv::ObjectEditor::TListItems &items);
};

// The connection's database names other than main and temp (any letter case).
QStringList AttachedDatabaseAliases(const QStringList &databaseNames);

// Registers the view model; runs as the library's units initialise.
void RegisterSelectAttachedDatabase();

} // namespace Stelvane
