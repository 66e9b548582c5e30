#pragma once

// A miniature SQL editor and data grid painted in a skin's colours: the preview under
// the theme choosers of the Options form.

#include <QString>
#include <QWidget>

class QPainter;

namespace Stelvane {

class TThemePreview : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ThemeName READ ThemeName WRITE SetThemeName)

public:
    explicit TThemePreview(QWidget *parent = nullptr);

    const QString &ThemeName() const { return FThemeName; }
    // A different name repaints; the same name does nothing.
    void SetThemeName(const QString &value);

    // Paints the whole client area (the control is opaque).
    void PaintPreview(QPainter &painter) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FThemeName;
};

} // namespace Stelvane
