// The hex editor window over a file the sqlite3 shell made: what OK writes back as the
// shell reads it after the post, what a read-only window allows, the modified panel,
// the outer scroll bar's steps, and file drops.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Controls/HexEditor.h"
#include "Controls/ScrollBar.h"
#include "UI/DragDrop.h"
#include "View/BlobView.h"

#include <QFile>
#include <QKeyEvent>

using namespace Stelvane;
using Jorv::Controls::TJorvHexEditor;
using ValueEditorFixture::TValueEditorFixture;

namespace {

// Nothing here waits for a user. Edit puts a callback in place of the dialog's modal loop, so a
// test can type, press and look at the form and then choose the modal result it ends with.
class BlobViewTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        // The runner is set on the class and not on a form, so it would outlive the test, along
        // with its references to the test's own variables. An empty function takes it out before
        // the base fixture cleans up.
        TfrmBlobView::SetModalRunner({});
        TValueEditorFixture::TearDown();
    }
    // Act gets the form the editor made for the field, and its return value counts as the modal
    // result: mrOk confirms, mrCancel drops the changes.
    void Edit(const char *FieldName, std::function<int(TfrmBlobView &)> Act)
    {
        TfrmBlobView::SetModalRunner(std::move(Act));
        TfrmBlobView::EditBlob(Field(FieldName));
    }
};

// Sends one key press per character straight to the editor, so no window focus is needed, and
// sendEvent returns after the key has been handled. The key code is unknown on purpose: the digit
// travels in the event's text. Two characters make one byte, so "0102" types two bytes.
void BlobViewType(TJorvHexEditor &Editor, const QString &Text)
{
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&Editor, &press);
    }
}

// Gives a byte that is sure to differ from First, which comes from a random blob. Typing a fixed
// AB would change nothing whenever the blob happens to start with AB; in that case CD is used.
QString BlobViewOtherByte(const QString &First)
{
    return First == QLatin1String("AB") ? QStringLiteral("CD") : QStringLiteral("AB");
}

struct TBlobWriteCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char *Name;
    // Goes into the insert statement as it stands, so blob literals, null and function calls all
    // work.
    const char *Value;                            // SQL of the value in the row
    // What the user does before OK, given the hex of the value's first byte.
    std::function<void(TJorvHexEditor &, const QString &)> Typing;
    bool Writes;          // the dataset is left editing
    // typeof|length|hex of the first 4 bytes; FIRST and NEXT stand for the first byte and
    // the three after it as they were, OTHER for a byte other than the first.
    const char *Expected;
};

class BlobViewWriteBackTest : public BlobViewTest, public testing::WithParamInterface<TBlobWriteCase>
{
};

TEST_P(BlobViewWriteBackTest, StoresWhatTheShellReads)
{
    const TBlobWriteCase &c = GetParam();
    Open(QStringLiteral("create table t(b blob); insert into t values (%1);").arg(QString::fromLatin1(c.Value)));
    // The three parts are read before the editor opens, because a random value is not known when
    // the table of cases is written. SQLite counts bytes from 1: byte 1 is first, bytes 2 to 4 are
    // next, and rest starts at byte 5.
    const QString rest = SchemaTreeFixture::Shell(file, QStringLiteral("select hex(substr(b, 5)) from t"));
    const QString first = SchemaTreeFixture::Shell(file, QStringLiteral("select hex(substr(b, 1, 1)) from t"));
    const QString next = SchemaTreeFixture::Shell(file, QStringLiteral("select hex(substr(b, 2, 3)) from t"));
    Edit("b", [&](TfrmBlobView &Form) {
        Form.show();
        // The case that confirms a null untouched has no typing, and calling an empty
        // std::function would throw.
        if (c.Typing)
            c.Typing(*Form.HexEditor(), first);
        return int(Jorv::UI::mrOk);
    });
    // The state has to be looked at before Stored, since a post puts the dataset back to browsing
    // and the difference would be gone.
    EXPECT_EQ(dataSet->State() == Jorv::System::dsEdit, c.Writes);
    // length(null) is null and would turn the whole joined text into null, hence the ifnull; a
    // null value reads "null||". The markers in Expected are filled in from the parts read
    // earlier: with first 7F and next 010203, "OTHERNEXT" becomes "AB010203". The inserted hex
    // digits cannot form another marker, so the order of the replacements does not matter.
    EXPECT_EQ(Stored(QStringLiteral("select typeof(b) || '|' || ifnull(length(b), '') || '|' || hex(substr(b, 1, 4)) "
                                    "from t")),
              QString::fromLatin1(c.Expected)
                  .replace(QLatin1String("FIRST"), first)
                  .replace(QLatin1String("NEXT"), next)
                  .replace(QLatin1String("OTHER"), BlobViewOtherByte(first)));
    // Only what was typed changed.
    if (QString::fromLatin1(c.Expected).startsWith(QLatin1String("blob")))
        EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select hex(substr(b, 5)) from t")), rest);
}

// The cases pair edits that leave a different value with edits that end where they began. The
// latter must not put the dataset into edit state, even when keys were pressed on the way. The
// megabyte values also check that a long tail survives a change to the first byte.
INSTANTIATE_TEST_SUITE_P(
    Cells, BlobViewWriteBackTest,
    testing::Values(
        TBlobWriteCase{"FirstByteOfAMegabyte", "randomblob(1048576)",
                       [](TJorvHexEditor &E, const QString &First) { BlobViewType(E, BlobViewOtherByte(First)); },
                       true, "blob|1048576|OTHERNEXT"},
        TBlobWriteCase{"ChangedBackWritesNothing", "randomblob(1048576)",
                       [](TJorvHexEditor &E, const QString &First) {
                           BlobViewType(E, BlobViewOtherByte(First));
                           // Typing two digits moves the caret on to the second byte. Without
                           // going back to 0, First would overwrite that byte and the value would
                           // differ from the loaded one.
                           E.SetCaret(0);
                           BlobViewType(E, First);
                       },
                       false, "blob|1048576|FIRSTNEXT"},
        TBlobWriteCase{"UndoneWritesNothing", "x'0011223344'",
                       [](TJorvHexEditor &E, const QString &) {
                           // A single digit changes half a byte, 00 to F0, and one Undo has to
                           // bring back the loaded value and with it the unmodified state.
                           BlobViewType(E, "F");
                           E.Undo();
                       },
                       false, "blob|5|00112233"},
        TBlobWriteCase{"EverythingDeletedIsNull", "x'00112233'",
                       [](TJorvHexEditor &E, const QString &) {
                           // The selection covers all four bytes, so the editor ends up empty. An
                           // empty editor is stored as null and not as a blob of length zero.
                           E.Select(0, 4);
                           E.DeleteBytes(true);
                       },
                       true, "null||"},
        TBlobWriteCase{"NullConfirmedStaysNull", "null", nullptr, false, "null||"},
        TBlobWriteCase{"NullGetsTypedBytes", "null", [](TJorvHexEditor &E, const QString &) { BlobViewType(E, "0102"); }, true,
                       "blob|2|0102"},
        TBlobWriteCase{"InsertedBytesGrowTheValue", "x'0011'",
                       [](TJorvHexEditor &E, const QString &) {
                           // In insert mode FF goes in front of the old bytes, so 0011 becomes
                           // FF0011 and the length grows from 2 to 3. Overwriting would give FF11
                           // with the length unchanged.
                           E.SetInsertMode(true);
                           BlobViewType(E, "FF");
                       },
                       true, "blob|3|FF0011"}),
    [](const testing::TestParamInfo<TBlobWriteCase> &info) { return std::string(info.param.Name); });

TEST_F(BlobViewTest, CancelWritesNothingAndAReadOnlyWindowOnlyShows)
{
    Open(QStringLiteral("create table t(b blob); insert into t values (x'0102');"));
    // The same typing with OK would write, so the browse state afterwards shows that the cancel
    // result is what drops the bytes.
    Edit("b", [](TfrmBlobView &Form) {
        BlobViewType(*Form.HexEditor(), "FF");
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);

    dataSet->Close();
    // The flag is set between Close and Open, so the row is read-only from the moment it is opened
    // again.
    dataSet->SetReadOnly(true);
    dataSet->Open();
    // Both flags start at the opposite of what is expected, so the test also fails if the runner
    // is never called.
    bool editable = true;
    bool copyable = false;
    Edit("b", [&](TfrmBlobView &Form) {
        Form.show();
        // Copy is checked with both bytes selected, and UpdateButtons brings the buttons in line
        // with that selection before they are read.
        Form.HexEditor()->Select(0, 2);
        Form.UpdateButtons();
        // Joined with "or", so a single way to change the value that is still open makes the check
        // fail.
        editable = Form.LoadButton()->isEnabled() || Form.ClearButton()->isEnabled()
                   || Form.PasteButton()->isEnabled() || Form.FileDragDrop()->AcceptDrag();
        copyable = Form.CopyButton()->isEnabled() && Form.SaveButton()->isEnabled();
        // Changes are tried from the keyboard and from code, and the window then ends with OK.
        // Cancel would hide an edit that got through; here the value can stay 0102 only if the
        // read-only window holds it back.
        BlobViewType(*Form.HexEditor(), "FF");
        Form.HexEditor()->Clear();
        return int(Jorv::UI::mrOk);
    });
    EXPECT_FALSE(editable);
    EXPECT_TRUE(copyable);
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    EXPECT_EQ(Stored(QStringLiteral("select hex(b) from t")), QStringLiteral("0102"));
}

TEST_F(BlobViewTest, StatusBarTellsModifiedCaretFieldAndSize)
{
    Open(QStringLiteral("create table t(b blob); insert into t values (x'00010203');"));
    QStringList loaded;
    QStringList typed;
    QStringList undone;
    // UpdateStatus is called before the texts are read, so each snapshot shows the editor as it is
    // at that moment.
    const auto panels = [](TfrmBlobView &Form) {
        Form.UpdateStatus();
        return QStringList{Form.StatusText(0), Form.StatusText(1), Form.StatusText(2), Form.StatusText(3)};
    };
    Edit("b", [&](TfrmBlobView &Form) {
        Form.show();
        loaded = panels(Form);
        // One digit is half a byte: the caret goes from "0: 0" to "0: 1", while the size stays at
        // 4 bytes because the digit overwrites.
        BlobViewType(*Form.HexEditor(), "F");
        typed = panels(Form);
        Form.HexEditor()->Undo();
        undone = panels(Form);
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(loaded, (QStringList{QString(), QStringLiteral("0: 0"), QStringLiteral("b"), QStringLiteral("4 bytes")}));
    EXPECT_EQ(typed, (QStringList{QStringLiteral(" Modified"), QStringLiteral("0: 1"), QStringLiteral("b"),
                                  QStringLiteral("4 bytes")}));
    // After the undo just the modified panel is compared; where the caret lands is left open.
    EXPECT_EQ(undone.first(), QString());
}

TEST_F(BlobViewTest, ScrollBarFollowsTheRowsWithATenthAsLargeChange)
{
    struct TRowsCase
    {
        int Rows;
        bool Visible;
        int LargeChange;
    };
    // The large change is a tenth of the rows, rounded down: 100 gives 10 and 65536 gives 6553.
    // For 40 rows 6 is expected and not 4, so the plain tenth does not hold for so few rows. The 0
    // of the first case is not compared, since no bar is shown there.
    const TRowsCase cases[] = {{1, false, 0}, {40, true, 6}, {100, true, 10}, {65536, true, 6553}};
    QStringList rows;
    // A row of the editor shows 16 bytes, so 40 rows need a blob of 640 bytes. The blobs are
    // inserted in the order of the cases, which lets First and Next below keep step with the loop.
    for (const TRowsCase &c : cases)
        rows << QStringLiteral("(zeroblob(%1))").arg(c.Rows * 16);
    Open(QStringLiteral("create table t(b blob); insert into t values %1;").arg(rows.join(u',')));
    dataSet->First();
    for (const TRowsCase &c : cases) {
        SCOPED_TRACE(c.Rows);
        Edit("b", [&](TfrmBlobView &Form) {
            Form.show();
            // The fixed height makes one row fit and 40 rows overflow. UpdateLayout then settles
            // the row count and the bar before they are checked.
            Form.resize(900, 300);
            Form.UpdateLayout();
            EXPECT_EQ(Form.HexEditor()->RowCount(), c.Rows);
            EXPECT_EQ(Form.ScrollBar()->isVisible(), c.Visible);
            // This leaves the runner and not the test, so the loop still moves on to the next
            // record.
            if (!c.Visible)
                return int(Jorv::UI::mrCancel);
            const int visible = Form.HexEditor()->VisibleRowCount();
            // The bar's value is the top row, so its maximum is the top row at which the last row
            // is just visible: with 100 rows and 20 visible that would be 80.
            EXPECT_EQ(Form.ScrollBar()->maximum(), c.Rows - visible);
            EXPECT_EQ(Form.ScrollBar()->pageStep(), visible);
            EXPECT_EQ(Form.LargeChange(), c.LargeChange);
            // Moving the bar moves the rows; the editor's own scrolling moves the bar.
            Form.ScrollBar()->setValue(3);
            EXPECT_EQ(Form.HexEditor()->TopRow(), 3);
            // The page step equals the visible rows, yet a page action must move by LargeChange.
            // With 100 rows the top row goes from 3 to 13; std::min covers a step that would pass
            // the end.
            Form.ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            EXPECT_EQ(Form.HexEditor()->TopRow(), std::min(3 + c.LargeChange, c.Rows - visible));
            // Puts the caret on the first byte of the last row, for 100 rows byte 1584, so the
            // editor has to scroll to its end. The bar is read after UpdateButtons has run.
            Form.HexEditor()->SetCaret(qsizetype(c.Rows - 1) * 16);
            Form.UpdateButtons();
            EXPECT_EQ(Form.ScrollBar()->value(), c.Rows - visible);
            // The window is never narrower than a row.
            EXPECT_GE(Form.MinimumClientSize().width(), Form.HexEditor()->ContentWidth());
            return int(Jorv::UI::mrCancel);
        });
        dataSet->Next();
    }
}

TEST_F(BlobViewTest, OneDroppedFileReplacesTheValueAndTwoDoNothing)
{
    Open(QStringLiteral("create table t(b blob); insert into t values (x'01');"));
    const QString one = folder.filePath(QStringLiteral("one.bin"));
    const QString two = folder.filePath(QStringLiteral("two.bin"));
    for (const QString &name : {one, two}) {
        // The file object is closed at the end of each pass, so the bytes are on disk before the
        // drop reads them.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name == one ? QByteArray::fromHex("CAFE") : QByteArray::fromHex("BEEF"));
    }
    Edit("b", [&](TfrmBlobView &Form) {
        Form.show();
        // The handler is taken from the drop object and called directly, as if the files had been
        // dropped. Two names come first and must leave 01 alone; the single name then loads CAFE,
        // which OK writes.
        const Jorv::UI::TDropEvent drop = Form.FileDragDrop()->OnDrop();
        drop(Form.FileDragDrop(), QPoint(), QStringList{one, two});
        EXPECT_EQ(Form.HexEditor()->AsBytes(), QByteArray::fromHex("01"));
        drop(Form.FileDragDrop(), QPoint(), QStringList{one});
        return int(Jorv::UI::mrOk);
    });
    EXPECT_EQ(Stored(QStringLiteral("select hex(b) from t")), QStringLiteral("CAFE"));
}

} // namespace
