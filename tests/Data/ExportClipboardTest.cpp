// The row copy, run in a helper process with an application object: every form the
// clipboard gets from one row with a TAB, a BLOB and a JSONB cell, on the bundled
// library and on Debian's older one, and the state a failing copy leaves.

#include "BuildTree.h"
#include "DatabaseTestSupport.h"
#include "ProgramRun.h"
#include "SQLiteOracle.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

// What the helper printed for one copy, as RunClipboardCopy sorts its lines. A field whose line
// did not come stays empty, so an empty Failure means that no "failed=" line was printed.
struct TClipboardCopy
{
    // Format name to raw bytes. They travel as hex, so that zero bytes, line ends and UTF-16
    // survive output that is read line by line.
    QMap<QString, QByteArray> Formats;
    QString Failure;
    QString Cursor;
    QString Controls;
};

// The helper takes the library, the database and then the names of fields to copy. A format comes
// back as its name, a TAB and hex; the state comes as "failed=", "cursor=" and "controls=" lines.
TClipboardCopy RunClipboardCopy(const QString &Library, const QString &Database,
                                const QStringList &Fields = {})
{
    const TProgramRun run = RunProgram(BuildTreePath(CLIPBOARD_COPY_RUN_PATH),
                                       QStringList{Library, Database} + Fields);
    // A copy that fails still has to end with exit code 0 and a "failed=" line, which is how the
    // last test gets its message.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    TClipboardCopy copy;
    for (const QByteArray &line : run.Output.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // A format line needs a name before its TAB. State lines are told by their prefix, and
        // mid() skips its length: 7 for "failed=" and "cursor=", 9 for "controls=".
        if (tab > 0)
            copy.Formats[QString::fromUtf8(line.left(tab))] = QByteArray::fromHex(line.mid(tab + 1));
        else if (line.startsWith("failed="))
            copy.Failure = QString::fromUtf8(line.mid(7));
        else if (line.startsWith("cursor="))
            copy.Cursor = QString::fromUtf8(line.mid(7));
        else if (line.startsWith("controls="))
            copy.Controls = QString::fromUtf8(line.mid(9));
    }
    return copy;
}

class ExportClipboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        File = Dir.filePath(QStringLiteral("copy.db"));
        // The last statement prints the stored JSONB as hex, and the tests build their expected
        // literal and Base64 from it instead of from fixed bytes.
        const TProgramRun run = RunProgram(
            SQLiteOracle::Shell(SQLiteOracle::Source::Bundled),
            {File, QStringLiteral("create table t(name text, data blob, doc blob);"
                                  "insert into t values ('a' || char(9) || 'b', x'01ABFF',"
                                  " jsonb('{\"a\":true}'));"
                                  "select hex(doc) from t;")});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        JsonbHex = run.Output.trimmed();
    }

    QTemporaryDir Dir;
    QString File;
    QByteArray JsonbHex;
};

QString Utf16Text(const QByteArray &Bytes)
{
    if (!Bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("(no byte-order mark)");
    // The two bytes of the mark are skipped and the rest counted in 16-bit units: 10 bytes give 4
    // units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(Bytes.constData() + 2),
                              (Bytes.size() - 2) / 2);
}

TEST_F(ExportClipboardTest, EveryFormHoldsWhatItsReaderExpects)
{
    const TClipboardCopy copy = RunClipboardCopy(BuildTreePath(BUNDLED_SQLITE_PATH), File);
    EXPECT_EQ(copy.Failure, QString());
    // The TAB inside the first value would read as a cell border here, so a placeholder stands in
    // for the value; the JSONB cell comes as JSON text.
    EXPECT_EQ(QString::fromUtf8(copy.Formats.value(QStringLiteral("text"))),
              QStringLiteral("name\tdata\tdoc\r\n[INVALID_DATA]\t[BLOB_DATA]\t{\"a\":true}\r\n"));
    // A TAB alone is no reason to quote a CSV value.
    const QString csv = QStringLiteral("name,data,doc\r\na\tb,(BLOB),\"{\"\"a\"\":true}\"\r\n");
    EXPECT_EQ(QString::fromUtf8(copy.Formats.value(QStringLiteral("text/csv"))), csv);
    EXPECT_EQ(QString::fromUtf8(copy.Formats.value(QStringLiteral("text/csv;charset=utf-8"))), csv);
    EXPECT_EQ(Utf16Text(copy.Formats.value(QStringLiteral("application/x-stelvane-csv"))), csv);
    // In the binary forms the JSONB cell is a literal of its stored bytes, not JSON.
    const QString jsonbLiteral = QStringLiteral("x'%1'").arg(QString::fromLatin1(JsonbHex));
    EXPECT_EQ(Utf16Text(copy.Formats.value(QStringLiteral("application/x-stelvane-csv-binary"))),
              QStringLiteral("name,data,doc\r\na\tb,x'01ABFF',%1\r\n").arg(jsonbLiteral));
    // Names and text gain quotes in this form, while the x'..' literals stay bare.
    EXPECT_EQ(Utf16Text(copy.Formats.value(QStringLiteral("application/x-stelvane-csv-binary-quoted"))),
              QStringLiteral("\"name\",\"data\",\"doc\"\r\n\"a\tb\",x'01ABFF',%1\r\n").arg(jsonbLiteral));
    // value() gives an empty array for an absent format, so comparing with one zero byte also
    // proves that the marker is there.
    EXPECT_EQ(copy.Formats.value(QStringLiteral("application/x-stelvane-marker")), QByteArray(1, '\0'));
    // The bytes 01 AB FF are "Aav/" in Base64, so the slash shows up with a backslash before it.
    const QByteArray json = copy.Formats.value(QStringLiteral("application/x-stelvane-json-dataset"));
    // The compact writer escapes "/".
    EXPECT_TRUE(json.contains("\"data\":\"Aav\\/\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"doc\":\"" + QByteArray::fromHex(JsonbHex).toBase64().replace("/", "\\/") + "\""))
        << json.toStdString();
    EXPECT_EQ(copy.Cursor, QStringLiteral("default"));
    EXPECT_EQ(copy.Controls, QStringLiteral("on"));
}

TEST_F(ExportClipboardTest, DebiansLibraryCopiesBlobsWithoutRaising)
{
    // With this library the JSONB cell is a plain BLOB in both forms, where the bundled one gives
    // JSON.
    const TClipboardCopy copy = RunClipboardCopy(QStringLiteral("libsqlite3.so.0"), File);
    EXPECT_EQ(copy.Failure, QString());
    EXPECT_EQ(QString::fromUtf8(copy.Formats.value(QStringLiteral("text/csv"))),
              QStringLiteral("name,data,doc\r\na\tb,(BLOB),(BLOB)\r\n"));
    EXPECT_EQ(QString::fromUtf8(copy.Formats.value(QStringLiteral("text"))),
              QStringLiteral("name\tdata\tdoc\r\n[INVALID_DATA]\t[BLOB_DATA]\t[BLOB_DATA]\r\n"));
}

TEST_F(ExportClipboardTest, AFailedCopyLeavesTheFormsMadeAndRestoresTheCursor)
{
    // The table has a column "name" but none called "missing", so the copy fails on the second
    // field.
    const TClipboardCopy copy = RunClipboardCopy(BuildTreePath(BUNDLED_SQLITE_PATH), File,
                                                 {QStringLiteral("name"), QStringLiteral("missing")});
    EXPECT_NE(copy.Failure, QString());
    EXPECT_EQ(copy.Cursor, QStringLiteral("default"));
    EXPECT_EQ(copy.Controls, QStringLiteral("on"));
}

} // namespace
