// The string list's comma text: the exact texts of a table of cases, and a reading of
// each back through Python's csv reader (double quotes, doubled inside), which must
// give the items again.
#include "ProgramRun.h"

#include "System/Platform/TextRoutines.h"

#include <gtest/gtest.h>

using Jorv::System::CommaText;

namespace {

struct CommaTextCase
{
    QStringList Items;
    const char *Text;
};

class CommaTextCases : public testing::TestWithParam<CommaTextCase>
{};

TEST_P(CommaTextCases, QuotesOnlyWhatWouldSplitAndReadsBack)
{
    const CommaTextCase &c = GetParam();
    const QString text = CommaText(c.Items);
    EXPECT_EQ(text, QString::fromUtf8(c.Text));
    if (c.Items.isEmpty())
        return;
    const TProgramRun run = RunProgram(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys; sys.stdout.write('\\n'.join(next(csv.reader([sys.argv[1]]))))"),
         text});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QStringList read = QString::fromUtf8(run.Output).split(u'\n');
    EXPECT_EQ(read, c.Items) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Items, CommaTextCases,
    testing::Values(CommaTextCase{{}, ""}, CommaTextCase{{"shop"}, "shop"},
                    CommaTextCase{{"shop", "Tables", "orders"}, "shop,Tables,orders"},
                    CommaTextCase{{"shop", "Virtual Tables"}, "shop,\"Virtual Tables\""},
                    CommaTextCase{{"a,b", "c"}, "\"a,b\",c"},
                    CommaTextCase{{"say \"hi\"", "x"}, "\"say \"\"hi\"\"\",x"},
                    CommaTextCase{{"[Ship Date]: TEXT"}, "\"[Ship Date]: TEXT\""},
                    CommaTextCase{{"", "x"}, ",x"}));

} // namespace
