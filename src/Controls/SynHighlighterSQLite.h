#pragma once

#include "Controls/SynHighlighterSQL.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace Jorv::Controls {

class TJorvSynSQLiteSyn;

// The names that SQLite highlighters paint as functions: those of the current database,
// its extensions' included, followed by its collations. Every SQLite highlighter
// subscribes for its whole life; a change reaches each subscriber, in subscription
// order, unless an update bracket is open, so a list replaced inside one bracket
// rebuilds each highlighter once.
class TFunctionList : public QObject
{
    Q_OBJECT

public:
    TFunctionList();
    ~TFunctionList() override;

    const QStringList &Strings() const { return FStrings; }
    qsizetype Count() const { return FStrings.size(); }
    void Assign(const QStringList &strings);
    void Add(const QString &name);
    void Clear();

    void BeginUpdate();
    void EndUpdate();

    void Subscribe(TJorvSynSQLiteSyn *highlighter);
    void Unsubscribe(TJorvSynSQLiteSyn *highlighter);

private:
    void Changed();

    QStringList FStrings;
    QList<TJorvSynSQLiteSyn *> FSubscribers;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
};

// The one function list; it lives until the program ends.
TFunctionList &FunctionList();
// False once the list has been freed at exit.
bool FunctionListExists();

// The SQL highlighter every editor of the program gets: the SQLite dialect with the
// current database's functions.
class TJorvSynSQLiteSyn : public TJorvSynSQLSyn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvSynSQLiteSyn(QObject *owner = nullptr);
    ~TJorvSynSQLiteSyn() override;
};

} // namespace Jorv::Controls
