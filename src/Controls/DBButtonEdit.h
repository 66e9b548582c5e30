#pragma once

// The record editor's data-aware editor of a one-line text with a button at its end
// that raises OnButtonClick, bound to one field of a data source.

#include "Controls/DBFieldLink.h"
#include "System/Platform/Method.h"

#include <QLineEdit>

class QAction;

namespace Jorv::Controls {

class TJorvDBButtonEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnButtonClick READ OnButtonClick WRITE SetOnButtonClick)

public:
    Q_INVOKABLE explicit TJorvDBButtonEdit(QWidget *parent = nullptr);

    System::TDataSource *DataSource() const { return FLink.DataSource(); }
    void SetDataSource(System::TDataSource *value) { FLink.SetDataSource(value); }
    QString DataField() const { return FLink.FieldName(); }
    void SetDataField(const QString &value) { FLink.SetFieldName(value); }
    System::TField *Field() const { return FLink.Field(); }
    System::TNotifyEvent OnButtonClick() const { return FOnButtonClick; }
    void SetOnButtonClick(const System::TNotifyEvent &value) { FOnButtonClick = value; }
    QAction *Button() const { return FButton; }

private:
    TJorvFieldDataLink FLink;
    QAction *FButton = nullptr; // Owned by the edit.
    System::TNotifyEvent FOnButtonClick;
};

} // namespace Jorv::Controls
