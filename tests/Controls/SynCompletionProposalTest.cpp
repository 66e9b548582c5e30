/*
 * Checks how marked-up proposal text is split into columns and bold runs, and which colours and
 * page steps the proposal scroll bar takes.
 */
#include "Controls/SynCompletionProposal.h"
#include "Controls/SynProposalScrollBar.h"
#include "System/Platform/Exception.h"
#include "UI/SkinFixerDX.h"

#include <gtest/gtest.h>

using namespace Jorv::Controls;

namespace {

TEST(SynCompletionProposal, MarkupGivesColumnsAndBoldRuns)
{
    // The style marks cut the second column into three runs, "a ", "b" and " c", with just the
    // middle one bold.
    const TProposalColumnRuns columns =
        ParseProposalMarkup(QStringLiteral("entry point\\column{}a \\style{+B}b\\style{-B} c"));
    ASSERT_EQ(columns.size(), 2);
    ASSERT_EQ(columns.at(0).size(), 1);
    EXPECT_EQ(columns.at(0).at(0).Text, QStringLiteral("entry point"));
    EXPECT_FALSE(columns.at(0).at(0).Bold);
    ASSERT_EQ(columns.at(1).size(), 3);
    EXPECT_EQ(columns.at(1).at(1).Text, QStringLiteral("b"));
    EXPECT_TRUE(columns.at(1).at(1).Bold);
    EXPECT_FALSE(columns.at(1).at(2).Bold);
    // The filter text is what follows the column mark, without the style marks; with no mark it is
    // the whole text.
    EXPECT_EQ(ProposalFilterText(QStringLiteral("table\\column{}\\style{+B}Orders\\style{-B}")), QStringLiteral("Orders"));
    EXPECT_EQ(ProposalFilterText(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(SynCompletionProposal, ScrollBarTakesThePaletteWithoutASkinAndChecksItsPageStep)
{
    // The painter is shared by the process, so one left by another test is removed first.
    Jorv::UI::SetRootSkinPainter(nullptr);
    TJorvProposalScrollBar bar;
    const TProposalScrollBarColors colours = bar.Colors();
    EXPECT_EQ(colours.Handle, bar.palette().color(QPalette::Highlight));
    EXPECT_EQ(colours.Arrow, bar.palette().color(QPalette::WindowText));
    EXPECT_EQ(colours.Groove, bar.palette().color(QPalette::Window));
    EXPECT_EQ(colours.Button, bar.palette().color(QPalette::Button));
    // 0 is refused, and 32767 is the largest step accepted.
    EXPECT_THROW(bar.SetLargeChange(0), Jorv::System::ERangeError);
    EXPECT_THROW(bar.SetLargeChange(32768), Jorv::System::ERangeError);
    bar.SetLargeChange(32767);
    EXPECT_EQ(bar.LargeChange(), 32767);
}

} // namespace
