#pragma once

#include "UI/ViewFormVcl.h"

#include <QRect>
#include <QString>

class QFontMetrics;

namespace Jorv::Controls {

class TJorvButton;
class TJorvLabel;
class TJorvPanel;

// The question "Replace this occurrence of ...?", cut with ..."? when its width passes
// Limit pixels.
QString ShortenReplaceQuestion(const QString &Question, const QFontMetrics &Metrics, int Limit);

// Asks whether to replace one occurrence; placed beside the match, off its line.
class TConfirmReplaceDialog : public UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TConfirmReplaceDialog(QWidget *owner = nullptr);

    // Screen coordinates: the editor's client rectangle, the match's left, the top and
    // the bottom of its line.
    void PrepareShow(const QRect &AEditorRect, int X, int Y1, int Y2, const QString &AReplaceText);
    QString Question() const;
    // The screen the placement keeps to; the primary screen's available area unless set.
    void SetScreenRect(const QRect &Rect) { FScreenRect = Rect; }

    // Owned by the form.
    TJorvPanel *pnlTop = nullptr;
    TJorvPanel *pnlBottom = nullptr;
    TJorvLabel *imgQuestion = nullptr;
    TJorvLabel *lblQuestion = nullptr;
    TJorvButton *btnYes = nullptr;
    TJorvButton *btnNo = nullptr;
    TJorvButton *btnCancel = nullptr;
    TJorvButton *btnYesToAll = nullptr;

    // The size and place on screen, from the layout metrics.
    void LayoutControls();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QRect ScreenRect() const;

    QRect FEditorRect;
    int FX = 0;
    int FY1 = 0;
    int FY2 = 0;
    QRect FScreenRect;
};

} // namespace Jorv::Controls
