#include "UI/UxGuideVcl.h"

#include "System/Services.h"
#include "UI/Scaling.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace Jorv::UI {

namespace {

const QString uxGuideLetters =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// The one guide of the process. It is made on the first lookup rather than when the
// program starts, as its timer and its measurements need the application object, and
// dropped while that object is destroyed, before Qt's own state goes.
class TUxGuideServiceFactory : public System::TServiceFactory
{
public:
    std::shared_ptr<System::IInterface> CreateService() const override
    {
        if (finalized())
            return nullptr;
        if (!instance()) {
            instance() = std::make_shared<TUxGuide>();
            qAddPostRoutine(&TUxGuideServiceFactory::Finalize);
        }
        return std::static_pointer_cast<IUxGuide>(instance());
    }

    const System::TServiceClass &ClassType() const override
    {
        static const System::TServiceClass cls{QStringLiteral("TUxGuide"), {IUxGuide::IID()}};
        return cls;
    }

private:
    static std::shared_ptr<TUxGuide> &instance()
    {
        static std::shared_ptr<TUxGuide> guide;
        return guide;
    }
    static bool &finalized()
    {
        static bool done = false;
        return done;
    }
    static void Finalize()
    {
        finalized() = true;
        instance().reset();
    }
};

} // namespace

void RegisterUxGuideService()
{
    static const bool registered = [] {
        System::RegisterServiceFactory<TUxGuideServiceFactory>();
        return true;
    }();
    (void)registered;
}

namespace {

// Services register as the program starts.
[[maybe_unused]] const bool uxGuideServiceRegistered = (RegisterUxGuideService(), true);

} // namespace

TUxGuide::TUxGuide()
{
    // A font that changes for the whole program reaches the main form as its own
    // FontChange, but the screen's resolution changes the measurement without one.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { CheckModified(); });
    CheckModified();
}

TUxGuide::~TUxGuide() = default;

int TUxGuide::HorzBaseUnitsFromExtent(int extent)
{
    // Halves go to the even neighbour, as the platform's own dialog units do.
    return int(std::nearbyint((double(extent) / 26.0 + 1.0) / 2.0));
}

TBaseUnits TUxGuide::MeasureFont(const QFont &font)
{
    const QFontMetrics metrics(font);
    return {HorzBaseUnitsFromExtent(metrics.horizontalAdvance(uxGuideLetters)),
            metrics.height()};
}

TBaseUnits TUxGuide::MeasureBaseUnits(QWidget *mainForm)
{
    TBaseUnits units = MeasureFont(mainForm->font());
    if (units.Horz <= 0 || units.Vert <= 0) {
        // A font that cannot be measured: the system's own font stands in, so that no
        // window collapses to nothing.
        const TBaseUnits system = MeasureFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        if (units.Horz <= 0)
            units.Horz = system.Horz;
        if (units.Vert <= 0)
            units.Vert = system.Vert;
    }
    return units;
}

void TUxGuide::CheckModified()
{
    QWidget *form = m_mainForm;
    if (!form)
        return;
    m_mainFormCreated = true;
    const TBaseUnits units = MeasureBaseUnits(form);
    if (units == m_units)
        return;
    m_units = units;
    m_notifier.NotifyPropertyChanged(this, QStringLiteral("BaseUnits"));
}

// Measuring on each event rather than on a clock keeps an idle program from waking
// ten times a second to find the same units.
bool TUxGuide::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainForm) {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ScreenChangeInternal:
            CheckModified();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

int TUxGuide::horz()
{
    return GetHorzBaseUnits();
}

int TUxGuide::vert()
{
    return GetVertBaseUnits();
}

int TUxGuide::GetHorzBaseUnits()
{
    if (!m_mainFormCreated)
        CheckModified();
    return m_units.Horz;
}

int TUxGuide::GetVertBaseUnits()
{
    if (!m_mainFormCreated)
        CheckModified();
    return m_units.Vert;
}

int TUxGuide::GetCommandButtonWidth() { return std::max(75, MulDiv(50, horz(), 4)); }
int TUxGuide::GetCommandButtonHeight() { return std::max(24, MulDiv(12, vert(), 8)); }
int TUxGuide::GetCheckBoxHeight() { return MulDiv(10, vert(), 8); }

// The switch is as high as a line of the main font and 9/5 of that wide.
int TUxGuide::GetToggleSwitchHeight() { return QFontMetrics(GetMainFont()).height(); }
int TUxGuide::GetToggleSwitchWidth() { return MulDiv(GetToggleSwitchHeight(), 9, 5); }

int TUxGuide::GetComboBoxHeight() { return GetTextLabelHeight() + 8; }
int TUxGuide::GetOptionButtonHeight() { return MulDiv(10, vert(), 8); }
int TUxGuide::GetTextBoxHeight() { return GetTextLabelHeight() + 8; }
int TUxGuide::GetTextLabelHeight() { return MulDiv(8, vert(), 8); }
int TUxGuide::GetScreenTextHeight() { return MulDiv(8, vert(), 8); }
int TUxGuide::GetProgressBarHeight() { return MulDiv(8, vert(), 8); }
int TUxGuide::GetRadioButtonHeight() { return MulDiv(10, vert(), 8); }
int TUxGuide::GetSliderHeight() { return MulDiv(15, vert(), 8); }
int TUxGuide::GetSpacingDialogBoxMarginVert() { return MulDiv(7, vert(), 8); }
int TUxGuide::GetSpacingDialogBoxMarginHorz() { return MulDiv(7, horz(), 4); }
int TUxGuide::GetSpacingTextParagraphVert() { return MulDiv(7, vert(), 8); }
int TUxGuide::GetSpacingTextLabelVert() { return MulDiv(3, vert(), 8); }
int TUxGuide::GetSpacingTextLabelHorz() { return MulDiv(3, horz(), 4); }
int TUxGuide::GetSpacingRelatedControlsHorz() { return MulDiv(2, horz(), 4); }
int TUxGuide::GetSpacingRelatedControlsVert() { return MulDiv(2, vert(), 8); }
int TUxGuide::GetSpacingUnrelatedControlsHorz() { return MulDiv(5, horz(), 4); }
int TUxGuide::GetSpacingUnrelatedControlsVert() { return MulDiv(5, vert(), 8); }
int TUxGuide::GetSpacingFirstControlInGroupBoxVert() { return MulDiv(11, vert(), 8); }
int TUxGuide::GetSpacingBetweenControlsInGroupBoxVert() { return MulDiv(2, vert(), 8); }
int TUxGuide::GetSpacingLastControlInGroupBoxVert() { return MulDiv(7, vert(), 8); }
int TUxGuide::GetSpacingBetweenButtonsVert() { return MulDiv(4, vert(), 8); }
int TUxGuide::GetSpacingBetweenButtonsHorz() { return MulDiv(4, horz(), 4); }
int TUxGuide::GetSpacingFromLeftEdgeOfGroupBoxHorz() { return MulDiv(6, horz(), 4); }
int TUxGuide::GetSpacingSmallestSpaceBetweenControlsHorz() { return MulDiv(2, horz(), 4); }
int TUxGuide::GetSpacingSmallestSpaceBetweenControlsVert() { return MulDiv(2, vert(), 8); }
int TUxGuide::GetSpacingTextLabelBesideControlVert() { return MulDiv(3, vert(), 8); }
int TUxGuide::GetSpacingCheckBoxBesideButtonVert() { return MulDiv(2, vert(), 8); }
int TUxGuide::GetDefaultMemoHeight() { return 10 * GetTextBoxHeight(); }
int TUxGuide::GetDefaultGridHeight() { return 10 * GetTextBoxHeight(); }
int TUxGuide::GetDefaultSplitterWidth() { return std::max(5, MulDiv(4, horz(), 8)); }
int TUxGuide::GetDefaultSplitterHeight() { return GetDefaultSplitterWidth(); }
int TUxGuide::GetSpacingFirstControlInGroupBoxHorz() { return MulDiv(4, horz(), 4); }

QFont TUxGuide::GetMainFont()
{
    if (m_mainForm)
        return m_mainForm->font();
    return QApplication::font();
}

QWidget *TUxGuide::GetMainForm()
{
    return m_mainForm;
}

void TUxGuide::SetMainForm(QWidget *form)
{
    if (m_mainForm)
        m_mainForm->removeEventFilter(this);
    m_mainForm = form;
    if (form)
        form->installEventFilter(this);
}

void TUxGuide::NotifyPropertyChanged(QObject *sender, const QString &propertyName)
{
    m_notifier.NotifyPropertyChanged(sender, propertyName);
}

void TUxGuide::AddObserver(const System::TPropertyChangedEvent &event)
{
    m_notifier.AddObserver(event);
}

void TUxGuide::RemoveObserver(const System::TPropertyChangedEvent &event)
{
    m_notifier.RemoveObserver(event);
}

} // namespace Jorv::UI
