#pragma once

#include <Qsci/qsciscintilla.h>

namespace Jorv::Controls {

// The code editor base: its colours are the editor theme's, taken again whenever the
// look of the application changes.
class TSynMemoDX : public QsciScintilla
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TSynMemoDX(QWidget *parent = nullptr);

    void ApplyEditorTheme();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool FApplying = false;
};

} // namespace Jorv::Controls
