/*
 * Gives a QWizard a common look: modern style, an enlarged header title and buttons of one minimum
 * width. SetUpWizardLook applies the whole set, and ApplyWizardTitleFont can be called again later
 * to change the title's font. That font is kept in a dynamic property of the wizard, from which a
 * handler restyles the header on each page change.
 */
#include "View/WizardStyle.h"

#include "UI/Scaling.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QWizard>

#include <algorithm>

namespace Stelvane {

namespace {

// The header's title label: the label outside every page that shows the current
// page's title.
QLabel *headerTitleLabel(QWizard &wizard)
{
    QWizardPage *page = wizard.currentPage();
    if (!page || page->title().isEmpty())
        return nullptr;
    // The header label is recognised by its text, so labels with a page among their parents are
    // skipped: a page may show the same words in its body.
    for (QLabel *label : wizard.findChildren<QLabel *>()) {
        bool inPage = false;
        for (QWidget *w = label->parentWidget(); w && w != &wizard; w = w->parentWidget())
            if (qobject_cast<QWizardPage *>(w)) {
                inPage = true;
                break;
            }
        if (!inPage && label->text() == page->title())
            return label;
    }
    return nullptr;
}

void applyTitleFontNow(QWizard &wizard, const QFont &titleFont)
{
    if (QLabel *label = headerTitleLabel(wizard)) {
        label->setFont(titleFont);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, wizard.palette().color(QPalette::WindowText));
        label->setPalette(palette);
    }
}

QString withoutHotKeyMarks(QString caption)
{
    // Doubled marks are parked as \x01 first, or the removal would take them too: "&Save && Exit"
    // becomes "Save & Exit".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

} // namespace

void ApplyWizardTitle(QWizard &)
{
}

void ApplyWizardTitleFont(QWizard &wizard, const QFont &font)
{
    QFont titleFont(font);
    // The title is a third larger, so 9 points become 12. A font sized in pixels reports a point
    // size of -1 and is scaled by its pixel size instead.
    if (font.pointSize() > 0)
        titleFont.setPointSize(Jorv::UI::MulDiv(font.pointSize(), 4, 3));
    else if (font.pixelSize() > 0)
        titleFont.setPixelSize(Jorv::UI::MulDiv(font.pixelSize(), 4, 3));
    applyTitleFontNow(wizard, titleFont);
    // Set up once per wizard; a second call only changes the font the handler uses.
    wizard.setProperty("stelvaneWizardTitleFont", titleFont);
    if (wizard.property("stelvaneWizardTitleFontBound").toBool())
        return;
    wizard.setProperty("stelvaneWizardTitleFontBound", true);
    QObject::connect(&wizard, &QWizard::currentIdChanged, &wizard, [&wizard] {
        applyTitleFontNow(wizard, wizard.property("stelvaneWizardTitleFont").value<QFont>());
    });
}

void SetUpWizardLook(QWizard &wizard)
{
    wizard.setOption(QWizard::HaveHelpButton, false);
    wizard.setOption(QWizard::NoBackButtonOnStartPage, false);
    wizard.setWizardStyle(QWizard::ModernStyle);
    wizard.setPixmap(QWizard::WatermarkPixmap, QPixmap());
    ApplyWizardTitle(wizard);
    ApplyWizardTitleFont(wizard, wizard.font());

    const QFontMetrics metrics(wizard.font());
    int width = 0;
    for (QWizard::WizardButton which :
         {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton})
        if (QAbstractButton *button = wizard.button(which))
            width = std::max(width, metrics.horizontalAdvance(withoutHotKeyMarks(button->text())));
    // The widest caption plus three letters R as padding, but at least 75 scaled by DPI.
    width = std::max(width + 3 * metrics.horizontalAdvance(QLatin1Char('R')), Jorv::UI::ScaleByDpi(75));
    for (QWizard::WizardButton which :
         {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton})
        if (QAbstractButton *button = wizard.button(which))
            button->setMinimumWidth(width);
}

} // namespace Stelvane
