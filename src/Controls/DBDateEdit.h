/*
 * Declares two Qt editors that differ in the part of a date-time they edit and otherwise share one
 * pattern. Each holds its own field link and forwards its data source and field name to it, so the
 * link alone keeps that state. The constructors hook the link's callbacks to the editor.
 */
#pragma once

// The record editor's data-aware editors of a date, and a time of day,
// bound to one field of a data source.

#include "Controls/DBFieldLink.h"
#include "System/Platform/Method.h"

#include <QDateEdit>
#include <QTimeEdit>

class QAction;

namespace Jorv::Controls {

class TJorvDBDateEdit : public QDateEdit
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
    Q_INVOKABLE explicit TJorvDBDateEdit(QWidget *parent = nullptr);

    System::TDataSource *DataSource() const { return FLink.DataSource(); }
    void SetDataSource(System::TDataSource *value) { FLink.SetDataSource(value); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString &value) { FLink.SetFieldName(value); }
    // Null until the link is active and finds a field of that name, so check it before use.
    System::TField *Field() const { return FLink.Field(); }

private:
    TJorvFieldDataLink FLink;
};

class TJorvDBTimeEdit : public QTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
    Q_INVOKABLE explicit TJorvDBTimeEdit(QWidget *parent = nullptr);

    System::TDataSource *DataSource() const { return FLink.DataSource(); }
    void SetDataSource(System::TDataSource *value) { FLink.SetDataSource(value); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString &value) { FLink.SetFieldName(value); }
    System::TField *Field() const { return FLink.Field(); }

private:
    // Held by value, so the link lives exactly as long as its editor, which its callbacks capture.
    TJorvFieldDataLink FLink;
};

} // namespace Jorv::Controls
