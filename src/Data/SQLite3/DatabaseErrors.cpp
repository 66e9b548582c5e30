// The context every error of the connection carries: alias, file, the statement with
// its keys masked, and where in the statement SQLite found the fault.
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DamagedDatabaseText.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/ParserTools.h"

#include <QCoreApplication>
#include <QThread>

#include <unistd.h>

namespace Jorv::SQLite3 {

namespace {

const QString CRLF = QStringLiteral("\r\n");

} // namespace

QString AbbreviateSQL(const QString &SQL)
{
    constexpr int MaxLines = 5;
    QStringList lines;
    const QString text = SQL.trimmed();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    const bool dropped = lines.size() > MaxLines;
    if (dropped)
        lines.resize(MaxLines);
    QString result = lines.join(CRLF).trimmed();
    if (dropped)
        result += QStringLiteral("...");
    return result;
}

bool IsDamagedDatabaseCode(int Code)
{
    return SQLitePrimaryCode(Code) == SQLiteCorrupt;
}

QString DamagedDatabaseText(const QString &Statement)
{
    const QString damaged
        = Statement.trimmed().isEmpty()
              ? QCoreApplication::translate("Stelvane", "The database is damaged.")
              : QCoreApplication::translate("Stelvane",
                                            "The database is damaged where this statement reads it:")
                    + CRLF + AbbreviateSQL(Statement);
    return damaged + CRLF + CRLF
           + QCoreApplication::translate("Stelvane",
                                         "Database \u2192 Check and Repair can help.");
}

int TDLSQLiteDatabase::CheckResult(int Code, const QString &SQL)
{
    try {
        FSQLite3Driver->sqlite3drv_check_error_msg(FDB.load(), Code, nullptr);
    } catch (System::Exception &e) {
        AddErrorContext(e, SQL);
        throw;
    }
    return Code;
}

ESQLiteException TDLSQLiteDatabase::CreateError(const QString &Msg, bool IsFatal)
{
    ESQLiteException error(Msg);
    error.SetIsFatal(IsFatal);
    AddErrorContext(error, QString());
    return error;
}

void TDLSQLiteDatabase::AddErrorContext(System::Exception &E, const QString &SQL)
{
    auto *error = dynamic_cast<ESQLiteException *>(&E);
    if (!error)
        return;
    const QString masked = MaskEncryptionKeys(SQL);
    if (masked != SQL)
        error->SetMessage(MaskEncryptionKeysInMessage(error->Message(), SQL));
    const int position = SQLByteOffsetToCharPos(masked, FLastErrorByteOffset);
    FLastErrorByteOffset = -1;
    if (position > 0) {
        error->ErrorOffset = position;
        error->ErrorLength = SQLTokenLength(masked, position);
        const QString where = SQLErrorPositionText(masked, position);
        if (!where.isEmpty())
            error->SetMessage(error->Message() + CRLF + CRLF + where);
    }
    if (IsDamagedDatabaseCode(error->GetParam(QStringLiteral("ErrorCode")).toInt())) {
        // The statement follows below in full; the advice names no statement twice.
        error->SetMessage(error->Message() + CRLF + CRLF + DamagedDatabaseText(QString()));
    }
    error->SetParam(QStringLiteral("Database Alias"), AliasName());
    error->SetParam(QStringLiteral("File"), FFileName);
    if (!masked.isEmpty())
        error->SetParam(QStringLiteral("SQL"), masked);
    if (!masked.trimmed().isEmpty())
        error->SetMessage(error->Message() + CRLF + CRLF + QStringLiteral("SQL Statement:") + CRLF
                          + CRLF + AbbreviateSQL(masked));
}

void TDLSQLiteDatabase::DoProfile(const QString &SQL, quint64 Time)
{
    if (FOnProfile.IsAssigned())
        FOnProfile(this, MaskEncryptionKeys(SQL), Time);
}

namespace {

// The thread the program's windows run on. A process without an application object
// (a tool, a test) has no event loop to hand events to, so its first thread stands in.
bool DatabaseErrorsOnMainThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return gettid() == getpid();
}

} // namespace

void TDLSQLiteDatabase::ProfileCallback(void *Context, const char *SQL, unsigned long long Time)
{
    // Worker connections profile too; their events would reach main-thread handlers on
    // the wrong thread.
    if (!DatabaseErrorsOnMainThread())
        return;
    // Called for every statement that ends: the text is made only for a handler.
    auto *database = dynamic_cast<TDLSQLiteDatabase *>(static_cast<QObject *>(Context));
    if (database && database->FOnProfile.IsAssigned())
        database->DoProfile(QString::fromUtf8(SQL), Time);
}

} // namespace Jorv::SQLite3
