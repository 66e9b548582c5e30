// The SQL tabs of the main view model: new tabs, scripts opened into tabs, the files
// that keep unsaved tabs between runs, the SQL page commands and the closing of tabs.
//
// A tab file never holds a key in the clear (TSQLTabFiles): a tab whose text may hold
// one is written in its stored form, and at start a tab file that an earlier version
// wrote with a key in it is rewritten so, or removed when no tab uses it any more.

#include "Common/MainViewModel.h"
#include "Common/SQLViewModel.h"
#include "Common/SQLTabFiles.h"
#include "Common/SecretStore.h"
#include "Common/Settings.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/FileTools.h"
#include "System/DebugSwitches.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace Stelvane {

namespace {

// Moves SQL text between the pages in FViewModels, the files on disk and the file list in the
// startup settings. SaveAllSQLTabs writes the texts and SaveSQLTabList stores the list;
// ReopenSQLTabs reads that list and turns it back into pages. Pages without a file name get
// numbered files in the settings folder, and only those files pass through TSQLTabFiles when they
// are reopened. The page commands act on the selected page alone, while the closing commands are
// queued through FAsync and end in CloseSQLPage.
QString ReadTabFile(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};
    try {
        return Jorv::System::ReadTextFromFile(fileName, nullptr);
    } catch (...) {
        return {};
    }
}

// Makes the folder first, since it may not exist yet. Nothing is caught here: SaveAllSQLTabs and
// ReopenSQLTabs rely on an exception from the write reaching them.
void WriteTabFile(const QString &fileName, const QString &text)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    Jorv::System::WriteTextFile(text, fileName, nullptr);
}

// Tab files that no entry of Listed names and that hold a key in the clear or name a
// keyring entry: no tab will read them again, so they and their entries go.
void RemoveUnlistedKeyedTabFiles(const QStringList &listed)
{
    // Listed files and folder entries are both made absolute, so that equal files compare as equal
    // strings.
    QSet<QString> kept;
    for (const QString &file : listed)
        kept.insert(QFileInfo(file).absoluteFilePath());
    const QDir folder(Jorv::System::GetSettingsFolder());
    TSQLTabFiles tabFiles(SecretStore());
    for (const QString &name : folder.entryList({QStringLiteral("Query_*.sql")}, QDir::Files)) {
        // The wildcard also lets through a name such as Query_old.sql; IsQueryFileName accepts
        // digits only, so such a file is left alone.
        const QString file = folder.absoluteFilePath(name);
        if (kept.contains(file) || !TStelvaneMainViewModel::IsQueryFileName(file))
            continue;
        const QString stored = ReadTabFile(file);
        // The stored entries are forgotten before the file goes, because its text is what names
        // them. Text that neither names an entry nor holds a key keeps its file, listed or not.
        if (TSQLTabFiles::NamesStoredText(stored))
            tabFiles.ForgetStored(stored);
        else if (!TSQLTabFiles::HoldsKeyInTheClear(stored))
            continue;
        QFile::remove(file);
    }
}

} // namespace

// --- Tab files ----------------------------------------------------------------------

QString TStelvaneMainViewModel::QueryFileName(int number)
{
    return QDir(Jorv::System::GetSettingsFolder()).filePath(QStringLiteral("Query_%1.sql").arg(number));
}

// Takes both the name and the place into account: Query_12.sql directly in the settings folder
// passes, while Query_.sql or a Query_12.sql in another folder does not. Only the path text is
// compared, so the file need not exist.
bool TStelvaneMainViewModel::IsQueryFileName(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    static const QRegularExpression pattern(QStringLiteral("^Query_[0-9]+\\.sql$"));
    const QFileInfo file(fileName);
    return pattern.match(file.fileName()).hasMatch()
           && QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QDir(Jorv::System::GetSettingsFolder()).absolutePath());
}

QList<TStelvaneSQLViewModel *> TStelvaneMainViewModel::SQLPages() const
{
    QList<TStelvaneSQLViewModel *> pages;
    // The null test sits in the loop condition, so a missing page list gives an empty result. The
    // pages keep the order of FViewModels, which the numbering of nameless pages depends on.
    for (qsizetype i = 0; FViewModels && i < FViewModels->Count(); ++i) {
        if (auto *page = qobject_cast<TStelvaneSQLViewModel *>(FViewModels->Items(i)))
            pages.append(page);
    }
    return pages;
}

void TStelvaneMainViewModel::ListSQLTabFiles(QStringList &list) const
{
    list.clear();
    int unnamed = 0;
    // Only nameless pages advance the number: a nameless page, a.sql and another nameless page
    // give Query_1.sql, a.sql and Query_2.sql, the numbered ones with the settings folder in
    // front.
    for (TStelvaneSQLViewModel *page : SQLPages())
        list.append(page->FileName().isEmpty() ? QueryFileName(++unnamed) : page->FileName());
}

void TStelvaneMainViewModel::SaveSQLTabList()
{
    QStringList files;
    ListSQLTabFiles(files);
    // The cleanup works from the same list that was just stored, so a file that the next start
    // will reopen is not removed.
    StelvaneStartupSettings()->SetSQLFiles(files);
    RemoveUnlistedKeyedTabFiles(files);
}

bool TStelvaneMainViewModel::ModifiedSQLTabsExist() const
{
    for (TStelvaneSQLViewModel *page : SQLPages()) {
        if (!page->Saved())
            return true;
    }
    return false;
}

bool TStelvaneMainViewModel::SQLTabListChanged() const
{
    QStringList files;
    ListSQLTabFiles(files);
    // Joined in order, so the same files in another tab order count as a change.
    return files.join(u'\n') != StelvaneStartupSettings()->SQLFiles().join(u'\n');
}

bool TStelvaneMainViewModel::SaveAllSQLTabs()
{
    bool allSaved = true;
    int unnamed = 0;
    for (TStelvaneSQLViewModel *page : SQLPages()) {
        // A failed save leaves the others to try; the caller hears of it.
        try {
            if (!page->FileName().isEmpty()) {
                // Save stands on the left of the && so that it runs even after an earlier page has
                // failed; the other way round, the first failure would skip the remaining saves.
                if (!page->Saved())
                    allSaved = page->Save() && allSaved;
            } else {
                // A nameless page is written whether or not it is marked saved.
                allSaved = SaveUnnamedSQLTab(*page, QueryFileName(++unnamed)) && allSaved;
            }
        } catch (...) {
            allSaved = false;
        }
    }
    return allSaved;
}

bool TStelvaneMainViewModel::SaveUnnamedSQLTab(TStelvaneSQLViewModel &page, const QString &fileName)
{
    TSQLTabFiles tabFiles(SecretStore());
    // Read before anything is written over it, because the old text may name stored entries. These
    // are forgotten when the new text needs none, and otherwise handed to StoredForm together with
    // the new text.
    const QString previous = ReadTabFile(fileName);
    if (!Jorv::SQLite3::MayHoldEncryptionKey(page.SQL())) {
        tabFiles.ForgetStored(previous);
        return page.SaveAs(fileName);
    }
    WriteTabFile(fileName, tabFiles.StoredForm(page.SQL(), previous, StelvaneSettings().RememberEncryptionKeys()));
    // This path writes the file without the page's own SaveAs, so the mark is set by hand, and
    // only after the write: if that throws, the page still counts as unsaved.
    page.SetSaved(true);
    return true;
}

void TStelvaneMainViewModel::ReopenSQLTabs()
{
    const QStringList files = StelvaneStartupSettings()->SQLFiles();
    TSQLTabFiles tabFiles(SecretStore());
    for (const QString &file : files) {
        if (!QFileInfo::exists(file))
            continue;
        // The first file may land in a blank tab that is already there; a new tab is made only
        // when no blank one is found.
        TStelvaneSQLViewModel *page = EmptySQLTab();
        page->Open(file);
        // A script kept under any other name or folder is opened as it stands, and its file is not
        // rewritten.
        if (!IsQueryFileName(file))
            continue;
        const QString stored = page->SQL();
        if (TSQLTabFiles::HoldsKeyInTheClear(stored)) {
            // Written by an earlier version: the tab keeps its text, the disk loses it.
            try {
                WriteTabFile(file, tabFiles.StoredForm(stored, QString(), StelvaneSettings().RememberEncryptionKeys()));
            } catch (...) {
                // When the stored form cannot be written, the file is removed, and the text then
                // lives only in the open tab.
                QFile::remove(file);
            }
            continue;
        }
        const QString restored = tabFiles.RestoredText(stored);
        if (restored != stored) {
            // The text comes first and the mark after it, since putting the stored parts back is
            // no edit by the user.
            page->SetSQL(restored);
            page->SetSaved(true);
        }
    }
    // Runs after the loop, when the listed files have been read, and uses the list as the settings
    // held it.
    RemoveUnlistedKeyedTabFiles(files);
}

// --- Tabs -------------------------------------------------------------------------------

TStelvaneSQLViewModel *TStelvaneMainViewModel::NewSQLTab()
{
    auto *page = new TStelvaneSQLViewModel;
    // The page joins the list before it is selected, so whatever reacts to the selection finds it
    // there.
    FViewModels->Add(page);
    page->SetSelected(true);
    return page;
}

void TStelvaneMainViewModel::NewSQLTabWithSQL(QObject *, const QString &sql)
{
    NewSQLTab()->SetSQL(sql);
}

// Looks from the last page back for one whose text is blank or only white space, and adds a new
// page if there is none. The text alone decides: a page that has a file name is also taken. Either
// way the page returned is selected.
TStelvaneSQLViewModel *TStelvaneMainViewModel::EmptySQLTab()
{
    const QList<TStelvaneSQLViewModel *> pages = SQLPages();
    for (qsizetype i = pages.size() - 1; i >= 0; --i) {
        if (pages[i]->SQL().trimmed().isEmpty()) {
            pages[i]->SetSelected(true);
            return pages[i];
        }
    }
    return NewSQLTab();
}

void TStelvaneMainViewModel::OpenSQLScriptFile(const QString &fileName)
{
    // The same file is the same file by its canonical path, exactly: A.sql and a.sql are
    // two files here, and a link leads to the tab of the file it names.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    TStelvaneSQLViewModel *target = nullptr;
    const QList<TStelvaneSQLViewModel *> pages = SQLPages();
    for (qsizetype i = pages.size() - 1; i >= 0 && !target; --i) {
        const QString open = pages[i]->FileName();
        if (open.isEmpty())
            continue;
        const QString openCanonical = QFileInfo(open).canonicalFilePath();
        // Qt gives an empty canonical path for a file that does not exist. The names are then
        // compared as written, because two missing files would otherwise match through their empty
        // paths.
        if (!canonical.isEmpty() ? openCanonical == canonical : open == fileName)
            target = pages[i];
    }
    if (target)
        target->SetSelected(true);
    else
        target = EmptySQLTab();
    // Also called when the file already has a tab, not just for a blank one.
    target->Open(fileName);
}

void TStelvaneMainViewModel::OpenRecentSQLScript(QObject *, const QString &fileName)
{
    OpenSQLScriptFile(fileName);
}

void TStelvaneMainViewModel::OpenSQLScriptExecute(QObject *)
{
    QString fileName;
    if (TStelvaneSQLViewModel::PromptSQLScriptFileName(false, fileName))
        OpenSQLScriptFile(fileName);
}

void TStelvaneMainViewModel::NewSQLTabExecute(QObject *)
{
    NewSQLTab();
}

// --- The selected page's commands -------------------------------------------------------

TStelvaneSQLViewModel *TStelvaneMainViewModel::SelectedSQLPage() const
{
    // Null when no page or a page of another kind is selected; the commands below then do nothing.
    return qobject_cast<TStelvaneSQLViewModel *>(SelectedViewModel());
}

void TStelvaneMainViewModel::FormatSQLExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->FormatSQL();
}

void TStelvaneMainViewModel::ExecuteSQLExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->ExecuteSQL();
}

void TStelvaneMainViewModel::ExecuteCurrentSQLLineExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->ExecuteSQLCurrentLine();
}

void TStelvaneMainViewModel::ExecuteCurrentSQLStatementExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->ExecuteSQLCurrentStatement();
}

void TStelvaneMainViewModel::ExplainQueryPlanExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->ExplainQueryPlan();
}

void TStelvaneMainViewModel::AdviseIndexesExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->AdviseIndexes();
}

void TStelvaneMainViewModel::SaveSQLScriptExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->Save();
}

void TStelvaneMainViewModel::SaveSQLScriptAsExecute(QObject *)
{
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->SaveAs();
}

void TStelvaneMainViewModel::ViewSQLResultsExecute(QObject *)
{
    // Another kind of page may be selected, for which SelectedSQLPage would give null, so an SQL
    // page is selected first.
    SelectPageOfClass(&TStelvaneSQLViewModel::staticMetaObject);
    if (TStelvaneSQLViewModel *page = SelectedSQLPage())
        page->ShowSQLResults();
}

// --- Closing tabs -----------------------------------------------------------------------

void TStelvaneMainViewModel::CloseSQLPage(TStelvaneSQLViewModel *page)
{
    // This runs later than the command that asked for it, so the page may have left the list by
    // then; membership is tested before CanClose is asked. A page that refuses to close stays.
    if (page && FViewModels->IndexOf(page) >= 0 && page->CanClose())
        FViewModels->Remove(page);
}

void TStelvaneMainViewModel::CloseSQLTabExecute(QObject *)
{
    // After the current event: the page's own controls may be what raised it.
    QPointer<TStelvaneSQLViewModel> page = SelectedSQLPage();
    // QPointer turns null when its object is deleted, so the queued call does nothing if the page
    // or this view model has gone in the meantime.
    QPointer<TStelvaneMainViewModel> self(this);
    FAsync->DoLater(Jorv::System::TThreadProcedure([self, page] {
                        if (self && page)
                            self->CloseSQLPage(page);
                    }),
                    Jorv::System::toAlways, nullptr);
}

void TStelvaneMainViewModel::CloseSQLTabFromTabExecute(QObject *)
{
    // Acts on the tab held in FLastPopupTab, which need not be the selected one.
    QPointer<TStelvaneSQLViewModel> page = FLastPopupTab.data();
    QPointer<TStelvaneMainViewModel> self(this);
    FAsync->DoLater(Jorv::System::TThreadProcedure([self, page] {
                        if (self && page)
                            self->CloseSQLPage(page);
                    }),
                    Jorv::System::toAlways, nullptr);
}

void TStelvaneMainViewModel::CloseOtherSQLTabsFromTabExecute(QObject *)
{
    QPointer<TStelvaneSQLViewModel> kept = FLastPopupTab.data();
    QPointer<TStelvaneMainViewModel> self(this);
    FAsync->DoLater(Jorv::System::TThreadProcedure([self, kept] {
                        if (!self || !kept)
                            return;
                        // Fetched when the queued call runs, so tabs opened after the command was
                        // raised are closed too. Each page is asked by itself: one that refuses
                        // stays, and the loop goes on with the rest.
                        const QList<TStelvaneSQLViewModel *> pages = self->SQLPages();
                        for (qsizetype i = pages.size() - 1; i >= 0; --i) {
                            if (pages[i] != kept)
                                self->CloseSQLPage(pages[i]);
                        }
                    }),
                    Jorv::System::toAlways, nullptr);
}

} // namespace Stelvane
