/*
 * Shows a number in a line edit and lets a popup keypad calculate with it. DropDown hands the
 * box's value to Start; buttons and keyboard then both go through Press, and "=" ends in Finish,
 * which writes the result back. Escape and CloseUp only hide the keypad, so the box keeps its
 * text. While typing, FEntry holds the text and FDisplay its number; with FEntry empty the display
 * shows FDisplay.
 */
#include "Controls/CalcEdit.h"

#include "Data/SQLite3/ValueInfo.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace Jorv::Controls {

// ---- the box

TJorvCalcEdit::TJorvCalcEdit(QWidget *parent)
    : QLineEdit(parent), FKeypad(new TJorvCalcKeypad(this))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetValue(0);
}

TJorvCalcEdit::~TJorvCalcEdit() = default;

double TJorvCalcEdit::Value() const
{
    double value = 0;
    // Infinities and NaN count as no number too, so the keypad never starts from one.
    if (!SQLite3::TryStrToFloatAnyFormat(text().trimmed(), value) || !std::isfinite(value))
        return 0;
    return value;
}

void TJorvCalcEdit::SetValue(double Value)
{
    setText(SQLite3::FloatToRoundTripStr(Value));
}

void TJorvCalcEdit::DropDown()
{
    if (isReadOnly() || !isEnabled())
        return;
    // Each opening starts afresh; an operator left pending when the keypad was last hidden is
    // dropped.
    FKeypad->Start(Value());
    // Sized before it is moved, since its width sets the position: with the box's right edge at
    // 300 and a keypad of 160, its left edge is at 140.
    FKeypad->adjustSize();
    const QPoint below = mapToGlobal(QPoint(0, height()));
    FKeypad->move(below.x() + width() - FKeypad->width(), below.y());
    FKeypad->show();
    FKeypad->setFocus();
}

void TJorvCalcEdit::CloseUp()
{
    FKeypad->hide();
}

bool TJorvCalcEdit::IsDroppedDown() const
{
    return FKeypad->isVisible();
}

void TJorvCalcEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down and F4 drop the keypad down, as in a combo box.
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier);
    if (altDown || event->key() == Qt::Key_F4) {
        DropDown();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- the keypad

namespace {

// The captions double as the commands Press compares with, so a changed caption needs the same
// change there. The null marks the cell that "=" covers.
const char *const calcEditKeys[5][4] = {
    {"C", "<-", "+/-", "/"},
    {"7", "8", "9", "*"},
    {"4", "5", "6", "-"},
    {"1", "2", "3", "+"},
    {"0", ".", "=", nullptr},
};

} // namespace

TJorvCalcKeypad::TJorvCalcKeypad(TJorvCalcEdit *edit)
    : QWidget(edit, Qt::Popup), FEdit(edit)
{
    setObjectName(QStringLiteral("CalcKeypad"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    FScreen = new QLineEdit(this);
    FScreen->setObjectName(QStringLiteral("CalcScreen"));
    FScreen->setReadOnly(true);
    FScreen->setFocusPolicy(Qt::NoFocus);
    FScreen->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(FScreen);
    auto *grid = new QGridLayout;
    grid->setSpacing(3);
    layout->addLayout(grid);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const char *key = calcEditKeys[row][column];
            if (!key)
                continue;
            auto *button = new QPushButton(QString::fromLatin1(key), this);
            button->setObjectName(QStringLiteral("CalcKey") + QString::fromLatin1(key));
            // The buttons take no focus, so typed keys keep going to the keypad's keyPressEvent.
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumWidth(36);
            const QString caption = QString::fromLatin1(key);
            connect(button, &QPushButton::clicked, this, [this, caption] { Press(caption); });
            // "=" takes the last two cells of its row.
            grid->addWidget(button, row, column, 1, caption == QLatin1String("=") ? 2 : 1);
        }
    }
}

void TJorvCalcKeypad::Start(double Value)
{
    FDisplay = Value;
    FAccumulator = 0;
    FOperator = QChar();
    // With no entry the box's number shows, and the first digit typed replaces it instead of being
    // added to it.
    FEntry.clear();
    FScreen->setText(DisplayText());
}

QString TJorvCalcKeypad::DisplayText() const
{
    return FEntry.isEmpty() ? SQLite3::FloatToRoundTripStr(FDisplay) : FEntry;
}

// Works out the pending operation with FDisplay as the right operand. Without an operator FDisplay
// stays, so "=" straight after a number returns that number. Division by zero gives 0.
void TJorvCalcKeypad::Apply()
{
    switch (FOperator.unicode()) {
    case u'+': FDisplay = FAccumulator + FDisplay; break;
    case u'-': FDisplay = FAccumulator - FDisplay; break;
    case u'*': FDisplay = FAccumulator * FDisplay; break;
    case u'/': FDisplay = FDisplay == 0 ? 0 : FAccumulator / FDisplay; break;
    default: break;
    }
    FOperator = QChar();
}

void TJorvCalcKeypad::Press(const QString &Key)
{
    if (Key.size() == 1 && (Key.at(0).isDigit() || Key.at(0) == u'.')) {
        if (Key.at(0) == u'.' && FEntry.contains(u'.'))
            return;
        // A leading point becomes "0.", so the entry reads as a number at once.
        if (FEntry.isEmpty() && Key.at(0) == u'.')
            FEntry = QStringLiteral("0");
        FEntry += Key;
        FDisplay = FEntry.toDouble();
    } else if (Key == QLatin1String("<-")) {
        // Chopping an empty entry does nothing, but the display still goes to 0: backspace on a
        // result or on the box's number clears it.
        FEntry.chop(1);
        FDisplay = FEntry.isEmpty() ? 0 : FEntry.toDouble();
    } else if (Key == QLatin1String("C")) {
        Start(0);
    } else if (Key == QLatin1String("+/-")) {
        // Number and typed text change sign together, so digits typed afterwards extend the
        // negative entry: 5, sign, 2 gives -52.
        FDisplay = -FDisplay;
        if (!FEntry.isEmpty())
            FEntry = FEntry.startsWith(u'-') ? FEntry.mid(1) : u'-' + FEntry;
    } else if (Key == QLatin1String("=")) {
        Apply();
        FEntry.clear();
        Finish();
        // Finish has already refreshed the screen.
        return;
    } else if (Key.size() == 1 && QStringLiteral("+-*/").contains(Key.at(0))) {
        // Each operator first settles the one before it, so there is no precedence: 2 + 3 * 4 =
        // makes 5 at the "*" and 20 at the end.
        Apply();
        FAccumulator = FDisplay;
        FOperator = Key.at(0);
        FEntry.clear();
    }
    FScreen->setText(DisplayText());
}

void TJorvCalcKeypad::Finish()
{
    FScreen->setText(DisplayText());
    FEdit->SetValue(FDisplay);
    hide();
    FEdit->setFocus();
}

void TJorvCalcKeypad::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Escape: hide(); FEdit->setFocus(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Press(QStringLiteral("=")); break;
    case Qt::Key_Backspace: Press(QStringLiteral("<-")); break;
    case Qt::Key_Delete: Press(QStringLiteral("C")); break;
    default:
        // Digits and operators are matched by the text they produce, not by key code, so they work
        // on any keyboard layout and on the number pad. A comma counts as the decimal point.
        if (text.size() == 1 && (text.at(0).isDigit() || QStringLiteral(".+-*/=").contains(text.at(0))))
            Press(text);
        else if (text == QLatin1String(","))
            Press(QStringLiteral("."));
        else {
            // Other keys go to QWidget and skip the accept below.
            QWidget::keyPressEvent(event);
            return;
        }
    }
    event->accept();
}

} // namespace Jorv::Controls
