/*
 * Checks what TVersion reads from a file and how FileVersionInfo shares such records by name. The
 * running test program serves as the file that carries a version resource, and its version has to
 * match the EXPECTED_FILE_VERSION macro. The remaining tests use files without a resource, first
 * with a fresh object, then with one that already holds values.
 */
#include "BuildTree.h"
#include "System/Platform/SpecialFolders.h"
#include "System/Version.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

void ExpectAllButFileNameEmpty(const TVersion &version)
{
    for (const QString &field :
         {version.CompanyName(), version.FileDescription(), version.FileVersion(),
          version.InternalName(), version.LegalCopyright(), version.LegalTradeMarks(),
          version.OriginalFilename(), version.ProductName(), version.ProductVersion(),
          version.Comments(), version.Language()})
        EXPECT_EQ(field, QString());
}

TEST(VersionTest, TheProgramCarriesTheBuildsVersion)
{
    const TVersion version(RunningExecutablePath());
    EXPECT_EQ(version.FileVersion(), QStringLiteral(EXPECTED_FILE_VERSION));
    EXPECT_EQ(version.ProductVersion(), QStringLiteral(EXPECTED_FILE_VERSION));
    EXPECT_EQ(version.ProductName(), QStringLiteral("Stelvane"));
    EXPECT_EQ(version.Language(), QStringLiteral("English (United States)"));
    EXPECT_EQ(version.CompanyName(), QString());
}

TEST(VersionTest, OtherFilesHaveNoResource)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MZ");
    file.close();

    // Covers a file that has only the two letters MZ, a name that does not exist, another file of
    // the build tree and a null name. FileName still returns the name it was given.
    for (const QString &name :
         {plain, dir.filePath(QStringLiteral("missing.exe")), BuildTreePath(PRINT_APP_FOLDERS_PATH),
          QString()}) {
        const TVersion version(name);
        EXPECT_EQ(version.FileName(), name);
        ExpectAllButFileNameEmpty(version);
    }
}

TEST(VersionTest, FileWithoutResourceKeepsWhatWasReadBefore)
{
    QTemporaryDir dir;
    TVersion version(RunningExecutablePath());
    const QString missing = dir.filePath(QStringLiteral("missing.exe"));
    // A failed read changes the name but clears nothing, so the fields still describe the program
    // read before.
    version.SetFileName(missing);
    EXPECT_EQ(version.FileName(), missing);
    EXPECT_EQ(version.FileVersion(), QStringLiteral(EXPECTED_FILE_VERSION));
}

TEST(VersionTest, CacheAnswersOneRecordPerNameWhateverItsCase)
{
    const QString program = RunningExecutablePath();
    TVersion &first = FileVersionInfo(program);
    EXPECT_EQ(&FileVersionInfo(program), &first);
    // No such file exists under the upper-case name: a fresh read would be empty.
    TVersion &upper = FileVersionInfo(program.toUpper());
    EXPECT_EQ(&upper, &first);
    // The record keeps the spelling it was first asked for.
    EXPECT_EQ(upper.FileName(), program);
    EXPECT_EQ(upper.FileVersion(), QStringLiteral(EXPECTED_FILE_VERSION));
}

} // namespace
