// The text editor over a file the sqlite3 shell made: what confirming writes back, as
// the shell reads it after the post; the wrap rule and the scroll bars it gives; the
// status bar; and which links a click hands to the desktop.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "UI/DragDrop.h"
#include "View/MemoView.h"

#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QUrl>

using namespace Stelvane;
using Jorv::Controls::TJorvSynMemo;
using ValueEditorFixture::TValueEditorFixture;

namespace {

// What the desktop was asked to open, by scheme.
class TUrlSpy : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> Opened;

public slots:
    // QDesktopServices finds this slot by the name passed to setUrlHandler, so it must stay a slot
    // taking one QUrl.
    void open(const QUrl &Url) { Opened << Url; }
};

class MemoViewTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        // The runner is static and holds references to locals of the test that set it, so it is
        // dropped before a later window could call it.
        TfrmMemoView::SetModalRunner({});
        TValueEditorFixture::TearDown();
    }
    // Runs the editor on the field, with Act in place of the user.
    void Edit(const char *FieldName, std::function<int(TfrmMemoView &)> Act)
    {
        TfrmMemoView::SetModalRunner(std::move(Act));
        TfrmMemoView::EditText(Field(FieldName));
    }
};

struct TWriteBackCase
{
    const char *Name;
    const char *Column;
    const char *Value;                           // SQL of the value in the row
    // May be null, which confirms the dialog untouched; calling an empty std::function would
    // throw, so the test checks it first.
    std::function<void(TJorvSynMemo &)> Typing;  // what the user does before OK
    // hex of null is the empty string, so an untouched null reads "null|", while 'abc' reads
    // "text|616263".
    const char *Expected;                        // typeof|hex after the post
};

// Caret positions count UTF-16 units, as QString::size does, so the size of the text is the
// position after its last character.
void MemoTypeAtEnd(TJorvSynMemo &Memo, const QString &Text)
{
    Memo.SetCaretPosition(Memo.text().size());
    Memo.insert(Text);
}

// SCI_NEWLINE inserts the line end of the memo's current mode, as Enter would. After a loaded "a",
// line feed, "b" the result must be 61 0A 62 0A 63; a mode that does not match the text would mix
// two kinds of line end.
void MemoNewLineAtEnd(TJorvSynMemo &Memo)
{
    Memo.SetCaretPosition(Memo.text().size());
    Memo.SendScintilla(TJorvSynMemo::SCI_NEWLINE);
    Memo.insert(QStringLiteral("c"));
}

class MemoViewWriteBackTest : public MemoViewTest, public testing::WithParamInterface<TWriteBackCase>
{
};

TEST_P(MemoViewWriteBackTest, StoresWhatTheShellReads)
{
    const TWriteBackCase &c = GetParam();
    Open(QStringLiteral("create table t(i integer, u, b blob); insert into t(%1) values (%2);")
             .arg(QString::fromLatin1(c.Column), QString::fromLatin1(c.Value)));
    Edit(c.Column, [&](TfrmMemoView &Form) {
        if (c.Typing)
            c.Typing(*Form.DataMemo());
        return int(Jorv::UI::mrOk);
    });
    // hex writes a number as the hex of its text, so integer 6 and text '6' both give 36 and
    // typeof has to tell them apart.
    EXPECT_EQ(Stored(QStringLiteral("select typeof(%1) || '|' || hex(%1) from t").arg(QString::fromLatin1(c.Column))),
              QString::fromLatin1(c.Expected));
}

// The integer column turns the text 6 into a number by its affinity, while the column without a
// type keeps text. Clearing leaves empty text, which is not null. U+1F600 is two UTF-16 units in
// the memo and the four bytes F0 9F 98 80 in the file, after 78 for x.
INSTANTIATE_TEST_SUITE_P(
    Cells, MemoViewWriteBackTest,
    testing::Values(
        TWriteBackCase{"NullConfirmedStaysNull", "u", "null", nullptr, "null|"},
        TWriteBackCase{"UnchangedTextWritesNothing", "u", "'abc'", nullptr, "text|616263"},
        TWriteBackCase{"ClearedTextIsEmptyText", "u", "'abc'", [](TJorvSynMemo &M) { M.clear(); }, "text|"},
        TWriteBackCase{"IntegerColumnKeepsItsAffinity", "i", "5",
                       [](TJorvSynMemo &M) { M.setText(QStringLiteral("6")); }, "integer|36"},
        TWriteBackCase{"UntypedColumnGetsText", "u", "5",
                       [](TJorvSynMemo &M) { M.setText(QStringLiteral("6")); }, "text|36"},
        TWriteBackCase{"LineFeedsStayLineFeeds", "u", "'a' || char(10) || 'b'", MemoNewLineAtEnd,
                       "text|610A620A63"},
        TWriteBackCase{"CarriageReturnLineFeedsStay", "u", "'a' || char(13, 10) || 'b'", MemoNewLineAtEnd,
                       "text|610D0A620D0A63"},
        TWriteBackCase{"TypedSurrogatePairs", "u", "'x'",
                       [](TJorvSynMemo &M) { MemoTypeAtEnd(M, QStringLiteral(u"\U0001F600")); }, "text|78F09F9880"}),
    [](const testing::TestParamInfo<TWriteBackCase> &info) { return std::string(info.param.Name); });

TEST_F(MemoViewTest, CancelAndReadOnlyDatasetsWriteNothing)
{
    Open(QStringLiteral("create table t(i integer, u, b blob); insert into t(u) values ('abc');"));
    Edit("u", [](TfrmMemoView &Form) {
        Form.DataMemo()->setText(QStringLiteral("changed"));
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);

    dataSet->Close();
    dataSet->SetReadOnly(true);
    dataSet->Open();
    // Both flags start at the value that fails, so a runner that was never called cannot pass.
    bool readOnly = false;
    bool loadEnabled = true;
    Edit("u", [&](TfrmMemoView &Form) {
        Form.show();
        readOnly = Form.DataMemo()->isReadOnly();
        loadEnabled = Form.LoadButton()->isEnabled() || Form.ClearButton()->isEnabled();
        Form.DataMemo()->setText(QStringLiteral("changed"));
        // OK and not Cancel: the text has changed and is confirmed, so the read-only state has to
        // stop the write.
        return int(Jorv::UI::mrOk);
    });
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(loadEnabled);
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    EXPECT_EQ(Stored(QStringLiteral("select u from t")), QStringLiteral("abc"));
}

struct TWrapCase
{
    const char *Name;
    QString Text;
    bool Wrappable;
};

// No database here, since ViewText takes its text directly; there is also no TearDown that clears
// the runner, so the test does it itself.
class MemoViewWrapTest : public testing::TestWithParam<TWrapCase>
{
};

// Wrapping on: a wrappable text needs no horizontal bar, any other keeps both.
TEST_P(MemoViewWrapTest, DecidesTheScrollBars)
{
    const TWrapCase &c = GetParam();
    EXPECT_EQ(TfrmMemoView::IsWrappable(c.Text), c.Wrappable);
    long horizontal = -1;
    TfrmMemoView::SetModalRunner([&](TfrmMemoView &Form) {
        // Off and then on, so that switching on is a change whatever state the window opened with.
        Form.WordWrapSwitch()->setChecked(false);
        Form.WordWrapSwitch()->setChecked(true);
        horizontal = Form.DataMemo()->SendScintilla(TJorvSynMemo::SCI_GETHSCROLLBAR);
        return int(Jorv::UI::mrOk);
    });
    TfrmMemoView::ViewText(QStringLiteral("wrap"), c.Text);
    TfrmMemoView::SetModalRunner({});
    EXPECT_EQ(horizontal, c.Wrappable ? 0 : 1);
}

QString MemoRuns(int Run, int Count)
{
    QStringList runs;
    for (int i = 0; i < Count; ++i)
        runs << QString(Run, u'x');
    return runs.join(u' ');
}

// The longest unbroken run decides, not the length of the text: 602 characters in runs of 200
// wrap, 403 in runs of 201 do not. A tab or a line break ends a run as a blank does, so three runs
// of 150 stay under the limit.
INSTANTIATE_TEST_SUITE_P(
    Texts, MemoViewWrapTest,
    testing::Values(TWrapCase{"ShortRunWithoutBlank", QString(199, u'x'), true},
                    TWrapCase{"LongRunInALongerText", QString(250, u'x') + u' ' + QString(49, u'y'), false},
                    TWrapCase{"RunOfExactlyTheLimit", MemoRuns(200, 3), true},
                    TWrapCase{"RunsBrokenByTabsAndLines", QString(150, u'x') + u'\t' + QString(150, u'x') + u'\n'
                                                              + QString(150, u'x'), true},
                    TWrapCase{"RunOneOverTheLimit", MemoRuns(201, 2), false}),
    [](const testing::TestParamInfo<TWrapCase> &info) { return std::string(info.param.Name); });

TEST_F(MemoViewTest, LinksOpenOnlyOnTheWeb)
{
    TUrlSpy web;
    TUrlSpy local;
    // Handlers are set per scheme for the whole process. They keep the test from starting a real
    // browser, and they are taken off again while the spies still exist.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &web, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &local, "open");
    const QString text = QStringLiteral("see https://example.org now\nand file:///bin/sh too");
    bool webOpened = false;
    bool localOpened = true;
    bool plainOpened = true;
    TfrmMemoView::SetModalRunner([&](TfrmMemoView &Form) {
        webOpened = Form.OpenLinkAt(text.indexOf(QLatin1String("example")));
        localOpened = Form.OpenLinkAt(text.indexOf(QLatin1String("bin")));
        plainOpened = Form.OpenLinkAt(text.indexOf(QLatin1String("now")));
        return int(Jorv::UI::mrOk);
    });
    TfrmMemoView::ViewText(QStringLiteral("links"), text);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(webOpened);
    EXPECT_FALSE(localOpened);
    EXPECT_FALSE(plainOpened);
    // The exact URL shows where the link ends: the blank and "now" are not part of it. The empty
    // list below shows that the file link was refused, not opened and reported as false.
    EXPECT_EQ(web.Opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org"))});
    EXPECT_TRUE(local.Opened.isEmpty());
}

TEST_F(MemoViewTest, StatusBarTellsModifiedCaretFieldAndSize)
{
    Open(QStringLiteral("create table t(i integer, u, b blob); insert into t(u) values ('ab' || char(10) || 'c');"));
    QStringList before;
    QStringList after;
    Edit("u", [&](TfrmMemoView &Form) {
        for (int i = 0; i < 4; ++i)
            before << Form.StatusText(i);
        // A surrogate pair and a letter with its combining mark: one character each.
        Form.DataMemo()->SetCaretPosition(4);
        Form.DataMemo()->insert(QStringLiteral(u"\U0001F600e\u0301"));
        // The inserted text is four UTF-16 units: two for the surrogate pair, one for the letter,
        // one for its mark.
        Form.DataMemo()->SetCaretPosition(4 + 4);
        Form.UpdateStatus();
        for (int i = 0; i < 4; ++i)
            after << Form.StatusText(i);
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(before, (QStringList{QString(), QStringLiteral("1: 1"), QStringLiteral("u"), QStringLiteral("4 chars")}));
    EXPECT_EQ(after, (QStringList{QStringLiteral(" Modified"), QStringLiteral("2: 4"), QStringLiteral("u"),
                                  QStringLiteral("7 chars")}));
}

// The text area would take Escape for itself; the window closes as Cancel instead,
// and the edit typed before it is not written.
TEST_F(MemoViewTest, EscapeInTheTextAreaCancels)
{
    Open(QStringLiteral("create table t(i integer, u, b blob); insert into t(u) values ('abc');"));
    int result = -1;
    Edit("u", [&](TfrmMemoView &Form) {
        Form.show();
        Form.DataMemo()->setText(QStringLiteral("changed"));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent returns after the key was handled, so the form's result can be read right away
        // and returned as the window's own answer.
        QApplication::sendEvent(Form.DataMemo(), &escape);
        result = Form.result();
        return result;
    });
    EXPECT_EQ(result, int(Jorv::UI::mrCancel));
    EXPECT_EQ(Stored(QStringLiteral("select u from t")), QStringLiteral("abc"));
}

// One file dropped replaces the text; two, or a read-only window, change nothing.
TEST_F(MemoViewTest, OneDroppedFileIsLoaded)
{
    const QString one = folder.filePath(QStringLiteral("one.txt"));
    QFile file(one);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal is split because a hex escape takes every hex digit that follows, and the d of
    // "dropped" is one. The three leading bytes are the UTF-8 byte order mark, which must not
    // appear in the text; C3 A9 is the é.
    file.write("\xEF\xBB\xBF" "dropped \xC3\xA9");
    file.close();
    QStringList texts;
    const auto drop = [&](TfrmMemoView &Form, const QStringList &Files) {
        Form.FileDragDrop()->OnDrop()(Form.FileDragDrop(), QPoint(), Files);
        texts << Form.DataMemo()->text();
    };
    TfrmMemoView::SetModalRunner([&](TfrmMemoView &Form) {
        // Two files go first: the text must still be "old" then, which a drop of one file would
        // already have replaced.
        drop(Form, {one, one});
        drop(Form, {one});
        return int(Jorv::UI::mrCancel);
    });
    Open(QStringLiteral("create table t(i integer, u, b blob); insert into t(u) values ('old');"));
    TfrmMemoView::EditText(Field("u"));
    TfrmMemoView::SetModalRunner([&](TfrmMemoView &Form) {
        drop(Form, {one});
        return int(Jorv::UI::mrCancel);
    });
    TfrmMemoView::ViewText(QStringLiteral("read only"), QStringLiteral("kept"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("old"), QStringLiteral(u"dropped \u00e9"), QStringLiteral("kept")}));
}

} // namespace

#include "MemoViewTest.moc"
