#pragma once

#include <QLineEdit>


namespace Jorv::Controls {

class TJorvCalcKeypad;

// A number box with a drop-down keypad that does the four kinds of arithmetic in
// double precision: the keypad works on the box's number and gives its result back to
// the box. The text is right-aligned; a read-only box does not drop the keypad down.
class TJorvCalcEdit : public QLineEdit
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TJorvCalcEdit(QWidget *parent = nullptr);
    ~TJorvCalcEdit() override;

    // The number the text reads as, invariant or in the user's notation; 0 when it is
    // none.
    double Value() const;
    // The shortest text that reads back as the same double.
    void SetValue(double Value);

    void DropDown();
    void CloseUp();
    bool IsDroppedDown() const;
    TJorvCalcKeypad *Keypad() const { return FKeypad; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TJorvCalcKeypad *FKeypad = nullptr; // Owned by the box.
};

// The keypad: digits, the decimal point, + - * /, =, sign, clear and backspace. Each
// key is also reached by the keyboard while the keypad is up; Enter gives the result,
// Escape closes without it.
class TJorvCalcKeypad : public QWidget
{
    Q_OBJECT

public:
    explicit TJorvCalcKeypad(TJorvCalcEdit *edit);

    // Starts from the box's number.
    void Start(double Value);
    // Presses one key by its caption ("7", ".", "+", "=", "C", "<-", "+/-").
    void Press(const QString &Key);
    // The number on the display.
    double Display() const { return FDisplay; }
    QString DisplayText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Apply();
    void Finish();

    TJorvCalcEdit *FEdit; // Not owned: the box the keypad belongs to.
    QLineEdit *FScreen = nullptr;
    QString FEntry;        // digits typed since the last operator; empty: none
    double FDisplay = 0;
    double FAccumulator = 0;
    QChar FOperator;       // pending operator; null: none
};

} // namespace Jorv::Controls
