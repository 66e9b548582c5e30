#pragma once

// The edit descriptions of the schema items: for a table, column, index, index column,
// primary-key column, trigger, foreign key, unique constraint, check constraint, view
// and virtual table, which properties the object editor shows, on which page and in
// which group, under which label and grid-column title, and with which fixed choices.
// The same description decides the columns of a grid of such items inside another form.
// Choices that depend on the open database come from the designer contexts.

#include "ObjectEditor/ViewModel.h"

namespace Stelvane {

// Whether descriptions built from now on carry the constraint-name rows; on when the
// program starts. The table design view keeps it equal to the user's setting.
bool ShowConstraintNames();
void SetShowConstraintNames(bool Value);

class TSQLiteViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteViewModel() = default;
};


class TSQLiteTableInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteTableInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteFieldInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteFieldInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteIndexInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteIndexInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteIndexFieldInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteIndexFieldInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

// The index-column layout, then its own title and the Autoincrement row.
class TSQLitePrimaryKeyFieldInfoViewModel : public TSQLiteIndexFieldInfoViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLitePrimaryKeyFieldInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteTriggerInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteTriggerInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteForeignKeyInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteForeignKeyInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteUniqueConstraintInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteUniqueConstraintInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteCheckConstraintInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteCheckConstraintInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteViewInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteViewInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

class TSQLiteVirtualTableInfoViewModel : public TSQLiteViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteVirtualTableInfoViewModel();
    const QMetaObject *SourceClassType() const override;
};

// Registers the eleven with the object editor's registry, table first and virtual
// table last; later calls do nothing.
void RegisterSchemaViewModels();

} // namespace Stelvane
