/*
 * Estimates how far a database operation has come and how long it will still take. Each planned
 * step gets an expected tick count, from a ratio per page, and a cost in milliseconds per tick;
 * their product is the work that progress is measured in. BeginStep closes the running step and
 * starts the next, while the fraction and the remaining time are derived from the current tick
 * count. Finish measures the steps that ran, and Save blends the results into the settings, where
 * the next run finds them. Steps must be added before they begin.
 */
#include "Common/ProgressEstimate.h"

#include "UI/KeyValueSettingsIntf.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Stelvane {

namespace {

struct TDefaultRatio
{
    const char *Operation;
    double Ratio;
};

// Ticks per page of a first run, before anything was learned.
constexpr TDefaultRatio DefaultRatios[] = {
    {"IntegrityCheck", 5.8}, {"ForeignKeyCheck", 1.7}, {"SchemaCheck", 0},   {"IndexCheck", 4.2},
    {"Vacuum", 3.2},         {"VacuumInto", 3.2},      {"Reindex", 3.4},     {"Repair", 0.001},
    {"Recover", 0.001},      {"CompareDamage", 0},
};

const QString RatioPrefix = QStringLiteral("ProgressEstimate.");
const QString CostPrefix = QStringLiteral("ProgressEstimate.Cost.");

// Absent, empty, unreadable or not above 0: no value.
double ReadPositive(const QString &key)
{
    bool ok = false;
    const double value = Jorv::UI::KeyValueSettings()->GetValues(key).trimmed().toDouble(&ok);
    return ok && value > 0 ? value : 0;
}

// QString::number writes with a point whatever the locale.
void WriteNumber(const QString &key, double value)
{
    Jorv::UI::KeyValueSettings()->SetValues(key, QString::number(value, 'g', 15));
}

// Without an application object, every thread counts as the main one.
bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

qint64 SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// A unit count below 0 becomes 0, which makes every step estimate 0. An empty Clock selects the
// steady clock, which does not jump when the system time is changed.
TProgressEstimate::TProgressEstimate(qint64 AUnits, TClock Clock)
    : FClock(Clock ? std::move(Clock) : TClock(&SteadyMilliseconds)), FUnits(AUnits > 0 ? AUnits : 0)
{
    FStartMs = FClock();
}

qint64 TProgressEstimate::ElapsedMs() const
{
    return FClock() - FStartMs;
}

// With 1000 units, a ratio of 3.2 and a cost of 0.5, the step adds 3200 ticks to FTotal and 1600
// to FTotalWork.
void TProgressEstimate::AddStep(const QString &Operation)
{
    TStep step;
    step.Operation = Operation;
    // Halves to even, as the default rounding mode does.
    step.Estimate = qint64(std::nearbyint(LoadRatio(Operation) * double(FUnits)));
    step.Cost = CostFor(Operation);
    FTotal += step.Estimate;
    FTotalWork += double(step.Estimate) * step.Cost;
    const std::lock_guard guard(FLock);
    FSteps.push_back(step);
}

void TProgressEstimate::BeginStep(const QString &Operation)
{
    const qint64 ticks = Ticks();
    const qint64 now = ElapsedMs();
    const std::lock_guard guard(FLock);
    // Takes the first step of that name that has not begun, so an operation planned twice uses its
    // entries in order. A name that was not planned changes nothing.
    auto step = std::find_if(FSteps.begin(), FSteps.end(), [&](const TStep &s) {
        return s.StartedAt < 0 && s.Operation.compare(Operation, Qt::CaseInsensitive) == 0;
    });
    if (step == FSteps.end())
        return;
    step->StartedAt = ticks;
    step->StartedAtMs = now;
    // Books the ticks of the running step at its own cost before the weight changes: 3000 ticks at
    // 0.5 add 1500. A negative FCurrentFrom means that no step is running yet.
    if (FCurrentFrom >= 0)
        FDoneBase += double(ticks - FCurrentFrom) * FCurrentWeight;
    FCurrentWeight = step->Cost;
    FCurrentFrom = ticks;
}

// Replaces the work summed from the steps with the caller's own scale; from then on WorkDone
// answers ADone and ignores the ticks.
void TProgressEstimate::SetKnownProgress(double ADone, double ATotal)
{
    FKnown = true;
    FKnownDone = ADone;
    FTotalWork = ATotal;
}

void TProgressEstimate::Finish()
{
    // Set ahead of the return below, so that Fraction answers 1 even when there are no units to
    // learn from.
    FDone.store(true);
    if (FUnits == 0)
        return;
    const qint64 now = ElapsedMs();
    const qint64 ticks = Ticks();
    {
        const std::lock_guard guard(FLock);
        for (size_t i = 0; i < FSteps.size(); ++i) {
            const TStep &step = FSteps[i];
            if (step.StartedAt < 0)
                continue;
            // A step ends where the next one in the list began, or at this call if that one did
            // not begin. With 1000 units, 3000 ticks in 1500 ms give a ratio of 3.0 and a cost of
            // 0.5.
            const bool nextBegan = i + 1 < FSteps.size() && FSteps[i + 1].StartedAt >= 0;
            const qint64 stepTicks = (nextBegan ? FSteps[i + 1].StartedAt : ticks) - step.StartedAt;
            const qint64 stepMs = (nextBegan ? FSteps[i + 1].StartedAtMs : now) - step.StartedAtMs;
            if (stepTicks <= 0)
                continue;
            FMeasured.push_back({step.Operation, double(stepTicks) / double(FUnits),
                                 stepMs > 0 ? double(stepMs) / double(stepTicks) : 0.0});
        }
    }
    // On another thread the measurements stay in FMeasured until Save is called.
    if (OnMainThread())
        Save();
}

void TProgressEstimate::Save()
{
    // Emptying FMeasured first keeps a second Save from learning the same run twice.
    const std::vector<TMeasurement> pending = std::move(FMeasured);
    FMeasured.clear();
    for (const TMeasurement &m : pending)
        Learn(m.Operation, m.Ratio, m.Weight);
}

// The caller must hold FLock, because BeginStep changes the base, the start tick and the weight
// together.
double TProgressEstimate::WorkDoneLocked() const
{
    if (FCurrentFrom < 0)
        return FDoneBase;
    return FDoneBase + double(Ticks() - FCurrentFrom) * FCurrentWeight;
}

double TProgressEstimate::WorkDone() const
{
    if (FKnown)
        return FKnownDone;
    const std::lock_guard guard(FLock);
    return WorkDoneLocked();
}

// Answers -1 when there is no total to measure against. Until Finish the value stops at 0.99, even
// if the work exceeds its estimate.
double TProgressEstimate::Fraction() const
{
    if (FDone.load())
        return 1.0;
    if ((!FKnown && FTotal <= 0) || FTotalWork <= 0)
        return -1;
    return std::min(WorkDone() / FTotalWork, 0.99);
}

QString TProgressEstimate::ElapsedText() const
{
    return FormatDuration(ElapsedMs());
}

// Work per millisecond over a recent stretch, or 0 when that stretch is under 750 ms or shows no
// advance. Two marks move forward in turn: with frequent calls the older one trails by about two
// to four seconds, so the rate follows a change of speed without jumping at each call.
double TProgressEstimate::CurrentRate(qint64 NowMs, double Work)
{
    if (!FMarked) {
        FMarkMs = FNextMarkMs = NowMs;
        FMarkWork = FNextMarkWork = Work;
        FMarked = true;
        return 0;
    }
    if (NowMs - FNextMarkMs >= 2000) {
        FMarkMs = FNextMarkMs;
        FMarkWork = FNextMarkWork;
        FNextMarkMs = NowMs;
        FNextMarkWork = Work;
    }
    const qint64 span = NowMs - FMarkMs;
    if (span >= 750 && Work - FMarkWork > 0)
        return (Work - FMarkWork) / double(span);
    return 0;
}

QString TProgressEstimate::RemainingText()
{
    if (FDone.load())
        return {};
    const double fraction = Fraction();
    const qint64 now = ElapsedMs();
    const double done = WorkDone();
    // Called before the early return, so that the marks already exist when the first text is due.
    const double rate = CurrentRate(now, done);
    if (fraction < 0.02 || now < 2000)
        return {};
    if (!FKnown && done >= FTotalWork)
        return QStringLiteral("longer than expected");
    // With 1000 work left at a rate of 0.5, 2000 ms remain. Without a rate the average so far
    // decides: 5000 ms at a fraction of 0.25 give 20000 in total, so 15000 remain.
    qint64 remaining = rate > 0 ? qint64(std::llround((FTotalWork - done) / rate))
                                : qint64(std::llround(double(now) / fraction)) - now;
    remaining = std::max<qint64>(remaining, 1000);
    return QStringLiteral("about %1 remaining").arg(FormatDuration(remaining));
}

QString TProgressEstimate::WidestTimeText()
{
    // Gives "9:59:59"; durations of ten hours or more come out longer.
    return FormatDuration(35999000);
}

QStringList TProgressEstimate::RemainingTextCandidates()
{
    return {QStringLiteral("about %1 remaining").arg(WidestTimeText()), QStringLiteral("longer than expected")};
}

QString TProgressEstimate::FormatDuration(qint64 Milliseconds)
{
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Partial seconds are dropped: 65900 ms gives "1:05", and 3661000 ms gives "1:01:01".
    if (Milliseconds < 3600000)
        return QString::number(Milliseconds / 60000) + u':' + two((Milliseconds / 1000) % 60);
    return QString::number(Milliseconds / 3600000) + u':' + two((Milliseconds / 60000) % 60) + u':'
        + two((Milliseconds / 1000) % 60);
}

std::vector<TProgressEstimate::TStep> TProgressEstimate::Steps() const
{
    const std::lock_guard guard(FLock);
    return FSteps;
}

// A learned ratio wins over the built-in one. An operation with neither gets 0 and adds nothing to
// the total until a run has been measured.
double TProgressEstimate::LoadRatio(const QString &Operation)
{
    if (const double stored = ReadPositive(RatioPrefix + Operation); stored > 0)
        return stored;
    for (const TDefaultRatio &entry : DefaultRatios)
        if (Operation.compare(QLatin1String(entry.Operation), Qt::CaseInsensitive) == 0)
            return entry.Ratio;
    return 0;
}

double TProgressEstimate::LoadCost(const QString &Operation)
{
    return ReadPositive(CostPrefix + Operation);
}

double TProgressEstimate::AverageCost()
{
    double sum = 0;
    int count = 0;
    for (const TDefaultRatio &entry : DefaultRatios)
        if (const double cost = LoadCost(QLatin1String(entry.Operation)); cost > 0) {
            sum += cost;
            ++count;
        }
    // With no cost learned at all, 1.0 makes work equal to ticks.
    return count > 0 ? sum / count : 1.0;
}

double TProgressEstimate::CostFor(const QString &Operation)
{
    const double cost = LoadCost(Operation);
    return cost > 0 ? cost : AverageCost();
}

void TProgressEstimate::Learn(const QString &Operation, double Ratio, double Weight)
{
    if (Ratio <= 0)
        return;
    const double oldRatio = LoadRatio(Operation);
    // An old ratio of 3.2 and a measured 4.2 give 3.6, so one unusual run shifts the estimate only
    // partly. The old value may be the built-in default; a cost has none, so its first measurement
    // is stored unchanged.
    WriteNumber(RatioPrefix + Operation, oldRatio > 0 ? oldRatio * 0.6 + Ratio * 0.4 : Ratio);
    if (Weight <= 0)
        return;
    const double oldCost = LoadCost(Operation);
    WriteNumber(CostPrefix + Operation, oldCost > 0 ? oldCost * 0.6 + Weight * 0.4 : Weight);
}

} // namespace Stelvane
