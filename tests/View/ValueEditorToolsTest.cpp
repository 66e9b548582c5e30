// The load and save buttons of the four value editors, through the program's file
// dialog answered without a window: what each asks of the dialog (its kind, title,
// filters, default extension, whether the file must exist), whether saving over a file
// asks first, and what becomes of the file chosen as the shell and the file read it.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Controls/UI/OpenDialogVcl.h"
#include "View/BlobView.h"
#include "View/ImageView.h"
#include "View/JsonView.h"
#include "View/MemoView.h"

#include <QFile>
#include <QFileDialog>
#include <QProcess>

using namespace Stelvane;
using Jorv::System::TField;
using ValueEditorFixture::TValueEditorFixture;

namespace {

// Shows the editor, clicks Load or Save and confirms a load; a save is cancelled, so
// that only the file can change.
template <class TForm>
int ValueEditorClick(TForm &Form, bool Save)
{
    Form.show();
    (Save ? Form.SaveButton() : Form.LoadButton())->click();
    return int(Save ? Jorv::UI::mrCancel : Jorv::UI::mrOk);
}

void ValueEditorHex(TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *, bool Save)
{
    TfrmBlobView::SetModalRunner([Save](TfrmBlobView &Form) { return ValueEditorClick(Form, Save); });
    TfrmBlobView::EditBlob(Field);
    TfrmBlobView::SetModalRunner({});
}

void ValueEditorJson(TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database, bool Save)
{
    TfrmJsonView::SetModalRunner([Save](TfrmJsonView &Form) { return ValueEditorClick(Form, Save); });
    TfrmJsonView::EditJson(Field, Database, jfText);
    TfrmJsonView::SetModalRunner({});
}

void ValueEditorText(TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *, bool Save)
{
    TfrmMemoView::SetModalRunner([Save](TfrmMemoView &Form) { return ValueEditorClick(Form, Save); });
    TfrmMemoView::EditText(Field);
    TfrmMemoView::SetModalRunner({});
}

void ValueEditorImage(TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *, bool Save)
{
    TfrmImageView::SetModalRunner([Save](TfrmImageView &Form) { return ValueEditorClick(Form, Save); });
    TfrmImageView::EditImage(Field);
    TfrmImageView::SetModalRunner({});
}

struct TFileButtonCase
{
    const char *Name;
    void (*Edit)(TField *, Jorv::SQLite3::TDLSQLiteDatabase *, bool Save);
    const char *Column;
    bool Save;
    const char *Chosen; // the file picked in the dialog; one to save over exists
    // What the dialog was made: accept mode, file mode, title, filters (joined by "|"),
    // default extension; "Open", "Save As" and "All Files (*)" are Qt's own.
    QFileDialog::AcceptMode AcceptMode;
    QFileDialog::FileMode FileMode;
    const char *Title;
    const char *Filters;
    const char *Suffix;
    // A load: the file's bytes (hex), then how the hex of the stored value starts after
    // OK. A save: the file written (which may be another than the one chosen) and how
    // the hex of its bytes starts; "6F6C64" ("old") where the save asked and was refused.
    const char *File;
    const char *Expected;
    bool AsksFirst = false;
};

class ValueEditorFileButtonTest : public TValueEditorFixture, public testing::WithParamInterface<TFileButtonCase>
{
protected:
    void TearDown() override
    {
        Jorv::UI::SetFileDialogRunner(previousRunner);
        TValueEditorFixture::TearDown();
    }
    QString Path(const char *Name) const { return folder.filePath(QString::fromLatin1(Name)); }
    static std::string FileHex(const QString &Name)
    {
        QFile file(Name);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toHex().toUpper().toStdString() : std::string();
    }

    Jorv::UI::TFileDialogRunner previousRunner;
};

TEST_P(ValueEditorFileButtonTest, AsksTheDialogAndUsesTheFileChosen)
{
    const TFileButtonCase &c = GetParam();
    for (const char *picture : {"cell.png", "load.bmp"}) {
        QProcess convert;
        convert.start(QStringLiteral("convert"),
                      {QStringLiteral("-size"), QStringLiteral("8x6"), QStringLiteral("xc:red"), Path(picture)});
        ASSERT_TRUE(convert.waitForFinished(30000) && convert.exitCode() == 0);
    }
    Open(QStringLiteral("create table t(b blob, j text, u text, p blob);"
                        "insert into t values (x'0102', '{\"a\":1}', 'cell text', readfile('%1'));")
             .arg(Path("cell.png")));
    const QString chosen = Path(c.Chosen);
    if (c.Save) {
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    } else if (!QFile::exists(chosen)) {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex(c.File));
    }
    CatchMessages();

    int shown = 0;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    QString title;
    QStringList filters;
    QString suffix;
    previousRunner = Jorv::UI::SetFileDialogRunner([&](QFileDialog &Dialog) {
        // Asked again after the overwrite question was refused: given up.
        if (shown++)
            return false;
        acceptMode = Dialog.acceptMode();
        fileMode = Dialog.fileMode();
        title = Dialog.windowTitle();
        filters = Dialog.nameFilters();
        suffix = Dialog.defaultSuffix();
        Dialog.selectFile(chosen);
        return true;
    });
    c.Edit(Field(c.Column), connection, c.Save);

    EXPECT_EQ(acceptMode, c.AcceptMode);
    EXPECT_EQ(fileMode, c.FileMode);
    EXPECT_EQ(title.toStdString(), c.Title);
    EXPECT_EQ(filters.join(u'|').toStdString(), c.Filters);
    EXPECT_EQ(suffix.toStdString(), c.Suffix);
    EXPECT_EQ(shown, c.AsksFirst ? 2 : 1);
    EXPECT_EQ(messages.size(), c.AsksFirst ? 1 : 0) << messages.join(u'\n').toStdString();
    std::string written;
    if (c.Save) {
        EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
        written = FileHex(Path(c.File));
    } else {
        written = Stored(QStringLiteral("select hex(%1) from t").arg(QString::fromLatin1(c.Column))).toStdString();
    }
    EXPECT_TRUE(written.starts_with(c.Expected)) << written;
}

INSTANTIATE_TEST_SUITE_P(
    Editors, ValueEditorFileButtonTest,
    testing::Values(
        TFileButtonCase{"HexLoad", ValueEditorHex, "b", false, "load.bin", QFileDialog::AcceptOpen,
                        QFileDialog::AnyFile, "Load from file", "All files (*.*)", "", "CAFE", "CAFE"},
        TFileButtonCase{"HexSave", ValueEditorHex, "b", true, "save.bin", QFileDialog::AcceptSave,
                        QFileDialog::AnyFile, "Save to file", "All files (*.*)", "", "save.bin", "6F6C64", true},
        TFileButtonCase{"JsonLoad", ValueEditorJson, "j", false, "load.json", QFileDialog::AcceptOpen,
                        QFileDialog::ExistingFile, "Open", "JSON files (*.json)|All files (*.*)", "json",
                        "7B2262223A327D", "7B2262223A327D"},
        TFileButtonCase{"JsonSave", ValueEditorJson, "j", true, "save.json", QFileDialog::AcceptSave,
                        QFileDialog::AnyFile, "Save As", "JSON files (*.json)|All files (*.*)", "json", "save.json",
                        "6F6C64", true},
        TFileButtonCase{"TextLoad", ValueEditorText, "u", false, "load.txt", QFileDialog::AcceptOpen,
                        QFileDialog::AnyFile, "Open", "All Files (*)", "", "6C6F61646564", "6C6F61646564"},
        // Written as UTF-8 with its byte-order mark.
        TFileButtonCase{"TextSave", ValueEditorText, "u", true, "save.txt", QFileDialog::AcceptSave,
                        QFileDialog::AnyFile, "Save As", "All Files (*)", "", "save.txt", "EFBBBF63656C6C2074657874"},
        // The BMP ImageMagick drew.
        TFileButtonCase{"ImageLoad", ValueEditorImage, "p", false, "load.bmp", QFileDialog::AcceptOpen,
                        QFileDialog::AnyFile, "Open", "Image files (*.BMP *.JPG *.JPEG *.PNG *.ICO *.GIF *.TIF)", "",
                        "", "424D"},
        // The name chosen gets the picture's own extension.
        TFileButtonCase{"ImageSave", ValueEditorImage, "p", true, "save.dat", QFileDialog::AcceptSave,
                        QFileDialog::AnyFile, "Save As", "PNG files (*.PNG)", "", "save.png", "89504E47"}),
    [](const testing::TestParamInfo<TFileButtonCase> &info) { return std::string(info.param.Name); });

} // namespace
