#pragma once

#include "System/NotifyProperty.h"
#include "UI/UxGuideIntf.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Jorv::UI {

// Pixels per dialog unit of a font: a quarter of the average letter width across, an
// eighth of the text height down.
struct TBaseUnits
{
    int Horz = 0;
    int Vert = 0;

    bool operator==(const TBaseUnits &) const = default;
};

// The layout metrics of the process. It measures the main form's font when asked to
// and again whenever the form's font, style or screen changes, so that a new font size
// reaches every open window at once; observers (INotifyPropertyChanged of the same
// object) hear "BaseUnits" only when a measurement differs from the last one.
class TUxGuide : public QObject, public IUxGuide, public System::INotifyPropertyChanged
{
    Q_OBJECT

public:
    TUxGuide();
    ~TUxGuide() override;

    // The horizontal unit of a font whose 52 letters A-Z and a-z are Extent pixels wide.
    static int HorzBaseUnitsFromExtent(int extent);
    // The units of a font as measured on screen.
    static TBaseUnits MeasureFont(const QFont &font);

    int GetCommandButtonWidth() override;
    int GetCommandButtonHeight() override;
    int GetCheckBoxHeight() override;
    int GetToggleSwitchHeight() override;
    int GetToggleSwitchWidth() override;
    int GetComboBoxHeight() override;
    int GetOptionButtonHeight() override;
    int GetTextBoxHeight() override;
    int GetTextLabelHeight() override;
    int GetScreenTextHeight() override;
    int GetProgressBarHeight() override;
    int GetRadioButtonHeight() override;
    int GetSliderHeight() override;
    int GetSpacingDialogBoxMarginVert() override;
    int GetSpacingDialogBoxMarginHorz() override;
    int GetSpacingTextParagraphVert() override;
    int GetSpacingTextLabelVert() override;
    int GetSpacingTextLabelHorz() override;
    int GetSpacingRelatedControlsHorz() override;
    int GetSpacingRelatedControlsVert() override;
    int GetSpacingUnrelatedControlsHorz() override;
    int GetSpacingUnrelatedControlsVert() override;
    int GetSpacingFirstControlInGroupBoxVert() override;
    int GetSpacingBetweenControlsInGroupBoxVert() override;
    int GetSpacingLastControlInGroupBoxVert() override;
    int GetSpacingBetweenButtonsVert() override;
    int GetSpacingBetweenButtonsHorz() override;
    int GetSpacingFromLeftEdgeOfGroupBoxHorz() override;
    int GetSpacingSmallestSpaceBetweenControlsHorz() override;
    int GetSpacingSmallestSpaceBetweenControlsVert() override;
    int GetSpacingTextLabelBesideControlVert() override;
    int GetSpacingCheckBoxBesideButtonVert() override;
    int GetDefaultMemoHeight() override;
    int GetDefaultGridHeight() override;
    int GetDefaultSplitterWidth() override;
    int GetDefaultSplitterHeight() override;
    int GetHorzBaseUnits() override;
    int GetVertBaseUnits() override;
    QFont GetMainFont() override;
    QWidget *GetMainForm() override;
    void SetMainForm(QWidget *form) override;
    void CheckModified() override;

    int GetSpacingFirstControlInGroupBoxHorz();

    QWidget *MainForm() { return GetMainForm(); }
    QFont MainFont() { return GetMainFont(); }

    void NotifyPropertyChanged(QObject *sender, const QString &propertyName) override;
    void AddObserver(const System::TPropertyChangedEvent &event) override;
    void RemoveObserver(const System::TPropertyChangedEvent &event) override;

protected:
    // The units of the main form as they stand now.
    virtual TBaseUnits MeasureBaseUnits(QWidget *mainForm);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int horz();
    int vert();

    System::TNotifyPropertyChanged m_notifier;
    TBaseUnits m_units;
    bool m_mainFormCreated = false;
    QPointer<QWidget> m_mainForm; // Not owned.
};

// Registers the factory that serves the one TUxGuide; runs as the program starts, and
// again (doing nothing) from UxGuide(), which keeps this unit in every program that
// asks for the metrics.
void RegisterUxGuideService();

} // namespace Jorv::UI
