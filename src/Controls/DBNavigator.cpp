/*
 * A row of tool buttons that drives a dataset. A click goes to the button collection, where a
 * handler may take it over, and otherwise on to the navigator's default action. In the other
 * direction, a data link reports changes of the dataset, and the enabled state of the whole row is
 * worked out afresh from its present state. The button index ties the parts together: it selects
 * the glyph and hint, the button object and the action.
 */
#include "Controls/DBNavigator.h"

#include "Controls/MessageDlg.h"
#include "UI/ImageTools.h"
#include "UI/ProgramGlyphs.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace Jorv::Controls {

// The navigator follows its dataset through a data link of its own: every change of
// state, of the record or of the position enables the buttons anew. The row keeps the
// order of the toolkit navigators users know (first, prior page, prior, next, next
// page, last, insert, append, delete, edit, post, cancel, refresh, save bookmark, go to
// bookmark, filter); the append button is shown as well, since appending at the end is
// what a result grid mostly wants.

namespace {

struct TNavigatorButtonInfo
{
    const char *Glyph;
    const char *Hint;
};

// Indexed by button number, so an entry must stand at the place of its nb constant. The hints are
// only marked for translation here; the constructor translates them.
constexpr TNavigatorButtonInfo navigatorButtonInfo[NavigatorButtonKinds] = {
    {"pngNavFirst", QT_TRANSLATE_NOOP("TJorvDBNavigator", "First record")},
    {"pngNavPriorPage", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Prior page")},
    {"pngNavPrior", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Prior record")},
    {"pngNavNext", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Next record")},
    {"pngNavNextPage", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Next page")},
    {"pngNavLast", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Last record")},
    {"pngNavInsert", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Insert record")},
    {"pngNavAppend", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Append record")},
    {"pngNavDelete", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Delete record")},
    {"pngNavEdit", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Edit record")},
    {"pngNavPost", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Post edit")},
    {"pngNavCancel", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Cancel edit")},
    {"pngNavRefresh", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Refresh data")},
    {"pngNavSaveBookmark", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Save bookmark")},
    {"pngNavGotoBookmark", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Go to bookmark")},
    {"pngNavFilter", QT_TRANSLATE_NOOP("TJorvDBNavigator", "Filter data")},
};

// A navigator glyph at 16, 24 and 32 pixels, each size drawn when a button first asks
// for it: most navigators are made on hidden pages, and a shown one needs one size. It
// answers as an icon of those three pixmaps would: the smallest size that covers the
// request, else the largest, and the states derived from it.
class TNavigatorGlyphEngine : public QIconEngine
{
public:
    // Only sizes with an image in the resources are kept, in ascending order, which the search in
    // At relies on.
    explicit TNavigatorGlyphEngine(const QString &imageName) : FImageName(imageName)
    {
        for (const int size : {16, 24, 32})
            if (UI::TImageTools::HasResource(ResourceName(size)))
                FSizes << size;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rectangle is in logical pixels: 16 by 16 on a screen with ratio 2 asks for the
        // 32-pixel glyph.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        At(rect.size() * ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return At(size).pixmap(size, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return At(size).actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        // Only the drawn images are reported; other modes and states are derived from them.
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const int size : std::as_const(FSizes))
                sizes << QSize(size, size);
        return sizes;
    }

    bool isNull() override { return FSizes.isEmpty(); }
    QString key() const override { return QStringLiteral("TNavigatorGlyphEngine"); }
    // QIcon clones its engine when a shared icon is about to change. The copy takes along the
    // sizes already made.
    QIconEngine *clone() const override { return new TNavigatorGlyphEngine(*this); }

private:
    QString ResourceName(int size) const { return FImageName + u'_' + QString::number(size); }

    // The longer side decides: a request of 20 by 16 gets the 24-pixel glyph, one of 40 by 40 the
    // largest there is. The reference points into FMade and may not outlive the next insertion, so
    // callers use it at once.
    QIcon &At(const QSize &requested)
    {
        // Shared answer for a glyph without images, so that callers need no test of their own.
        static QIcon none;
        if (FSizes.isEmpty())
            return none;
        const int wanted = std::max(requested.width(), requested.height());
        const auto covering = std::find_if(FSizes.cbegin(), FSizes.cend(), [wanted](int size) { return size >= wanted; });
        const int size = covering != FSizes.cend() ? *covering : FSizes.last();
        auto made = FMade.find(size);
        if (made == FMade.end()) {
            // Through the image tools, which keep each glyph for the other navigators.
            QImage image;
            UI::ImageTools()->LoadBitmapFromRCData(image, ResourceName(size));
            made = FMade.insert(size, QIcon(QPixmap::fromImage(image)));
        }
        return *made;
    }

    QString FImageName;
    QList<int> FSizes;
    QHash<int, QIcon> FMade;
};

// The inner QIcon takes ownership of the engine.
QIcon navigatorGlyph(const char *imageName)
{
    return UI::SkinAwareIcon(QIcon(new TNavigatorGlyphEngine(QLatin1String(imageName))));
}

} // namespace

// ---- one button

TJorvNavigatorButton::TJorvNavigatorButton(QToolButton *button, int index, QObject *owner)
    : QObject(owner), FButton(button), FIndex(index)
{
}

void TJorvNavigatorButton::SetVisible(bool value)
{
    // Kept apart from the widget's own state, because a widget counts as not visible while a
    // parent is hidden.
    FVisible = value;
    FButton->setVisible(value);
}

bool TJorvNavigatorButton::Enabled() const
{
    return FButton->isEnabled();
}

void TJorvNavigatorButton::SetEnabled(bool value)
{
    FButton->setEnabled(value);
}

QString TJorvNavigatorButton::Hint() const
{
    return FButton->toolTip();
}

// The tool tip itself is the store, so there is no second copy to keep in step.
void TJorvNavigatorButton::SetHint(const QString &value)
{
    FButton->setToolTip(value);
}

// ---- the button collection

TJorvDBNavigatorButtons::TJorvDBNavigatorButtons(TJorvDBNavigator *navigator)
    : QObject(navigator), FNavigator(navigator)
{
}

// The entry point for clicks. A handler that sets continueDefault to false replaces the built-in
// action, and with it the UpdateButtons call at that action's end. An index out of range is
// ignored.
void TJorvDBNavigatorButtons::ButtonClick(int index)
{
    if (index < 0 || index >= NavigatorButtonKinds)
        return;
    bool continueDefault = true;
    DoButtonClick(index, continueDefault);
    if (continueDefault)
        FNavigator->DoDefaultAction(index);
}

// Without a handler continueDefault keeps the true it came with, and the default action follows.
void TJorvDBNavigatorButtons::DoButtonClick(int index, bool &continueDefault)
{
    if (FOnButtonClick.IsAssigned())
        FOnButtonClick(this, index, continueDefault);
}

// ---- the data link

class TJorvDBNavigator::TLink : public System::TDataLink
{
public:
    explicit TLink(TJorvDBNavigator *navigator) : FNavigator(navigator) {}

protected:
    // The four notices lead to the same full recalculation, so neither their order nor a repeated
    // one matters.
    void ActiveChanged() override { FNavigator->UpdateButtons(); }
    void EditingChanged() override { FNavigator->UpdateButtons(); }
    void DataSetChanged() override { FNavigator->UpdateButtons(); }
    void RecordChanged(System::TField *) override { FNavigator->UpdateButtons(); }

private:
    TJorvDBNavigator *FNavigator; // Not owned: the owner.
};

// ---- the navigator

TJorvDBNavigator::TJorvDBNavigator(QWidget *owner)
    : QWidget(owner), FLink(new TLink(this)), FButtons(new TJorvDBNavigatorButtons(this))
{
    FLayout = new QHBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    for (int index = 0; index < NavigatorButtonKinds; ++index) {
        const TNavigatorButtonInfo &info = navigatorButtonInfo[index];
        auto *control = new QToolButton(this);
        // Drops the "png" prefix: "pngNavFirst" gives the object name "NavFirstButton". A glyph
        // name must therefore begin with three characters that can go.
        control->setObjectName(QLatin1String(info.Glyph).mid(3) + QStringLiteral("Button"));
        control->setAutoRaise(true);
        // A click leaves the keyboard focus where it was, for instance in the grid being edited.
        control->setFocusPolicy(Qt::NoFocus);
        control->setIcon(navigatorGlyph(info.Glyph));
        FLayout->addWidget(control);
        auto *button = new TJorvNavigatorButton(control, index, FButtons);
        button->SetHint(tr(info.Hint));
        FButtons->FButtons[static_cast<size_t>(index)] = button;
        // The index is captured by value, since the loop variable is gone when the click comes.
        connect(control, &QToolButton::clicked, this, [this, index] { FButtons->ButtonClick(index); });
    }
    // The toolkit hides append and the bookmark pair by default; this navigator shows
    // append and leaves the bookmarks hidden.
    FButtons->Button(nbSaveBookmark)->SetVisible(false);
    FButtons->Button(nbGotoBookmark)->SetVisible(false);
    // Takes up the spare width, so that the buttons stay together at the start of the row.
    FLayout->addStretch(1);
    // No data source is set yet, so this disables the whole row.
    UpdateButtons();
}

TJorvDBNavigator::~TJorvDBNavigator()
{
    // Runs before QWidget destroys the child buttons, so the link is gone before the buttons it
    // updates.
    delete FLink;
}

System::TDataSource *TJorvDBNavigator::DataSource() const
{
    return FLink->DataSource();
}

void TJorvDBNavigator::SetDataSource(System::TDataSource *value)
{
    FLink->SetDataSource(value);
    UpdateButtons();
}

System::TDataSet *TJorvDBNavigator::DataSet() const
{
    return FLink->DataSet();
}

void TJorvDBNavigator::SetButtonSize(int size)
{
    for (int index = 0; index < NavigatorButtonKinds; ++index)
        FButtons->Button(index)->Control()->setFixedSize(size, size);
}

// Safe to call at any time, since it keeps no state between calls. Button visibility is not
// touched.
void TJorvDBNavigator::UpdateButtons()
{
    // Null stands for "no open dataset" from here on; the tests below check active first and so do
    // not reach through the null pointer.
    System::TDataSet *dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
    const bool active = dataSet != nullptr;
    const bool editing = active && (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert);
    const bool canModify = active && !FLink->ReadOnly() && dataSet->CanModify();
    // Without an open dataset this is true, which keeps delete, edit and save bookmark disabled.
    const bool empty = !active || dataSet->IsEmpty();
    // Moving is blocked while a record is edited. On the first of several rows, once Bof is true,
    // the three backward buttons go off and the forward ones stay on.
    const bool upEnabled = active && !editing && !dataSet->Bof();
    const bool downEnabled = active && !editing && !dataSet->Eof();
    const auto set = [this](int index, bool enabled) { FButtons->Button(index)->SetEnabled(enabled); };
    set(nbFirst, upEnabled);
    set(nbPriorPage, upEnabled);
    set(nbPrior, upEnabled);
    set(nbNext, downEnabled);
    set(nbNextPage, downEnabled);
    set(nbLast, downEnabled);
    set(nbInsert, canModify && !editing);
    set(nbAppend, canModify && !editing);
    set(nbDelete, canModify && !editing && !empty);
    set(nbEdit, canModify && !editing && !empty);
    set(nbPost, editing);
    set(nbCancel, editing);
    set(nbRefresh, active && !editing);
    set(nbSaveBookmark, active && !empty);
    set(nbGotoBookmark, active && HasBookmark());
    set(nbFilter, active);
}

// Only an open dataset is required; the enabled state of the button is not checked again. An
// exception from the dataset goes on to the caller and skips the update at the end.
void TJorvDBNavigator::DoDefaultAction(int index)
{
    System::TDataSet *dataSet = FLink->DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    switch (index) {
    case nbFirst:
        dataSet->First();
        break;
    case nbPriorPage:
        // With a page size of 10 this moves ten records back, and nbNextPage ten forward.
        dataSet->MoveBy(-FPageSize);
        break;
    case nbPrior:
        dataSet->Prior();
        break;
    case nbNext:
        dataSet->Next();
        break;
    case nbNextPage:
        dataSet->MoveBy(FPageSize);
        break;
    case nbLast:
        dataSet->Last();
        break;
    case nbInsert:
        dataSet->Insert();
        break;
    case nbAppend:
        dataSet->Append();
        break;
    case nbDelete:
        // The question appears only when FConfirmDelete is set, and any answer but Yes keeps the
        // record.
        if (!FConfirmDelete
            || JorvMessageDlg(tr("Delete record?"), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == UI::mrYes)
            dataSet->Delete();
        break;
    case nbEdit:
        dataSet->Edit();
        break;
    case nbPost:
        dataSet->Post();
        break;
    case nbCancel:
        dataSet->Cancel();
        break;
    case nbRefresh:
        dataSet->Refresh();
        break;
    case nbSaveBookmark:
        FBookmark = dataSet->GetBookmark();
        break;
    case nbGotoBookmark:
        // The marked record may have gone since the bookmark was saved, so it is checked with the
        // dataset first; if it is not valid, the position stays.
        if (HasBookmark() && dataSet->BookmarkValid(FBookmark))
            dataSet->GotoBookmark(FBookmark);
        break;
    // The filter button ends up here: it has no built-in action and depends on the click handler.
    default:
        break;
    }
    // Saving a bookmark does not move or change a record, so this call is what enables the go-to
    // button after it.
    UpdateButtons();
}

} // namespace Jorv::Controls
