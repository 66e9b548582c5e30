#pragma once

#include <QLabel>
#include <QList>
#include <QStatusBar>

namespace Jorv::Controls {

// A status bar of text panels. With SimplePanel it has exactly one, whose text is
// SimpleText.
class TJorvStatusBar : public QStatusBar
{
    Q_OBJECT
    Q_PROPERTY(bool SimplePanel READ SimplePanel WRITE SetSimplePanel)
    Q_PROPERTY(QString SimpleText READ SimpleText WRITE SetSimpleText)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)

public:
    Q_INVOKABLE explicit TJorvStatusBar(QWidget *parent = nullptr);

    QLabel *AddPanel(const QString &text = {});
    qsizetype PanelCount() const { return FPanels.size(); }
    QLabel *Panel(qsizetype index) const { return FPanels.at(index); }

    bool SimplePanel() const { return FPanels.size() == 1; }
    // Any write leaves exactly one panel, the first.
    void SetSimplePanel(bool value);
    QString SimpleText() const;
    void SetSimpleText(const QString &text);
    bool ParentFont() const { return !testAttribute(Qt::WA_SetFont); }
    void SetParentFont(bool value);

    // Takes the skin's status-bar text colour into the panels; without a skin the
    // palette's text colour stands.
    void UpdateTextColor();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool FUpdatingTextColor = false;
    QList<QLabel *> FPanels; // Owned by the bar as its children.
};

} // namespace Jorv::Controls
