#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesHelperParser.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <vector>

// The grammar against SQLite itself, over SQL that neither side wrote: the examples of
// SQLite's own documentation (Debian's sqlite3-doc) and the schema that the sqlite3
// shell stores for a database full of every kind of definition. Whatever SQLite
// prepares must parse (none of the examples falls under the grammar's documented
// differences from SQLite); the script formatter's text of it must be prepared too, and
// formatted again must stay as it is (a trigger's body read and set again too); and
// definitions written back must build the same tables, indexes and foreign keys as the
// originals.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;
using SQLClassesTest::Describe;
using SQLClassesTest::Exec;
using SQLClassesTest::TTestDatabase;
using SQLClassesTest::Value;

namespace {

const char *const DocFolder = "/usr/share/doc/sqlite3";

// The statements of a block of example text, as SQLite would split them.
QStringList SplitStatements(const QString &Block)
{
    QStringList statements;
    const QByteArray text = Block.toUtf8();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != ';')
            continue;
        const QByteArray candidate = text.mid(start, i - start + 1);
        if (!sqlite3_complete(candidate.constData()))
            continue;
        statements << QString::fromUtf8(candidate).trimmed();
        start = i + 1;
    }
    const QByteArray rest = text.mid(start).trimmed();
    if (!rest.isEmpty() && sqlite3_complete((rest + ';').constData()))
        statements << QString::fromUtf8(rest);
    for (QString &statement : statements) {
        if (statement.endsWith(u';'))
            statement.chop(1);
    }
    statements.removeAll(QString());
    return statements;
}

QString UnescapeHtml(const QString &Text)
{
    static const QRegularExpression entity(u"&(#x?[0-9a-fA-F]+|[a-z]+);"_s);
    static const std::map<QString, QString> named = {
        {u"lt"_s, u"<"_s}, {u"gt"_s, u">"_s}, {u"amp"_s, u"&"_s}, {u"quot"_s, u"\""_s},
        {u"apos"_s, u"'"_s}, {u"nbsp"_s, u" "_s}};
    QString result;
    qsizetype last = 0;
    for (auto match = entity.globalMatch(Text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        result += Text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name.startsWith(u"#x"))
            result += QChar(name.mid(2).toInt(nullptr, 16));
        else if (name.startsWith(u'#'))
            result += QChar(name.mid(1).toInt());
        else if (auto found = named.find(name); found != named.end())
            result += found->second;
        else
            result += m.captured(0);
        last = m.capturedEnd();
    }
    return result + Text.mid(last);
}

struct TPage
{
    QString Name;
    QStringList Statements;
};

std::vector<TPage> DocumentationExamples()
{
    std::vector<TPage> pages;
    static const QRegularExpression pre(u"<pre>(.*?)</pre>"_s,
                                        QRegularExpression::DotMatchesEverythingOption
                                            | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(u"<[^>]*>"_s);
    const QDir folder(QString::fromLatin1(DocFolder));
    for (const QString &fileName : folder.entryList({u"*.html"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString html = QString::fromUtf8(file.readAll());
        TPage page{fileName, {}};
        for (auto match = pre.globalMatch(html); match.hasNext();) {
            QString block = match.next().captured(1);
            block.remove(tag);
            page.Statements << SplitStatements(UnescapeHtml(block));
        }
        if (!page.Statements.isEmpty())
            pages.push_back(std::move(page));
    }
    return pages;
}

bool IsDefinition(const QString &Statement)
{
    const QString first = Statement.trimmed().section(QRegularExpression(u"\\s+"_s), 0, 0).toUpper();
    return first == u"CREATE" || first == u"DROP" || first == u"ALTER";
}

// What one run over a corpus found wrong.
struct TFindings
{
    int Prepared = 0;
    int Parsed = 0;
    QStringList Rejected;        // prepared by SQLite, not parsed
    QStringList NotRegenerated;  // parsed, but SQLite does not take the text written back
    QStringList SchemaDiffers;   // definitions written back built another schema
    QStringList Unstable;        // written back again, the text changed

    QString Report() const
    {
        QString report;
        const auto list = [&report](const char *title, const QStringList &items) {
            if (items.isEmpty())
                return;
            report += u"\n%1 (%2):\n"_s.arg(QLatin1StringView(title)).arg(items.size());
            for (const QString &item : items)
                report += u"  ---\n  "_s + item + u'\n';
        };
        list("Rejected", Rejected);
        list("Not accepted when written back", NotRegenerated);
        list("Different schema when written back", SchemaDiffers);
        list("Changed when written back again", Unstable);
        return report;
    }
};

// A trigger's body, read and set again, gives the same trigger.
void CheckTriggerBodyRoundTrip(const QString &Where, TSQLiteHelperParser &Parser, TFindings &Findings)
{
    auto *trigger = dynamic_cast<TCreateTriggerStmt *>(Parser.SQLList()[0]);
    if (!trigger)
        return;
    const QString before = trigger->Text();
    trigger->SetTriggerBody(trigger->TriggerBody());
    if (trigger->Text() != before || !trigger->HasValidBody())
        Findings.Unstable << Where + u": body of "_s + before + u"\n  => "_s + trigger->Text();
}

// Runs the statements of one page in order: each that SQLite prepares is parsed and
// written back; definitions run in the original database as written and in a twin as
// written back, and the two must end up alike.
void CheckStatements(const QString &Where, const QStringList &Statements, TFindings &Findings,
                     TSQLiteHelperParser &Parser)
{
    const TTestDatabase original{QString()};
    const TTestDatabase regenerated{QString()};
    for (const QString &statement : Statements) {
        if (!original.PrepareError(statement).isEmpty())
            continue;
        ++Findings.Prepared;
        Parser.SetSQL(statement);
        QString written;
        if (!Parser.Successful() || Parser.SQLList().Count() != 1) {
            Findings.Rejected << Where + u": "_s + statement + u"\n  "_s
                                     + Parser.FriendlyErrorMessage().trimmed();
        } else {
            ++Findings.Parsed;
            // Written back the way the SQL pages reformat a script, ";" and all.
            written = FormatSQLScript(statement);
            if (const QString error = original.PrepareError(written); !error.isEmpty()) {
                Findings.NotRegenerated << Where + u": "_s + statement + u"\n  => "_s + written
                                               + u"\n  "_s + error;
                written.clear();
            } else if (const QString again = FormatSQLScript(written); again != written) {
                Findings.Unstable << Where + u": "_s + written + u"\n  => "_s + again;
            }
            CheckTriggerBodyRoundTrip(Where, Parser, Findings);
        }
        if (IsDefinition(statement) && Exec(original, statement).isEmpty()) {
            const QString fromTree = written.isEmpty() ? statement : written;
            if (const QString error = Exec(regenerated, fromTree); !error.isEmpty())
                Findings.SchemaDiffers << Where + u": "_s + fromTree + u"\n  "_s + error;
        }
    }
    const QStringList before = Describe(original);
    const QStringList after = Describe(regenerated);
    if (before != after)
        Findings.SchemaDiffers << Where + u": schema\n"_s + before.join(u'\n') + u"\n  <>\n"_s
                                      + after.join(u'\n');
}

TEST(BaseParserCorpusTest, DocumentationExamplesParseAndWriteBack)
{
    if (!QDir(QString::fromLatin1(DocFolder)).exists())
        FAIL() << "SQLite's documentation is missing: scripts/install-deps.sh installs sqlite3-doc";
    const std::vector<TPage> pages = DocumentationExamples();
    TSQLiteHelperParser parser;
    TFindings findings;
    for (const TPage &page : pages)
        CheckStatements(page.Name, page.Statements, findings, parser);

    // Most examples need tables of their own page; some hundreds prepare, fewer means the
    // examples were not found.
    EXPECT_GT(findings.Prepared, 400);
    EXPECT_TRUE(findings.Rejected.isEmpty() && findings.NotRegenerated.isEmpty()
                && findings.SchemaDiffers.isEmpty() && findings.Unstable.isEmpty())
        << findings.Report().toStdString();
}

// Every kind of definition, as the sqlite3 shell stores it.
const char *const FixtureSchema = R"sql(
CREATE TABLE parent (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE NOT NULL COLLATE NOCASE,
  "quoted name" VARCHAR(20) DEFAULT 'x''y', [bracket] NUMERIC(10, 2) DEFAULT -1.5, `tick` BLOB DEFAULT x'00ff',
  created TEXT DEFAULT CURRENT_TIMESTAMP, flag BOOLEAN DEFAULT TRUE, expr INT DEFAULT (1 + 2),
  CHECK (length(code) > 0));
CREATE TABLE child (
  id INTEGER NOT NULL,
  parent_id INTEGER CONSTRAINT fk_parent REFERENCES parent (id) ON DELETE CASCADE ON UPDATE SET NULL
    DEFERRABLE INITIALLY DEFERRED,
  code TEXT REFERENCES parent (code) MATCH SIMPLE ON DELETE SET DEFAULT ON UPDATE RESTRICT,
  other INT REFERENCES parent ON DELETE NO ACTION NOT DEFERRABLE,
  total REAL GENERATED ALWAYS AS (id * 2) STORED,
  half REAL AS (id / 2) VIRTUAL,
  CONSTRAINT pk_child PRIMARY KEY (id DESC, parent_id) ON CONFLICT REPLACE,
  CONSTRAINT uq_child UNIQUE (code, other) ON CONFLICT IGNORE,
  FOREIGN KEY (other, code) REFERENCES parent (id, code),
  CHECK (id > 0) CHECK (total >= 0)
) WITHOUT ROWID;
CREATE TABLE strict_t (a INTEGER PRIMARY KEY, b TEXT, c ANY, d REAL NOT NULL ON CONFLICT FAIL) STRICT;
CREATE TABLE both_opts (a INT PRIMARY KEY DESC, b TEXT) WITHOUT ROWID, STRICT;
CREATE TABLE IF NOT EXISTS "odd ""name""" ("select" TEXT, "from" INT, [order] INT, "a.b" TEXT);
CREATE TABLE copy_t AS SELECT id, code FROM parent WHERE id > 10;
CREATE TABLE typed (a UNSIGNED BIG INT, b DOUBLE PRECISION, c CHARACTER VARYING(255), d INT(-5), e);
CREATE INDEX ix_code ON parent (code COLLATE BINARY DESC);
CREATE UNIQUE INDEX IF NOT EXISTS ix_expr ON child (lower(code), id + 1, parent_id) WHERE other IS NOT NULL;
CREATE INDEX "ix odd" ON "odd ""name""" ("select", [order] ASC);
CREATE VIEW v_parent (pid, pcode) AS SELECT id, code FROM parent WHERE flag ORDER BY code LIMIT 5;
CREATE VIEW v_join AS SELECT p.id, c.total FROM parent p LEFT JOIN child AS c ON c.parent_id = p.id
  UNION ALL SELECT 1, 2 EXCEPT SELECT id, 0 FROM strict_t;
-- A view column without an alias is named after its expression as written, and the tree
-- writes expressions in its own style, so this one has an alias.
CREATE VIEW v_with AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5)
  SELECT x, count(*) OVER (ORDER BY x ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS running FROM n;
CREATE TRIGGER tr_ins AFTER INSERT ON parent FOR EACH ROW WHEN new.id > 0
BEGIN
  INSERT INTO child (id, parent_id) VALUES (new.id, new.id) ON CONFLICT DO NOTHING;
  UPDATE OR IGNORE parent SET code = upper(new.code) WHERE id = new.id;
  DELETE FROM strict_t WHERE a = new.id;
  SELECT RAISE(IGNORE) WHERE new.code IS NULL;
END;
CREATE TRIGGER tr_upd BEFORE UPDATE OF code, flag ON parent BEGIN SELECT RAISE(ABORT, 'no'); END;
CREATE TRIGGER tr_view INSTEAD OF DELETE ON v_parent BEGIN DELETE FROM parent WHERE id = old.pid; END;
CREATE TRIGGER IF NOT EXISTS tr_del AFTER DELETE ON child
BEGIN
  INSERT INTO strict_t (b) WITH t AS (SELECT 1 AS one) SELECT one FROM t;
END;
CREATE VIRTUAL TABLE rt USING rtree(id, minx, maxx);
CREATE VIRTUAL TABLE ft USING fts5(title, body UNINDEXED, tokenize = 'porter ascii');
)sql";

QString MakeFixtureDatabase(const QTemporaryDir &Dir)
{
    const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (shell.isEmpty())
        return {};
    const QString fileName = Dir.filePath(u"fixture.db"_s);
    QProcess process;
    process.start(shell, {fileName});
    process.write(FixtureSchema);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    if (process.exitCode() != 0)
        ADD_FAILURE() << process.readAllStandardError().toStdString();
    return fileName;
}

TEST(BaseParserCorpusTest, StoredSchemaOfTheShellParsesAndWritesBack)
{
    QTemporaryDir dir;
    const QString fileName = MakeFixtureDatabase(dir);
    ASSERT_FALSE(fileName.isEmpty()) << "the sqlite3 shell is missing: scripts/install-deps.sh";
    const TTestDatabase reader(u"ATTACH '%1' AS fixture"_s.arg(fileName));
    // The shadow tables of virtual tables are made by their modules and sqlite_sequence
    // by SQLite, not by the user, and cannot be made by hand.
    QStringList stored;
    for (const auto &row : reader.Rows(
             u"SELECT sql FROM fixture.sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite%'"
             " AND name NOT IN (SELECT name FROM pragma_table_list WHERE schema = 'fixture'"
             " AND type = 'shadow') ORDER BY rowid"_s))
        stored << Value(row[0]);
    ASSERT_GT(stored.size(), 15);

    TSQLiteHelperParser parser;
    TFindings findings;
    CheckStatements(u"fixture"_s, stored, findings, parser);
    EXPECT_EQ(findings.Prepared, stored.size());
    EXPECT_EQ(findings.Parsed, stored.size());
    EXPECT_TRUE(findings.Rejected.isEmpty() && findings.NotRegenerated.isEmpty()
                && findings.SchemaDiffers.isEmpty() && findings.Unstable.isEmpty())
        << findings.Report().toStdString();
}

} // namespace
