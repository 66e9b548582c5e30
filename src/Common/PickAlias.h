#pragma once

#include "ObjectEditor/Base.h"
#include "ObjectEditor/ViewModel.h"
#include "System/NotifyProperty.h"

#include <QStringList>

namespace Stelvane {

// A database alias being entered.
class TPickAlias : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Alias READ Alias WRITE SetAlias)

public:
    Q_INVOKABLE TPickAlias() = default;

    const QString &Alias() const { return FAlias; }
    void SetAlias(const QString &value);

private:
    QString FAlias;
};

// "Select Alias": Alias as one text box, without Apply.
class TPickAliasViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TPickAliasViewModel();

    const QMetaObject *SourceClassType() const override;
};

// A new alias must differ from every alias in use (in any letter case) except the
// database's own current one, and must not be blank.
class TPickAliasContext : public QObject, public Jorv::ObjectEditor::TObjectEditorContext
{
    Q_OBJECT

public:
    TPickAliasContext() = default;

    QStringList Aliases;  // In use.
    QString DefaultAlias; // The current alias, which may be kept.

    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override;
    void Validate(QObject *source, QStringList &errors) override;
    void SetDefault(QObject *source) override;
    int GetValidatorRows() override { return 1; }

private:
    void GetAliasItems(QObject *sender, QObject *source, Jorv::ObjectEditor::TListItems &items);
};

void RegisterPickAlias();

} // namespace Stelvane
