#include "Controls/DBNavigator.h"

#include "Controls/MessageDlg.h"
#include "UI/ProgramGlyphs.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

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

QIcon navigatorGlyph(const char *imageName)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QImage image;
        if (UI::RenderProgramGlyph(QStringLiteral("%1_%2").arg(QLatin1String(imageName)).arg(size), image))
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return UI::SkinAwareIcon(icon);
}

} // namespace

// ---- one button

TJorvNavigatorButton::TJorvNavigatorButton(QToolButton *button, int index, QObject *owner)
    : QObject(owner), FButton(button), FIndex(index)
{
}

void TJorvNavigatorButton::SetVisible(bool value)
{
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

void TJorvNavigatorButton::SetHint(const QString &value)
{
    FButton->setToolTip(value);
}

// ---- the button collection

TJorvDBNavigatorButtons::TJorvDBNavigatorButtons(TJorvDBNavigator *navigator)
    : QObject(navigator), FNavigator(navigator)
{
}

void TJorvDBNavigatorButtons::ButtonClick(int index)
{
    if (index < 0 || index >= NavigatorButtonKinds)
        return;
    bool continueDefault = true;
    DoButtonClick(index, continueDefault);
    if (continueDefault)
        FNavigator->DoDefaultAction(index);
}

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
        control->setObjectName(QLatin1String(info.Glyph).mid(3) + QStringLiteral("Button"));
        control->setAutoRaise(true);
        control->setFocusPolicy(Qt::NoFocus);
        control->setIcon(navigatorGlyph(info.Glyph));
        FLayout->addWidget(control);
        auto *button = new TJorvNavigatorButton(control, index, FButtons);
        button->SetHint(tr(info.Hint));
        FButtons->FButtons[static_cast<size_t>(index)] = button;
        connect(control, &QToolButton::clicked, this, [this, index] { FButtons->ButtonClick(index); });
    }
    // The toolkit hides append and the bookmark pair by default; this navigator shows
    // append and leaves the bookmarks hidden.
    FButtons->Button(nbSaveBookmark)->SetVisible(false);
    FButtons->Button(nbGotoBookmark)->SetVisible(false);
    FLayout->addStretch(1);
    UpdateButtons();
}

TJorvDBNavigator::~TJorvDBNavigator()
{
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

void TJorvDBNavigator::UpdateButtons()
{
    System::TDataSet *dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
    const bool active = dataSet != nullptr;
    const bool editing = active && (dataSet->State() == System::dsEdit || dataSet->State() == System::dsInsert);
    const bool canModify = active && !FLink->ReadOnly() && dataSet->CanModify();
    const bool empty = !active || dataSet->IsEmpty();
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
        if (HasBookmark() && dataSet->BookmarkValid(FBookmark))
            dataSet->GotoBookmark(FBookmark);
        break;
    default:
        break;
    }
    UpdateButtons();
}

} // namespace Jorv::Controls
