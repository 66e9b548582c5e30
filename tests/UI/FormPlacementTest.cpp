/*
 * Pins how a window placement becomes hex text and back, and how such a text moves, sizes and
 * maximizes a form. The two helpers encode and decode texts, so most tests compare rectangles and
 * not digits. Monitors are mostly passed in as a TScreenLayout, which keeps the expected numbers
 * independent of the real screen. The tests that save or restore by key go through
 * FormPlacementTestSettings, whose lines are shared by the process and served only while that
 * object lives.
 */
#include "FormPlacementTestSupport.h"

#include "System/NotifyPropertyIntf.h"
#include "System/Platform/Exception.h"
#include "UI/FormPlacement.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Jorv::UI;

namespace {

// The second monitor stands to the right of the first and 200 lower. Both work areas are 40 less
// high than the bounds, so a result shows which of the two rectangles was used.
const TMonitor formPlacementFirstMonitor{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
const TMonitor formPlacementSecondMonitor{QRect(1920, 200, 1280, 1024), QRect(1920, 200, 1280, 984)};

QString formPlacementText(qint32 showCmd, const QRect &normal)
{
    TWindowPlacement placement;
    placement.ShowCmd = showCmd;
    placement.NormalPosition = normal;
    const auto bytes = placement.ToBytes();
    return BufferToHex(bytes.data(), qsizetype(bytes.size()));
}

TWindowPlacement formPlacementDecoded(const QString &text)
{
    std::array<unsigned char, TWindowPlacement::Size> bytes{};
    HexToBuffer(text, bytes.data(), qsizetype(bytes.size()));
    return TWindowPlacement::FromBytes(bytes);
}

} // namespace

TEST(FormPlacementTest, TheTextIsTheRecordAsItLiesInMemory)
{
    TWindowPlacement placement;
    placement.ShowCmd = TWindowPlacement::ShowMaximized;
    // QRect's right and bottom lie inside the rectangle while the record holds the edges just past
    // it: 109 becomes 110, 0x6E, and 219 becomes 220, 0xDC.
    placement.NormalPosition = QRect(QPoint(10, 20), QPoint(109, 219)); // right 110, bottom 220
    const auto bytes = placement.ToBytes();
    const QString text = BufferToHex(bytes.data(), qsizetype(bytes.size()));
    // Eleven 32-bit numbers, lowest byte first, make 44 bytes or 88 digits. The first, 0x2C, is
    // that length of 44, and the third is the show command.
    EXPECT_EQ(text, QStringLiteral("2C000000" "00000000" "03000000" "FFFFFFFF" "FFFFFFFF"
                                   "FFFFFFFF" "FFFFFFFF" "0A000000" "14000000" "6E000000"
                                   "DC000000"));
    const TWindowPlacement back = formPlacementDecoded(text.toLower()); // either case reads
    EXPECT_EQ(back.ShowCmd, TWindowPlacement::ShowMaximized);
    EXPECT_EQ(back.NormalPosition, placement.NormalPosition);
    EXPECT_EQ(BufferToHex(bytes.data(), 0), QString());
}

TEST(FormPlacementTest, HexThatIsNotTwoDigitsPerByteIsRejectedAndWritesNothing)
{
    const QString good = QStringLiteral("0A1B2C3D");
    // In turn: a digit short, a byte too long, a letter that is no hex digit, a space within the
    // right length, and nothing at all.
    for (const QString &bad : {good.left(7), good + QStringLiteral("00"), QStringLiteral("0A1B2C3G"),
                               QStringLiteral("0A1B 2C3"), QString()}) {
        // The non-zero bytes make a write visible. In the case ending in G the first three bytes
        // are valid, so an unchanged buffer[0] shows that the whole text is checked before
        // anything is stored.
        unsigned char buffer[4] = {1, 2, 3, 4};
        try {
            HexToBuffer(bad, buffer, 4);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const Jorv::System::Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid buffer size"));
        }
        EXPECT_EQ(buffer[0], 1) << bad.toStdString();
        EXPECT_EQ(buffer[3], 4) << bad.toStdString();
    }
}

struct FormPlacementCase
{
    const char *Name;
    qint32 ShowCmd;
    QRect Stored;
    QList<TMonitor> Monitors;
    // Without a main form the placement stays on the monitor it was stored for.
    std::optional<QRect> MainForm;
    // When false, the stored position is ignored and the form stays where it is.
    bool ClientPlacesWindows;
    QRect Expected;
    bool Maximized;
};

class FormPlacementApplyTest : public testing::TestWithParam<FormPlacementCase>
{};

TEST_P(FormPlacementApplyTest, PlacesTheForm)
{
    const FormPlacementCase &c = GetParam();
    QWidget form;
    form.move(5, 6); // placements are frame rectangles, and Qt moves the frame
    form.resize(50, 60);
    // Starting minimized shows that applying a placement also clears the old window state.
    form.setWindowState(Qt::WindowMinimized);
    TScreenLayout screens{c.Monitors, c.MainForm, c.ClientPlacesWindows};
    ApplyPlacementText(&form, formPlacementText(c.ShowCmd, c.Stored), false, screens);
    EXPECT_EQ(form.frameGeometry(), c.Expected);
    EXPECT_EQ(form.windowState(), c.Maximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

// A move between monitors keeps the offset from the monitor's corner: (2000, 300) less (1920, 200)
// is (80, 100) on the first, and (100, 100) becomes (2020, 300) on the second. The centred case
// reaches 1700 + 401 = 2101, past 1920, and is centred in the bounds, not the work area: (1920 -
// 401) / 2 = 759 and (1080 - 301) / 2 = 389. A maximized form takes its monitor's bounds first
// only if that monitor does not start at the origin.
INSTANTIATE_TEST_SUITE_P(
    Placements, FormPlacementApplyTest,
    testing::Values(
        FormPlacementCase{"MinimizedComesBackNormal", TWindowPlacement::ShowMinimized,
                          QRect(100, 100, 500, 400), {formPlacementFirstMonitor}, std::nullopt, true,
                          QRect(100, 100, 500, 400), false},
        FormPlacementCase{"SecondMonitorFollowsTheMainFormToTheFirst", TWindowPlacement::ShowNormal,
                          QRect(2000, 300, 400, 300),
                          {formPlacementFirstMonitor, formPlacementSecondMonitor},
                          QRect(50, 50, 800, 600), true, QRect(80, 100, 400, 300), false},
        FormPlacementCase{"FirstMonitorFollowsTheMainFormToTheSecond", TWindowPlacement::ShowNormal,
                          QRect(100, 100, 500, 400),
                          {formPlacementFirstMonitor, formPlacementSecondMonitor},
                          QRect(2000, 300, 800, 600), true, QRect(2020, 300, 500, 400), false},
        FormPlacementCase{"OffItsMonitorIsCentredAtItsSize", TWindowPlacement::ShowNormal,
                          QRect(1700, 900, 401, 301), {formPlacementFirstMonitor}, std::nullopt, true,
                          QRect(759, 389, 401, 301), false},
        FormPlacementCase{"MaximizedAtTheOriginDoesNotMoveFirst", TWindowPlacement::ShowMaximized,
                          QRect(100, 100, 500, 400), {formPlacementFirstMonitor}, std::nullopt, true,
                          QRect(100, 100, 500, 400), true},
        FormPlacementCase{"MaximizedAwayFromTheOriginTakesItsMonitorFirst",
                          TWindowPlacement::ShowMaximized, QRect(2000, 300, 400, 300),
                          {formPlacementFirstMonitor, formPlacementSecondMonitor}, std::nullopt, true,
                          formPlacementSecondMonitor.Bounds, true},
        FormPlacementCase{"WithoutPlacingOnlySizeAndStateAreRestored", TWindowPlacement::ShowNormal,
                          QRect(2000, 300, 400, 300), {formPlacementFirstMonitor}, std::nullopt, false,
                          QRect(5, 6, 400, 300), false}),
    [](const testing::TestParamInfo<FormPlacementCase> &info) { return info.param.Name; });

TEST(FormPlacementTest, ATextThatDoesNotDecodeLeavesTheForm)
{
    // A maximized placement is used so that a text applied in part would show in the window state
    // too.
    const QString good = formPlacementText(TWindowPlacement::ShowMaximized, QRect(100, 100, 500, 400));
    QString badDigit = good;
    badDigit[40] = u'Z';
    // A full text has 88 digits, so 86 are whole bytes but one too few. The bad digit sits in the
    // middle, after bytes that decode.
    for (const QString &bad : {QString(), good.left(86), good + QStringLiteral("00"), badDigit}) {
        QWidget form;
        form.setGeometry(5, 6, 50, 60);
        const QRect before = form.frameGeometry();
        ApplyPlacementText(&form, bad, false, {{formPlacementFirstMonitor}, std::nullopt, true});
        EXPECT_EQ(form.frameGeometry(), before) << bad.toStdString();
        EXPECT_EQ(form.windowState(), Qt::WindowNoState) << bad.toStdString();
    }
}

TEST(FormPlacementTest, AFixedSizeDialogTakesOnlyThePositionASizeableFormBoth)
{
    FormPlacementTestSettings settings;
    // The unrelated line comes first, so the save below has to find its key and leave the other
    // line alone.
    settings.Lines() << QStringLiteral("Other=00")
                     << QStringLiteral("Dialog=") + formPlacementText(1, QRect(50, 60, 300, 200));
    const TScreenLayout screens{{formPlacementFirstMonitor}, std::nullopt, true};

    QDialog dialog;
    dialog.setFixedSize(200, 100);
    TFormPlacement fixed(&dialog, QStringLiteral("dialog")); // keys ignore letter case
    fixed.Restore(screens);
    EXPECT_TRUE(fixed.Applied());
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(50, 60));
    EXPECT_EQ(dialog.size(), QSize(200, 100));

    QWidget sizeable;
    sizeable.resize(200, 100);
    TFormPlacement both(&sizeable, QStringLiteral("Dialog"));
    both.Restore(screens);
    EXPECT_EQ(sizeable.frameGeometry(), QRect(50, 60, 300, 200));

    // Saving writes the window's own placement under the key, in place.
    sizeable.winId();
    sizeable.move(70, 80);
    both.Save();
    ASSERT_EQ(settings.Lines().size(), 2);
    EXPECT_EQ(settings.Lines().at(0), QStringLiteral("Other=00"));
    EXPECT_EQ(formPlacementDecoded(PlacementValue(settings.Lines(), QStringLiteral("Dialog"))).NormalPosition,
              sizeable.frameGeometry());
    EXPECT_EQ(sizeable.frameGeometry().topLeft(), QPoint(70, 80));

    // A key without a line is no error: Restore just leaves Applied false.
    TFormPlacement missing(&sizeable, QStringLiteral("Missing"));
    missing.Restore(screens);
    EXPECT_FALSE(missing.Applied());
}

TEST(FormPlacementTest, MinimumSizeIsCappedAndTheWindowFitsItsWorkArea)
{
    const TScreenLayout screens{{formPlacementFirstMonitor}, std::nullopt, true};
    QWidget form;
    // Right edge 2200 and bottom edge 1300 are both outside the 1920 x 1040 work area.
    form.setGeometry(1800, 1000, 400, 300);
    form.winId();
    // The width of 5000 has to be cut to the work area, while the height of 0 sets no minimum.
    ApplyMinimumClientSize(&form, QSize(5000, 0), screens);
    const QSize frame = form.frameGeometry().size() - form.size();
    EXPECT_EQ(form.minimumSize(), QSize(1920 - frame.width(), 0)); // the whole window fits
    FitIntoWorkArea(&form, screens);
    // The height is read back because the frame's share of it depends on the platform. The window
    // is now as wide as the work area, so it starts at 0, and it moves up until its bottom is at
    // 1040.
    const int height = form.frameGeometry().height();
    EXPECT_EQ(form.frameGeometry(), QRect(0, 1040 - height, 1920, height));
}

namespace {

// A dialog whose minimum client size follows the layout metrics, as real dialogs do.
class TFormPlacementUnitsForm : public TJorvForm
{
public:
    // The units are read at every call, so the answer changes as soon as the guide's units do.
    QSize GetMinimumClientSize() const override
    {
        return QSize(30 * UxGuide()->GetHorzBaseUnits(), 10 * UxGuide()->GetVertBaseUnits());
    }
};

} // namespace

TEST(FormPlacementTest, AShownFormTakesItsMinimumSizeAgainWhenTheUnitsChange)
{
    const auto guide = UxGuide();
    QWidget mainForm;
    QFont font = mainForm.font();
    font.setPixelSize(12);
    mainForm.setFont(font);
    guide->SetMainForm(&mainForm);
    // Brings the units in line with the 12 pixel font before the form first asks for them.
    guide->CheckModified();

    TFormPlacementUnitsForm form;
    // Smaller than the minimum, so the form has to grow.
    form.resize(10, 10);
    form.show();
    const QSize before = form.minimumSize();
    EXPECT_EQ(before, QSize(30 * guide->GetHorzBaseUnits(), 10 * guide->GetVertBaseUnits()));

    font.setPixelSize(24);
    mainForm.setFont(font);
    guide->CheckModified(); // announces "BaseUnits"
    // Just growth is checked here, since text metrics need not double exactly with the font size.
    EXPECT_GT(form.minimumWidth(), before.width());
    EXPECT_EQ(form.minimumSize(), QSize(30 * guide->GetHorzBaseUnits(), 10 * guide->GetVertBaseUnits()));
    EXPECT_GE(form.width(), form.minimumWidth());

    form.hide();
    // Takes mainForm out of the guide before this local widget is destroyed.
    guide->SetMainForm(nullptr);
}

TEST(FormPlacementTest, AFormSavesOnCloseAndOpensThereAgain)
{
    FormPlacementTestSettings settings;
    {
        TJorvForm form;
        // The object name is the key of the stored line, so it is set before the placement is
        // first needed.
        form.setObjectName(QStringLiteral("frmPlaced"));
        form.show();
        form.move(120, 130);
        EXPECT_FALSE(form.PlacementApplied());
        form.reject();
    }
    ASSERT_EQ(settings.Lines().size(), 1);
    const QString line = settings.Lines().at(0);
    ASSERT_TRUE(line.startsWith(QStringLiteral("frmPlaced=")));
    // Skips the ten characters of "frmPlaced=".
    const QRect saved = formPlacementDecoded(line.mid(10)).NormalPosition;
    EXPECT_EQ(saved.topLeft(), QPoint(120, 130));

    TJorvForm again;
    again.setObjectName(QStringLiteral("frmPlaced"));
    // Asking is enough to apply the stored placement: the form has its position before it is
    // shown.
    EXPECT_TRUE(again.PlacementApplied());
    EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(120, 130));
    // Read once: a text written elsewhere meanwhile is not seen by this form.
    settings.Lines()[0] = QStringLiteral("frmPlaced=") + formPlacementText(1, QRect(1, 2, 300, 200));
    again.show();
    EXPECT_EQ(again.frameGeometry(), saved);
    again.hide();
}
