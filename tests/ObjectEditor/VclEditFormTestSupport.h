#pragma once

#include "ObjectEditor/VclObjectEditor.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace VclEditFormTests {

// A main window with a known font, so that the layout metrics have units to work with;
// it stays the main form for the rest of the test program, as in the program.
inline QWidget &ObjectEditorMainForm(int pixelSize = 13)
{
    static QWidget *form = [] {
        auto *widget = new QWidget;
        widget->setWindowTitle(QStringLiteral("Main form"));
        Jorv::UI::UxGuide()->SetMainForm(widget);
        return widget;
    }();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    form->setFont(font);
    Jorv::UI::UxGuide()->CheckModified();
    return *form;
}

// The windowed editor is the object editor in use while one of these lives; the test
// program's other tests see the base.
class VclEditorInUse
{
public:
    VclEditorInUse() : m_previous(Jorv::ObjectEditor::SetObjectEditor(&Jorv::ObjectEditor::VclObjectEditor())) {}
    ~VclEditorInUse() { Jorv::ObjectEditor::SetObjectEditor(m_previous); }
    VclEditorInUse(const VclEditorInUse &) = delete;
    VclEditorInUse &operator=(const VclEditorInUse &) = delete;

private:
    Jorv::ObjectEditor::TObjectEditor *m_previous;
};

// Runs Drive on the modal window that the next modal loop shows, from inside that loop.
template <class Form>
void WhenModalShows(std::function<void(Form &)> drive)
{
    QTimer::singleShot(0, [drive] {
        auto *const form = qobject_cast<Form *>(QApplication::activeModalWidget());
        if (!form) {
            ADD_FAILURE() << "no modal window of the expected class";
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        drive(*form);
    });
}

} // namespace VclEditFormTests
