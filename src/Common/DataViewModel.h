#pragma once

// The data page: the rows of the table or view chosen in the schema tree. This form
// holds the page's dataset and display options; loading rows comes with the page.

#include "Data/SQLite3/Table.h"
#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>

namespace Stelvane {

class TStelvaneDataViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLTable *DataSet READ DataSet)
    Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(int NumTimeType READ NumTimeType WRITE SetNumTimeType)
    Q_PROPERTY(QString BooleanValues READ BooleanValues WRITE SetBooleanValues)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
    Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
    Q_PROPERTY(bool ShowRecordCount READ ShowRecordCount WRITE SetShowRecordCount)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnBeforeRefresh READ OnBeforeRefresh WRITE SetOnBeforeRefresh)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnAfterRefresh READ OnAfterRefresh WRITE SetOnAfterRefresh)

public:
    Q_INVOKABLE TStelvaneDataViewModel();
    ~TStelvaneDataViewModel() override;

    Jorv::SQLite3::TDLTable *DataSet() const { return FDataSet; }
    QObject *CurrentObject() const { return FCurrentObject; }
    void SetCurrentObject(QObject *value)
    {
        if (FCurrentObject == value)
            return;
        FCurrentObject = value;
        NotifyPropertyChanged(QStringLiteral("CurrentObject"));
    }
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool value)
    {
        if (FShowImages == value)
            return;
        FShowImages = value;
        NotifyPropertyChanged(QStringLiteral("ShowImages"));
    }
    int NumTimeType() const { return FNumTimeType; }
    void SetNumTimeType(int value)
    {
        if (FNumTimeType == value)
            return;
        FNumTimeType = value;
        NotifyPropertyChanged(QStringLiteral("NumTimeType"));
    }
    QString BooleanValues() const { return FBooleanValues; }
    void SetBooleanValues(const QString &value)
    {
        if (FBooleanValues == value)
            return;
        FBooleanValues = value;
        NotifyPropertyChanged(QStringLiteral("BooleanValues"));
    }
    int MaxBlobSize() const { return FMaxBlobSize; }
    void SetMaxBlobSize(int value)
    {
        if (FMaxBlobSize == value)
            return;
        FMaxBlobSize = value;
        NotifyPropertyChanged(QStringLiteral("MaxBlobSize"));
    }
    bool ShowRecordNumbers() const { return FShowRecordNumbers; }
    void SetShowRecordNumbers(bool value)
    {
        if (FShowRecordNumbers == value)
            return;
        FShowRecordNumbers = value;
        NotifyPropertyChanged(QStringLiteral("ShowRecordNumbers"));
    }
    bool ShowRecordCount() const { return FShowRecordCount; }
    void SetShowRecordCount(bool value)
    {
        if (FShowRecordCount == value)
            return;
        FShowRecordCount = value;
        NotifyPropertyChanged(QStringLiteral("ShowRecordCount"));
    }
    Jorv::System::TNotifyEvent OnBeforeRefresh() const { return FOnBeforeRefresh; }
    void SetOnBeforeRefresh(const Jorv::System::TNotifyEvent &value) { FOnBeforeRefresh = value; }
    Jorv::System::TNotifyEvent OnAfterRefresh() const { return FOnAfterRefresh; }
    void SetOnAfterRefresh(const Jorv::System::TNotifyEvent &value) { FOnAfterRefresh = value; }

    Q_INVOKABLE void MetadataChange(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void TypeMappingsChanged(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Refresh(QObject *sender) { Q_UNUSED(sender); }
    void LocateAfterLoad(const QStringList &keyFields, const QStringList &keyValues)
    {
        Q_UNUSED(keyFields);
        Q_UNUSED(keyValues);
    }

private:
    Jorv::SQLite3::TDLTable *FDataSet; // Owned, as a child.
    QPointer<QObject> FCurrentObject;  // Not owned.
    bool FShowImages = false;
    int FNumTimeType = 0;
    QString FBooleanValues;
    int FMaxBlobSize = 0;
    bool FShowRecordNumbers = false;
    bool FShowRecordCount = false;
    Jorv::System::TNotifyEvent FOnBeforeRefresh;
    Jorv::System::TNotifyEvent FOnAfterRefresh;
};

} // namespace Stelvane
