#include "Data/SQLite3/EditorView.h"

#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Rtti.h"
#include "System/SmartReferences.h"
#include "System/ValidObject.h"

namespace Jorv::SQLite3 {

namespace {

QString EditorViewItem(const QString &Statement)
{
    return Statement + QStringLiteral(";\r\n");
}

} // namespace

TSQLiteViewEditor::TSQLiteViewEditor()
    : FAsync(System::NewAsync())
{
    System::AddFreeObserver(System::TNotifyEvent(this, &TSQLiteViewEditor::ItemFreed));
}

TSQLiteViewEditor::~TSQLiteViewEditor()
{
    FAsync.reset();
    System::RemoveFreeObserver(System::TNotifyEvent(this, &TSQLiteViewEditor::ItemFreed));
    DetachFromDest();
}

void TSQLiteViewEditor::DetachFromDest()
{
    TSQLiteViewInfo *dest = FDestViewInfo.data();
    if (!dest || !System::IsValidObject(dest, QStringLiteral("TSQLiteViewInfo"),
                                        QStringLiteral("TSQLiteViewEditor.SetDestViewInfo")))
        return;
    try {
        dest->RemoveObserver(System::TPropertyChangedEvent(this, &TSQLiteViewEditor::DestPropertyChanged));
    } catch (...) {
        // A copy on its way out may refuse; the writer lets go of it either way.
    }
}

void TSQLiteViewEditor::SetDestViewInfo(TSQLiteViewInfo *Value)
{
    if (FDestViewInfo != Value) {
        DetachFromDest();
        FDestViewInfo = Value;
        if (Value) {
            System::WatchObject(Value);
            Value->AddObserver(System::TPropertyChangedEvent(this, &TSQLiteViewEditor::DestPropertyChanged));
        }
        NotifyPropertyChanged(QStringLiteral("DestViewInfo"));
    }
    ScheduleUpdate();
}

void TSQLiteViewEditor::SetSourceViewInfo(TSQLiteViewInfo *Value)
{
    if (FSourceViewInfo == Value)
        return;
    FSourceViewInfo = Value;
    if (Value)
        System::WatchObject(Value);
    NotifyPropertyChanged(QStringLiteral("SourceViewInfo"));
}

void TSQLiteViewEditor::Refresh()
{
    ScheduleUpdate();
}

void TSQLiteViewEditor::ScheduleUpdate()
{
    if (FAsync)
        FAsync->DoLater(System::TThreadMethod(this, &TSQLiteViewEditor::UpdateChangeScript), System::toIfNotQueued,
                        nullptr);
}

void TSQLiteViewEditor::DestPropertyChanged(QObject *, const QString &PropertyName)
{
    if (PropertyName.compare(QStringLiteral("GeneratedSQL"), Qt::CaseInsensitive) == 0)
        ScheduleUpdate();
}

void TSQLiteViewEditor::ItemFreed(QObject *Sender)
{
    if (!Sender)
        return;
    if (Sender == FSourceViewInfo.data())
        FSourceViewInfo = nullptr;
    if (Sender == FDestViewInfo.data()) {
        // The copy is being destroyed: its observer list still stands.
        static_cast<TSQLiteViewInfo *>(Sender)->RemoveObserver(
            System::TPropertyChangedEvent(this, &TSQLiteViewEditor::DestPropertyChanged));
        FDestViewInfo = nullptr;
    }
}

void TSQLiteViewEditor::UpdateChangeScript()
{
    if (TSQLiteViewInfo *dest = FDestViewInfo.data()) {
        QStringList script;
        GetSQL(script);
        dest->SetChangeScript(ScriptText(script));
    }
    SetModified(!System::SameObjectProperties(FSourceViewInfo.data(), FDestViewInfo.data()));
}

bool TSQLiteViewEditor::ViewChanged() const
{
    const TSQLiteViewInfo *dest = FDestViewInfo.data();
    const TSQLiteViewInfo *source = FSourceViewInfo.data();
    if (!dest)
        return false;
    if (!source)
        return true;
    static const QStringList stored = {QStringLiteral("ViewName"), QStringLiteral("IsTemporary"),
                                       QStringLiteral("Triggers"), QStringLiteral("AsClause"),
                                       QStringLiteral("Columns")};
    QStringList names;
    System::ListDifferentProperties(source, dest, names);
    for (const QString &name : std::as_const(names))
        if (stored.contains(name))
            return true;
    return false;
}

void TSQLiteViewEditor::GetSQL(QStringList &SQL)
{
    const TSQLiteViewInfo *dest = FDestViewInfo.data();
    if (!dest || !ViewChanged())
        return;
    const TSQLiteViewInfo *source = FSourceViewInfo.data();
    SQL << EditorViewItem(GetSavepointSQL(DesignSavepointName()));
    if (source)
        SQL << EditorViewItem(GetDropViewSQL(*source));
    SQL << EditorViewItem(GetCreateViewSQL(*dest));
    // Dropping the view dropped its triggers.
    const TSQLiteTriggerInfoList &triggers = *dest->Triggers();
    for (qsizetype i = 0; i < triggers.Count(); ++i)
        SQL << EditorViewItem(GetCreateViewTriggerSQL(*dest, *triggers[i]));
    SQL << EditorViewItem(GetReleaseSQL(DesignSavepointName()));
}

} // namespace Jorv::SQLite3
