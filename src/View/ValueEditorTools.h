#pragma once

// What the editors of one value share beside their frame (View/ValueEditorFrame.h):
// the screen and fonts they size themselves by, the end-of-line mode a value keeps, the
// caret and size panels of the text editors' status bars, the file dialog of their load
// and save buttons, and the read from and write into the cell's field.

#include "UI/OpenDialogIntf.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>

#include <optional>

namespace Jorv::Controls {
class TJorvSynMemo;
}
namespace Jorv::System {
class TDataSet;
class TField;
}

namespace Stelvane {

// The available size of the main form's screen (the primary one without it).
QSize ValueEditorScreenSize();
// The fonts of the UI settings; the application's own without settings.
QFont ValueEditorApplicationFont();
QFont ValueEditorEditorFont();

// The one kind of line break the text uses; LF when it has none or several kinds.
QsciScintilla::EolMode ValueEditorEolMode(const QString &Text);

// The characters of the editor's text, a surrogate pair counted once.
qint64 ValueEditorCharacterCount(Jorv::Controls::TJorvSynMemo *Memo);

// "line: column" of the caret, both from 1; the column counts the characters the user
// sees. The column of a caret far into a long line is worked out once per position.
class TValueEditorCaret
{
public:
    QString Text(Jorv::Controls::TJorvSynMemo *Memo);

private:
    long FLineStart = -1;
    long FCaret = -1;
    long FLength = -1;
    int FColumn = 0;
};

// The hourglass while it lives.
class TValueEditorWaitCursor
{
public:
    TValueEditorWaitCursor();
    ~TValueEditorWaitCursor();
    TValueEditorWaitCursor(const TValueEditorWaitCursor &) = delete;
    TValueEditorWaitCursor &operator=(const TValueEditorWaitCursor &) = delete;
};

// The file the user chose in the file dialog to load from or to save to; none when the
// dialog was cancelled or there is none. An empty title, filter or default extension is
// not set, so that the dialog's own stands; the options are added to the dialog's own.
std::optional<QString> ValueEditorFileToLoad(const QString &Title, const QString &Filter,
                                             const QString &DefaultExt = {}, Jorv::UI::TOpenOptions Options = {});
std::optional<QString> ValueEditorFileToSave(const QString &Title, const QString &Filter,
                                             const QString &DefaultExt = {}, Jorv::UI::TOpenOptions Options = {});

// Whether the cell may only be shown: its field is read-only or its dataset cannot be changed.
bool ValueEditorReadOnly(Jorv::System::TField *Field);
// The bytes of the field's whole value, fetched from the file first unless the row is
// not yet posted (then only what it holds); an error when they could not be fetched.
QByteArray ValueEditorFieldBytes(Jorv::System::TField *Field);

// The dataset in edit state, unless it is editing or inserting already.
void ValueEditorBeginEdit(Jorv::System::TDataSet *DataSet);
// The wide-string getter and setter for wide string and wide memo fields, the string
// ones for the others.
QString ValueEditorFieldText(Jorv::System::TField *Field);
void ValueEditorSetFieldText(Jorv::System::TField *Field, const QString &Text);

} // namespace Stelvane
