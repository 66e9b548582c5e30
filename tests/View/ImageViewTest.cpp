// The image editor over pictures ImageMagick made and the sqlite3 shell stored: the
// format each shows (in a row not yet posted too), what OK writes back as the shell
// reads it, which drops it takes, the window's size for a picture, and the outside edit
// through the private temporary file, changed in place and replaced by a rename.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Data/DataSet.h"
#include "UI/DragDrop.h"
#include "UI/ImageTools.h"
#include "View/ImageView.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <cstdio>

#include <sys/stat.h>

using namespace Stelvane;
using ValueEditorFixture::TValueEditorFixture;

namespace {

// QDesktopServices calls its handler as a slot looked up by name, so this has to be a QObject with
// Q_OBJECT, and the moc output is included at the end of the file. It takes the place of the
// desktop, so no outside program starts.
class TImageUrlSpy : public QObject
{
    Q_OBJECT

public:
    // Keeps order and repeats, so opening the same file twice shows as two entries.
    QList<QUrl> Opened;

public slots:
    void open(const QUrl &Url) { Opened << Url; }
};

class ImageViewTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        // The runner is static and outlives the test, while the lambdas in it hold references to
        // the test's locals. It has to be emptied before the next test.
        TfrmImageView::SetModalRunner({});
        TValueEditorFixture::TearDown();
    }
    // A picture ImageMagick draws, in the format of the name's extension.
    QString Picture(const QString &Name, const QString &Size = QStringLiteral("64x48"))
    {
        const QString path = folder.filePath(Name);
        Convert({QStringLiteral("-size"), Size, QStringLiteral("xc:red"), path});
        return path;
    }
    // Returns void because the ASSERT macros need it. A failed assertion leaves this helper but
    // not its caller, so Picture still returns its path.
    static void Convert(const QStringList &Arguments)
    {
        QProcess convert;
        convert.start(QStringLiteral("convert"), Arguments);
        ASSERT_TRUE(convert.waitForFinished(30000)) << "convert did not finish";
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    }
    void OpenWithPicture(const QString &Path)
    {
        // readfile is a function of the sqlite3 shell, so the shell stores the bytes and the
        // editor has no part in it. The path goes into the literal as it is and must not contain a
        // single quote.
        Open(QStringLiteral("create table t(b blob); insert into t values (readfile('%1'));").arg(Path));
    }
    void Edit(std::function<int(TfrmImageView &)> Act)
    {
        // Act stands in for the modal loop, and what it returns is taken as the modal result. The
        // runner stays set until the next Edit or TearDown.
        TfrmImageView::SetModalRunner(std::move(Act));
        TfrmImageView::EditImage(Field("b"));
    }
};

struct TImageFormatCase
{
    // The extension selects the format ImageMagick writes.
    const char *File;
    // Also the suffix of the test's name, so it must be unique and made of letters or digits.
    const char *Shown;
};

class ImageViewFormatTest : public ImageViewTest, public testing::WithParamInterface<TImageFormatCase>
{
};

TEST_P(ImageViewFormatTest, ShowsTheFormatAndWritesNothingUnchanged)
{
    const TImageFormatCase &c = GetParam();
    OpenWithPicture(Picture(QString::fromLatin1(c.File)));
    const QString before = SchemaTreeFixture::Shell(file, QStringLiteral("select hex(b) from t"));
    QString format;
    QString size;
    // Starts as true, so the check below also fails if the runner was not called.
    bool okEnabled = true;
    Edit([&](TfrmImageView &Form) {
        Form.show();
        format = Form.StatusText(3);
        size = Form.StatusText(2);
        okEnabled = Form.OKButton()->isEnabled();
        // Answers OK although the button is disabled: the row must stay as it was because the
        // picture is unchanged, not because the dialog was cancelled.
        return int(Jorv::UI::mrOk);
    });
    EXPECT_EQ(format, QString::fromLatin1(c.Shown));
    EXPECT_EQ(size, QStringLiteral("64x48"));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select hex(b) from t")), before);
}

INSTANTIATE_TEST_SUITE_P(Files, ImageViewFormatTest,
                         testing::Values(TImageFormatCase{"f.jpg", "JPG"}, TImageFormatCase{"f.png", "PNG"},
                                         TImageFormatCase{"f.gif", "GIF"}, TImageFormatCase{"f.tif", "TIF"},
                                         TImageFormatCase{"f.bmp", "BMP"}, TImageFormatCase{"f.ico", "ICO"}),
                         [](const testing::TestParamInfo<TImageFormatCase> &info) {
                             return std::string(info.param.Shown);
                         });

TEST_F(ImageViewTest, ClearedAndConfirmedIsNull)
{
    OpenWithPicture(Picture(QStringLiteral("f.png")));
    Edit([](TfrmImageView &Form) {
        Form.show();
        Form.ClearImage();
        EXPECT_TRUE(Form.OKButton()->isEnabled());
        EXPECT_EQ(Form.StatusText(2), QString());
        return int(Jorv::UI::mrOk);
    });
    // typeof separates NULL from a zero-length BLOB, which would answer blob.
    EXPECT_EQ(Stored(QStringLiteral("select typeof(b) from t")), QStringLiteral("null"));
}

TEST_F(ImageViewTest, ShowsThePictureOfARowNotYetPosted)
{
    Open(QStringLiteral("create table t(b blob);"));
    QFile picture(Picture(QStringLiteral("f.png")));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray png = picture.readAll();
    // Opens the editor, joins the size and format panels with a space, and cancels. With no
    // picture both panels are empty and the lone space is left.
    const auto shown = [this] {
        QString status;
        Edit([&](TfrmImageView &Form) {
            Form.show();
            status = Form.StatusText(2) + u' ' + Form.StatusText(3);
            return int(Jorv::UI::mrCancel);
        });
        return status;
    };
    // The appended row exists in the dataset's buffer but not in the table, so the editor has to
    // get the picture from the dataset; a query on the file would not find it.
    dataSet->Append();
    EXPECT_EQ(shown(), QStringLiteral(" "));
    qobject_cast<Jorv::Data::TDLDataSet *>(dataSet.get())->SetNativeFieldData(Field("b"), png, true);
    EXPECT_EQ(shown(), QStringLiteral("64x48 PNG"));
    // Cancelling must neither post the pending row nor throw it away.
    EXPECT_EQ(dataSet->State(), Jorv::System::dsInsert);
}

TEST_F(ImageViewTest, ADroppedTiffIsRefusedWhileLoadTakesIt)
{
    OpenWithPicture(Picture(QStringLiteral("f.png")));
    const QString tiff = Picture(QStringLiteral("g.tif"), QStringLiteral("20x10"));
    const QString bmp = Picture(QStringLiteral("h.bmp"), QStringLiteral("30x10"));
    Edit([&](TfrmImageView &Form) {
        Form.show();
        // Calls the drop handler directly, with no real drag. A TIFF alone and a pair that starts
        // with a good bitmap both leave the form unmodified; the single bitmap is taken.
        const Jorv::UI::TDropEvent drop = Form.FileDragDrop()->OnDrop();
        drop(Form.FileDragDrop(), QPoint(), {tiff});
        EXPECT_FALSE(Form.Modified());
        drop(Form.FileDragDrop(), QPoint(), {bmp, tiff});
        EXPECT_FALSE(Form.Modified());
        drop(Form.FileDragDrop(), QPoint(), {bmp});
        EXPECT_EQ(Form.StatusText(3), QStringLiteral("BMP"));
        Form.LoadFile(tiff);
        EXPECT_EQ(Form.StatusText(3), QStringLiteral("TIF"));
        return int(Jorv::UI::mrOk);
    });
    // The little-endian TIFF signature, which shows that the loaded file was stored in its own
    // format and not converted.
    EXPECT_EQ(Stored(QStringLiteral("select hex(substr(b, 1, 4)) from t")), QStringLiteral("49492A00"));
}

TEST_F(ImageViewTest, APastedPictureIsStoredAsABitmap)
{
    OpenWithPicture(Picture(QStringLiteral("f.png")));
    // A clipboard image is bare pixels without a file format, so the editor has to choose one when
    // it stores the picture.
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    Edit([](TfrmImageView &Form) {
        Form.show();
        Form.PasteImage();
        EXPECT_EQ(Form.StatusText(2), QStringLiteral("5x4"));
        return int(Jorv::UI::mrOk);
    });
    // The first two bytes are the BMP signature. Byte 29, counted from 1, is the low byte of the
    // header's bits per pixel: 24, so the alpha channel of the ARGB32 source is not kept.
    EXPECT_EQ(Stored(QStringLiteral("select hex(substr(b, 1, 2)) || ' ' || unicode(substr(b, 29, 1)) from t")),
              QStringLiteral("424D 24"));
}

// For 8000 x 6000 on 1920 x 1080, seven tenths of the screen is 1344 x 756. The width needs a
// factor of 6 and the height a factor of 8; the larger one serves both sides and gives 1000 x 750.
// In the small case, 100 x 10 is tripled to reach the height of 30.
TEST(ImageViewSizingTest, ReducesByAWholeFactorToSevenTenthsOfTheScreen)
{
    struct TCase
    {
        int W, H;
        QSize Screen;
        QSize Expected; // without the button column of 100
    };
    const TCase cases[] = {
        {8000, 6000, {1920, 1080}, {1000, 750}},
        {640, 480, {1920, 1080}, {640, 480}},   // fits: never enlarged
        {100, 10, {1920, 1080}, {300, 30}},     // raised to the smallest height
        {0, 0, {1920, 1080}, {700, 600}},       // no picture: 800 x 600 in all
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.W);
        // The button column widens the client area but does not change its height.
        EXPECT_EQ(TfrmImageView::PictureClientSize(c.W, c.H, c.Screen, 30, 100), c.Expected + QSize(100, 0));
    }
}

TEST_F(ImageViewTest, OpenWritesAPrivateFileWhoseChangesComeBackAndCloseDeletesIt)
{
    OpenWithPicture(Picture(QStringLiteral("f.png")));
    TImageUrlSpy spy;
    // Sends file URLs to the spy. The spy is a local object, so the handler must be unset before
    // the test returns.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &spy, "open");
    QString temporary;
    Edit([&](TfrmImageView &Form) {
        Form.show();
        Form.OpenOutside(false);
        temporary = Form.TemporaryFileName();
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(temporary).constData(), &info), 0);
        // The mask drops the file type bits. The file is readable and writable by its owner alone,
        // and its folder, checked next, can be entered by the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(::stat(QFile::encodeName(QFileInfo(temporary).path()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(temporary.endsWith(QLatin1String(".png")));
        // A second click uses the same file.
        Form.OpenOutside(false);
        EXPECT_EQ(Form.TemporaryFileName(), temporary);

        // Changed in place by an outside program (ImageMagick reads braces in a name as
        // its own syntax, so it writes beside and the bytes go over the file).
        const QString drawn = Picture(QStringLiteral("drawn.png"), QStringLiteral("32x24"));
        {
            // The inner block closes both files at its end, so the bytes are flushed before the
            // wait starts. Opening the target for writing truncates it and keeps the same file on
            // disk.
            QFile source(drawn);
            QFile target(temporary);
            EXPECT_TRUE(source.open(QIODevice::ReadOnly));
            EXPECT_TRUE(target.open(QIODevice::WriteOnly));
            target.write(source.readAll());
        }
        // The change arrives through the event loop, which qWaitFor keeps running for up to two
        // seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form.StatusText(2) == QLatin1String("32x24"); }, 2000));
        EXPECT_TRUE(Form.Modified());
        // Replaced by a rename, as many editors save.
        const QString side = QFileInfo(temporary).path() + QStringLiteral("/side.png");
        // QFile::copy refuses to overwrite, so an older file has to go first. The copy lies in the
        // temporary file's own folder because a rename cannot cross file systems.
        QFile::remove(side);
        EXPECT_TRUE(QFile::copy(Picture(QStringLiteral("side.png"), QStringLiteral("16x12")), side));
        // std::rename replaces an existing target on POSIX, where QFile::rename would refuse. The
        // name now belongs to a different file, so the wait below proves that the form follows the
        // name and not the old file.
        EXPECT_EQ(std::rename(QFile::encodeName(side).constData(), QFile::encodeName(temporary).constData()), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form.StatusText(2) == QLatin1String("16x12"); }, 2000));
        Form.CancelButton()->click();
        return int(Jorv::UI::mrCancel);
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Two equal entries: the second click opened the file again without making another.
    EXPECT_EQ(spy.Opened, (QList<QUrl>{QUrl::fromLocalFile(temporary), QUrl::fromLocalFile(temporary)}));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
}

} // namespace

#include "ImageViewTest.moc"
