// MakeThumbnail of 4000 x 3000 JPEGs, side by side with ImageMagick making the same
// thumbnails from the same files ("convert <file> -thumbnail 200x200 <out>.bmp", one
// process per file, limited to one thread as MakeThumbnail uses one).
//
// The files are made once per run in a temporary folder: a few distinct photos-like
// pictures (noise over gradients) copied under as many names as the run asks for
// (IMAGE_BENCH_COUNT, 200 unless set). Both sides read each file from there.

#include "BenchSupport.h"
#include "UI/ImageTools.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// QTemporaryDir removes its folder when destroyed, so Paths are usable only while this object
// lives. Keep the two together.
struct TImageBenchFiles
{
    QTemporaryDir Dir;
    QStringList Paths;
};

// An unset, non-numeric, zero or negative value gives 200: "abc" reads as 0 and falls back, while
// "12" gives 12.
int ImageBenchCount()
{
    const int count = qEnvironmentVariableIntValue("IMAGE_BENCH_COUNT");
    return count > 0 ? count : 200;
}

// True only if the process started, ended without a crash and returned 0. The thread limit goes
// ahead of the caller's arguments so that it is in force before a picture is read or made.
bool ImageBenchConvert(const QStringList &arguments)
{
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  QStringList{QStringLiteral("-limit"), QStringLiteral("thread"),
                              QStringLiteral("1")}
                      + arguments);
    return convert.waitForFinished(-1) && convert.exitStatus() == QProcess::NormalExit
           && convert.exitCode() == 0;
}

// The first caller pays for making the pictures and later callers get the same set. Both
// benchmarks call this before their timed loop, so the preparation is never measured.
const TImageBenchFiles &ImageBenchJpegs()
{
    static TImageBenchFiles *files = [] {
        auto *made = new TImageBenchFiles;
        const char *colours[] = {"gradient:navy-orange", "gradient:darkgreen-skyblue",
                                 "gradient:maroon-khaki", "gradient:black-white"};
        QStringList bases;
        for (const char *colour : colours) {
            const QString base = made->Dir.filePath(QStringLiteral("base-%1.jpg").arg(bases.size()));
            std::fprintf(stderr, "making %s...\n", qPrintable(base));
            // ImageMagick settings act on what follows them: -size must precede the gradient it
            // sizes, and -attenuate the noise it weakens.
            if (!ImageBenchConvert({QStringLiteral("-size"), QStringLiteral("4000x3000"),
                                    QLatin1String(colour), QStringLiteral("-attenuate"),
                                    QStringLiteral("0.4"), QStringLiteral("+noise"),
                                    QStringLiteral("Gaussian"), QStringLiteral("-quality"),
                                    QStringLiteral("90"), base})) {
                std::fprintf(stderr, "convert could not make %s\n", qPrintable(base));
                // Without every base picture there is nothing comparable to time, so the whole
                // program ends here.
                std::exit(1);
            }
            bases << base;
        }
        for (int i = 0; i < ImageBenchCount(); ++i) {
            // Numbers are padded to three digits and longer ones are kept whole, so names stay
            // distinct: 7 gives photo-007.jpg and 1000 gives photo-1000.jpg.
            const QString path = made->Dir.filePath(QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            // The four bases are used in turn: photo 5 is a copy of base 1.
            QFile::copy(bases[i % bases.size()], path);
            made->Paths << path;
        }
        return made;
    }();
    return *files;
}

// Carries the result of BM_MakeThumbnail to BM_ConvertThumbnail. It stays 0 when a filter leaves
// the first one out, and then no ratio is reported.
double ImageBenchOurSeconds = 0;

// The time covers reading each file as well as making its thumbnail, since convert reads its files
// too. 200 files in 4 seconds would report 20 ms_per_file.
void BM_MakeThumbnail(benchmark::State &State)
{
    BenchSupport::StartApplication("ImageToolsBench");
    const TImageBenchFiles &files = ImageBenchJpegs();
    Jorv::UI::TImageTools tools;
    for (auto _ : State) {
        QElapsedTimer timer;
        timer.start();
        int made = 0;
        for (const QString &path : files.Paths) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QByteArray thumbnail;
            // Adds up the results so that one comparison after the loop shows whether every file
            // gave a thumbnail.
            made += tools.MakeThumbnail(file.readAll(), thumbnail);
            benchmark::DoNotOptimize(thumbnail.data());
        }
        // Assigned and not summed, so it holds the last iteration's time; with Iterations(1) that
        // is the whole run.
        ImageBenchOurSeconds = timer.nsecsElapsed() / 1e9;
        if (made != files.Paths.size())
            State.SkipWithError("a picture gave no thumbnail");
    }
    State.counters["files"] = double(files.Paths.size());
    State.counters["ms_per_file"] = ImageBenchOurSeconds * 1000 / files.Paths.size();
}
BENCHMARK(BM_MakeThumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConvertThumbnail(benchmark::State &State)
{
    const TImageBenchFiles &files = ImageBenchJpegs();
    // Every conversion overwrites this one file, so the folder does not grow during the run.
    const QString out = files.Dir.filePath(QStringLiteral("thumb.bmp"));
    double seconds = 0;
    for (auto _ : State) {
        QElapsedTimer timer;
        timer.start();
        // The conversions run one after another, and each includes the start of its own process.
        for (const QString &path : files.Paths)
            if (!ImageBenchConvert({path, QStringLiteral("-thumbnail"),
                                    QStringLiteral("200x200"), out}))
                State.SkipWithError("convert failed");
        seconds = timer.nsecsElapsed() / 1e9;
    }
    State.counters["files"] = double(files.Paths.size());
    State.counters["ms_per_file"] = seconds * 1000 / files.Paths.size();
    // Above 1: MakeThumbnail is faster than ImageMagick.
    if (ImageBenchOurSeconds > 0)
        State.counters["convert_over_MakeThumbnail"] = seconds / ImageBenchOurSeconds;
}
// Benchmarks run in the order of registration, so this must stay below BM_MakeThumbnail for the
// ratio to have its divisor.
BENCHMARK(BM_ConvertThumbnail)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
