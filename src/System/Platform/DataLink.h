#pragma once

#include "System/Platform/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace Jorv::System {

class TDataLink;

using TDataChangeEvent = TMethod<QObject *, TField *>;

// Connects a dataset to the links that show or follow it, and hands every data event
// on to them.
class TDataSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSet *DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnStateChange READ OnStateChange WRITE SetOnStateChange)
    Q_PROPERTY(Jorv::System::TDataChangeEvent OnDataChange READ OnDataChange WRITE SetOnDataChange)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnUpdateData READ OnUpdateData WRITE SetOnUpdateData)

public:
    Q_INVOKABLE explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    // The dataset's state while enabled, else inactive.
    TDataSetState State() const { return m_state; }
    // Puts a browsing dataset into edit state when AutoEdit allows it.
    void Edit();
    bool IsLinkedTo(TDataSet *dataSet) const { return dataSet && dataSet->IsLinkedTo(const_cast<TDataSource *>(this)); }

    // Called by the dataset.
    void DataEvent(TDataEvent event, qintptr info);

    TNotifyEvent OnStateChange() const { return m_onStateChange; }
    void SetOnStateChange(const TNotifyEvent &event) { m_onStateChange = event; }
    // The field that changed, or null for the record or the dataset.
    TDataChangeEvent OnDataChange() const { return m_onDataChange; }
    void SetOnDataChange(const TDataChangeEvent &event) { m_onDataChange = event; }
    TNotifyEvent OnUpdateData() const { return m_onUpdateData; }
    void SetOnUpdateData(const TNotifyEvent &event) { m_onUpdateData = event; }

private:
    friend class TDataSet;
    friend class TDataLink;

    void addLink(TDataLink *link);
    void removeLink(TDataLink *link);
    void updateState();
    void notifyLinks(TDataEvent event, qintptr info);

    TDataSet *m_dataSet = nullptr; // Not owned; the dataset clears it when it goes.
    QList<TDataLink *> m_links;    // Not owned; each link leaves when it goes.
    TDataSetState m_state = dsInactive;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TNotifyEvent m_onStateChange;
    TDataChangeEvent m_onDataChange;
    TNotifyEvent m_onUpdateData;
};

// One follower of a data source: it sees a window of BufferCount records of the
// dataset's buffers and hears of every change through its virtual operations.
class TDataLink : public QObject
{
    Q_OBJECT
public:
    TDataLink();
    ~TDataLink() override;

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *dataSource);
    TDataSet *DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }
    // The source is enabled and its dataset open.
    bool Active() const { return m_active; }
    // The dataset is in edit, insert or set-key state and the link may write.
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    int BufferCount() const { return m_bufferCount; }
    void SetBufferCount(int count);
    // The active record within the link's window, from 0.
    int ActiveRecord() const;
    // Points the dataset's active record at a record of the window, to read it.
    void SetActiveRecord(int value);
    // How many records of the window hold data.
    int RecordCount() const;
    // Puts the dataset into edit state unless the link is read-only; whether it is
    // editing now.
    bool Edit();
    // Writes the link's pending value through UpdateData.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void CheckBrowseMode() {}
    // The whole dataset changed; the base treats it as a change of the record.
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // The window moved by Distance records; the base treats it as a dataset change.
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    // A field changed, or the record (null).
    virtual void RecordChanged(TField *) {}
    virtual void UpdateData() {}
    // The dataset's controls were disabled (its first DisableControls) or enabled again
    // (its last EnableControls, before the change that enabling announces).
    virtual void DisabledStateChanged() {}

private:
    friend class TDataSource;

    void dataEvent(TDataEvent event, qintptr info);
    void updateState();
    // Moves the window so that it holds the dataset's active record; how far it moved.
    int updateRange(int scrolled);

    QPointer<TDataSource> m_dataSource;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
    int m_bufferCount = 1;
    int m_firstRecord = 0;
};

// A link by which a dataset follows a master; it names the dataset that depends on the
// master, and that dataset is checked before the master moves.
class TDetailDataLink : public TDataLink
{
    Q_OBJECT
public:
    virtual TDataSet *GetDetailDataSet() { return nullptr; }
};

// The link of a detail dataset to its master's fields: the handlers hear when the
// master moves to another record and when the link stops working.
class TMasterDataLink : public TDetailDataLink
{
    Q_OBJECT
public:
    explicit TMasterDataLink(TDataSet *dataSet);

    const QString &FieldNames() const { return m_fieldNames; }
    void SetFieldNames(const QString &names);
    // The master's fields of FieldNames while the link is active.
    const QList<TField *> &Fields() const { return m_fields; }
    TNotifyEvent OnMasterChange() const { return m_onMasterChange; }
    void SetOnMasterChange(const TNotifyEvent &event) { m_onMasterChange = event; }
    TNotifyEvent OnMasterDisable() const { return m_onMasterDisable; }
    void SetOnMasterDisable(const TNotifyEvent &event) { m_onMasterDisable = event; }

    TDataSet *GetDetailDataSet() override { return m_dataSet; }

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField *field) override;

private:
    QPointer<TDataSet> m_dataSet; // Not owned: the detail.
    QString m_fieldNames;
    QList<TField *> m_fields; // Not owned: fields of the master.
    TNotifyEvent m_onMasterChange;
    TNotifyEvent m_onMasterDisable;
};

} // namespace Jorv::System
