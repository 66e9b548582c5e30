/*
 * Builds the script that replaces a stored view with its edited copy. UpdateChangeScript has
 * GetSQL list the statements and stores their text in the destination. GetSQL writes nothing
 * unless ViewChanged reports a new view or a difference in a stored property. The statements run
 * in the order savepoint, drop, create, triggers, release.
 */
#include "Data/SQLite3/EditorView.h"

#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/SQLGen.h"
#include "System/Rtti.h"

namespace Jorv::SQLite3 {

namespace {

QString EditorViewItem(const QString &Statement)
{
    return Statement + QStringLiteral(";\r\n");
}

} // namespace

TSQLiteViewEditor::TSQLiteViewEditor() = default;

TSQLiteViewEditor::~TSQLiteViewEditor() = default;

void TSQLiteViewEditor::UpdateChangeScript()
{
    if (TSQLiteViewInfo *dest = DestViewInfo()) {
        QStringList script;
        GetSQL(script);
        dest->SetChangeScript(ScriptText(script));
    }
    UpdateModified();
}

bool TSQLiteViewEditor::ViewChanged() const
{
    const TSQLiteViewInfo *dest = DestViewInfo();
    const TSQLiteViewInfo *source = SourceViewInfo();
    if (!dest)
        return false;
    if (!source)
        return true;
    // Differences in other properties are ignored, so a change script written to the destination
    // alone does not make the view count as changed.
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
    const TSQLiteViewInfo *dest = DestViewInfo();
    if (!dest || !ViewChanged())
        return;
    const TSQLiteViewInfo *source = SourceViewInfo();
    // The drop below is written from the source, so a renamed view is removed under its old name.
    // It comes before the create, which would clash with the old view when the name is unchanged.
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
