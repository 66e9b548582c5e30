/*
 * Compares the rules that predict how SQLite stores a value with what SQLite really does. One
 * script is run through the sqlite3 shell, and its output is cut up by position into shared
 * answers, which the affinity and STRICT tests look up by the index of the declared type and of
 * the value case. The order of the type arrays, of the value cases and of the script's statements
 * must therefore stay in step. The remaining tests use fixed expectations for parsing, storage
 * options and one-line texts, except that previews are checked against values stored through
 * SQLiteOracle.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/ValueInfo.h"
#include "ProgramRun.h"
#include "SQLiteOracle.h"
#include "System/Platform/TextRoutines.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

using namespace Jorv::SQLite3;

namespace {

// --- the oracle: the sqlite3 shell stores every value in every kind of column ------

// Declared types as written in CREATE TABLE; SQLite names them back through
// pragma table_info, and that text is what the rules are asked about.
const char *const ValueInfoDeclaredTypes[] = {
    "INT", "INTEGER", "integer", "TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT",
    "UNSIGNED BIG INT", "INT2", "INT8", "INT64", "FLOATING POINT", "POINT", "CHARINT",
    "CHARACTER(20)", "VARCHAR(20)", "VARYING CHARACTER(255)", "NCHAR(55)",
    "NATIVE CHARACTER(70)", "NVARCHAR(100)", "TEXT", "Text", "CLOB", "BLOB TEXT",
    "TEXTBLOB", "BLOB", "blob", "", "'  '", "BLOBREAL", "REALBLOB", "REAL", "DOUBLE",
    "DOUBLE PRECISION", "FLOAT", "NUMERIC", "DECIMAL(10,2)", "DECIMAL(10, 5)", "BOOLEAN",
    "DATE", "DATETIME", "STRING", "JSON", "ANY",
    "\xC4\xB1NT", // a dotless i, which only a Unicode upper-casing turns into INT
};

// The STRICT column types, in the order of their tables s0 to s5.
const char *const ValueInfoStrictTypes[] = {"INT", "INTEGER", "REAL", "TEXT", "BLOB", "ANY"};

// Packs ordinals into a mask with one bit each: 0 and 2 give binary 101, which is 5. Ordinals have
// to be smaller than the number of bits in an unsigned. The tests read the mask back with 1u <<
// ordinal.
constexpr unsigned DiffersUnder(std::initializer_list<int> Ordinals)
{
    unsigned bits = 0;
    for (const int o : Ordinals)
        bits |= 1u << o;
    return bits;
}

// One value described twice: Sql goes to SQLite, while Bound, Text and X go to the rules. Both
// descriptions must mean the same value, or the comparison says nothing.
struct TStoredValueCase
{
    // Becomes part of the GoogleTest name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *Name;
    const char *Sql; // the value as the shell inserts it
    TSQLiteStorageClass Bound;
    QString Text;  // what a text value holds
    double X;      // what an integer or real value holds
    // Where the rules knowingly answer otherwise than SQLite: bits of the affinities
    // (non-STRICT columns) and of the STRICT types.
    unsigned AffinitiesDiffer = 0;
    // A set bit does not skip the comparison but reverses it: the test then demands a difference,
    // and fails as soon as SQLite and the rules agree, so that the bit gets removed.
    unsigned StrictTypesDiffer = 0;
};

const std::vector<TStoredValueCase> &StoredValueCases()
{
    // The position of a case is its key everywhere: the row in table t, the id in the STRICT
    // tables and the test parameter. Tabs and other special characters are built with char(),
    // since an SQL string literal has no escapes for them. The long numbers sit on both sides of
    // the 64-bit limits, for example 9223372036854775807 and the integer after it.
    static const std::vector<TStoredValueCase> cases = {
        {"TextThreePointZero", "'3.0'", scText, "3.0", 0},
        {"TextThree", "'3'", scText, "3", 0},
        {"IntegerThree", "3", scInteger, {}, 3},
        {"RealTwoAndAHalf", "2.5", scReal, {}, 2.5},
        {"RealThree", "3.0", scReal, {}, 3.0},
        {"TextTwelveInBlanks", "' 12 '", scText, " 12 ", 0},
        {"TextExponent", "'1e5'", scText, "1e5", 0},
        {"TextBeyondDoubleRange", "'1e999'", scText, "1e999", 0},
        {"TextBelowDoubleRange", "'1e-400'", scText, "1e-400", 0},
        {"TextHex", "'0x10'", scText, "0x10", 0},
        {"TextWord", "'abc'", scText, "abc", 0},
        {"TextTwoPointFive", "'2.5'", scText, "2.5", 0},
        {"TextPointFive", "'.5'", scText, ".5", 0},
        {"TextFivePoint", "'5.'", scText, "5.", 0},
        {"TextSignedExponent", "'-2.5E-3'", scText, "-2.5E-3", 0},
        {"TextLonePlus", "'+'", scText, "+", 0},
        {"TextLonePoint", "'.'", scText, ".", 0},
        {"TextExponentWithoutDigits", "'1e+'", scText, "1e+", 0},
        {"TextNumberAndLetter", "'12a'", scText, "12a", 0},
        {"TextTabAndVerticalTab", "char(9)||'7'||char(11)", scText, "\t7\v", 0},
        {"TextNoBreakSpace", "char(160)||'7'", scText, QString(QChar(0xA0)) + u'7', 0},
        {"TextLargestInteger", "'9223372036854775807'", scText, "9223372036854775807", 0},
        {"TextBeyondInt64", "'9223372036854775808'", scText, "9223372036854775808", 0},
        {"TextTwoTo63AsReal", "'9223372036854775807.0'", scText, "9223372036854775807.0", 0},
        {"TextSmallestInteger", "'-9223372036854775808'", scText, "-9223372036854775808", 0},
        {"Blob", "x'00'", scBlob, {}, 0},
        {"Null", "NULL", scNull, {}, 0},
        // SQLite keeps -2^63 a real: it turns a real into an integer only strictly
        // inside the 64-bit range.
        {"RealMinusTwoTo63", "-9223372036854775808.0", scReal, {}, -9223372036854775808.0,
         DiffersUnder({afInteger, afNumeric}), DiffersUnder({stInt})},
        {"TextMinusTwoTo63AsReal", "'-9223372036854775808.0'", scText,
         "-9223372036854775808.0", 0, DiffersUnder({afInteger, afNumeric}),
         DiffersUnder({stInt})},
        // SQLite skips only blanks, TAB, LF, VT, FF and CR around a number; the rules
        // trim every control character.
        {"TextControlCharacterBeforeNumber", "char(1)||'5'", scText, "\x01" "5", 0,
         DiffersUnder({afInteger, afNumeric, afReal}), DiffersUnder({stInt, stReal})},
    };
    return cases;
}

struct TShellAnswers
{
    // Entry i of this list, of the cast probes and of each inner list of stored classes belongs to
    // entry i of ValueInfoDeclaredTypes.
    QStringList DeclaredTypes;              // as pragma table_info names them
    QStringList CastProbes;                 // typeof(CAST('3.5' AS t))|typeof(CAST('3' AS t))
    std::vector<QStringList> StoredClasses; // per value case, per declared type
    // Per STRICT type and value case: typeof() when stored, else the shell's error.
    QMap<QPair<int, int>, QString> StrictStored;
    // Both maps are keyed by the STRICT table's number and then the case's index. An accepted
    // insert appears in the first map, a refused one here.
    QMap<QPair<int, int>, QString> StrictErrors;
};

// Builds the whole script and notes in StrictInsertLines which script line tries which STRICT type
// and value. ShellAnswers relies on the order of the output: a line per declared type, a line per
// cast probe, a line per value case, then the STRICT rows.
QString OracleScript(QMap<int, QPair<int, int>> &StrictInsertLines)
{
    QStringList lines;
    const auto &cases = StoredValueCases();
    QStringList columns;
    // The size is taken before the new entry is appended, so the columns are named c0, c1 and so
    // on, matching the array indexes.
    for (const char *type : ValueInfoDeclaredTypes)
        columns << QStringLiteral("c%1 %2").arg(columns.size()).arg(QString::fromUtf8(type));
    lines << QStringLiteral("CREATE TABLE t(%1);").arg(columns.join(u", "));
    lines << QStringLiteral("SELECT type FROM pragma_table_info('t') ORDER BY cid;");
    for (const char *type : ValueInfoDeclaredTypes) {
        const QString t = QString::fromUtf8(type);
        // CAST cannot be written without a type name. The placeholder still prints one line,
        // without which the answers for all later types would move up by one.
        lines << (t.isEmpty() ? QStringLiteral("SELECT 'none';")
                              : QStringLiteral("SELECT typeof(CAST('3.5' AS %1)), "
                                               "typeof(CAST('3' AS %1));").arg(t));
    }
    for (const TStoredValueCase &c : cases) {
        QStringList values;
        // The same literal goes into every column, so a single row shows what each declared type
        // makes of the value.
        for (qsizetype i = 0; i < columns.size(); ++i)
            values << QString::fromLatin1(c.Sql);
        lines << QStringLiteral("INSERT INTO t VALUES (%1);").arg(values.join(u", "));
    }
    QStringList typeofs;
    for (qsizetype i = 0; i < columns.size(); ++i)
        typeofs << QStringLiteral("typeof(c%1)").arg(i);
    // Sorting by rowid returns the rows in the order of insertion, which is the order of the
    // cases.
    lines << QStringLiteral("SELECT %1 FROM t ORDER BY rowid;").arg(typeofs.join(u", "));

    for (int s = 0; s < int(std::size(ValueInfoStrictTypes)); ++s) {
        lines << QStringLiteral("CREATE TABLE s%1(id INTEGER, c %2) STRICT;")
                     .arg(s)
                     .arg(QString::fromLatin1(ValueInfoStrictTypes[s]));
        for (int k = 0; k < int(cases.size()); ++k) {
            // Each value has an INSERT of its own, so a refusal costs only that value and is
            // reported with its own line number.
            lines << QStringLiteral("INSERT INTO s%1 VALUES (%2, %3);")
                         .arg(s)
                         .arg(k)
                         .arg(QString::fromLatin1(cases[size_t(k)].Sql));
            // Taken after the append, the size is the number of the line just added, counted from
            // 1 as in the shell's messages. This holds only while no entry of the list contains a
            // line break.
            StrictInsertLines[int(lines.size())] = {s, k};
        }
        // Refused values have no row here, so the case index is selected as id to tell which ones
        // were accepted. The three columns also let the reader recognize these rows.
        lines << QStringLiteral("SELECT %1, id, typeof(c) FROM s%1 ORDER BY id;").arg(s);
    }
    return lines.join(u'\n') + u'\n';
}

// One run of the shell answers every case of this file.
const TShellAnswers &ShellAnswers()
{
    // Filled on first use and then shared by all tests in the process, so the shell is started
    // only once.
    static const TShellAnswers answers = [] {
        TShellAnswers a;
        QMap<int, QPair<int, int>> strictInsertLines;
        const QString script = OracleScript(strictInsertLines);
        const TProgramRun run = RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Debian),
                                           {QStringLiteral(":memory:")}, script.toUtf8());
        // Error output is no failure in itself, because the STRICT tables are expected to refuse
        // some values.
        EXPECT_FALSE(run.Crashed);
        // Empty parts have to be kept: the column declared without a type prints an empty line,
        // and dropping it would shift everything behind it.
        QStringList out = QString::fromUtf8(run.Output).split(u'\n');
        const qsizetype types = qsizetype(std::size(ValueInfoDeclaredTypes));
        const qsizetype valueCases = qsizetype(StoredValueCases().size());
        if (out.size() < 2 * types + valueCases) {
            ADD_FAILURE() << "the shell answered too little: " << run.Output.constData()
                          << run.Errors.constData();
            return a;
        }
        a.DeclaredTypes = out.mid(0, types);
        a.CastProbes = out.mid(types, types);
        for (qsizetype k = 0; k < valueCases; ++k)
            a.StoredClasses.push_back(out[2 * types + k].split(u'|'));
        for (qsizetype i = 2 * types + valueCases; i < out.size(); ++i) {
            const QStringList row = out[i].split(u'|');
            // Passes over the empty part that the final line break leaves behind.
            if (row.size() == 3)
                a.StrictStored[{row[0].toInt(), row[1].toInt()}] = row[2];
        }
        // Captures the script line and the message after it; the line number leads back to the
        // STRICT type and value that were refused.
        static const QRegularExpression error(QStringLiteral("line (\\d+): (.*)"));
        for (const QString &line : QString::fromUtf8(run.Errors).split(u'\n')) {
            const QRegularExpressionMatch m = error.match(line);
            // Only errors from the STRICT inserts are expected. A message for another line, or one
            // without a line number, means that the script itself went wrong and is reported as a
            // failure.
            if (m.hasMatch() && strictInsertLines.contains(m.captured(1).toInt()))
                a.StrictErrors[strictInsertLines[m.captured(1).toInt()]] = m.captured(2);
            else if (!line.isEmpty())
                ADD_FAILURE() << "unexpected shell error: " << line.toStdString();
        }
        return a;
    }();
    return answers;
}

// An unknown word gives 0xFF rather than one of the five classes, so a strange answer from the
// shell shows up as a mismatch.
TSQLiteStorageClass ClassNamed(const QString &TypeOf)
{
    static const QMap<QString, TSQLiteStorageClass> classes = {
        {"null", scNull}, {"integer", scInteger}, {"real", scReal},
        {"text", scText}, {"blob", scBlob}};
    return classes.value(TypeOf, TSQLiteStorageClass(0xFF));
}

// Two casts are needed because one cannot separate all the affinities. '3.5' stays real under both
// NUMERIC and REAL, and only '3' tells them apart: integer for NUMERIC, real for REAL. INTEGER
// turns both into integers.
TSQLiteAffinity AffinityOfCastProbe(const QString &Probe)
{
    static const QMap<QString, TSQLiteAffinity> affinities = {
        {"integer|integer", afInteger}, {"real|integer", afNumeric}, {"real|real", afReal},
        {"text|text", afText}, {"blob|blob", afBlob}};
    return affinities.value(Probe, TSQLiteAffinity(0xFF));
}

// The names are those SQLite reports, not those in the array, so quoting is already resolved: the
// type written as two quoted blanks arrives as two blanks.
TEST(DeclaredTypeAffinityTest, EqualsTheAffinityOfSQLitesCast)
{
    const TShellAnswers &shell = ShellAnswers();
    ASSERT_EQ(shell.CastProbes.size(), qsizetype(std::size(ValueInfoDeclaredTypes)));
    for (qsizetype i = 0; i < shell.CastProbes.size(); ++i) {
        if (shell.CastProbes[i] == u"none") // CAST needs a type name
            continue;
        EXPECT_EQ(int(DeclaredTypeAffinity(shell.DeclaredTypes[i])),
                  int(AffinityOfCastProbe(shell.CastProbes[i])))
            << "declared type [" << shell.DeclaredTypes[i].toStdString() << "]";
    }
    // The loop skips the missing type name, so it is checked here. No name at all gives BLOB
    // affinity, but a name of blanks only is a name without a known word and gives NUMERIC.
    EXPECT_EQ(DeclaredTypeAffinity(QString()), afBlob);
    EXPECT_EQ(DeclaredTypeAffinity(QStringLiteral("  ")), afNumeric);
}

// The parameter is an index into StoredValueCases, which also selects the matching row of the
// shell's answers.
class AffinityStorageClassTest : public testing::TestWithParam<size_t>
{};

TEST_P(AffinityStorageClassTest, KeepsWhatSQLiteKeeps)
{
    const TShellAnswers &shell = ShellAnswers();
    const size_t k = GetParam();
    const TStoredValueCase &c = StoredValueCases()[k];
    // If the shell run failed, the list is empty, and the access in the next line would run past
    // its end.
    ASSERT_LT(k, shell.StoredClasses.size());
    const QStringList &stored = shell.StoredClasses[k];
    ASSERT_EQ(stored.size(), shell.DeclaredTypes.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString &type = shell.DeclaredTypes[i];
        const TSQLiteAffinity affinity = DeclaredTypeAffinity(type);
        const TSQLiteStorageClass kept = AffinityStorageClass(affinity, c.Bound, c.Text, c.X);
        TSQLiteStorageClass viaWord = scNull;
        // Asks a second time through the packed column word. A column of an ordinary table refuses
        // nothing, so the call has to succeed and name the same class as the direct one.
        EXPECT_TRUE(TryGetStoredClass(GetColumnTypeInfo(type, false), c.Bound, c.Text, c.X,
                                      viaWord));
        EXPECT_EQ(viaWord, kept);
        // The bit stands for an affinity, so a marked case must differ from SQLite for every
        // declared type with that affinity.
        if (c.AffinitiesDiffer & (1u << affinity))
            EXPECT_NE(int(kept), int(ClassNamed(stored[i])))
                << "SQLite now agrees for declared type [" << type.toStdString() << "]";
        else
            EXPECT_EQ(int(kept), int(ClassNamed(stored[i])))
                << "declared type [" << type.toStdString() << "], SQLite keeps "
                << stored[i].toStdString();
    }
}

TEST_P(AffinityStorageClassTest, StrictColumnsAcceptWhatSQLiteAccepts)
{
    const TShellAnswers &shell = ShellAnswers();
    const int k = int(GetParam());
    const TStoredValueCase &c = StoredValueCases()[size_t(k)];
    for (int s = 0; s < int(std::size(ValueInfoStrictTypes)); ++s) {
        const QString type = QString::fromLatin1(ValueInfoStrictTypes[s]);
        const TColumnTypeWord word = GetColumnTypeInfo(type, true);
        TSQLiteStorageClass kept = scNull;
        const bool accepted = TryGetStoredClass(word, c.Bound, c.Text, c.X, kept);
        // SQLite accepted the value exactly if the row could be selected back from the STRICT
        // table.
        const bool sqliteAccepted = shell.StrictStored.contains({s, k});
        // INT and INTEGER share the code stInt, so one bit covers both tables. The difference lies
        // in whether the value is accepted, which leaves no stored class to compare.
        if (c.StrictTypesDiffer & (1u << StrictTypeByte(word))) {
            EXPECT_NE(accepted, sqliteAccepted)
                << "SQLite now agrees for STRICT " << type.toStdString();
            continue;
        }
        // Stops the test here, since after a disagreement the class in kept has no counterpart to
        // be compared with.
        ASSERT_EQ(accepted, sqliteAccepted) << "STRICT " << type.toStdString() << ": "
                                            << shell.StrictErrors.value({s, k}).toStdString();
        if (accepted) {
            EXPECT_EQ(int(kept), int(ClassNamed(shell.StrictStored.value({s, k}))))
                << "STRICT " << type.toStdString();
            EXPECT_TRUE(PossibleStorageClasses(word).Contains(kept));
        } else {
            // The refusal has to be about the value's type; another error, such as a mistake in
            // the statement, must not pass for one.
            EXPECT_TRUE(shell.StrictErrors.value({s, k}).contains(u"cannot store"))
                << "STRICT " << type.toStdString() << ": "
                << shell.StrictErrors.value({s, k}).toStdString();
        }
    }
}

// The end of the range is excluded, so 30 cases give the indexes 0 to 29. StoredValueCases is
// already called while the tests are being registered.
INSTANTIATE_TEST_SUITE_P(Values, AffinityStorageClassTest,
                         testing::Range(size_t(0), StoredValueCases().size()),
                         [](const auto &info) {
                             return std::string(StoredValueCases()[info.param].Name);
                         });

// --- the rules SQLite has no question for -------------------------------------------

TEST(DeclaredTypeToStrictTypeTest, ComparesTheTrimmedNameWhole)
{
    // Blanks around the name and its case do not matter, but part of a name is not enough: INT64
    // contains INT and is still no STRICT type. INTEGER and INT lead to the same code.
    EXPECT_EQ(DeclaredTypeToStrictType(QStringLiteral(" integer ")), stInt);
    EXPECT_EQ(DeclaredTypeToStrictType(QStringLiteral("any")), stAny);
    EXPECT_EQ(DeclaredTypeToStrictType(QStringLiteral("INT64")), stNone);
    EXPECT_EQ(DeclaredTypeToStrictType(QStringLiteral("VARCHAR")), stNone);
    // Only a STRICT table carries the STRICT byte; the affinity byte is always there.
    EXPECT_EQ(GetColumnTypeInfo(QStringLiteral("REAL"), true), MakeColumnTypeWord(afReal, stReal));
    EXPECT_EQ(GetColumnTypeInfo(QStringLiteral("REAL"), false), MakeColumnTypeWord(afReal, stNone));
    // ANY contains none of the words that decide an affinity, so its affinity byte is NUMERIC even
    // where the STRICT byte says stAny.
    EXPECT_EQ(GetColumnTypeInfo(QStringLiteral("ANY"), true), MakeColumnTypeWord(afNumeric, stAny));
}

TEST(ClassifyNumericTextTest, SeparatesIntegersFromReals)
{
    // Blanks around a number are ignored, blanks inside it are not. Integers outside the signed
    // 64-bit range count as reals: 9223372036854775807 is an integer, the next one a real. An
    // exponent needs at least one digit, and hexadecimal stays text.
    const struct
    {
        const char *Text;
        TSQLiteStorageClass Class;
    } cases[] = {
        {" 12 ", scInteger}, {" -7 ", scInteger}, {"+0", scInteger},
        {"1.5", scReal}, {".5", scReal}, {"5.", scReal}, {"1e5", scReal}, {"-2.5E-3", scReal},
        {"9223372036854775807", scInteger}, {"9223372036854775808", scReal},
        {"-9223372036854775808", scInteger}, {"-9223372036854775809", scReal},
        {"+", scText}, {".", scText}, {"1e", scText}, {"1e+", scText}, {"12a", scText},
        {"0x10", scText}, {"", scText}, {"1 2", scText}, {"--1", scText},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyNumericText(QString::fromLatin1(c.Text)), c.Class) << c.Text;
}

TEST(IsIntegralFloatTest, CoversTheSigned64BitRangeAndNotNaN)
{
    // The lower limit -2^63 belongs to the range, the upper limit 2^63 does not, just as in a
    // signed 64-bit integer.
    EXPECT_TRUE(IsIntegralFloat(-9223372036854775808.0));
    EXPECT_FALSE(IsIntegralFloat(9223372036854775808.0));
    // The nearest double below 2^63 is 1024 smaller, and the nearest one below -2^63 is 2048 away.
    // A double cannot hold 2^63 - 1, so these neighbours are the closest possible tests of the
    // limits.
    EXPECT_TRUE(IsIntegralFloat(std::nextafter(9223372036854775808.0, 0.0)));
    EXPECT_FALSE(IsIntegralFloat(std::nextafter(-9223372036854775808.0, -1e300)));
    EXPECT_FALSE(IsIntegralFloat(0.5));
    EXPECT_TRUE(IsIntegralFloat(-0.0));
    EXPECT_FALSE(IsIntegralFloat(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(IsIntegralFloat(std::numeric_limits<double>::infinity()));
}

TEST(IsSafeIntegerTest, EndsAtTwoTo53BothWays)
{
    // 2^53 is 9007199254740992. The next integer, 9007199254740993, falls halfway between two
    // doubles and is rounded back to 2^53.
    constexpr qint64 twoTo53 = qint64(1) << 53;
    EXPECT_TRUE(IsSafeInteger(twoTo53));
    EXPECT_FALSE(IsSafeInteger(twoTo53 + 1));
    EXPECT_TRUE(IsSafeInteger(-twoTo53));
    EXPECT_FALSE(IsSafeInteger(-twoTo53 - 1));
    // The test is what a double holds: 2^53 + 1 is the first integer it rounds.
    EXPECT_NE(qint64(double(twoTo53 + 1)), twoTo53 + 1);
}

TEST(PossibleStorageClassesTest, NamesTheClassesInTheirFixedOrder)
{
    // INTEGER is missing because a REAL column turns integers into reals, while a TEXT column
    // turns both kinds of number into text. Text and blobs remain possible in both, as only a
    // STRICT column refuses values.
    EXPECT_EQ(StorageClassSetToStr(PossibleStorageClasses(MakeColumnTypeWord(afReal, stNone))),
              "REAL, TEXT, BLOB, NULL");
    EXPECT_EQ(StorageClassSetToStr(PossibleStorageClasses(MakeColumnTypeWord(afText, stNone))),
              "TEXT, BLOB, NULL");
    EXPECT_EQ(StorageClassSetToStr(PossibleStorageClasses(MakeColumnTypeWord(afInteger, stInt))),
              "INTEGER, NULL");
    EXPECT_EQ(StorageClassSetToStr(PossibleStorageClasses(MakeColumnTypeWord(afNumeric, stAny))),
              "INTEGER, REAL, TEXT, BLOB, NULL");
    EXPECT_EQ(StorageClassSetToStr({}), "");
    // 5 and 4 are the type codes of SQLite's C interface for NULL and BLOB.
    EXPECT_EQ(SQLiteTypeToStorageClass(5), scNull);
    EXPECT_EQ(SQLiteTypeToStorageClass(4), scBlob);
}

// --- values typed by the user -------------------------------------------------------

TEST(ParseSQLiteValueTest, ReadsEachClassOrNamesTheProblem)
{
    // Both hexadecimal prefixes are accepted for integers: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ParseSQLiteValue(scInteger, QStringLiteral("0x1F")).AsInt, 31);
    EXPECT_EQ(ParseSQLiteValue(scInteger, QStringLiteral("$1F")).AsInt, 31);
    EXPECT_EQ(ParseSQLiteValue(scInteger, QStringLiteral(" 12 ")).AsInt, 12);
    EXPECT_EQ(ParseSQLiteValue(scInteger, QStringLiteral("1.5")).Problem, vpNotAnInteger);
    EXPECT_EQ(ParseSQLiteValue(scReal, QStringLiteral("abc")).Problem, vpNotAReal);
    // Blanks between the digits are dropped and every two digits make a byte. An odd number of
    // digits is refused, and so is the 0x prefix that the integer class accepts.
    EXPECT_EQ(ParseSQLiteValue(scBlob, QStringLiteral("0A ff")).AsBytes, QByteArray("\x0A\xFF"));
    EXPECT_EQ(ParseSQLiteValue(scBlob, QStringLiteral("ABC")).Problem, vpNotHexBytes);
    EXPECT_EQ(ParseSQLiteValue(scBlob, QStringLiteral("0x1F")).Problem, vpNotHexBytes);
    // An empty text is a valid blob of zero bytes, not a problem.
    const TSQLiteValue empty = ParseSQLiteValue(scBlob, QString());
    EXPECT_TRUE(empty.Ok());
    EXPECT_TRUE(empty.AsBytes.isEmpty());
    EXPECT_TRUE(ParseSQLiteValue(scText, QStringLiteral("\x01")).Ok());
}

// QLocale() takes the default locale at the time the fixture is built, before the test body
// changes it. Without the reset in TearDown, later tests in the same process would read numbers by
// German rules.
class UserLocaleTest : public testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_F(UserLocaleTest, ARealWithADecimalCommaNeedsTheUsersComma)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(ParseSQLiteValue(scReal, QStringLiteral("1,5")).Problem, vpNotAReal);
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(ParseSQLiteValue(scReal, QStringLiteral("1,5")).AsFloat, 1.5);
    // The point keeps working under a locale with a decimal comma; the comma is accepted in
    // addition, not instead.
    EXPECT_EQ(ParseSQLiteValue(scReal, QStringLiteral("2.25")).AsFloat, 2.25);
    // SQLite itself reads no comma, so the text of a comma number is no number to it.
    TSQLiteStorageClass kept = scNull;
    EXPECT_TRUE(TryGetStoredClass(MakeColumnTypeWord(afInteger, stNone), scText,
                                  QStringLiteral("1,5"), 0, kept));
    EXPECT_EQ(kept, scText);
}

TEST(GetStorageOptionsTest, ListsEachKeptClassUnderItsFirstBoundClass)
{
    using Options = std::vector<TSQLiteStorageOption>;
    // Each option pairs the class bound with the class kept. "123" bound as integer, real or text
    // ends up as INTEGER each time, so only the first of them is listed. BLOB is absent because
    // three digits do not make whole bytes.
    EXPECT_EQ(GetStorageOptions(GetColumnTypeInfo(QStringLiteral("INTEGER"), false),
                                QStringLiteral("123")),
              (Options{{scInteger, scInteger}, {scNull, scNull}}));
    EXPECT_EQ(GetStorageOptions(GetColumnTypeInfo(QStringLiteral("TEXT"), false),
                                QStringLiteral("abc")),
              (Options{{scText, scText}, {scNull, scNull}}));
    // "AB12" is no number but has four hexadecimal digits, so it can be bound as text or as two
    // bytes.
    EXPECT_EQ(GetStorageOptions(GetColumnTypeInfo(QString(), false), QStringLiteral("AB12")),
              (Options{{scText, scText}, {scBlob, scBlob}, {scNull, scNull}}));
    // A STRICT INT column can keep neither the real 2.5 nor its text, which leaves NULL alone.
    EXPECT_EQ(GetStorageOptions(GetColumnTypeInfo(QStringLiteral("INT"), true),
                                QStringLiteral("2.5")),
              (Options{{scNull, scNull}}));
    // Bound as an integer, 12 is kept as a real, so REAL stands under scInteger and is not listed
    // again for scReal. The two digits also make one byte.
    EXPECT_EQ(GetStorageOptions(GetColumnTypeInfo(QStringLiteral("REAL"), false),
                                QStringLiteral("12")),
              (Options{{scInteger, scReal}, {scBlob, scBlob}, {scNull, scNull}}));
}

// The value parsed as the bound class, as an SQL literal of that class.
QString LiteralOf(TSQLiteStorageClass Bound, const QString &Text, const TSQLiteValue &Value)
{
    // Text is taken as typed; the other classes use the parsed value, because the typed form need
    // not be valid SQL, as with $1F.
    switch (Bound) {
    case scInteger:
        return QString::number(Value.AsInt);
    case scReal: {
        // 17 significant digits are enough to read back the same double. The value 12 is written
        // as "12" at first and becomes "12.0".
        const QString literal = QString::number(Value.AsFloat, 'g', 17);
        // Without a point or an exponent SQLite reads an integer.
        return literal.contains(u'.') || literal.contains(u'e') ? literal : literal + ".0";
    }
    case scText:
        return Jorv::System::QuotedStr(Text);
    case scBlob:
        return "x'" + QString::fromLatin1(Value.AsBytes.toHex()) + "'";
    default:
        return QStringLiteral("NULL");
    }
}

// The kept value as the preview writes it.
QString PreviewOfKept(const SQLiteOracle::Value &Kept)
{
    // The limits of 60 characters and 32 bytes have to match those in StoredValuePreview, or long
    // values would be cut at different places.
    switch (SQLiteTypeToStorageClass(Kept.Type)) {
    case scInteger:
        return QString::number(Kept.Integer);
    case scReal:
        return FloatToRoundTripStr(Kept.Real);
    case scText:
        return ShortVisibleText(Kept.Text, 60);
    case scBlob:
        return BytesToHexPreview(Kept.Blob, 32);
    default:
        return {};
    }
}

// Each listed option stored through a literal of its bound class: SQLite keeps the
// class the option names, and the value the preview shows.
TEST(StoredValuePreviewTest, ShowsWhatSQLiteKeeps)
{
    // The long blob has 34 bytes, two more than the preview shows, so it covers the cut as well.
    const struct
    {
        const char *Type;
        bool Strict;
        QString Text;
        // The preview shows a kept text as typed; SQLite keeps the text of the bound
        // number it was given.
        bool SQLiteRewritesText = false;
    } cases[] = {
        {"INTEGER", false, " 12 "},  {"INTEGER", false, "1e5"},  {"INTEGER", false, "0x1F"},
        {"INTEGER", false, "3.0"},   {"NUMERIC", false, "-7.25"}, {"REAL", false, "12"},
        {"REAL", false, "0.1"},      {"", false, "0a ff"},       {"TEXT", false, "abc"},
        {"INT", true, "4.0"},        {"REAL", true, "7"},        {"ANY", true, "1e3"},
        {"BLOB", true, "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF0011"},
        {"TEXT", false, "1.50", true},
    };
    SQLiteOracle oracle;
    int table = 0;
    for (const auto &c : cases) {
        const QString type = QString::fromLatin1(c.Type);
        // The options come from the code under test, so every class it offers for the text is
        // really stored and read back.
        for (const TSQLiteStorageOption option :
             GetStorageOptions(GetColumnTypeInfo(type, c.Strict), c.Text)) {
            const TSQLiteValue value = ParseSQLiteValue(option.Bound, c.Text);
            const std::string what =
                (type + u' ' + c.Text + u' ' + StorageClassToStr(option.Bound)).toStdString();
            // Each option gets a table of its own, so the SELECT without a condition finds just
            // the one value inserted.
            const QString name = QStringLiteral("p%1").arg(table++);
            const QString strict = c.Strict ? QStringLiteral(" STRICT") : QString();
            ASSERT_FALSE(
                oracle.Exec(QStringLiteral("CREATE TABLE %1(c %2)%3").arg(name, type, strict)));
            ASSERT_FALSE(oracle.Exec(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                         .arg(name, LiteralOf(option.Bound, c.Text, value))))
                << what;
            const auto kept = oracle.Query(QStringLiteral("SELECT c FROM %1").arg(name));
            ASSERT_TRUE(kept);
            EXPECT_EQ(SQLiteTypeToStorageClass(kept->Type), option.Stored) << what;
            const QString preview = StoredValuePreview(option, c.Text, value);
            // "1.50" bound as a real reaches the TEXT column as a number, and SQLite keeps the
            // text "1.5" while the preview shows "1.50". Bound as text it would stay unchanged,
            // which is why the condition looks at the bound class.
            if (c.SQLiteRewritesText && option.Stored == scText && option.Bound != scText)
                EXPECT_NE(preview, PreviewOfKept(*kept)) << what;
            else
                EXPECT_EQ(preview, PreviewOfKept(*kept)) << what;
        }
    }
}

TEST(StoredValuePreviewTest, TruncatesRealsIntoTheIntegerRange)
{
    // The pair is built by hand to force a conversion to an integer. Fractions are cut towards
    // zero, so -2.75 gives -2; values beyond the range stop at its nearest end, and NaN gives 0.
    const TSQLiteStorageOption fromReal{scReal, scInteger};
    TSQLiteValue value;
    value.AsFloat = -2.75;
    EXPECT_EQ(StoredValuePreview(fromReal, {}, value), "-2");
    value.AsFloat = 1e300;
    EXPECT_EQ(StoredValuePreview(fromReal, {}, value), "9223372036854775807");
    value.AsFloat = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(StoredValuePreview(fromReal, {}, value), "0");
    // A text goes through the same conversion after its blanks are trimmed, and one that is no
    // number gives 0.
    EXPECT_EQ(StoredValuePreview({scText, scInteger}, QStringLiteral(" -1e300 "), {}),
              "-9223372036854775808");
    EXPECT_EQ(StoredValuePreview({scText, scInteger}, QStringLiteral("abc"), {}), "0");
    EXPECT_EQ(StoredValuePreview({scText, scText}, QString(70, u'x'), {}),
              QString(60, u'x') + "...");
}

// --- text for one line --------------------------------------------------------------

TEST(OneLineTextTest, MakesControlCharactersAndBytesVisible)
{
    // TAB, CR, LF and NUL get a name in angle brackets; another control character such as 0x01
    // passes through unchanged.
    EXPECT_EQ(ShowControlChars(QStringLiteral("a\tb\r\nc") + QChar(0) + u'\x01'),
              QStringLiteral("a<TAB>b<CR><LF>c<NUL>\x01"));
    // The limit applies after the replacement: "ab<TAB>c" has 8 characters and is cut after 5, in
    // the middle of the name. A text exactly as long as the limit gets no dots.
    EXPECT_EQ(ShortVisibleText(QStringLiteral("ab\tc"), 5), "ab<TA...");
    EXPECT_EQ(ShortVisibleText(QStringLiteral("abc"), 3), "abc");

    const QByteArray forty(40, '\xAB');
    const QString pairs32 = QStringList(32, QStringLiteral("AB")).join(u' ');
    // The limit counts bytes, not characters. 0 means no limit, and the dots appear only if bytes
    // were left out, so 40 bytes with a limit of 40 are shown without them.
    EXPECT_EQ(BytesToHexPreview(forty, 32), pairs32 + " ...");
    EXPECT_EQ(BytesToHexPreview(forty, 0), QStringList(40, QStringLiteral("AB")).join(u' '));
    EXPECT_EQ(BytesToHexPreview(forty, 40), BytesToHexPreview(forty, 0));
    EXPECT_EQ(BytesToHexPreview({}, 32), "");

    EXPECT_EQ(RemoveWhitespace(QStringLiteral(" 0a\tF\r\n1 ")), "0aF1");
    // An empty text counts as hexadecimal, which matches the empty blob above; an odd number of
    // digits does not.
    EXPECT_TRUE(IsHexText(QString()));
    EXPECT_FALSE(IsHexText(QStringLiteral("0g")));
    EXPECT_FALSE(IsHexText(QStringLiteral("0A1")));
    EXPECT_EQ(HexDigitValue(u'f'), 15);
    // A character that is no hexadecimal digit gives 0, the same as the digit 0, so a caller has
    // to check the text beforehand.
    EXPECT_EQ(HexDigitValue(u'G'), 0);
}

TEST(DetectLineBreakTest, NamesTheOneKindInUse)
{
    // CR followed by LF counts as a single break, not as one of each kind. An empty result stands
    // both for mixed breaks and for a text without any.
    EXPECT_EQ(DetectLineBreak(QStringLiteral("a\r\nb\r\n")), "\r\n");
    EXPECT_EQ(DetectLineBreak(QStringLiteral("a\nb")), "\n");
    EXPECT_EQ(DetectLineBreak(QStringLiteral("a\rb\r")), "\r");
    EXPECT_EQ(DetectLineBreak(QStringLiteral("a\r\nb\nc")), "");
    EXPECT_EQ(DetectLineBreak(QStringLiteral("a\n\rb")), ""); // LF, then a CR alone
    EXPECT_EQ(DetectLineBreak(QStringLiteral("abc")), "");
}

} // namespace
