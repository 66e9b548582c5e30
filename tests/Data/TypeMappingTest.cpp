/*
 * Checks the translation between the type names declared in SQL and the program's field types, in
 * both directions. Names are read into a field type with size and scale, and field types are
 * written back as names, mostly against the shared built-in list or a shortened copy of it. Where
 * a substitute name is written, a real SQLite is asked whether the column would still behave the
 * same. The later tests cover the editable list: its change notices, its sorting, and its trips
 * through the plain list and through JSON.
 */
#include "QtPrinters.h"

#include "Data/DbCommon/TypeMapping.h"
#include "Data/DbCommon/TypeMappingExt.h"
#include "SQLiteOracle.h"
#include "System/JSONSerialization.h"
#include "System/Platform/Exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

namespace TypeMappingTests {

using namespace Jorv::DbCommon;
using namespace Jorv::System::FieldTypes;
using Jorv::System::TFieldType;

// Other exception types are not caught here and end the test through GoogleTest. When nothing is
// raised, the marker text comes back, so a missing exception shows as an ordinary mismatch of
// texts.
QString messageRaisedBy(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Jorv::System::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

// A list like the built-in one without the named declared types.
void removeDeclaredTypes(TDLTypeMappings &mappings, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        // Runs from the end because a deletion moves the later items down by one; going forwards
        // would skip the item after each deleted one. The comparison respects case.
        for (qsizetype i = mappings.Count() - 1; i >= 0; --i) {
            if (mappings.Items(i).DeclaredType() == QLatin1String(name))
                mappings.Delete(i);
        }
    }
}

TEST(SQLStrToDataTypeTest, ReadsNameSizeAndScaleAndFallsBackByAffinityWords)
{
    struct Case
    {
        const char *declared;
        TFieldType type;
        int size;
        int scale;
    };
    // A scale of -1 means that none was written, while a missing or unreadable size is 0, as for
    // NUMERIC(x). NVARCHAR(8000) is still a string, but NVARCHAR(10000) turns into a memo and
    // loses its size, whereas CLOB keeps 100000. FLOATING POINT becomes an integer type because
    // POINT contains INT.
    const Case cases[] = {
        {"VARCHAR(100)", ftWideString, 100, -1},
        {"NVARCHAR(8000)", ftWideString, 8000, -1},
        {"NVARCHAR(10000)", ftWideMemo, 0, -1},
        {"CLOB(100000)", ftWideMemo, 100000, -1},
        {"DECIMAL(10, 2)", ftFloat, 10, 2},
        {"DECIMAL(10)", ftFloat, 10, -1},
        {" varchar ( 20 ) ", ftWideString, 20, -1},
        {"datetime", ftDateTime, 0, -1},
        {"MYTYPE", ftWideString, 0, -1},
        {"UNSIGNED BIG INT", ftLargeint, 0, -1},
        {"FLOATING POINT", ftLargeint, 0, -1},
        {"CHARACTER VARYING(255)", ftWideString, 255, -1},
        {"LONGBLOB", ftBlob, 0, -1},
        {"DOUBLE UNSIGNED", ftFloat, 0, -1},
        {"", ftWideString, 0, -1},
        {"NUMERIC(x)", ftFloat, 0, -1},
    };
    for (const Case &c : cases) {
        TFieldType type = ftUnknown;
        // No case expects -99, so an output argument that the call leaves unwritten is noticed.
        int size = -99;
        int scale = -99;
        DefaultTypeMappings().SQLStrToDataType(QString::fromLatin1(c.declared), type, size, scale);
        EXPECT_EQ(FieldTypeName(type), FieldTypeName(c.type)) << c.declared;
        EXPECT_EQ(size, c.size) << c.declared;
        EXPECT_EQ(scale, c.scale) << c.declared;
    }

    QString name, size, scale;
    // This overload only splits the text: the blank after the comma stays in the scale, giving "
    // 2" and not "2".
    TDLTypeMappings::SQLStrToDataType(QStringLiteral("DECIMAL(10, 2)"), name, size, scale);
    EXPECT_EQ(name + u'|' + size + u'|' + scale, QStringLiteral("DECIMAL|10| 2"));

    // Three ways to break the parentheses: text after the closing one, no closing one, and a
    // closing one before the opening one.
    for (const char *broken : {"VARCHAR(10) NOT NULL", "VARCHAR(10", "CHAR)(1)"}) {
        // Here size and scale are the QString variables declared above, not the integers of the
        // loop.
        EXPECT_EQ(messageRaisedBy([&] {
                      TFieldType type = ftUnknown;
                      DefaultTypeMappings().SQLStrToDataType(QString::fromLatin1(broken), type,
                                                             size, scale);
                  }),
                  QStringLiteral("Error reading field size"))
            << broken;
    }
}

TEST(SQLStrToDataTypeTest, KeepsTheCallersTypeWhenNothingMapsButNeverANarrowString)
{
    // With no mappings at all, neither the list nor a fallback picks a type, so what the caller
    // passed in decides the result.
    const TDLTypeMappings empty;
    struct Case
    {
        const char *declared;
        TFieldType passed;
        TFieldType expected;
    };
    // ftInteger survives although the name says VARCHAR. The narrow types are widened instead:
    // ftString becomes ftWideString, or ftWideMemo when the size is 9000, and ftMemo becomes
    // ftWideMemo.
    const Case cases[] = {
        {"VARCHAR(20)", ftInteger, ftInteger},
        {"VARCHAR(20)", ftString, ftWideString},
        {"VARCHAR(9000)", ftString, ftWideMemo},
        {"MEMO", ftMemo, ftWideMemo},
    };
    for (const Case &c : cases) {
        TFieldType type = c.passed;
        int size = 0, scale = 0;
        empty.SQLStrToDataType(QString::fromLatin1(c.declared), type, size, scale);
        EXPECT_EQ(FieldTypeName(type), FieldTypeName(c.expected)) << c.declared;
    }
}

TEST(DataTypeToSQLStrTest, WritesTheBuiltInNameOrAListedOneOfTheSameAffinity)
{
    struct Case
    {
        const char *removed; // from the built-in list; "" for none
        TFieldType type;
        int size;
        int scale;
        bool legacy;
        const char *expected;
    };
    // The first rows use the full list; there the legacy flag changes REAL to FLOAT, and a size is
    // written with its scale only if the scale is above zero, so 50 and 0 give TEXT(50). The last
    // rows take away the usual name, and another listed name has to stand in, such as BOOL for
    // BOOLEAN.
    const Case cases[] = {
        {"", ftInteger, 0, 0, false, "INTEGER"},
        {"", ftAutoInc, 0, 0, false, "INTEGER"},
        {"", ftFloat, 0, 0, false, "REAL"},
        {"", ftFloat, 0, 0, true, "FLOAT"},
        {"", ftBytes, 0, 0, false, "TEXT"},
        {"", ftString, 0, 0, false, "TEXT"},
        {"", ftWideString, 50, 0, false, "TEXT(50)"},
        {"", ftFloat, 10, 2, false, "REAL(10,2)"},
        {"", ftFloat, 10, -1, false, "REAL(10)"},
        {"", ftGuid, 0, 0, false, "GUID"},
        {"BOOLEAN", ftBoolean, 0, 0, false, "BOOL"},
        {"REAL", ftFloat, 0, 0, false, "DOUBLE"},
        {"INTEGER", ftSmallint, 0, 0, false, "INT"},
        {"TEXT", ftWideMemo, 0, 0, false, "CHAR"},
        {"DATETIME", ftDateTime, 0, 0, false, "TIMESTAMP"},
    };
    for (const Case &c : cases) {
        TDLTypeMappings mappings;
        // Works on a copy, since the default list is shared by the other tests and must keep its
        // items.
        mappings.Assign(DefaultTypeMappings());
        removeDeclaredTypes(mappings, {c.removed});
        // The overload with size and scale has no legacy argument, so the legacy column counts
        // only in rows where both numbers are zero.
        const QString written = c.size != 0 || c.scale != 0
                                    ? mappings.DataTypeToSQLStr(c.type, c.size, c.scale)
                                    : mappings.DataTypeToSQLStr(c.type, c.legacy);
        EXPECT_EQ(written, QLatin1String(c.expected)) << c.removed << " " << int(c.type);
    }

    // With both boolean names gone, the built-in name is written even though the list does not
    // contain it.
    TDLTypeMappings noBooleans;
    noBooleans.Assign(DefaultTypeMappings());
    removeDeclaredTypes(noBooleans, {"BOOLEAN", "BOOL"});
    EXPECT_EQ(noBooleans.DataTypeToSQLStr(ftBoolean, false), QStringLiteral("BOOLEAN"));
}

// Whatever built-in name the list lacks, the name written in its place makes SQLite give
// the column the affinity that the built-in name would have given it.
TEST(DataTypeToSQLStrTest, SQLiteGivesTheSubstituteTheBuiltInNamesAffinity)
{
    SQLiteOracle sqlite;
    // Remembers the answer for each declared name, because the loops below ask for the same few
    // names again and again.
    QMap<QString, QString> affinities;
    const auto affinityOf = [&](const QString &declared) {
        if (!affinities.contains(declared)) {
            // INTEGER makes both integers, NUMERIC only the integral one, REAL neither;
            // TEXT and BLOB keep the text's class or make it a BLOB.
            const auto kinds = sqlite.Query(QStringLiteral("select typeof(cast('1.5' as %1)) "
                                                           "|| ' ' || typeof(cast('1.0' as %1))")
                                                .arg(declared));
            // If the query fails, SQLite's error text takes the place of the affinity and is
            // compared like one.
            affinities[declared] = kinds ? kinds->Text : sqlite.LastError();
        }
        return affinities[declared];
    };
    // Each round starts from a fresh copy, so exactly one item is missing at a time, and every
    // field type is then tried against that gap.
    for (qsizetype removed = 0; removed < DefaultTypeMappings().Count(); ++removed) {
        TDLTypeMappings mappings;
        mappings.Assign(DefaultTypeMappings());
        mappings.Delete(removed);
        for (int value = ftUnknown; value <= ftSingle; ++value) {
            const auto type = TFieldType(value);
            // Static, so it does not depend on the shortened list and can serve as the reference.
            const QString builtIn = TDLTypeMappings::DefaultDataTypeToSQLStr(type, false);
            const QString written = mappings.DataTypeToSQLStr(type, false);
            EXPECT_EQ(affinityOf(written), affinityOf(builtIn))
                << "without " << DefaultTypeMappings().Items(removed).DeclaredType().toStdString()
                << ", " << FieldTypeName(type).toStdString() << " is written "
                << written.toStdString();
        }
    }
}

TEST(TypeMappingsTest, RaisesForADeclaredTypeAddedTwiceAndKnowsWhatItSupports)
{
    TDLTypeMappings mappings;
    // AddTypeMapping stores the name in upper case, and FindDeclaredType finds it in whatever case
    // it is asked for.
    mappings.AddTypeMapping(QStringLiteral("MyType"), ftBlob);
    ASSERT_NE(mappings.FindDeclaredType(QStringLiteral("mytype")), nullptr);
    EXPECT_EQ(mappings.Items(0).DeclaredType(), QStringLiteral("MYTYPE"));
    // The second name differs in case and carries another data type, yet still counts as a
    // duplicate. The count afterwards shows that nothing was added before the exception.
    EXPECT_THROW(mappings.AddTypeMapping(QStringLiteral("mytype"), ftWideString),
                 Jorv::System::EAssertionFailed);
    EXPECT_EQ(mappings.Count(), 1);

    TDLTypeMappingsExt settings;
    settings.AddTypeMapping(QStringLiteral("json"), ftWideString);
    EXPECT_THROW(settings.AddTypeMapping(QStringLiteral("JSON"), ftBlob),
                 Jorv::System::EAssertionFailed);
    // Unlike AddTypeMapping, this accepts a name that is already present and adds no second item.
    settings.EnsureTypeMapping(QStringLiteral("Json"), ftBlob);
    EXPECT_EQ(settings.Count(), 1);
    EXPECT_EQ(settings[0]->DeclaredType(), QStringLiteral("JSON"));

    const TDLTypeMappings &defaults = DefaultTypeMappings();
    // Only the wide text types are in the built-in list, which fits the rule above that reading a
    // declaration does not yield a narrow one.
    EXPECT_TRUE(defaults.SupportsDataType(ftWideMemo));
    EXPECT_FALSE(defaults.SupportsDataType(ftMemo));
    EXPECT_FALSE(defaults.SupportsDataType(ftString));
    EXPECT_EQ(defaults.FindDeclaredType(QStringLiteral("double precision"))->DataType(), ftFloat);
    EXPECT_EQ(defaults.FindDataType(ftGuid)->DeclaredType(), QStringLiteral("GUID"));
    // GetDeclaredTypes appends to the caller's list instead of replacing it: the 51 names are
    // "kept" plus 50 declared types.
    QStringList names{QStringLiteral("kept")};
    defaults.GetDeclaredTypes(names);
    EXPECT_EQ(names.size(), 51);
    EXPECT_EQ(names.first(), QStringLiteral("kept"));
    EXPECT_EQ(names.last(), QStringLiteral("ANY"));
}

TEST(FieldTypeNameTest, IsTheEnumNameWithoutFtAndReadsBackWithoutCase)
{
    EXPECT_EQ(FieldTypeName(ftWideString), QStringLiteral("WideString"));
    // Each name has to lead back to its own value after lower-casing, which also proves that no
    // two names differ only in case.
    for (int value = ftUnknown; value <= ftSingle; ++value) {
        const auto type = TFieldType(value);
        EXPECT_EQ(FieldTypeFromName(FieldTypeName(type).toLower()), type) << value;
    }
    // The ft prefix is not stripped when reading. Unknown and empty names give ftUnknown and raise
    // nothing.
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("ftWideString")), ftUnknown);
    EXPECT_EQ(FieldTypeFromName(QString()), ftUnknown);
}

// Collects notices as text in the order of their arrival: property names from a single item,
// action numbers from a list. Tests compare the whole sequence, so a surplus notice is caught as
// well as a missing one.
class TTypeMappingRecorder : public QObject
{
public:
    QStringList seen;
    void OnChanged(QObject *, const QString &name) { seen.append(name); }
    void OnList(Jorv::System::TJorvObjectListBase *, QObject *,
                Jorv::System::TJorvCollectionNotification action)
    {
        seen.append(QString::number(int(action)));
    }
};

TEST(TypeMappingExtTest, DisplayTypeWritesDataTypeByNameAndAnnouncesBoth)
{
    TDLTypeMappingExt item;
    TTypeMappingRecorder recorder;
    item.AddObserver({&recorder, &TTypeMappingRecorder::OnChanged});
    item.SetDisplayType(QStringLiteral("widestring"));
    EXPECT_EQ(item.DataType(), ftWideString);
    // Neither this call nor the next changes the value, so both have to stay silent.
    item.SetDisplayType(QStringLiteral("WideString"));
    item.SetDataType(ftWideString);
    item.SetDeclaredType(QStringLiteral("X"));
    item.SetDeclaredType(QStringLiteral("X"));
    // A change of case alone is a change and is announced, which explains the second DeclaredType
    // in the expected text.
    item.SetDeclaredType(QStringLiteral("x"));
    // An unknown name is not refused; it resets the data type to ftUnknown and sends both notices
    // again.
    item.SetDisplayType(QStringLiteral("no such type"));
    EXPECT_EQ(item.DataType(), ftUnknown);
    EXPECT_EQ(recorder.seen.join(u' '), QStringLiteral("DataType DisplayType DeclaredType "
                                                       "DeclaredType DataType DisplayType"));
}

TEST(TypeMappingExtTest, EnsuresSortsAndCarriesMappingsBetweenTheLists)
{
    TDLTypeMappingsExt settings;
    // Add keeps the name's case, unlike AddTypeMapping. The item "int" does not stand for INTEGER
    // either, so the next step still adds that one.
    settings.Add(new TDLTypeMappingExt(QStringLiteral("int"), ftInteger));
    settings.Add(new TDLTypeMappingExt(QStringLiteral("Money"), ftCurrency));
    settings.EnsureSQLiteTypeMappings();
    QStringList names;
    for (qsizetype i = 0; i < settings.Count(); ++i)
        names.append(settings[i]->DeclaredType());
    EXPECT_EQ(names.join(u' '), QStringLiteral("int Money INTEGER REAL TEXT BLOB ANY"));

    TTypeMappingRecorder recorder;
    settings.AddObserver({&recorder, &TTypeMappingRecorder::OnList});
    settings.Sort();
    names.clear();
    for (qsizetype i = 0; i < settings.Count(); ++i)
        names.append(settings[i]->DeclaredType());
    // Sorting ignores case: "int" comes before "INTEGER" as its shorter beginning, and "Money"
    // falls between INTEGER and REAL.
    EXPECT_EQ(names.join(u' '), QStringLiteral("ANY BLOB int INTEGER Money REAL TEXT"));
    // One bracket around the whole sort.
    EXPECT_EQ(recorder.seen.first(), QString::number(Jorv::System::vnBeginUpdate));
    EXPECT_EQ(recorder.seen.count(QString::number(Jorv::System::vnBeginUpdate)), 1);
    EXPECT_EQ(recorder.seen.last(), QString::number(Jorv::System::vnEndUpdate));

    // Through a connection's list and back, case and order as they were.
    TDLTypeMappings connection;
    settings.AssignTo(connection);
    TDLTypeMappingsExt back;
    back.Assign(connection);
    ASSERT_EQ(back.Count(), settings.Count());
    for (qsizetype i = 0; i < back.Count(); ++i) {
        EXPECT_EQ(back[i]->DeclaredType(), settings[i]->DeclaredType());
        EXPECT_EQ(back[i]->DataType(), settings[i]->DataType());
    }

    TDLTypeMappingsExt filled;
    // The lower-case name matches the built-in INTEGER, so the final count equals that of the
    // defaults, and the existing item keeps ftSmallint instead of being overwritten. A null source
    // is accepted.
    filled.Add(new TDLTypeMappingExt(QStringLiteral("integer"), ftSmallint));
    filled.EnsureFrom(nullptr);
    filled.EnsureFrom(&DefaultTypeMappings());
    EXPECT_EQ(filled.Count(), DefaultTypeMappings().Count());
    EXPECT_EQ(filled[0]->DataType(), ftSmallint);
}

TEST(TypeMappingExtTest, JSONSerializerWritesTheListAndReadsItBackByClassName)
{
    TDLTypeMappingsExt settings;
    settings.Assign(DefaultTypeMappings());
    settings.EnsureSQLiteTypeMappings();
    // A name in mixed case shows whether the JSON trip preserves case. The sort that follows
    // brings ANY to the front, where the checks on the first item expect it.
    settings[1]->SetDeclaredType(QStringLiteral("Int"));
    settings.Sort();

    const QString json = Jorv::System::ObjectToJSON(&settings);
    const QJsonObject first = QJsonDocument::fromJson(json.toUtf8())
                                  .object()[u"Value"][u"Items"][0].toObject();
    EXPECT_EQ(first[u"Type"].toString(), QStringLiteral("TDLTypeMappingExt"));
    EXPECT_EQ(first[u"Value"][u"DeclaredType"].toString(), QStringLiteral("ANY"));
    // JSON holds the full enum name with its ft prefix, not the short form that FieldTypeName
    // gives.
    EXPECT_EQ(first[u"Value"][u"DataType"].toString(), QStringLiteral("ftWideString"));

    TDLTypeMappingsExt read;
    // Loading must replace the old content; if this item survived, the count would be one too
    // high.
    read.Add(new TDLTypeMappingExt(QStringLiteral("STALE"), ftBlob));
    Jorv::System::LoadObjectFromJSON(json, &read);
    ASSERT_EQ(read.Count(), settings.Count());
    for (qsizetype i = 0; i < read.Count(); ++i) {
        EXPECT_EQ(read[i]->DeclaredType(), settings[i]->DeclaredType()) << i;
        EXPECT_EQ(read[i]->DataType(), settings[i]->DataType()) << i;
    }
}

} // namespace TypeMappingTests
