#pragma once

#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/TreeList.h"
#include "System/Platform/Method.h"

#include <QPointer>

#include <functional>

// The few controls of the windowed object editor that publish what its bindings need.

namespace Jorv::ObjectEditor {

// A dock panel that reports its resizes.
class TVclPanel : public Controls::TJorvPanel
{
    Q_OBJECT

public:
    explicit TVclPanel(QWidget *parent = nullptr);

    std::function<void()> OnResized;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The page list's width as a published property with its change event, so that it can
// be kept between runs (QWidget's own width cannot be written).
class TVclListWidth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnResize READ OnResize WRITE SetOnResize)

public:
    explicit TVclListWidth(TVclPanel *panel);

    int Width() const;
    void SetWidth(int value);
    System::TNotifyEvent OnResize() const { return FOnResize; }
    void SetOnResize(const System::TNotifyEvent &event) { FOnResize = event; }

private:
    QPointer<TVclPanel> FPanel; // Not owned: the parent.
    System::TNotifyEvent FOnResize;
};

// The page list: one column of page names; announces a new current page.
class TVclPageList : public Controls::TJorvTreeList
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TNotifyEvent OnSelectionChanged READ OnSelectionChanged WRITE
                   SetOnSelectionChanged)

public:
    explicit TVclPageList(QWidget *parent = nullptr);

    System::TNotifyEvent OnSelectionChanged() const { return FOnSelectionChanged; }
    void SetOnSelectionChanged(const System::TNotifyEvent &event) { FOnSelectionChanged = event; }

private:
    System::TNotifyEvent FOnSelectionChanged;
};

// The pages; the page control announces a new current tab itself (OnChange).
class TVclPageControl : public Controls::TJorvPageControl
{
    Q_OBJECT

public:
    explicit TVclPageControl(QWidget *parent = nullptr);
};

} // namespace Jorv::ObjectEditor
