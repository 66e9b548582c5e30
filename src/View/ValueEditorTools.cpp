/*
 * Supplies the value editors with screen size and fonts, line-break and caret details, a file
 * choice, and the way of a value between its field and the editor. Fonts come from the UI settings
 * service when there is one, with a fallback when there is not. Loading and saving share one
 * dialog routine that differs by a flag. The read and write of a field's text pick the getter and
 * setter by the same type test. The free functions keep no state of their own; the caret object
 * remembers its last column, and the wait cursor object changes the application's cursor for its
 * lifetime.
 */
#include "View/ValueEditorTools.h"

#include "Controls/RichEdit.h"
#include "Controls/SynMemo.h"
#include "Data/DataSet.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Services.h"
#include "UI/Graphics.h"
#include "UI/SettingsIntfVcl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace Stelvane {

using Jorv::Controls::TJorvSynMemo;

QSize ValueEditorScreenSize()
{
    // The editors open over the main form, which is the active window then.
    QWidget *main = QApplication::activeWindow();
    QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    // The available geometry leaves out what the desktop reserves, such as a taskbar. The fixed
    // size serves only when Qt reports no screen, so that callers still get something to scale by.
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

QFont ValueEditorApplicationFont()
{
    if (std::shared_ptr<Jorv::UI::IUISettings> settings = Jorv::UI::UISettings())
        return settings->ApplicationFont().ToQFont();
    return QApplication::font();
}

QFont ValueEditorEditorFont()
{
    if (std::shared_ptr<Jorv::UI::IUISettings> settings = Jorv::UI::UISettings())
        return settings->EditorFont().ToQFont();
    return QFont(QStringLiteral("Monospace"));
}

QsciScintilla::EolMode ValueEditorEolMode(const QString &Text)
{
    // An empty answer, for text with no break or with mixed ones, matches neither test below and
    // ends as LF.
    const QString lineBreak = Jorv::SQLite3::DetectLineBreak(Text);
    if (lineBreak == QLatin1String("\r\n"))
        return QsciScintilla::EolWindows;
    if (lineBreak == QLatin1String("\r"))
        return QsciScintilla::EolMac;
    return QsciScintilla::EolUnix;
}

// The editor keeps a UTF-32 index of its lines (the editors allocate it), whose end is
// the number of code points, so no character is counted on a refresh.
qint64 ValueEditorCharacterCount(TJorvSynMemo *Memo)
{
    const long lines = Memo->SendScintilla(TJorvSynMemo::SCI_GETLINECOUNT);
    return Memo->SendScintilla(TJorvSynMemo::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(lines),
                               long(TJorvSynMemo::SC_LINECHARACTERINDEX_UTF32));
}

// Works in byte positions of the editor's UTF-8 text and turns only the part before the caret into
// characters. Line and column are 0-based inside, so a caret at the very start gives "1: 1".
QString TValueEditorCaret::Text(TJorvSynMemo *Memo)
{
    const long caret = Memo->SendScintilla(TJorvSynMemo::SCI_GETCURRENTPOS);
    const long line = Memo->SendScintilla(TJorvSynMemo::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long lineStart = Memo->SendScintilla(TJorvSynMemo::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long length = Memo->SendScintilla(TJorvSynMemo::SCI_GETLENGTH);
    // The members start at -1, which no position equals, so the first call computes the column.
    // The length is compared too, because an edit can leave the caret and line start where they
    // were.
    if (caret != FCaret || lineStart != FLineStart || length != FLength) {
        FCaret = caret;
        FLineStart = lineStart;
        FLength = length;
        // The pointer leads into the editor's own buffer, so it is read at once and not kept. The
        // bytes are not taken as zero-terminated; the length is passed along, 5 for a line start
        // of 20 and a caret at 25.
        const char *data = reinterpret_cast<const char *>(Memo->SendScintilla(
            TJorvSynMemo::SCI_GETRANGEPOINTER, static_cast<unsigned long>(lineStart), caret - lineStart));
        const QString prefix = data ? QString::fromUtf8(data, caret - lineStart) : QString();
        FColumn = Jorv::Controls::TJorvRichEdit::CharacterColumn(prefix, int(prefix.size()));
    }
    return QStringLiteral("%1: %2").arg(line + 1).arg(FColumn + 1);
}

TValueEditorWaitCursor::TValueEditorWaitCursor()
{
    // Qt stacks override cursors, so these objects may nest; the destructor takes off one entry,
    // and the pointer is normal again after the last.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TValueEditorWaitCursor::~TValueEditorWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

namespace {

// Shared by load and save. A missing dialog service and a cancelled dialog give the same empty
// answer, which callers cannot tell apart.
std::optional<QString> ValueEditorAskFileName(bool Save, const QString &Title, const QString &Filter,
                                              const QString &DefaultExt, Jorv::UI::TOpenOptions Options)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    if (!dialog)
        return std::nullopt;
    dialog->SetIsSaveDialog(Save);
    if (!Title.isEmpty())
        dialog->SetTitle(Title);
    if (!Filter.isEmpty())
        dialog->SetFilter(Filter);
    if (!DefaultExt.isEmpty())
        dialog->SetDefaultExt(DefaultExt);
    // Options are or-ed in, so a caller can switch further ones on but cannot switch off one the
    // dialog already has.
    if (Options.toInt() != 0)
        dialog->SetOptions(dialog->GetOptions() | Options);
    if (!dialog->Execute())
        return std::nullopt;
    return dialog->GetFileName();
}

} // namespace

std::optional<QString> ValueEditorFileToLoad(const QString &Title, const QString &Filter, const QString &DefaultExt,
                                             Jorv::UI::TOpenOptions Options)
{
    return ValueEditorAskFileName(false, Title, Filter, DefaultExt, Options);
}

std::optional<QString> ValueEditorFileToSave(const QString &Title, const QString &Filter, const QString &DefaultExt,
                                             Jorv::UI::TOpenOptions Options)
{
    return ValueEditorAskFileName(true, Title, Filter, DefaultExt, Options);
}

bool ValueEditorReadOnly(Jorv::System::TField *Field)
{
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    // The null test comes before CanModify, so a field without a dataset counts as read-only.
    return Field->ReadOnly() || !dataSet || !dataSet->CanModify();
}

QByteArray ValueEditorFieldBytes(Jorv::System::TField *Field)
{
    auto *dataSet = qobject_cast<Jorv::Data::TDLDataSet *>(Field->DataSet());
    if (!dataSet)
        return Field->AsBytes();
    // An inserted row is not in the file yet, so there is nothing to fetch for it.
    if (dataSet->State() != Jorv::System::dsInsert) {
        dataSet->RequestFullData(Field);
        // Asked again after the request, since without this check a partly loaded value would be
        // returned as if it were whole.
        if (!dataSet->HasFullData(Field))
            throw Jorv::System::Exception(QCoreApplication::translate("Stelvane", "Could not load data for field %1")
                                              .arg(Field->DisplayName()));
    }
    QByteArray bytes;
    dataSet->GetNativeFieldData(Field, bytes);
    return bytes;
}

void ValueEditorBeginEdit(Jorv::System::TDataSet *DataSet)
{
    // A second call during an edit or insert does nothing, so callers need not track the state
    // themselves.
    if (DataSet->State() != Jorv::System::dsEdit && DataSet->State() != Jorv::System::dsInsert)
        DataSet->Edit();
}

QString ValueEditorFieldText(Jorv::System::TField *Field)
{
    const Jorv::System::TFieldType type = Field->DataType();
    if (type == Jorv::System::ftWideString || type == Jorv::System::ftWideMemo)
        return Field->AsWideString();
    return Field->AsString();
}

void ValueEditorSetFieldText(Jorv::System::TField *Field, const QString &Text)
{
    // Must stay the same test as in ValueEditorFieldText, so that text goes back by the same kind
    // of access it was read with.
    const Jorv::System::TFieldType type = Field->DataType();
    if (type == Jorv::System::ftWideString || type == Jorv::System::ftWideMemo)
        Field->SetAsWideString(Text);
    else
        Field->SetAsString(Text);
}

} // namespace Stelvane
