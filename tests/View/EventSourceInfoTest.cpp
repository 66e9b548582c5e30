/*
 * Checks that events with their own signatures, one for a dropped file and one for copied objects,
 * reach the targets bound to them by name. A source object exposes both events as properties, the
 * binding registry connects them to invokable methods of the targets, and the test then calls the
 * events as the source would. Targets write into a log shared per event, so the log shows both who
 * was called and in which order. The first target may remove the second one's binding in the
 * middle of a call, and the second must then be left out.
 */
#include "View/MainView.h"

#include "Binding/Action.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Stelvane::TCopyObjectsEvent;
using Stelvane::TFileEvent;

namespace {

// The property types are written with their namespace because moc records a type's name as it is
// spelled, and the lookup by name depends on it.
class TEventSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Stelvane::TFileEvent OnDropFile READ OnDropFile WRITE SetOnDropFile)
    Q_PROPERTY(Stelvane::TCopyObjectsEvent OnCopyObjects READ OnCopyObjects WRITE SetOnCopyObjects)

public:
    TFileEvent OnDropFile() const { return FOnDropFile; }
    void SetOnDropFile(const TFileEvent &value) { FOnDropFile = value; }
    TCopyObjectsEvent OnCopyObjects() const { return FOnCopyObjects; }
    void SetOnCopyObjects(const TCopyObjectsEvent &value) { FOnCopyObjects = value; }

    TFileEvent FOnDropFile;
    TCopyObjectsEvent FOnCopyObjects;
};

// Writes what each call brought into one shared log; may drop another target's binding.
class TEventTarget : public QObject
{
    Q_OBJECT

public:
    // The log is kept by reference and must outlive the target.
    TEventTarget(QString name, QStringList &log) : FName(std::move(name)), FLog(log) {}

    // The method is bound by its name as a string, which works only because Q_INVOKABLE puts it
    // into the meta-object.
    Q_INVOKABLE void Dropped(QObject *, const QString &fileName)
    {
        // The line is written before anything is unbound, so a target's own call is on record
        // whatever Unbind does.
        FLog << FName + u':' + fileName;
        if (Unbind)
            Unbind();
    }
    Q_INVOKABLE void Copied(QObject *, const QList<QObject *> &selection, QObject *source, QObject *target)
    {
        // With two selected objects the first target writes "1:2 from>to".
        FLog << u"%1:%2 %3>%4"_s.arg(FName).arg(selection.size()).arg(source->objectName(), target->objectName());
        if (Unbind)
            Unbind();
    }

    // Left empty, it does nothing. When set, it runs inside the target's own call, that is, while
    // the event is still being dispatched.
    std::function<void()> Unbind;

private:
    QString FName;
    QStringList &FLog;
};

// Log holds the lines expected from the file event. Those of the copy event are derived from them
// in the test.
struct TDispatchCase
{
    const char *Name;
    int Targets;
    bool FirstUnbindsSecond;
    QStringList Log;
};

class EventSourceInfo : public testing::TestWithParam<TDispatchCase>
{
protected:
    void SetUp() override { Stelvane::RegisterFileEventHandler(); }
};

} // namespace

TEST_P(EventSourceInfo, CallsTheTargetsStillBoundInBindingOrder)
{
    // The logs are declared before the targets that refer to them, so they are destroyed after
    // them.
    QStringList fileLog;
    QStringList copyLog;
    TEventSource source;
    QObject from;
    from.setObjectName(u"from"_s);
    QObject to;
    to.setObjectName(u"to"_s);
    std::vector<std::unique_ptr<TEventTarget>> fileTargets;
    std::vector<std::unique_ptr<TEventTarget>> copyTargets;
    Jorv::Binding::TActionBinding &bindings = Jorv::Binding::ActionBinding();
    for (int i = 0; i < GetParam().Targets; ++i) {
        fileTargets.push_back(std::make_unique<TEventTarget>(QString::number(i + 1), fileLog));
        copyTargets.push_back(std::make_unique<TEventTarget>(QString::number(i + 1), copyLog));
        bindings.Add(&source, u"OnDropFile"_s, fileTargets.back().get(), u"Dropped"_s);
        bindings.Add(&source, u"OnCopyObjects"_s, copyTargets.back().get(), u"Copied"_s);
    }
    if (GetParam().FirstUnbindsSecond) {
        // Index 1 exists because the case that sets this flag has two targets.
        fileTargets[0]->Unbind = [&] { bindings.Remove(&source, u"OnDropFile"_s, fileTargets[1].get(), u"Dropped"_s); };
        copyTargets[0]->Unbind = [&] {
            bindings.Remove(&source, u"OnCopyObjects"_s, copyTargets[1].get(), u"Copied"_s);
        };
    }
    // With no target bound, the event is called all the same and must simply do nothing.
    source.OnDropFile()(&source, u"a.db"_s);
    source.OnCopyObjects()(&source, {&from, &to}, &from, &to);
    EXPECT_EQ(fileLog, GetParam().Log);
    QStringList expectedCopies;
    // The part before the colon is the target's name, so "1:a.db" becomes "1:2 from>to". Both
    // events must thus call the same targets in the same order.
    for (const QString &line : GetParam().Log)
        expectedCopies << line.section(u':', 0, 0) + u":2 from>to"_s;
    EXPECT_EQ(copyLog, expectedCopies);
    // The registry outlives the test, so the entries of this local source are taken out before it
    // is destroyed.
    bindings.RemoveBindingsForObject(&source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventSourceInfo,
    testing::Values(TDispatchCase{"NoTarget", 0, false, {}},
                    TDispatchCase{"TwoTargets", 2, false, {u"1:a.db"_s, u"2:a.db"_s}},
                    TDispatchCase{"FirstUnbindsSecond", 2, true, {u"1:a.db"_s}}),
    [](const auto &info) { return std::string(info.param.Name); });

#include "EventSourceInfoTest.moc"
