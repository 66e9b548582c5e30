#pragma once

// ImageMagick as the outside oracle of the image tools' tests: it makes the picture
// files in a temporary folder and says what their pixels and sizes are.

#include "ProgramRun.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ImageToolsTest {

class TMagickFolder
{
public:
    QString Path(const QString &name) const { return FDir.filePath(name); }

    // convert Arguments... name; the file's path, empty (with a failure) when it failed.
    QString Make(const QString &name, const QStringList &arguments) const
    {
        const QString path = Path(name);
        const TProgramRun run = RunProgram(QStringLiteral("convert"), arguments + QStringList{path});
        if (run.ExitCode != 0 || !QFile::exists(path)) {
            ADD_FAILURE() << "convert failed for " << name.toStdString() << ": "
                          << run.Errors.toStdString();
            return QString();
        }
        return path;
    }

    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The first frame's pixels as ImageMagick decodes them, 8 bits per channel, R G B A.
    static QByteArray Rgba(const QString &path)
    {
        const TProgramRun run = RunProgram(
            QStringLiteral("convert"),
            {path + QStringLiteral("[0]"), QStringLiteral("-depth"), QStringLiteral("8"),
             QStringLiteral("rgba:-")});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return run.Output;
    }

    // identify -format Format path
    static QString Identify(const QString &path, const QString &format)
    {
        const TProgramRun run = RunProgram(QStringLiteral("identify"),
                                           {QStringLiteral("-format"), format, path});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return QString::fromUtf8(run.Output);
    }

private:
    QTemporaryDir FDir;
};

// A decoded image as R G B A bytes, row by row.
inline QByteArray ImageToolsRgbaBytes(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            bytes.append(char(qRed(pixel)));
            bytes.append(char(qGreen(pixel)));
            bytes.append(char(qBlue(pixel)));
            bytes.append(char(qAlpha(pixel)));
        }
    return bytes;
}

// The largest difference of one channel; -1 when the lengths differ.
inline int ImageToolsLargestDifference(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(uchar(a[i])) - int(uchar(b[i]))));
    return largest;
}

} // namespace ImageToolsTest
