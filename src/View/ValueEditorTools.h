#pragma once

// What the text and JSON editors of one value share: their window's first size and
// fonts, the end-of-line mode a value keeps, the caret and size panels of their status
// bars, and the write into the cell's field.

#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QSize>
#include <QString>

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

// The dataset in edit state, unless it is editing or inserting already.
void ValueEditorBeginEdit(Jorv::System::TDataSet *DataSet);
// The wide-string getter and setter for wide string and wide memo fields, the string
// ones for the others.
QString ValueEditorFieldText(Jorv::System::TField *Field);
void ValueEditorSetFieldText(Jorv::System::TField *Field, const QString &Text);

} // namespace Stelvane
