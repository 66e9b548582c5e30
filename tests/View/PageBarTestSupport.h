#pragma once

// What a page's tool bar owes its user at any width: every control it shows lies whole
// inside it (a label narrowed no further than its shortened least), and no two overlap.

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace PageBarTestSupport {

inline std::string Name(const QWidget *control)
{
    return control->objectName().toStdString();
}

inline void ExpectControlsWholeInside(const QWidget *bar)
{
    QList<const QWidget *> shown;
    for (const QWidget *control : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (control->isVisibleTo(bar) && !control->objectName().isEmpty())
            shown << control;
    ASSERT_FALSE(shown.isEmpty());
    for (const QWidget *control : shown) {
        const QRect at = control->geometry();
        EXPECT_TRUE(bar->rect().contains(at)) << Name(control) << " at " << at.x() << ',' << at.y() << ' '
                                              << at.width() << 'x' << at.height() << " in a bar "
                                              << bar->width() << 'x' << bar->height();
        if (qobject_cast<const QLabel *>(control))
            EXPECT_GE(at.width(), control->minimumSizeHint().width()) << Name(control);
        EXPECT_GT(at.height(), 0) << Name(control);
        for (const QWidget *other : shown)
            if (other != control)
                EXPECT_FALSE(at.intersects(other->geometry())) << Name(control) << " covers " << Name(other);
    }
}

} // namespace PageBarTestSupport
