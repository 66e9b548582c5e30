#pragma once

// The data page's view: the rows of the chosen table or view with a refresh button.
// A thin form that binds everything the data page's factory binds; the page's own work
// replaces what is missing.

#include "Controls/Button.h"
#include "View/ResultsView.h"

namespace Stelvane {

class TStelvaneDataView : public TStelvaneResultsView
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TJorvButton *RefreshButton READ RefreshButton)

public:
    Q_INVOKABLE explicit TStelvaneDataView(QWidget *owner);
    ~TStelvaneDataView() override;

    Jorv::Controls::TJorvButton *RefreshButton() const { return FRefreshButton; }

    Q_INVOKABLE void RefreshBegins(QObject *sender);
    Q_INVOKABLE void RefreshEnds(QObject *sender);

private:
    Jorv::Controls::TJorvButton *FRefreshButton; // Owned, as a child.
};

} // namespace Stelvane
