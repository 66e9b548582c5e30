#pragma once

#include "Data/DataSet.h"
#include "ObjectEditor/Base.h"

#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace Jorv::System {
class TJorvObjectListBase;
}

namespace Jorv::ObjectEditor {

// A dataset that shows objects as records: one field per reflected property of the
// item class, one record per object. Where the objects live is left to the descendant
// (the eleven abstract operations below); this class converts between objects and
// records and turns posting, inserting and deleting into changes of the objects.
class TBaseObjectDataSet : public Data::TDLDataSet
{
    Q_OBJECT
    Q_PROPERTY(int MaxStringSize READ MaxStringSize WRITE SetMaxStringSize)
    Q_PROPERTY(bool ShowRecNo READ ShowRecNo WRITE SetShowRecNo)

public:
    explicit TBaseObjectDataSet(QObject *AOwner = nullptr);
    ~TBaseObjectDataSet() override;

    // The size of the fields of text properties; 0 makes them wide memos. Closed only.
    int MaxStringSize() const { return FMaxStringSize; }
    void SetMaxStringSize(int Value);
    // A leading "RecNo" field with each record's 1-based position. Closed only.
    bool ShowRecNo() const { return FShowRecNo; }
    void SetShowRecNo(bool Value);

    QObject *Current() { return GetCurrent(); }
    const QMetaObject *ItemClass() const { return GetItemClass(); }

    // Cancels a pending edit or insert and reloads, staying on the same record number.
    void ReloadItems();
    void ReloadKeepingPosition();
    // Reads one object into its record again; nothing when it is not in the list.
    void RefreshItem(QObject *Item);
    // A new object of the item class filled from the active record; the caller owns it.
    QObject *ActiveRecordToObject();
    // By identity; -1 when absent.
    int IndexOfItem(const QObject *Item);

    // Column titles and visibility from the item class's description in the object
    // editor; fields without a described property (such as "RecNo") are hidden.
    static void ApplyColumnAttributes(TBaseObjectDataSet *DataSet,
                                      const TObjectEditorContextRef &Context);

    // ---- where the objects live, in slot order
    virtual QObject *GetCurrent() = 0;
    virtual const QMetaObject *GetItemClass() const = 0;
    virtual void SetItemClass(const QMetaObject *Value) = 0;
    virtual void AddItem(QObject *Item) = 0;
    virtual void InsertItem(int Index, QObject *Item) = 0;
    virtual void DeleteItem(int Index) = 0;
    virtual QObject *GetItem(int Index) = 0;
    virtual int GetItemCount() = 0;
    virtual void SetItems(System::TJorvObjectListBase *Value) = 0;
    virtual System::TJorvObjectListBase *GetItems() const = 0;
    virtual void Exchange(int RecNo1, int RecNo2) = 0;

    System::TFieldType DataTypeToSupportedDataType(System::TFieldType DataType) override;
    System::TFieldClass GetFieldClass(System::TFieldType FieldType) override;

protected:
    void InternalOpen() override;
    void InternalInitFieldDefs() override;
    void InternalEdit() override;
    void DoOnNewRecord() override;
    void InternalPost() override;
    void InternalDelete() override;
    std::unique_ptr<Data::TDLDataSetData> CreateDataSetData() override;

    // One record per item, in list order, numbered.
    void LoadRecords();
    // Writes "RecNo" of the records from index First on.
    void RenumberRecords(int First = 0);
    // The object's values into a record of the store (or the active buffer), without
    // telling the links or the field-change handlers.
    void ObjectToRecord(QObject *Item, Data::TDLRecData *Record);
    // The active record's values into the object. Every value is converted before the
    // first is written, so a text that fits no value leaves the object as it was.
    void RecordToObject(QObject *Item);
    // The field definitions were made for another class or other settings.
    void ForgetFieldDefs();

private:
    int FMaxStringSize = 0;
    bool FShowRecNo = true;
    QPointer<QObject> FEditedObject; // Not owned: an item of the list.
};

} // namespace Jorv::ObjectEditor
