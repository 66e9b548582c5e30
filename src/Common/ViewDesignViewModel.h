#pragma once

// The view designer of the design page: pairs the view being changed with the edited
// copy, lets the view writer keep the change script in the copy, and applies it when
// the user applies the edit, recording it with its outcome as the view's last change
// script.

#include "Common/DesignerCore.h"
#include "Common/DesignerViewModel.h"
#include "Data/SQLite3/EditorView.h"
#include "Data/SQLite3/MetadataModel.h"

#include <QMetaObject>

namespace Stelvane {

class TStelvaneViewDesignViewModel : public TStelvaneDesignerViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *Source READ Source WRITE SetSource)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteViewInfo *Target READ Target WRITE SetTarget)

public:
    Q_INVOKABLE TStelvaneViewDesignViewModel();
    ~TStelvaneViewDesignViewModel() override;

    // The view being changed; none for a new view. Not owned.
    Jorv::SQLite3::TSQLiteViewInfo *Source() const { return FCore.Source(); }
    void SetSource(Jorv::SQLite3::TSQLiteViewInfo *Value) { FCore.SetSource(Value); }
    // The edited copy. Not owned.
    Jorv::SQLite3::TSQLiteViewInfo *Target() const { return FCore.Target(); }
    void SetTarget(Jorv::SQLite3::TSQLiteViewInfo *Value) { FCore.SetTarget(Value); }

    static const QMetaObject *SourceClass();
    Jorv::SQLite3::TSQLiteViewEditor &ViewEditor() const { return FCore.Editor(); }

    // Runs the copy's change script on the database of its schema model; SQLite's
    // error passes on unchanged.
    Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);

private:
    TDesignerCore<Jorv::SQLite3::TSQLiteViewEditor, Jorv::SQLite3::TSQLiteViewInfo> FCore;
};

} // namespace Stelvane
