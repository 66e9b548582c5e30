// The run of a script on the SQL page: its items, the one statement shown in the grid,
// the first error with its place in the text, the status texts and the history entry.

#include "Common/BaseSettingsIntf.h"
#include "Common/QueryHistory.h"
#include "Common/SQLViewModel.h"
#include "Common/Tools.h"
#include "Controls/DBGrid.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/Platform/DateTime.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <utility>

namespace Stelvane {

using namespace Jorv;

namespace {

QString SQLViewModelRunText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Runs the closing steps on every way out of a run. A step may raise (the schema
// refresh that ending the update sets off fails when a statement of the run changed an
// attached database's key): on the ordinary way out Finish runs it, so that its error
// reaches the caller; a destructor must not raise, so on every other way out (an
// error already on its way, an early return) what the step raises is dropped.
class TSQLViewModelRunGuard
{
public:
    explicit TSQLViewModelRunGuard(std::function<void()> onExit) : FOnExit(std::move(onExit)) {}
    ~TSQLViewModelRunGuard()
    {
        try {
            Finish();
        } catch (...) {
        }
    }
    void Finish()
    {
        if (const std::function<void()> onExit = std::exchange(FOnExit, nullptr))
            onExit();
    }
    TSQLViewModelRunGuard(const TSQLViewModelRunGuard &) = delete;
    TSQLViewModelRunGuard &operator=(const TSQLViewModelRunGuard &) = delete;

private:
    std::function<void()> FOnExit;
};

// Whether a line of Text begins, after blanks, with "." (an extended command line).
bool SQLViewModelHasCommandLine(const QString &text)
{
    bool lineStart = true;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            lineStart = true;
        } else if (lineStart && !c.isSpace()) {
            if (c == QLatin1Char('.'))
                return true;
            lineStart = false;
        }
    }
    return false;
}

} // namespace

void TStelvaneSQLViewModel::RunScript(const QString &text)
{
    FQueryAborted = false;
    QString errorText;
    if (FOnQueryStarted.IsAssigned())
        FOnQueryStarted(this);
    bool cancelled = false;
    QPointer<TStelvaneSQLViewModel> self(this);
    TSQLViewModelRunGuard stopped([self] {
        if (self && self->FOnQueryStopped.IsAssigned())
            self->FOnQueryStopped(self.data());
    });
    if (text.isEmpty() || !FMetadata)
        return;

    QPointer<SQLite3::TDLSQLiteMetadata> metadata = FMetadata.data();
    metadata->BeginUpdate();
    TSQLViewModelRunGuard endUpdate([metadata] {
        if (metadata)
            metadata->EndUpdate();
    });
    SQLite3::TDLSQLiteDatabase *db = metadata->Database();
    const auto totalChanges = [db] { return db && db->GetConnected() ? db->GetTotalChanges() : 0; };
    SetQueryStatus(SQLViewModelRunText("Executing query..."));
    FTimer.Start();
    const qint64 startChanges = totalChanges();

    bool closed = false;
    const auto close = [&] {
        closed = true;
        const bool aborted = FQuery->Aborted() || FQueryAborted;
        SetRunStatus(FTimer.Total(), aborted);
        const qint64 nowChanges = totalChanges();
        const qint64 rowsAffected = nowChanges - startChanges;
        SetRowsAffectedStatus(
            (rowsAffected == 1 ? SQLViewModelRunText("%1 row affected, %2 total")
                               : SQLViewModelRunText("%1 rows affected, %2 total"))
                .arg(rowsAffected)
                .arg(nowChanges));
        AddToQueryHistory(text, FTimer.Total(), rowsAffected, errorText, aborted || cancelled);
    };

    try {
        FQuery->SetDatabase(db);
        QStringList items;
        SplitScript(text, items);
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            items[i] = items[i].trimmed();
            if (items[i].isEmpty())
                items.removeAt(i);
        }
        // Choosing the result parses the statements from the last one; the kinds the
        // parses leave spare parsing each again when it runs.
        SQLite3::TSQLiteStatementKinds statementKinds;
        statementKinds.Reserve(items.size());
        int resultIndex = -1;
        try {
            for (qsizetype i = items.size() - 1; i >= 0 && db; --i) {
                if (IsSQLItem(items[i]) && db->HasSQLCursor(items[i])) {
                    resultIndex = int(i);
                    break;
                }
            }
        } catch (const System::Exception &e) {
            // A statement that does not even prepare: the history names why nothing ran.
            const qsizetype blank = e.Message().indexOf(QStringLiteral("\r\n\r\n"));
            errorText = blank < 0 ? e.Message() : e.Message().left(blank);
            throw;
        }
        System::TParams runParams;
        for (int i = 0; i < items.size() && !FQueryAborted && !cancelled; ++i) {
            try {
                if (IsSQLItem(items[i]))
                    ExecuteStatement(items[i], runParams, i == resultIndex, cancelled);
                else
                    ExecuteExtendedCommand(items[i], runParams);
            } catch (const System::Exception &e) {
                const QString message = e.Message();
                const qsizetype blank = message.indexOf(QStringLiteral("\r\n\r\n"));
                errorText = blank < 0 ? message : message.left(blank);
                ReportErrorPosition(e, text, items, i);
                const bool shown = dynamic_cast<const SQLite3::ESQLiteException *>(&e)
                                   || dynamic_cast<const ESQLUserError *>(&e);
                if (!shown)
                    throw;
                FTimer.Pause();
                try {
                    SQLPageInteraction().MessageDlg(message, Controls::mtError, {Controls::mbOK});
                } catch (...) {
                }
                FTimer.Resume();
                break;
            }
        }
    } catch (...) {
        if (!closed) {
            try {
                close();
            } catch (...) {
                // The run's own error is the one the caller hears of.
            }
        }
        throw;
    }
    close();
    endUpdate.Finish();
    stopped.Finish();
}

void TStelvaneSQLViewModel::SplitScript(const QString &text, QStringList &items)
{
    if (!SQLViewModelHasCommandLine(text)) {
        // A script of SQL alone (the common case) is split as it stands, without
        // cutting a long text into lines and joining them again.
        QStringList statements;
        SQLite3::SplitSQLScript(text, statements);
        items += statements;
        return;
    }
    // Lines keep their "\r", so that joined pieces are the text exactly as typed.
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList statements;
    qsizetype first = 0;
    const auto isCommandLine = [](const QString &line) {
        for (const QChar c : line) {
            if (!c.isSpace())
                return c == QLatin1Char('.');
        }
        return false;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isCommandLine(lines[i]))
            continue;
        if (i > first) {
            SQLite3::SplitSQLScript(lines.mid(first, i - first).join(QLatin1Char('\n')), statements);
            items += statements;
        }
        items.append(lines[i]);
        first = i + 1;
    }
    if (first < lines.size()) {
        SQLite3::SplitSQLScript(lines.mid(first).join(QLatin1Char('\n')), statements);
        items += statements;
    }
}

bool TStelvaneSQLViewModel::IsSQLItem(const QString &item)
{
    for (const QChar c : item) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '*' || u == '-'
            || u == '/')
            return true;
        if (u == '.')
            return false;
    }
    return true;
}

void TStelvaneSQLViewModel::ExecuteStatement(const QString &statement, System::TParams &runParams,
                                             bool isResultStatement, bool &cancelled)
{
    SQLite3::TDLSQLiteDatabase *db = FMetadata ? FMetadata->Database() : nullptr;
    if (!db)
        return;
    System::TParams params;
    // Only a text with a parameter's first character can have parameters; asking SQLite
    // would prepare every statement once more.
    const bool mayHaveParams = std::any_of(statement.cbegin(), statement.cend(), [](QChar c) {
        return c == QLatin1Char('?') || c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$');
    });
    if (mayHaveParams)
        db->CreateParams(statement, params);
    for (int i = 0; i < runParams.Count(); ++i) {
        const System::TParam *set = runParams.Items(i);
        for (int j = 0; j < params.Count(); ++j) {
            System::TParam *param = params.Items(j);
            if (param->Name().compare(set->Name(), Qt::CaseInsensitive) == 0) {
                param->SetDataType(set->DataType());
                param->SetValue(set->Value());
            }
        }
    }
    if (params.Count() > 0 && !SQLite3::TSQLiteParser::GetParser(statement)->IsExplainSQL()
        && !PromptForParams(params)) {
        cancelled = true;
        return;
    }
    if (isResultStatement) {
        FQuery->SetFilterText(QString());
        FQuery->SetFiltered(false);
        FQuery->SetSQLText(statement);
        System::TParams &target = FQuery->Params();
        for (int i = 0; i < target.Count() && i < params.Count(); ++i)
            target.Items(i)->Assign(*params.Items(i));
        OpenDataSet();
        // The rows are current as of now: only a later change makes them outdated.
        RememberVersions();
    } else {
        db->Execute(statement, params);
    }
}

void TStelvaneSQLViewModel::OpenDataSet()
{
    Controls::CreateDataSetFields(FQuery, nullptr, QString(), FShowRecordNumbers);
}

void TStelvaneSQLViewModel::ReportErrorPosition(const std::exception &e, const QString &text,
                                                const QStringList &items, int index)
{
    const auto *error = dynamic_cast<const SQLite3::ESQLiteException *>(&e);
    if (!FOnSQLErrorPosition.IsAssigned() || !error || error->ErrorOffset < 1)
        return;
    const int start = LocateStatementStart(text, items, index);
    if (start < 1)
        return;
    // Where the item's whitespace differs from the text's (line breaks), the matched
    // character is the reliable place. The offset counts in the statement as SQLite was
    // given it, which may have lost the item's carriage returns.
    const QString ran = error->GetParam(QStringLiteral("SQL"));
    int position = start + error->ErrorOffset - 1;
    int startPos = 0;
    int endPos = 0;
    int offsetPosition = 0;
    if (FindStatementInText(text, ran.isEmpty() ? items[index] : ran, start, error->ErrorOffset, startPos, endPos,
                            offsetPosition)
        && startPos == start && offsetPosition > 0)
        position = offsetPosition;
    FOnSQLErrorPosition(this, text, position, error->ErrorLength);
}

int TStelvaneSQLViewModel::LocateStatementStart(const QString &text, const QStringList &items, int index)
{
    int searchPosition = 1;
    int misses = 0;
    for (int i = 0; i <= index && i < items.size(); ++i) {
        int startPos = 0;
        int endPos = 0;
        int offsetPosition = 0;
        if (FindStatementInText(text, items[i], searchPosition, 0, startPos, endPos, offsetPosition)) {
            searchPosition = endPos + 1;
            misses = 0;
            if (i == index)
                return startPos;
        } else if (++misses >= 3) {
            return 0;
        }
    }
    return 0;
}

void TStelvaneSQLViewModel::SetRunStatus(qint64 elapsedMs, bool aborted)
{
    SetQueryStatus((aborted ? SQLViewModelRunText("Query aborted after ")
                            : SQLViewModelRunText("Query executed in "))
                   + FormatElapsedMs(elapsedMs));
}

void TStelvaneSQLViewModel::AddToQueryHistory(const QString &text, qint64 durationMs, qint64 rowsAffected,
                                              const QString &errorText, bool cancelled)
{
    if (!FMetadata || !GetQueryHistoryEnabled())
        return;
    const QString sql = text.trimmed();
    if (sql.isEmpty())
        return;
    SQLite3::TDLSQLiteDatabase *db = FMetadata->Database();
    if (db && db->HasEncryptionKeys() && !GetQueryHistoryRecordsEncrypted())
        return;
    auto entry = std::make_unique<TQueryHistoryEntry>();
    entry->Time = System::Now();
    entry->Database = FMetadata->AliasName();
    if (db)
        entry->FileName = db->FileName();
    entry->SQL = sql;
    entry->DurationMs = durationMs;
    entry->RowsAffected = rowsAffected;
    entry->ErrorMessage = errorText;
    entry->Outcome = !errorText.isEmpty() ? qoFailed : cancelled ? qoCancelled : qoSucceeded;
    GetQueryHistory().Add(std::move(entry));
}

} // namespace Stelvane
