// The record editor over a file the sqlite3 shell made: the editor each column type
// gets, the first height of a text editor, which value editor "Auto" opens, and what OK
// and Cancel leave in the file, also when the row went away meanwhile.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Controls/DBButtonEdit.h"
#include "Controls/DBCheckBox.h"
#include "Controls/DBDateEdit.h"
#include "Controls/DBRichEdit.h"
#include "Controls/DBTextEdit.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/ScrollBar.h"
#include "UI/UxGuideIntf.h"
#include "View/RecordEditor.h"

#include <QBuffer>
#include <QImage>

using namespace Stelvane;
using ValueEditorFixture::TValueEditorFixture;

namespace {

class RecordEditorTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        // Both hooks are static and hold lambdas that refer to locals of the finished test. Empty
        // functions take them out before the next test could call them.
        TfrmRecordEditor::SetModalRunner({});
        TfrmRecordEditor::SetValueEditors({});
        TValueEditorFixture::TearDown();
    }
    void Run(std::function<int(TfrmRecordEditor &)> Act)
    {
        // The runner stands in for the modal loop: Execute calls Act with the form, and what Act
        // returns is taken as the modal result. It must be set before Execute, or the window would
        // wait for a user. The form lives only for this call, so tests copy what they need out of
        // Act.
        TfrmRecordEditor::SetModalRunner(std::move(Act));
        TfrmRecordEditor form;
        form.SetDataSet(dataSet.get());
        form.Execute();
    }
    int TextBoxHeight()
    {
        // Without a guide the height falls back to 23, so the expectations below can be computed
        // on either path.
        std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
        return guide ? guide->GetTextBoxHeight() : 23;
    }
};

// The column order fixes the row indexes used below: 1 is i, 3 is s, 6 is g. Column f is not null,
// so each insert has to give it a value.
const char *const RecordEditorTable =
    "create table t(id integer primary key, i integer, r real, s text, b blob, f boolean not null, "
    "g boolean, d date);";

TEST_F(RecordEditorTest, EachColumnTypeGetsItsEditor)
{
    Open(QStringLiteral("%1 insert into t values (1, 5, 2.5, 'abc', x'00', 1, null, '2024-05-06');")
             .arg(QString::fromLatin1(RecordEditorTable)));
    QStringList classes;
    QStringList captions;
    bool nullableTristate = false;
    QString title;
    Run([&](TfrmRecordEditor &Form) {
        for (const TRecordEditorRow &row : Form.Rows()) {
            // The class name comes with its namespaces. The part after the last colon is kept, so
            // "Jorv::Controls::TJorvDBTextEdit" becomes "TJorvDBTextEdit".
            classes << QString::fromLatin1(row.Editor->metaObject()->className()).section(u':', -1);
            captions << row.Caption->text();
        }
        // Row 6 is g, the boolean that may be null, and the check box needs a third state to show
        // that. Column f gets the same class, so the list of classes alone would not tell the two
        // apart.
        nullableTristate = qobject_cast<Jorv::Controls::TJorvDBCheckBox *>(Form.Rows()[6].Editor)->isTristate();
        title = Form.RecordGroupBox()->title();
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(classes, (QStringList{"TJorvDBTextEdit", "TJorvDBTextEdit", "TJorvDBTextEdit", "TJorvDBRichEdit",
                                    "TJorvDBButtonEdit", "TJorvDBCheckBox", "TJorvDBCheckBox", "TJorvDBDateEdit"}));
    EXPECT_EQ(captions, (QStringList{"id", "i", "r", "s", "b", "f", "g", "d"}));
    EXPECT_TRUE(nullableTristate);
    EXPECT_EQ(title, QStringLiteral("Record 1"));
}

TEST_F(RecordEditorTest, TextEditorsStartWithUpToSixLinesAndGripsKeepATextBox)
{
    // The text of row 1 has ten lines, a to j, which is more than the six an editor starts with.
    Open(QStringLiteral("%1 insert into t(id, f, s) values (1, 0, 'a' || char(10) || 'b' || char(10) || 'c' || char(10) "
                        "|| 'd' || char(10) || 'e' || char(10) || 'f' || char(10) || 'g' || char(10) || 'h' || "
                        "char(10) || 'i' || char(10) || 'j'), (2, 0, '');")
             .arg(QString::fromLatin1(RecordEditorTable)));
    int tenLines = 0;
    int wg = 0;
    int dragged = 0;
    int boxBefore = 0;
    int boxAfter = 0;
    Run([&](TfrmRecordEditor &Form) {
        wg = Form.WgHeight();
        TRecordEditorRow row = Form.Rows()[3];
        tenLines = row.Editor->height();
        boxBefore = Form.RecordGroupBox()->height();
        // The drag goes 500 pixels up to ask for far less height than the editor may have, so the
        // result shows the lower limit.
        row.Grip->BeginDrag(500);
        row.Grip->DragTo(0);
        row.Grip->EndDrag();
        dragged = row.Editor->height();
        boxAfter = Form.RecordGroupBox()->height();
        return int(Jorv::UI::mrCancel);
    });
    // The first line is counted as a whole text box and each further one adds WgHeight(). Ten
    // lines are capped at six, which gives one text box plus five times that height.
    EXPECT_EQ(tenLines, TextBoxHeight() + 5 * wg);
    EXPECT_EQ(dragged, TextBoxHeight());
    // The group box has to give up exactly the height the editor lost, so no gap stays below the
    // rows.
    EXPECT_EQ(boxBefore - boxAfter, tenLines - dragged);

    const QFontMetrics metrics(QApplication::font());
    // An empty text still counts as one line, so its editor does not shrink to nothing.
    EXPECT_EQ(TfrmRecordEditor::InitialLineCount(QString(), metrics, 100), 1);
    const QString longLine(200, u'x');
    // The division rounds down, so one pixel is added to make three widths cover the text. For a
    // text 1400 pixels wide, 1400 / 3 is 466 and three times 466 is 1398, which would need a
    // fourth line; three times 467 is 1401.
    const int width = metrics.horizontalAdvance(longLine) / 3 + 1;
    EXPECT_EQ(TfrmRecordEditor::InitialLineCount(longLine, metrics, width), 3);
}

struct TAutoCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and has
    // to be unique in the list.
    const char *Name;
    const char *Value; // SQL of the BLOB
    const char *Opens;
};

// The fixture is already a test class, so the parameter is added through WithParamInterface and
// not through TestWithParam.
class RecordEditorAutoTest : public RecordEditorTest, public testing::WithParamInterface<TAutoCase>
{
};

TEST_P(RecordEditorAutoTest, OpensTheEditorForTheValue)
{
    const TAutoCase &c = GetParam();
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(folder.filePath(QStringLiteral("f.png")));
    const QString png = folder.filePath(QStringLiteral("f.png"));
    // The word PNG in a case's SQL is replaced by the path of the picture just saved, which the
    // shell's readfile turns into a BLOB. The other cases do not contain the word and pass through
    // unchanged.
    Open(QStringLiteral("create table t(b blob); insert into t values (%1);")
             .arg(QString::fromLatin1(c.Value).replace(QLatin1String("PNG"), png)));
    QStringList opened;
    // The order of the three functions is image, text, hex. Each one just records its name, so no
    // real value editor opens.
    TfrmRecordEditor::SetValueEditors({[&](Jorv::System::TField *) { opened << "image"; },
                                       [&](Jorv::System::TField *) { opened << "text"; },
                                       [&](Jorv::System::TField *) { opened << "hex"; }});
    Run([&](TfrmRecordEditor &Form) {
        auto *auto_ = Form.Rows()[0].Editor->findChild<Jorv::Controls::TJorvButton *>(QStringLiteral("AutoButton"));
        auto_->click();
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.Opens)});
}

// "Letters" is plain ASCII and opens as text. The bytes of "HighByte" are valid UTF-8 and still go
// to hex, so a byte above 7F is enough to rule out text. A zero byte and an empty value go to hex
// as well.
INSTANTIATE_TEST_SUITE_P(Values, RecordEditorAutoTest,
                         testing::Values(TAutoCase{"Png", "readfile('PNG')", "image"},
                                         TAutoCase{"Letters", "cast('abc' as blob)", "text"},
                                         TAutoCase{"ZeroByte", "x'00'", "hex"},
                                         TAutoCase{"HighByte", "x'41C3A9'", "hex"},
                                         TAutoCase{"Empty", "x''", "hex"}),
                         [](const testing::TestParamInfo<TAutoCase> &info) { return std::string(info.param.Name); });

TEST_F(RecordEditorTest, OKPostsAndCancelCancels)
{
    Open(QStringLiteral("%1 insert into t(id, f, i, s) values (1, 0, 5, 'abc');").arg(QString::fromLatin1(RecordEditorTable)));
    Run([&](TfrmRecordEditor &Form) {
        Form.show();
        auto *edit = qobject_cast<Jorv::Controls::TJorvDBTextEdit *>(Form.Rows()[1].Editor);
        // setText does not emit textEdited, which Qt keeps for typing. Both signals are sent by
        // hand so that the change reaches the field as a user's edit would.
        edit->setText(QStringLiteral("6"));
        emit edit->textEdited(edit->text());
        emit edit->editingFinished();
        Form.OKButton()->click();
        // The click on OK has already set the dialog's result; returning it passes on what a real
        // modal loop would have returned.
        return Form.result();
    });
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    // Read through the sqlite3 shell and not the program's connection, so the new value must
    // really be in the file.
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select i from t")), QStringLiteral("6"));

    Run([&](TfrmRecordEditor &Form) {
        // This change is made on the data set itself, so Cancel has to drop an edit the window did
        // not start.
        dataSet->Edit();
        Field("i")->SetAsString(QStringLiteral("7"));
        Form.CancelButton()->click();
        return Form.result();
    });
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    // The value is 6 from the first run, not the 5 of the insert: Cancel undoes just its own edit.
    EXPECT_EQ(Field("i")->AsString(), QStringLiteral("6"));
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select i from t")), QStringLiteral("6"));
}

TEST_F(RecordEditorTest, ARowDeletedMeanwhileKeepsTheWindowOpenWithTheReason)
{
    Open(QStringLiteral("%1 insert into t(id, f, i) values (1, 0, 5);").arg(QString::fromLatin1(RecordEditorTable)));
    CatchMessages();
    // Starts as true so that the test also fails if the runner is never called.
    bool closed = true;
    Run([&](TfrmRecordEditor &Form) {
        Form.show();
        dataSet->Edit();
        Field("i")->SetAsString(QStringLiteral("6"));
        // The row is deleted behind the program's back while its edit is pending, so the update
        // sent by OK matches no row.
        SchemaTreeFixture::Shell(file, QStringLiteral("delete from t"));
        Form.OKButton()->click();
        // Read inside the runner, since the form no longer exists once Run returns. The value
        // returned next then ends the editor.
        closed = !Form.isVisible();
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_FALSE(closed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("No row was updated: the row no longer exists or its key changed."));
}

TEST_F(RecordEditorTest, InsertingReadsNewRecord)
{
    Open(QStringLiteral("%1 insert into t(id, f) values (1, 0);").arg(QString::fromLatin1(RecordEditorTable)));
    QString title;
    Run([&](TfrmRecordEditor &Form) {
        // The title is read right after Append, with the window already running, so it must follow
        // the data set's state. The new row is cancelled before leaving, so no insert is left
        // pending.
        dataSet->Append();
        title = Form.RecordGroupBox()->title();
        dataSet->Cancel();
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(title, QStringLiteral("New record"));
}

} // namespace
