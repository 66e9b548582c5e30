#pragma once

// The SQL log page: one row per statement the open databases ran. A thin form of the
// log work's view model: its rows are kept as objects and shown through an object
// dataset.

#include "ObjectEditor/ObjectDataSetGeneric.h"
#include "System/Collections.h"
#include "UI/ViewModel.h"

#include <QDateTime>
#include <QString>

namespace Stelvane {

class TStelvaneLogEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime Time READ Time WRITE SetTime)
    Q_PROPERTY(QString Database READ Database WRITE SetDatabase)
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)

public:
    Q_INVOKABLE explicit TStelvaneLogEntry(QObject *owner = nullptr) : QObject(owner) {}

    QDateTime Time() const { return FTime; }
    void SetTime(const QDateTime &value) { FTime = value; }
    QString Database() const { return FDatabase; }
    void SetDatabase(const QString &value) { FDatabase = value; }
    QString SQL() const { return FSQL; }
    void SetSQL(const QString &value) { FSQL = value; }

private:
    QDateTime FTime;
    QString FDatabase;
    QString FSQL;
};

class TStelvaneLogEntryList : public Jorv::System::TJorvObjectList<TStelvaneLogEntry>
{
    Q_OBJECT

public:
    Q_INVOKABLE TStelvaneLogEntryList() = default;
};

class TStelvaneLogViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::ObjectEditor::TDLObjectListDataSet *DataSet READ DataSet)

public:
    Q_INVOKABLE TStelvaneLogViewModel();
    ~TStelvaneLogViewModel() override;

    Jorv::ObjectEditor::TDLObjectListDataSet *DataSet() const { return FDataSet; }
    TStelvaneLogEntryList &Entries() { return FEntries; }
    void Add(const QString &database, const QString &sql);

    // Empties the log.
    Q_INVOKABLE void Clear(QObject *sender);

private:
    TStelvaneLogEntryList FEntries;
    Jorv::ObjectEditor::TDLObjectListDataSet *FDataSet; // Owned, as a child.
};

} // namespace Stelvane
