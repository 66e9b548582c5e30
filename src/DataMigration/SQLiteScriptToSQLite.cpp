#include "DataMigration/SQLiteScriptToSQLite.h"

#include "Data/SQLite3/Database.h"
#include "DataMigration/DestinationRun.h"
#include "Data/SQLite3/SQLGen.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "System/TextBuffers.h"

#include <QCursor>
#include <QGuiApplication>

namespace Jorv::DataMigration {

TSQLiteScriptToSQLite::TSQLiteScriptToSQLite()
{
    ReplaceOptions(std::make_unique<TSQLiteScriptToSQLiteOptions>());
}

SQLite3::TDLSQLiteDatabase *TSQLiteScriptToSQLite::DestDatabase() const
{
    return static_cast<SQLite3::TDLSQLiteDatabase *>(Dest());
}

void TSQLiteScriptToSQLite::SetDestDatabase(SQLite3::TDLSQLiteDatabase *Value)
{
    SetDest(Value);
}

const QMetaObject *TSQLiteScriptToSQLite::DestClass() const
{
    return &SQLite3::TDLSQLiteDatabase::staticMetaObject;
}

void TSQLiteScriptToSQLite::InitGlobalOptions()
{
    Options().SetUseTransaction(true);
}

bool TSQLiteScriptToSQLite::CheckAborted()
{
    DoCheckAbort(FAborted);
    return FAborted;
}

void TSQLiteScriptToSQLite::RunStatement(const QString &SQL)
{
    DestDatabase()->Execute(SQL);
}

void TSQLiteScriptToSQLite::Execute()
{
    FAborted = false;
    ReportRunError(Options().HideExceptions(), [this] {
        RunOnDestination(*DestDatabase(), Options().UseTransaction(), [this] { RunImport(); },
                         [this] { return FAborted; });
        DoTransferComplete();
    });
}

void TSQLiteScriptToSQLite::RunImport()
{
    FAborted = false;
    // The hourglass while statements run, where there is a screen to show it on.
    const bool hourglass = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (hourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    struct TRestore
    {
        bool Hourglass;
        ~TRestore()
        {
            if (Hourglass)
                QGuiApplication::restoreOverrideCursor();
        }
    } restore{hourglass};
    if (SourceStream()->size() > WholeReadLimit)
        ImportInChunks();
    else
        ImportWhole();
}

void TSQLiteScriptToSQLite::ImportWhole()
{
    const System::TEncoding &encoding = *Options().Encoding();
    const QByteArray bytes = SourceStream()->readAll();
    const qsizetype preamble = System::TEncoding::GetBufferEncoding(bytes, encoding);
    const QByteArrayView body = QByteArrayView(bytes).sliced(preamble);
    // Strict: a byte the encoding rejects fails the run rather than ending the text
    // there or turning into a replacement character in the data. The text is split
    // as decoded, so line breaks inside literals stay as the script has them.
    const System::TEncoding::TDecodedPrefix decoded = encoding.DecodePrefix(body, true);
    if (decoded.Rejected || decoded.BytesDecoded < body.size())
        throw System::ETextDecodeError(encoding.Name(), preamble + decoded.BytesDecoded);
    QStringList statements;
    SQLite3::SplitSQLScript(decoded.Text, statements);
    const int count = int(statements.size());
    for (int i = 0; i < count; ++i) {
        RunStatement(statements.at(i));
        DoProgress(i + 1, count);
        if (CheckAborted())
            break;
    }
}

void TSQLiteScriptToSQLite::ImportInChunks()
{
    QIODevice &stream = *SourceStream();
    const qint64 size = stream.size();
    System::TStringBuffer reader(stream, *Options().Encoding());
    QString piece(PieceChars, Qt::Uninitialized);
    QString pending;
    // The length of the pending text when a split last found no complete statement in
    // it. Splitting it again only once it has doubled keeps one statement across many
    // pieces linear in its size; the statements and their order stay the same, since
    // a split that runs later sees the same text with more after it.
    qsizetype fruitlessLength = 0;
    QStringList statements;
    int count = 0;
    do {
        count = reader.ReadBuffer(piece);
        if (count > 0) {
            pending.append(QStringView(piece).first(count));
            if (pending.size() >= 2 * fruitlessLength) {
                // Uncached: the process-wide cache would keep every piece's text alive.
                SQLite3::SplitSQLScriptUncached(pending, statements);
                for (qsizetype i = 0; i + 1 < statements.size(); ++i)
                    RunStatement(statements.at(i));
                if (!statements.isEmpty())
                    pending = statements.constLast();
                fruitlessLength = statements.size() <= 1 ? pending.size() : 0;
            }
        } else if (!pending.isEmpty()) {
            // Whatever is left may still hold several statements (the last split was
            // put off), and the last of them may lack its ";".
            SQLite3::SplitSQLScriptUncached(pending, statements);
            for (const QString &statement : std::as_const(statements))
                RunStatement(statement);
            pending.clear();
        }
        if (size > 0)
            DoProgress(int(((stream.pos() + 1) * 1000) / size), 1000);
        CheckAborted();
    } while (!FAborted && count > 0);
}

} // namespace Jorv::DataMigration
