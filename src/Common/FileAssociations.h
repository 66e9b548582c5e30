#pragma once

#include "System/Collections.h"
#include "System/NotifyProperty.h"

#include <QString>
#include <QStringList>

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

// The associations the settings keep; it owns its items. The desktop's file types of the
// current user stand for the registry: the program id "sqlitedb" is the MIME type
// "application/x-sqlitedb" with its desktop entry.
class TFileAssociationList : public Jorv::System::TJorvObjectList<TFileAssociation>
{
    Q_OBJECT

public:
    Q_INVOKABLE TFileAssociationList();

    // Rebuilds the items: the associated extensions and those of DefaultDBExtensions,
    // sorted, each once; selected exactly when associated. Every item is a new one.
    void Refresh();
    // Associates the selected extensions that are not yet (as the desktop holds them
    // now), removes those no longer selected; with nothing selected the type and its desktop entry go too. Then
    // Refresh. Errors of the desktop's tools reach the caller.
    void Apply();
    // The extensions associated when Refresh last ran.
    const QStringList &FileExtensions() const { return FFileExtensions; }

    void Sort();
    // The same extensions with the same selection; sorts both lists first.
    bool SameAs(TFileAssociationList &other);

private:
    QStringList FFileExtensions;
};

} // namespace Stelvane
