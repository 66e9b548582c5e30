// What showing a user text costs once the language files are loaded: 3,000 look-ups of
// English texts in a 5,000-entry language file (the current language's), side by side
// with a bare QHash<QString, QString> of the same keys and texts.
//
//   BM_LocalizerLookups: TLocalizer::Localize of each text.
//   BM_TranslatorLookups: the road every tr() text takes, QCoreApplication::translate
//     into the installed localizer (which reads the English text from UTF-8 first).
//
// Each iteration also times the bare hash, outside its own timing, and reports the
// ratio of the two as "x_bare_qhash".

#include "BenchSupport.h"
#include "UI/Localization.h"

#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using LocalizationBenchClock = std::chrono::steady_clock;

constexpr int LocalizationBenchEntries = 5000;
constexpr int LocalizationBenchLookups = 3000;

QString LocalizationBenchEnglish(int i)
{
    return QStringLiteral("Cannot open the table number %1 because it is locked").arg(i);
}

QString LocalizationBenchGerman(int i)
{
    return QStringLiteral("Die Tabelle Nummer %1 ist gesperrt und kann nicht geöffnet werden").arg(i);
}

// The loaded localizer, the installed translator, the bare hash and the texts looked up.
struct TLocalizationBenchFixture
{
    std::unique_ptr<Jorv::UI::TLocalization> localization;
    QHash<QString, QString> bare;
    QStringList keys;
    QList<QByteArray> utf8Keys;

    TLocalizationBenchFixture()
    {
        BenchSupport::StartApplication("LocalizationBench");
        localization = std::make_unique<Jorv::UI::TLocalization>();
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("de.lng")));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        QString text = QStringLiteral("Language=Deutsch\r\n");
        for (int i = 0; i < LocalizationBenchEntries; ++i) {
            text += QStringLiteral("TextID=") + LocalizationBenchEnglish(i) + QStringLiteral("\r\n");
            text += QStringLiteral("Text=") + LocalizationBenchGerman(i) + QStringLiteral("\r\n");
            bare.insert(LocalizationBenchEnglish(i), LocalizationBenchGerman(i));
        }
        file.write(text.toUtf8());
        file.close();
        localization->Localizer().LoadLanguages({folder.path()});
        localization->Localizer().SetCurrentLanguage(QStringLiteral("Deutsch"));
        for (int i = 0; i < LocalizationBenchLookups; ++i) {
            keys.append(LocalizationBenchEnglish((i * 7919) % LocalizationBenchEntries));
            utf8Keys.append(keys.back().toUtf8());
        }
    }
};

TLocalizationBenchFixture &LocalizationBenchFixture()
{
    static TLocalizationBenchFixture fixture;
    return fixture;
}

double LocalizationBenchBareSeconds(const TLocalizationBenchFixture &f)
{
    const auto start = LocalizationBenchClock::now();
    qsizetype length = 0;
    for (const QString &key : f.keys)
        length += f.bare.value(key).size();
    benchmark::DoNotOptimize(length);
    return std::chrono::duration<double>(LocalizationBenchClock::now() - start).count();
}

template <typename Lookups>
void LocalizationBenchRun(benchmark::State &state, Lookups lookups)
{
    TLocalizationBenchFixture &f = LocalizationBenchFixture();
    qsizetype expected = 0;
    for (const QString &key : f.keys)
        expected += f.bare.value(key).size();
    if (lookups(f) != expected)
        state.SkipWithError("the localizer does not show the translations of the file");
    double localizedSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        const auto start = LocalizationBenchClock::now();
        benchmark::DoNotOptimize(lookups(f));
        localizedSeconds +=
            std::chrono::duration<double>(LocalizationBenchClock::now() - start).count();
        state.PauseTiming();
        bareSeconds += LocalizationBenchBareSeconds(f);
        state.ResumeTiming();
    }
    state.counters["x_bare_qhash"] = localizedSeconds / bareSeconds;
    state.SetItemsProcessed(state.iterations() * LocalizationBenchLookups);
}

void BM_LocalizerLookups(benchmark::State &state)
{
    LocalizationBenchRun(state, [](const TLocalizationBenchFixture &f) {
        const Jorv::UI::TLocalizer &localizer = *Jorv::UI::Localizer();
        qsizetype length = 0;
        for (const QString &key : f.keys)
            length += localizer.Localize(key).size();
        return length;
    });
}
BENCHMARK(BM_LocalizerLookups)->Unit(benchmark::kMicrosecond);

void BM_TranslatorLookups(benchmark::State &state)
{
    LocalizationBenchRun(state, [](const TLocalizationBenchFixture &f) {
        qsizetype length = 0;
        for (const QByteArray &key : f.utf8Keys)
            length += QCoreApplication::translate("Stelvane", key.constData()).size();
        return length;
    });
}
BENCHMARK(BM_TranslatorLookups)->Unit(benchmark::kMicrosecond);

void BM_LocalizationBareQHash(benchmark::State &state)
{
    TLocalizationBenchFixture &f = LocalizationBenchFixture();
    for (auto _ : state) {
        qsizetype length = 0;
        for (const QString &key : f.keys)
            length += f.bare.value(key).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * LocalizationBenchLookups);
}
BENCHMARK(BM_LocalizationBareQHash)->Unit(benchmark::kMicrosecond);

} // namespace
