/*
 * Rebuilds the page's lists of functions, collations and modules and works out where the functions
 * and collations come from. RefreshRoutines closes the three datasets, lets
 * CollectExtensionSources and CollectLibraryRoutines gather names in a TRoutineSources, and has
 * FillRoutineLists turn the connection's routines into row objects. Both collections must be
 * complete before the lists are filled, because a row's source is looked up once, when the row is
 * made. At the end the columns with nothing to show are hidden and the datasets opened again.
 */
#include "Common/DbPropertiesViewModel.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace Stelvane {

using Jorv::ObjectEditor::TBaseObjectDataSet;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TSQLiteRoutine;
using Jorv::SQLite3::TSQLiteRoutineKind;

// The working lists of one refresh: which extension files registered each routine
// (lower-cased name to files joined by ", ") and what the bare library has ("f:" or
// "c:" and the lower-cased name).
struct TStelvaneDbPropertiesViewModel::TRoutineSources
{
    QMap<QString, QString> Functions;
    QMap<QString, QString> Collations;
    QSet<QString> Library;

    // Each file once per name, in the order the extensions come.
    static void Add(QMap<QString, QString> &list, const QString &name, const QString &file)
    {
        const QString key = name.toLower();
        auto existing = list.find(key);
        if (existing == list.end()) {
            list.insert(key, file);
            return;
        }
        const QString separator = QStringLiteral(", ");
        // Both texts are wrapped in separators so that only whole file names match. With mymath.so
        // in the list, a plain search would find math.so inside it and leave that file out; ",
        // math.so, " does not occur in ", mymath.so, ". Case is ignored in the comparison, but the
        // name is stored as given.
        if (!(separator + existing->toLower() + separator).contains(separator + file.toLower() + separator))
            *existing += separator + file;
    }

    // An extension that registered the routine is named even where the bare library
    // has one of the same name; a routine neither has (made on the connection some
    // other way) has no source.
    QString Source(const QMap<QString, QString> &list, const QString &prefix, const QString &name) const
    {
        // The prefix keeps the kinds apart in the library's set, so a collation known as c:nocase
        // does not give a source to a function called nocase.
        const QString key = name.toLower();
        const QString files = list.value(key);
        if (!files.isEmpty())
            return files;
        return Library.contains(prefix + key) ? QCoreApplication::translate("Stelvane", "SQLite library")
                                              : QString();
    }
};

namespace {

// Re-enables a dataset's controls when the refresh ends, also by an error.
class TRoutineControlsDisabled
{
public:
    // The dataset is held by reference and must outlive this object.
    explicit TRoutineControlsDisabled(Jorv::System::TDataSet &dataSet) : FDataSet(dataSet)
    {
        FDataSet.DisableControls();
    }
    ~TRoutineControlsDisabled() { FDataSet.EnableControls(); }
    // A copy would enable the controls a second time for a single disabling.
    TRoutineControlsDisabled(const TRoutineControlsDisabled &) = delete;
    TRoutineControlsDisabled &operator=(const TRoutineControlsDisabled &) = delete;

private:
    Jorv::System::TDataSet &FDataSet;
};

QString routineKindText(TSQLiteRoutineKind kind)
{
    // Collations and modules do not get here, as FillRoutineLists puts them in lists of their own.
    // The default gives a kind the program does not know an empty text.
    switch (kind) {
    case Jorv::SQLite3::rkScalar:
        return QStringLiteral("Scalar");
    case Jorv::SQLite3::rkAggregate:
        return QStringLiteral("Aggregate");
    case Jorv::SQLite3::rkWindow:
        return QStringLiteral("Window");
    default:
        return {};
    }
}

void showRoutineField(Jorv::System::TDataSet &dataSet, const char *name, bool visible)
{
    if (Jorv::System::TField *field = dataSet.FindField(QString::fromLatin1(name)))
        field->SetVisible(visible);
}

} // namespace

void TStelvaneDbPropertiesViewModel::RefreshRoutines(QObject *)
{
    // May be null. The lists then stay empty, but the datasets are still opened, so the page shows
    // empty grids instead of the routines of an earlier connection.
    TDLSQLiteDatabase *connection = ConnectedConnection();
    TRoutineSources sources;
    // Declared in this order, the controls come back as modules, collations, functions.
    TRoutineControlsDisabled quietFunctions(*FFunctionsDataSet);
    TRoutineControlsDisabled quietCollations(*FCollationsDataSet);
    TRoutineControlsDisabled quietModules(*FModulesDataSet);
    // The datasets are closed before the item lists are cleared, so that none of them is open on
    // rows that are being removed.
    FFunctionsDataSet->Close();
    FCollationsDataSet->Close();
    FModulesDataSet->Close();
    FFunctionItems.Clear();
    FCollationItems.Clear();
    FModuleItems.Clear();
    CollectExtensionSources(sources);
    Jorv::SQLite3::TSQLiteLibraryCapabilities caps;
    if (connection) {
        caps = connection->Capabilities();
        CollectLibraryRoutines(*connection, sources.Library);
        FillRoutineLists(*connection, sources);
    }

    // One row with a source is enough to show the Source column; when all are empty the column is
    // hidden. Functions and collations are judged separately.
    bool anyFunctionSource = false;
    for (qsizetype i = 0; i < FFunctionItems.Count(); ++i)
        anyFunctionSource = anyFunctionSource || !FFunctionItems.Items(i)->Source().isEmpty();
    bool anyCollationSource = false;
    for (qsizetype i = 0; i < FCollationItems.Count(); ++i)
        anyCollationSource = anyCollationSource || !FCollationItems.Items(i)->Source().isEmpty();

    // The column attributes are applied first, so that the visibility set after them has the last
    // word.
    TBaseObjectDataSet::ApplyColumnAttributes(FFunctionsDataSet.get(), nullptr);
    Jorv::System::TDataSet &functions = *FFunctionsDataSet;
    // A column is shown only if the library's function list can report it, which depends on the
    // SQLite in use. The six flag columns share one capability and appear or vanish together.
    showRoutineField(functions, "Arguments", caps.Contains(Jorv::SQLite3::lcFunctionListArgCount));
    showRoutineField(functions, "Encoding", caps.Contains(Jorv::SQLite3::lcFunctionListEncoding));
    showRoutineField(functions, "BuiltIn", caps.Contains(Jorv::SQLite3::lcFunctionListBuiltin));
    showRoutineField(functions, "Source", anyFunctionSource);
    const bool flags = caps.Contains(Jorv::SQLite3::lcFunctionListFlags);
    for (const char *name : {"Deterministic", "DirectOnly", "Innocuous", "Subtype", "ResultSubtype", "SelfOrder"})
        showRoutineField(functions, name, flags);
    FFunctionsDataSet->Open();

    TBaseObjectDataSet::ApplyColumnAttributes(FCollationsDataSet.get(), nullptr);
    showRoutineField(*FCollationsDataSet, "Source", anyCollationSource);
    FCollationsDataSet->Open();

    TBaseObjectDataSet::ApplyColumnAttributes(FModulesDataSet.get(), nullptr);
    FModulesDataSet->Open();
}

void TStelvaneDbPropertiesViewModel::FillRoutineLists(TDLSQLiteDatabase &connection, TRoutineSources &sources)
{
    Jorv::SQLite3::TSQLiteRoutineList routines;
    connection.GetRoutines(routines);
    // Kind first (scalar, aggregate, window, collation, module, unknown), then the name
    // without case; equal keys keep their order.
    std::vector<const TSQLiteRoutine *> ordered;
    // These are plain pointers to objects that routines owns, so routines must live as long as
    // ordered does. Sorting the pointers leaves the owning list as it is.
    ordered.reserve(routines.size());
    for (const auto &routine : routines)
        ordered.push_back(routine.get());
    // Scalars Upper and abs with the aggregate avg come out as abs, Upper, avg. Because the sort
    // is stable, several entries of one function, say for different argument counts, stay in the
    // order the connection gave them.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TSQLiteRoutine *a, const TSQLiteRoutine *b) {
        if (a->Kind != b->Kind)
            return int(a->Kind) < int(b->Kind);
        return a->Name.toLower() < b->Name.toLower();
    });

    FFunctionItems.BeginUpdate();
    FCollationItems.BeginUpdate();
    FModuleItems.BeginUpdate();
    for (const TSQLiteRoutine *routine : ordered) {
        if (routine->Kind == Jorv::SQLite3::rkCollation) {
            auto *item = new TSQLiteCollationItem;
            item->SetName(routine->Name);
            item->SetSource(sources.Source(sources.Collations, QStringLiteral("c:"), routine->Name));
            FCollationItems.Add(item);
        } else if (routine->Kind == Jorv::SQLite3::rkModule) {
            auto *item = new TSQLiteNameItem;
            item->SetName(routine->Name);
            FModuleItems.Add(item);
        } else {
            // Routines of an unknown kind land here as well and are listed among the functions.
            auto *item = new TSQLiteRoutineItem;
            item->FKind = routineKindText(routine->Kind);
            item->FName = routine->Name;
            item->FArguments = routine->ArgCountText();
            item->FEncoding = routine->Encoding;
            item->FBuiltIn = routine->BuiltIn;
            // The library's own built-in flag decides first. Only without it are the extension
            // files searched and then the names found on the bare connection.
            item->FSource = routine->BuiltIn
                                ? QCoreApplication::translate("Stelvane", "SQLite library")
                                : sources.Source(sources.Functions, QStringLiteral("f:"), routine->Name);
            item->FDeterministic = routine->Deterministic();
            item->FDirectOnly = routine->DirectOnly();
            item->FInnocuous = routine->Innocuous();
            item->FSubtype = routine->Subtype();
            item->FResultSubtype = routine->ResultSubtype();
            item->FSelfOrder = routine->SelfOrder1();
            FFunctionItems.Add(item);
        }
    }
    FModuleItems.EndUpdate();
    FCollationItems.EndUpdate();
    FFunctionItems.EndUpdate();
}

// What the library has on a connection no extension reaches: a private in-memory
// database opened while the automatic extensions are suspended.
void TStelvaneDbPropertiesViewModel::CollectLibraryRoutines(TDLSQLiteDatabase &connection, QSet<QString> &list)
{
    // No exception leaves this method: a failure empties the set, dropping names already
    // collected, and the refresh goes on without them.
    try {
        Jorv::SQLite3::TSQLite3Driver *driver = connection.SQLite3Driver();
        TDLSQLiteDatabase bare;
        // The private database uses the same driver as the page's connection, so it is the same
        // library that answers.
        bare.SetSQLite3Driver(driver);
        bare.SetFileName(QStringLiteral(":memory:"));
        // The suspension is made on the driver, not on this one database, so it lasts only for the
        // opening and is lifted on both paths. Left in place, it would keep the automatic
        // extensions from later connections of the driver.
        driver->sqlite3drv_suspend_auto_extensions();
        try {
            bare.Open();
        } catch (...) {
            driver->sqlite3drv_resume_auto_extensions();
            throw;
        }
        driver->sqlite3drv_resume_auto_extensions();
        Jorv::SQLite3::TSQLiteRoutineList routines;
        bare.GetRoutines(routines);
        // A function Upper is stored as f:upper and a collation NOCASE as c:nocase, the form that
        // Source looks up. Modules are left out because their rows have no source.
        for (const auto &routine : routines) {
            if (routine->Kind == Jorv::SQLite3::rkCollation)
                list.insert(QStringLiteral("c:") + routine->Name.toLower());
            else if (routine->Kind != Jorv::SQLite3::rkModule)
                list.insert(QStringLiteral("f:") + routine->Name.toLower());
        }
    } catch (...) {
        // Without it no routine is named as the library's unless the library says so.
        list.clear();
    }
}

void TStelvaneDbPropertiesViewModel::CollectExtensionSources(TRoutineSources &sources)
{
    TDLSQLiteDatabase *connection = ConnectedConnection();
    if (!connection) {
        FExtensions->Clear();
        return;
    }
    try {
        // The cast gives null for a connection that is not a TDLSQLiteDatabaseExt, and the page's
        // TConnectionExtensionList then ends up empty.
        FExtensions->Update(qobject_cast<Jorv::SQLite3::TDLSQLiteDatabaseExt *>(connection));
    } catch (...) {
        // Shown once; the sources come from what the list had.
        FPrompts->ShowError(Jorv::System::ExceptionMessage(std::current_exception()));
    }
    for (const DbPropertiesPage::TExtensionRoutines &extension : FExtensions->Extensions()) {
        // Only the name without its folder is kept, so /opt/ext/math.so appears as math.so, and
        // files of the same name in two folders count as one in Add.
        const QString file = QFileInfo(extension.FileName).fileName();
        for (const QString &function : extension.Functions)
            TRoutineSources::Add(sources.Functions, function, file);
        for (const QString &collation : extension.Collations)
            TRoutineSources::Add(sources.Collations, collation, file);
    }
}

} // namespace Stelvane
