#pragma once

#include "Controls/SynAutoComplete.h"

#include <QString>

namespace Stelvane {

// The SQL code templates of the whole process: Ctrl+J in an attached editor expands the
// abbreviation before the caret. Text is the template text in force while Enabled is
// set; switched off, no template is offered, and Text comes back when it is set again.
class TAutoComplete : public Jorv::Controls::TSynAutoComplete
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    Q_INVOKABLE explicit TAutoComplete(QObject *owner = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    const QString &Text() const { return FText; }
    void SetText(const QString &value);

    // Attaches the editor and binds Ctrl+J in it to the expansion.
    int AddEditor(Jorv::Controls::TJorvSynMemo *editor) override;

private:
    void refresh();

    bool FEnabled = true;
    QString FText;
};

// The process's templates: the built-in ones until the settings are bound to it.
TAutoComplete &AutoComplete();

} // namespace Stelvane
