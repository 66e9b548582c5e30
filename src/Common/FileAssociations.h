#pragma once

#include "System/Collections.h"
#include "System/NotifyProperty.h"

#include <QString>

namespace Stelvane {

// One file extension that the program may be associated with, with its leading dot.
class TFileAssociation : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Extension READ Extension WRITE SetExtension)
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)

public:
    Q_INVOKABLE TFileAssociation();
    TFileAssociation(const QString &extension, bool selected);

    const QString &Extension() const { return FExtension; }
    void SetExtension(const QString &value);
    bool Selected() const { return FSelected; }
    void SetSelected(bool value);

private:
    QString FExtension;
    bool FSelected = true;
};

// By extension without regard to case; for equal extensions the selected one first.
int CompareFileAssociations(const TFileAssociation &a, const TFileAssociation &b);

// The associations the settings keep; it owns its items. Reading from and writing to
// the platform's registry belongs to the file-type tools.
class TFileAssociationList : public Jorv::System::TJorvObjectList<TFileAssociation>
{
    Q_OBJECT

public:
    Q_INVOKABLE TFileAssociationList();

    void Sort();
    // The same extensions with the same selection; sorts both lists first.
    bool SameAs(TFileAssociationList &other);
};

} // namespace Stelvane
