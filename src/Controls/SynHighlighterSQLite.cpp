/*
 * Keeps one shared list of function names and hands it to the SQLite highlighters alive at the
 * time. A highlighter subscribes when built, takes the current names at once and unsubscribes when
 * destroyed. Changes inside BeginUpdate and EndUpdate are gathered into one round of
 * SetFunctionNames calls.
 */
#include "Controls/SynHighlighterSQLite.h"

namespace Jorv::Controls {

// ---------------------------------------------------------------- function list

TFunctionList::TFunctionList() = default;

TFunctionList::~TFunctionList() = default;

void TFunctionList::Assign(const QStringList &strings)
{
    FStrings = strings;
    Changed();
}

void TFunctionList::Add(const QString &name)
{
    FStrings.append(name);
    Changed();
}

void TFunctionList::Clear()
{
    FStrings.clear();
    Changed();
}

void TFunctionList::BeginUpdate()
{
    ++FUpdateCount;
}

void TFunctionList::EndUpdate()
{
    // Brackets nest and only the outermost end tells the subscribers: Begin, Clear, Add, Add, End
    // makes one round. An end without a begin is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate)
        Changed();
}

void TFunctionList::Changed()
{
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    FChangedInUpdate = false;
    // A subscriber may go while the others are told: work on a copy.
    const QList<TJorvSynSQLiteSyn *> subscribers = FSubscribers;
    for (TJorvSynSQLiteSyn *highlighter : subscribers) {
        // The copy may still point to a highlighter destroyed during this loop; the live list
        // tells.
        if (FSubscribers.contains(highlighter))
            highlighter->SetFunctionNames(FStrings);
    }
}

void TFunctionList::Subscribe(TJorvSynSQLiteSyn *highlighter)
{
    if (highlighter && !FSubscribers.contains(highlighter))
        FSubscribers.append(highlighter);
}

void TFunctionList::Unsubscribe(TJorvSynSQLiteSyn *highlighter)
{
    FSubscribers.removeAll(highlighter);
}

namespace {

// A plain bool has no destructor, so it can still be read after the holder is gone.
bool sqliteFunctionListAlive = false;

struct TSQLiteFunctionListHolder
{
    TSQLiteFunctionListHolder() { sqliteFunctionListAlive = true; }
    // Runs before List is destroyed, as members go after the destructor body.
    ~TSQLiteFunctionListHolder() { sqliteFunctionListAlive = false; }
    TFunctionList List;
};

TSQLiteFunctionListHolder &sqliteFunctionListHolder()
{
    static TSQLiteFunctionListHolder holder;
    return holder;
}

} // namespace

TFunctionList &FunctionList()
{
    return sqliteFunctionListHolder().List;
}

bool FunctionListExists()
{
    return sqliteFunctionListAlive;
}

// ---------------------------------------------------------------- highlighter

TJorvSynSQLiteSyn::TJorvSynSQLiteSyn(QObject *owner)
    : TJorvSynSQLSyn(owner)
{
    // The dialect comes first, so the names are set on a highlighter that is already SQLite's.
    SetSQLDialect(sqlSQLite);
    FunctionList().Subscribe(this);
    SetFunctionNames(FunctionList().Strings());
}

TJorvSynSQLiteSyn::~TJorvSynSQLiteSyn()
{
    // A highlighter may outlive the list at exit; calling FunctionList() then would reach a
    // destroyed object.
    if (FunctionListExists())
        FunctionList().Unsubscribe(this);
}

namespace {

// The comma expression runs both calls and yields true. Calling FunctionList() here builds the
// list during static initialisation, so it outlasts statics completed later.
const bool sqliteHighlighterRegistered =
    (RegisterPlaceableHighlighter(&TJorvSynSQLiteSyn::staticMetaObject), FunctionList(), true);

} // namespace

} // namespace Jorv::Controls
