#pragma once

// The record navigator of the SQL page, the data page and the record editor: a row of
// buttons over a data source that move through, insert, edit, post, cancel, refresh and
// bookmark the records of its dataset. A handler of OnButtonClick may take a button's
// work over by clearing Continue.

#include "System/Platform/DataLink.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Method.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWidget>

#include <array>

class QHBoxLayout;
class QToolButton;

namespace Jorv::Controls {

// The buttons in the order the navigator shows them; the index is the ADefaultIndex
// of OnButtonClick.
enum TNavigatorButtonIndex : int {
    nbFirst = 0,
    nbPriorPage,
    nbPrior,
    nbNext,
    nbNextPage,
    nbLast,
    nbInsert,
    nbAppend,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
    nbSaveBookmark,
    nbGotoBookmark,
    nbFilter,
};
constexpr int NavigatorButtonKinds = 16;

// (Sender: the button collection, ADefaultIndex, Continue): clearing Continue keeps the
// navigator from doing the button's own work.
using TNavigatorButtonClickEvent = System::TMethod<QObject *, int, bool &>;

class TJorvDBNavigator;

// One button of the row.
class TJorvNavigatorButton : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    TJorvNavigatorButton(QToolButton *button, int index, QObject *owner);

    int Index() const { return FIndex; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);
    QString Hint() const;
    void SetHint(const QString &value);
    QToolButton *Control() const { return FButton; }

private:
    QToolButton *FButton; // Not owned: a child of the navigator.
    int FIndex;
    bool FVisible = true;
};

// The navigator's buttons and their click handling.
class TJorvDBNavigatorButtons : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TNavigatorButtonClickEvent OnButtonClick READ OnButtonClick WRITE SetOnButtonClick)

public:
    explicit TJorvDBNavigatorButtons(TJorvDBNavigator *navigator);

    TJorvNavigatorButton *Button(int index) const { return FButtons.at(static_cast<size_t>(index)); }
    TJorvNavigatorButton *First() const { return Button(nbFirst); }
    TJorvNavigatorButton *Append() const { return Button(nbAppend); }
    TJorvNavigatorButton *Delete() const { return Button(nbDelete); }
    TJorvNavigatorButton *Post() const { return Button(nbPost); }
    TJorvNavigatorButton *Filter() const { return Button(nbFilter); }

    TNavigatorButtonClickEvent OnButtonClick() const { return FOnButtonClick; }
    void SetOnButtonClick(const TNavigatorButtonClickEvent &value) { FOnButtonClick = value; }

    // As a press of the button: the handler first, then the button's own work unless
    // the handler cleared Continue.
    void ButtonClick(int index);

protected:
    virtual void DoButtonClick(int index, bool &continueDefault);

private:
    friend class TJorvDBNavigator;

    TJorvDBNavigator *FNavigator; // Not owned: the owner.
    std::array<TJorvNavigatorButton *, NavigatorButtonKinds> FButtons{}; // Owned, as children.
    TNavigatorButtonClickEvent FOnButtonClick;
};

class TJorvDBNavigator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(Jorv::Controls::TNavigatorButtonClickEvent OnButtonClick READ OnButtonClick WRITE SetOnButtonClick)
    Q_PROPERTY(bool ConfirmDelete READ ConfirmDelete WRITE SetConfirmDelete)
    Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)

public:
    Q_INVOKABLE explicit TJorvDBNavigator(QWidget *owner = nullptr);
    ~TJorvDBNavigator() override;

    System::TDataSource *DataSource() const;
    void SetDataSource(System::TDataSource *value);
    System::TDataSet *DataSet() const;
    TJorvDBNavigatorButtons *Buttons() const { return FButtons; }

    TNavigatorButtonClickEvent OnButtonClick() const { return FButtons->OnButtonClick(); }
    void SetOnButtonClick(const TNavigatorButtonClickEvent &value) { FButtons->SetOnButtonClick(value); }
    // The delete button asks before it deletes (on by default).
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool value) { FConfirmDelete = value; }
    // How many records the page buttons move.
    int PageSize() const { return FPageSize; }
    void SetPageSize(int value) { FPageSize = value > 0 ? value : 1; }

    // The number of button widths a navigator is given, whatever is visible.
    static int ButtonCount() { return 14; }
    // Makes every button as wide as it is high.
    void SetButtonSize(int size);

    // The button's own work on the dataset.
    void DoDefaultAction(int index);
    // Follows the dataset's state and position.
    void UpdateButtons();
    bool HasBookmark() const { return !FBookmark.isEmpty(); }

private:
    class TLink;

    TLink *FLink;                     // Owned.
    TJorvDBNavigatorButtons *FButtons; // Owned, as a child.
    QHBoxLayout *FLayout;             // Owned by the widget.
    QByteArray FBookmark;
    bool FConfirmDelete = true;
    int FPageSize = 10;
};

} // namespace Jorv::Controls

