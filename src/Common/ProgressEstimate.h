#pragma once

// How far a long database operation has come and how long it may still take, from a
// stream of anonymous ticks, and what each kind of operation costs, learned from every
// finished run and kept in the key/value settings between runs.
//
// Threads: the dialog's thread (the main thread) creates the estimator, adds the
// steps, reads the texts and finishes; a worker may Tick and BeginStep meanwhile. A
// reader may see a value one tick old.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace Stelvane {

class TProgressEstimate
{
public:
    // Milliseconds of a monotonic clock; only differences count.
    using TClock = std::function<qint64()>;

    struct TStep
    {
        QString Operation;
        qint64 Estimate = 0;     // expected ticks
        qint64 StartedAt = -1;   // ticks when the step began
        qint64 StartedAtMs = -1; // elapsed milliseconds when the step began
        double Cost = 1.0;       // milliseconds per tick, resolved when the step was added
    };
    struct TMeasurement
    {
        QString Operation;
        double Ratio = 0;  // ticks per unit
        double Weight = 0; // milliseconds per tick; 0 when not measurable
    };

    // A job of AUnits units (pages); 0 or less learns nothing. Without a clock the
    // steady clock is used.
    explicit TProgressEstimate(qint64 AUnits, TClock Clock = {});
    TProgressEstimate(const TProgressEstimate &) = delete;
    TProgressEstimate &operator=(const TProgressEstimate &) = delete;

    // All steps are added before the work starts.
    void AddStep(const QString &Operation);
    // The first step of that operation not yet begun; none left: nothing changes.
    void BeginStep(const QString &Operation);
    void Tick() { FTicks.fetch_add(1, std::memory_order_relaxed); }
    // The caller's own counts, in place of the steps' total.
    void SetKnownProgress(double ADone, double ATotal);
    // Takes the measurements; saves them when called on the main thread.
    void Finish();
    // Learns from the pending measurements; main thread only.
    void Save();

    double WorkDone() const;
    // 0..0.99 before Finish, 1 after, -1 when no fraction can be given.
    double Fraction() const;
    QString ElapsedText() const;
    // "about ... remaining", "longer than expected" or empty.
    QString RemainingText();
    static QString WidestTimeText();
    static QStringList RemainingTextCandidates();
    static QString FormatDuration(qint64 Milliseconds);

    qint64 Units() const { return FUnits; }
    qint64 Total() const { return FTotal; }
    qint64 Ticks() const { return FTicks.load(std::memory_order_relaxed); }
    std::vector<TStep> Steps() const;
    const std::vector<TMeasurement> &Measured() const { return FMeasured; }

    // The learned or built-in numbers, as the settings hold them now; main thread only.
    static double LoadRatio(const QString &Operation);
    static double LoadCost(const QString &Operation);

private:
    qint64 ElapsedMs() const;
    double WorkDoneLocked() const;
    static double AverageCost();
    static double CostFor(const QString &Operation);
    static void Learn(const QString &Operation, double Ratio, double Weight);
    double CurrentRate(qint64 NowMs, double Work);

    TClock FClock;
    qint64 FStartMs = 0;
    qint64 FUnits = 0;
    std::atomic<qint64> FTicks{0};
    qint64 FTotal = 0;
    // The step change of a worker and the main thread's reading of the work done.
    mutable std::mutex FLock;
    std::vector<TStep> FSteps;
    double FDoneBase = 0;
    double FCurrentWeight = 1.0;
    qint64 FCurrentFrom = -1;
    std::vector<TMeasurement> FMeasured;
    std::atomic<bool> FDone{false};
    // The rate window, read and written by RemainingText alone.
    qint64 FMarkMs = 0;
    double FMarkWork = 0;
    double FNextMarkWork = 0;
    qint64 FNextMarkMs = 0;
    bool FMarked = false;
    double FTotalWork = 0;
    bool FKnown = false;
    double FKnownDone = 0;
};

} // namespace Stelvane
