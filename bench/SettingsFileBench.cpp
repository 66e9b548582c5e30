// Saving the settings with 50 remembered databases holding 1 MB of layouts, beside dd
// writing the same bytes with fsync: both put the file on the disk, so the ratio shows
// what building the document and the one-step replacement cost over the bare write.

#include "BenchSupport.h"

#include "Common/Settings.h"
#include "Common/SettingsFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

void SettingsFileBenchRemember(Stelvane::TStelvaneSettings &settings)
{
    for (int i = 0; i < 50; ++i) {
        auto *item = new Stelvane::TDbCacheItem;
        item->SetFileName(QStringLiteral("/home/user/data/database-%1.db").arg(i));
        item->SetAliasName(QStringLiteral("database-%1").arg(i));
        // About 20 KB per database, with quotes and slashes to escape.
        QString layout;
        while (layout.size() < 20000)
            layout += QStringLiteral("<table name=\"orders/%1\" x=\"120\" y=\"48\"/>").arg(layout.size());
        item->SetLayout(layout);
        settings.DbCache().Add(item);
    }
}

double SettingsFileBenchDdMs(const QString &source, const QString &target)
{
    QElapsedTimer clock;
    clock.start();
    QProcess dd;
    dd.setStandardErrorFile(QProcess::nullDevice());
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=") + source, QStringLiteral("of=") + target,
                                    QStringLiteral("bs=4M"), QStringLiteral("conv=fsync")});
    dd.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e6;
}

void BM_SaveSettingsBesideDd(benchmark::State &state)
{
    const QDir folder(BenchSupport::ExecutableFolder());
    const QString file = folder.filePath(QStringLiteral("SettingsFileBenchData/Settings/Settings.json"));
    const QString copy = folder.filePath(QStringLiteral("SettingsFileBenchData/dd-copy.json"));
    Stelvane::TStelvaneSettings settings;
    SettingsFileBenchRemember(settings);
    Stelvane::WriteSettingsFile(settings, file);
    double saveMs = 0;
    double ddMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Stelvane::WriteSettingsFile(settings, file);
        saveMs += clock.nsecsElapsed() / 1e6;
        state.PauseTiming();
        ddMs += SettingsFileBenchDdMs(file, copy);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
    state.counters["save_ms"] = saveMs / double(state.iterations());
    state.counters["dd_ms"] = ddMs / double(state.iterations());
    state.counters["ratio"] = saveMs / ddMs;
}
BENCHMARK(BM_SaveSettingsBesideDd)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// The settings object reads the system's fonts, which needs a GUI application.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
