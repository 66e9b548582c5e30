#pragma once

// The search for a value in the rows of a grid, owned by the main view model. This
// first form holds no search yet.

#include <QObject>

namespace Jorv::Controls {

class TDataSearch : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TDataSearch(QObject *owner = nullptr);
    ~TDataSearch() override;
};

} // namespace Jorv::Controls
