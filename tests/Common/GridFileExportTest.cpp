// The file run behind the grid's export commands: a Stop in the middle, a folder that
// takes no file and a full device each end without a file left and without success,
// with the system's reason and the file's name; for a text writer and for the writers
// that make their file aside first.

#include "Common/GridFileExport.h"
#include "Data/DatabaseTestSupport.h"
#include "Data/Export.h"
#include "Data/ExportODS.h"
#include "Data/ExportXLSX.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

using namespace Stelvane;
using namespace Jorv::Data;

namespace {

// StopMidway acts through the progress callback; the other faults act through the target path,
// which is prepared before the export starts.
enum class TFault { None, StopMidway, MissingFolder, ReadOnlyFolder, FullDevice };

struct TGridFileExportCase
{
    const char *Name;
    // A factory, because test parameters have to be copyable and a unique_ptr is not; each run
    // also gets a fresh exporter this way.
    std::function<std::unique_ptr<TDataSetExporter>()> Make;
    const char *Extension;
    TFault Fault;
};

class GridFileExportTest : public testing::TestWithParam<TGridFileExportCase>
{
protected:
    // Leaves an open query over 5000 rows, enough for several progress reports, so that a stop can
    // fall in the middle of the data.
    void SetUp() override
    {
        RegisterDataSetFieldClasses();
        const QString file = Dir.filePath(QStringLiteral("t.db"));
        const auto made = DatabaseTestSupport::Cli(
            file, QStringLiteral("create table t(n integer, s text);"
                                 "with recursive c(n) as (select 1 union all select n + 1 from c where n < 5000)"
                                 " insert into t select n, 'row ' || n from c;"));
        ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        Db = DatabaseTestSupport::NewConnection(file);
        Db->Open();
        Query = std::make_unique<Jorv::SQLite3::TDLQuery>();
        Query->SetDatabase(Db.get());
        Query->SetSQLText(QStringLiteral("select * from t"));
        Query->Open();
    }

    // The order of these members matters: they are destroyed in reverse, so the query goes before
    // the connection it points to, and the folder is removed only after the database in it has
    // been let go.
    QTemporaryDir Dir;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> Db;
    std::unique_ptr<Jorv::SQLite3::TDLQuery> Query;
};

// Prepares the target according to the fault, runs one export into it, and then checks three
// things: the result, what is left at the target, and the rows reported on the way.
TEST_P(GridFileExportTest, EndsWithTheFileWholeOrNone)
{
    const TGridFileExportCase &c = GetParam();
    // Permission bits do not hold back root, so the export would succeed and the case would fail
    // for no fault of the exporter.
    if (c.Fault == TFault::ReadOnlyFolder && geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    if (c.Fault == TFault::FullDevice && !QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QString target = Dir.filePath(QStringLiteral("out.") + QString::fromLatin1(c.Extension));
    switch (c.Fault) {
    case TFault::MissingFolder:
        target = Dir.filePath(QStringLiteral("missing/out.")) + QString::fromLatin1(c.Extension);
        break;
    case TFault::ReadOnlyFolder: {
        const QString folder = Dir.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Without the write bit the owner can still list and enter the folder but cannot create a
        // file in it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        target = folder + QStringLiteral("/out.") + QString::fromLatin1(c.Extension);
        break;
    }
    case TFault::FullDevice:
        // Every write to it fails as on a full disk; the link is what is removed.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), target));
        break;
    default:
        break;
    }
    std::unique_ptr<TDataSetExporter> exporter = c.Make();
    exporter->SetDataSet(Query.get());
    QList<qint64> reports;
    // Returning false asks for the stop. With reports at multiples of ProgressInterval, the first
    // one at 1000 rows or more must be the second, as checked below, so the interval has to lie
    // between 500 and 999.
    const TExportFileResult result = WriteExportFile(*exporter, target, {}, {}, [&](qint64 Rows) {
        reports.append(Rows);
        return !(c.Fault == TFault::StopMidway && Rows >= 1000);
    });
    if (c.Fault == TFault::None) {
        EXPECT_TRUE(result.Written) << result.Failure.toStdString();
        EXPECT_GT(QFileInfo(target).size(), 0);
        // The last report has to carry the full row count, even if that is not a multiple of the
        // interval.
        EXPECT_EQ(reports.last(), 5000);
        return;
    }
    EXPECT_FALSE(result.Written);
    // Both checks are needed: exists() follows a link to what it points at, while isSymLink() sees
    // the link itself, even a dangling one.
    EXPECT_FALSE(QFileInfo(target).exists() || QFileInfo(target).isSymLink()) << target.toStdString();
    switch (c.Fault) {
    case TFault::StopMidway:
        EXPECT_TRUE(result.Stopped);
        EXPECT_TRUE(result.Failure.isEmpty());
        // Stopped at the second report, not run to the end.
        EXPECT_EQ(reports.last(), 2 * TDataSetExporter::ProgressInterval);
        break;
    case TFault::FullDevice:
        EXPECT_FALSE(result.Stopped);
        // This is the system's English text for ENOSPC, the error that a write to /dev/full gives.
        EXPECT_TRUE(result.Failure.contains(QStringLiteral("No space left on device"))) << result.Failure.toStdString();
        break;
    // Reached by the missing and the read-only folder, where the message has to name the path that
    // could not be written.
    default:
        EXPECT_FALSE(result.Stopped);
        EXPECT_TRUE(result.Failure.contains(target)) << result.Failure.toStdString();
        break;
    }
}

std::unique_ptr<TDataSetExporter> MakeCsv() { return std::make_unique<TCSVExporter>(); }
std::unique_ptr<TDataSetExporter> MakeXlsx() { return std::make_unique<TXLSXExporter>(); }
std::unique_ptr<TDataSetExporter> MakeOds() { return std::make_unique<TODSExporter>(); }

// The last argument turns Name into the test's suffix, so names must be unique and made of letters
// and digits, with no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Runs, GridFileExportTest,
    testing::Values(TGridFileExportCase{"CsvWhole", MakeCsv, "csv", TFault::None},
                    TGridFileExportCase{"CsvStopped", MakeCsv, "csv", TFault::StopMidway},
                    TGridFileExportCase{"CsvMissingFolder", MakeCsv, "csv", TFault::MissingFolder},
                    TGridFileExportCase{"CsvReadOnlyFolder", MakeCsv, "csv", TFault::ReadOnlyFolder},
                    TGridFileExportCase{"CsvFullDevice", MakeCsv, "csv", TFault::FullDevice},
                    TGridFileExportCase{"XlsxWhole", MakeXlsx, "xlsx", TFault::None},
                    TGridFileExportCase{"XlsxStopped", MakeXlsx, "xlsx", TFault::StopMidway},
                    TGridFileExportCase{"XlsxMissingFolder", MakeXlsx, "xlsx", TFault::MissingFolder},
                    TGridFileExportCase{"XlsxFullDevice", MakeXlsx, "xlsx", TFault::FullDevice},
                    TGridFileExportCase{"OdsStopped", MakeOds, "ods", TFault::StopMidway},
                    TGridFileExportCase{"OdsFullDevice", MakeOds, "ods", TFault::FullDevice}),
    [](const testing::TestParamInfo<TGridFileExportCase> &info) { return std::string(info.param.Name); });

} // namespace
