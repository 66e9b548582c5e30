#pragma once

// Answers the modal dialogs a test runs into, in turn, by clicking the button with each
// caption of a script (ampersands ignored); after the script, every dialog gets its last
// entry. Records the title and the class of each dialog answered.

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class TModalAnswerer
{
public:
    explicit TModalAnswerer(QStringList Captions) : FCaptions(std::move(Captions))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(2);
    }

    QStringList Titles;
    QStringList Classes;
    QStringList Answers;

private:
    void Poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        const QString caption = FCaptions.isEmpty() ? QString()
                                : FCaptions.at(std::min<qsizetype>(FNext, FCaptions.size() - 1));
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button->text().remove(u'&') == caption) {
                ++FNext;
                Titles << dialog->windowTitle();
                Classes << QString::fromLatin1(dialog->metaObject()->className());
                Answers << caption;
                button->click();
                return;
            }
        }
    }

    QStringList FCaptions;
    qsizetype FNext = 0;
    QTimer FTimer;
};
