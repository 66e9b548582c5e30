#pragma once

// The design page: the table, view, virtual table, index or trigger being designed.

#include "UI/ViewModel.h"

#include <QPointer>
#include <QString>

namespace Stelvane {

class TStelvaneDesignViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *SourceObject READ SourceObject WRITE SetSourceObject)
    Q_PROPERTY(QString SourceClass READ SourceClass WRITE SetSourceClass)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

public:
    Q_INVOKABLE TStelvaneDesignViewModel();
    ~TStelvaneDesignViewModel() override;

    QObject *SourceObject() const { return FSourceObject; }
    void SetSourceObject(QObject *value) { FSourceObject = value; }
    // The class name of the designed kind of object.
    QString SourceClass() const { return FSourceClass; }
    void SetSourceClass(const QString &value) { FSourceClass = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

    void ResetTab() {}
    void RefreshChangeScript() {}

private:
    QPointer<QObject> FSourceObject; // Not owned.
    QString FSourceClass;
    bool FModified = false;
};

} // namespace Stelvane
