#pragma once

// Answers every message box the program shows with OK, from the event loop it runs in,
// and keeps the messages' texts in order. Shared by the test programs of the libraries
// that show message boxes.

#include "Controls/MessageDlg.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>

class TMessageAnswers
{
public:
    TMessageAnswers()
    {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *message = qobject_cast<Jorv::Controls::TMessageForm *>(top); message && message->isVisible()) {
                    Shown << message->Message()->text();
                    message->done(Jorv::UI::mrOk);
                }
        });
        FTimer.start();
    }
    QStringList Shown;

private:
    QTimer FTimer;
};
