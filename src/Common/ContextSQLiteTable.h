#pragma once

// The editor context of the table designer: which description the object editor uses
// for a table and for each item inside it, the pick lists that the open database fills
// (parent tables and keys, trigger columns, table columns, declared types, collations),
// and the checks of a table design, its indexes and triggers. The same context serves
// the dialogs the editor opens for a design's columns, indexes and triggers.

#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "ObjectEditor/Base.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace Stelvane {

// The column names of the trigger's table (its columns) or view (its fields); empty for
// any other owner.
QStringList TriggerOwnerColumnNames(const Jorv::SQLite3::TSQLiteTriggerInfo &Trigger);

class TSQLiteTableEditorContext : public QObject, public Jorv::ObjectEditor::TObjectEditorContext
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)

public:
    TSQLiteTableEditorContext();
    ~TSQLiteTableEditorContext() override;

    // The schema model of the database selected in the schema tree. Not owned.
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *Value) { FCurrentMetadata = Value; }

    // By exact class: the foreign key, trigger, index column, primary-key column and
    // column get descriptions with this context's item providers; any other class none.
    Jorv::ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *SourceClass) override;
    // Appends the findings of Source to both lists, neither cleared first.
    void Check(QObject *Source, QStringList &Errors, QStringList &Warnings);
    // Errors first, then the warnings.
    void Validate(QObject *Source, QStringList &Errors) override;
    int GetValidatorRows() override { return 3; }
    bool IsValid(QObject *Source) override;

    // The first object of the class (by inheritance) along the item's owner chain; a
    // table without owner, a new one or the designer's copy, stands for the current
    // database's schema model.
    QObject *FindOwner(QObject *Item, const QMetaObject *Class) const;
    Jorv::SQLite3::TDLSQLiteDatabase *FindDatabase(QObject *Item) const;

    // The item providers, each on the edited object as Source.
    void GetParentTables(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
    void GetParentKey(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
    void GetChildKey(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
    void GetTriggerColumns(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
    void GetTableColumns(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
    void GetDeclaredTypes(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);
    void GetCollations(QObject *Sender, QObject *Source, Jorv::ObjectEditor::TListItems &Items);

private:
    void CheckTable(QObject *Source, QStringList &Errors, QStringList &Warnings);

    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata; // Not owned.
};

} // namespace Stelvane
