/*
 * Checks the repair of Markdown that stops partway, as text does while it is still being streamed.
 * Each case is one input with the exact text expected back, and a single parameterized test runs
 * them all through repair_partial_markdown. The cases cover closing open markers, cutting
 * unfinished tags, links and images, and escaping or breaking text that would be read as another
 * construct. Many of them expect the input back unchanged, which guards against repairing text
 * that is already complete.
 */
#include <gtest/gtest.h>

#include <string>

#include "repair.h"

namespace {

struct RepairCase {
  // Becomes the last part of the test's name through the lambda at the end of the case list, so
  // GoogleTest needs it to be unique, non-empty and made of letters, digits or underscores.
  const char* name;
  std::string input;
  std::string expected;
};

class RepairTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairTest, RepairsPartialText) {
  EXPECT_EQ(qolm::repair_partial_markdown(GetParam().input), GetParam().expected);
}

// The three UTF-8 bytes of a zero-width space. Added after a lone dash or a run of equals signs,
// it stops that line from being an underline that turns the line above into a heading, and the
// reader sees no difference.
const std::string kZwsp = "\xE2\x80\x8B";

// Repaired forms stand beside lookalikes that must stay, so a rule that reaches too far fails
// here: *it gains a star, 2*3 does not. A half-closed marker gains just what is missing, so two
// opening stars and one closing star get one more. TagCutThenCodeClosed pins an order: the cut at
// the angle bracket also takes the closing backtick, so the code span has to be closed after the
// cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairTest,
    ::testing::Values(
        RepairCase{"LoneSpaceBecomesEmpty", " ", ""},
        RepairCase{"TrailingSpaceDropped", "a ", "a"},
        RepairCase{"HardBreakSpacesKept", "a  ", "a  "},
        RepairCase{"DashUnderlineBroken", "Title\n-", "Title\n-" + kZwsp},
        RepairCase{"EqualsUnderlineBroken", "Title\n==", "Title\n==" + kZwsp},
        RepairCase{"UnderlineAfterBlankLineKept", "\n-", "\n-"},
        RepairCase{"DashAloneKept", "-", "-"},
        RepairCase{"RuleKept", "Title\n---", "Title\n---"},
        RepairCase{"ListQuoteLookalikeEscaped", "- >5 apples", "- \\>5 apples"},
        RepairCase{"OrderedComparisonEscaped", "1. >= 10", "1. \\>= 10"},
        RepairCase{"DollarAmountEscaped", "* > $3", "* \\> $3"},
        RepairCase{"RealQuoteInItemKept", "- > quote", "- > quote"},
        RepairCase{"LookalikeInFenceKept", "```\n- >5\n", "```\n- >5\n```"},
        RepairCase{"TagCutSkippedInsideFence", "```\n<div cl", "```\n<div cl\n```"},
        RepairCase{"UnfinishedTagCut", "see <span cl", "see"},
        RepairCase{"LessThanComparisonKept", "a < b", "a < b"},
        RepairCase{"TagCutThenCodeClosed", "`a <b`", "`a`"},
        RepairCase{"UnfinishedDestinationDropped", "read [the guide](docs/gu", "read [the guide]()"},
        RepairCase{"LaterLinesOfDestinationDropped", "[a](b\nmore", "[a]()"},
        RepairCase{"UnfinishedImageCut", "x ![alt](im", "x"},
        RepairCase{"CompleteLinkKept", "[a](b) c", "[a](b) c"},
        RepairCase{"BracketAfterCompleteLinkDeleted", "[a](b) [c", "[a](b) c"},
        RepairCase{"OpenBracketDeleted", "a [b", "a b"},
        RepairCase{"OpenImageBracketCut", "x ![alt te", "x"},
        RepairCase{"EscapedBracketKept", "a \\[b", "a \\[b"},
        RepairCase{"StrongClosed", "a **bold", "a **bold**"},
        RepairCase{"HalfClosedStrongCompleted", "a **bold*", "a **bold**"},
        RepairCase{"LastOfSeveralStrongOpenersClosed", "a **b** **c", "a **b** **c**"},
        RepairCase{"TrailingPairNotAnOpener", "a **", "a **"},
        RepairCase{"StrongAfterClosedCodeSpanClosed", "`a` **b", "`a` **b**"},
        RepairCase{"StarRuleLineKept", "** * *\ntext", "** * *\ntext"},
        RepairCase{"StrongInsideCodeSpanKept", "`a **b` c", "`a **b` c"},
        RepairCase{"StrongEmphasisClosed", "***bold", "***bold***"},
        RepairCase{"EmphasisClosed", "*it", "*it*"},
        RepairCase{"ArithmeticStarKept", "2*3", "2*3"},
        RepairCase{"StarInMathKept", "$x *y$", "$x *y$"},
        RepairCase{"DoubleUnderscoreClosed", "__init", "__init__"},
        RepairCase{"HalfClosedDoubleUnderscoreCompleted", "__init_", "__init__"},
        RepairCase{"UnderscoreClosedBeforeTrailingLines", "an _idea\n\n", "an _idea_\n\n"},
        RepairCase{"SnakeCaseKept", "snake_case", "snake_case"},
        RepairCase{"UnderscoreInDestinationKept", "[a](_x) b", "[a](_x) b"},
        RepairCase{"UnderscoreInTagKept", "<a href=_x>", "<a href=_x>"},
        RepairCase{"CodeSpanClosed", "`code", "`code`"},
        RepairCase{"EscapedBacktickKept", "\\`code", "\\`code"},
        RepairCase{"HalfClosedStrikeCompleted", "~~gone~", "~~gone~~"},
        RepairCase{"StrikeClosed", "~~gone", "~~gone~~"},
        RepairCase{"StrikeAfterClosedPairClosed", "~~a~~ ~~b", "~~a~~ ~~b~~"},
        RepairCase{"BareStrikeMarkerKept", "a ~~", "a ~~"},
        RepairCase{"DisplayMathBlockClosed", "$$\nx^2", "$$\nx^2\n$$"},
        RepairCase{"DisplayMathAfterFinalNewlineClosed", "$$\nx\n", "$$\nx\n$$"},
        RepairCase{"DisplayMathInlineClosed", "see $$x", "see $$x$$"},
        RepairCase{"FenceClosed", "```js\ncode", "```js\ncode\n```"},
        RepairCase{"FenceClosedAfterNewline", "```\ncode\n", "```\ncode\n```"},
        RepairCase{"OpenFenceContentUntouched", "```\n**a [b $$x ~~y", "```\n**a [b $$x ~~y\n```"},
        RepairCase{"EscapedFenceIsNotAFence", "\\```x", "\\```x"}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

}  // namespace
