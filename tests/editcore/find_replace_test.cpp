// Find, replace and find-next through the engine's keys: the options, the
// comparison modes, the range, the replace question and the messages.
#include <gtest/gtest.h>

#include <string>

#include "block_find_rig.h"

namespace {

using namespace block_find_rig;

// Repeats the last find or replace from the cursor, with the options that command had, its count
// included.
const std::string kFindNext = Ctrl('L');

// Builds the keys for ^Q F, its text and its options. An empty argument still sends Enter, and
// Enter alone keeps what the field held before, so a second Find in the same rig with empty
// options runs with the earlier ones.
std::string Find(const std::string& text, const std::string& options) {
  return Ctrl('Q') + "F" + text + kEnter + options + kEnter;
}

// As Find, with a prompt for the new text between the other two. Without N in the options each
// match asks a question, so a case appends its answers right after these keys.
std::string Replace(const std::string& text, const std::string& with, const std::string& options) {
  return Ctrl('Q') + "A" + text + kEnter + with + kEnter + options + kEnter;
}

// Moves the cursor n characters on, so Rights(3) on the first line starts a search at offset 3.
std::string Rights(int n) { return Repeat(kRight, n); }

// Line 2 as the block, shown or hidden.
const std::string kBlockLine2 = kDown + Ctrl('K') + "B" + kDown + Ctrl('K') + "K" + Ctrl('Q') + "R";
// Follows kBlockLine2. The local cases expect the same result with the block hidden as with it
// shown.
const std::string kHide = Ctrl('K') + "H";

// One run of keys over a text, and the state it must leave. Find and replace share it; a find
// expects its own text back.
struct SearchCase {
  const char* name;
  std::string text;
  std::string keys;
  std::string expectedText;
  // Offset from 0 in the text, a line end counting as two bytes. Forwards the cursor ends behind
  // the match, backwards on its first byte: "a" at offset 4 gives 5 forwards, and "cat" at offset
  // 8 gives 8 backwards.
  std::uint16_t cursor;
  bool notFound;  // "Search string not found" is shown
};

// Instantiated twice below, once with the find cases and once with the replace cases.
class Search : public testing::TestWithParam<SearchCase> {};

// Each case runs in two rigs, because a message holds the engine until Escape: the first rig stops
// at the message to look at it, the second answers it and runs to the end.
TEST_P(Search, LeavesTextCursorAndMessage) {
  const SearchCase& c = GetParam();
  Rig shown(c.text);
  if (c.notFound) {
    // No Escape is waiting, so the keys run out at the message and the exception leaves it on the
    // screen.
    EXPECT_THROW(shown.Edit(c.keys), platform::ProgramExit);
    EXPECT_EQ(shown.StatusLine().substr(0, 36), "Search string not found. Press <ESC>");
    EXPECT_EQ(shown.pc->screen.Attr(2, 2), 30);
  } else {
    EXPECT_EQ(shown.Edit(c.keys), -1);
  }
  Rig rig(c.text);
  // Queued before the run, so that a message is answered as soon as it asks.
  rig.Type(kEscape);
  EXPECT_EQ(rig.Edit(c.keys), -1);
  EXPECT_EQ(rig.Text(), c.expectedText);
  EXPECT_EQ(rig.in.CursorPos, c.cursor);
  // A search, or a replace whose every question was refused, must not mark the text as modified.
  EXPECT_EQ(editcore::EditorIsModified(rig.in), rig.Text() != c.text);
}

const std::string kCat = Lines({"The cat"});
// The two matches of "a" are at offsets 0 and 4, so a forward search ends at 1 or 5.
const std::string kTwoA = Lines({"a x a x"});
const std::string kCats = Lines({"cat dog cat dog"});
const std::string kOther = Lines({"other these the end"});
const std::string kLocal = Lines({"x a", "a x a", "a"});

// The digits of the options are joined into one count, whatever stands between them: "1w1" is 11,
// and the eleventh "a" at offset 20 leaves the cursor at 21. A count beyond the matches stops
// behind the last one and still shows the message, while G ends silently even with no match.
// Find-next counts afresh: with "2" the first command ends at 3 and the next at 7.
const SearchCase kFindCases[] = {
    {"IgnoreCaseFindsTheCapital", kCat, Find("the", "U"), kCat, 3, false},
    {"IgnoreCaseInLowerCase", kCat, Find("the", "u"), kCat, 3, false},
    {"ExactMissesTheCapital", kCat, Find("the", ""), kCat, 0, true},
    {"ForwardFromTheCursor", kTwoA, Rights(1) + Find("a", ""), kTwoA, 5, false},
    {"CountOfTwo", kTwoA, Find("a", "2"), kTwoA, 5, false},
    {"CountOfThreeWithTwoEndsAfterTheSecond", kTwoA, Find("a", "3"), kTwoA, 5, true},
    {"CountFromDigitsAnywhereWithoutG", Lines({"a a a a a a a a a a a a"}), Find("a", "1w1"),
     Lines({"a a a a a a a a a a a a"}), 21, false},
    {"BackwardsPutsTheCursorOnTheMatch", kCats, kEnd + Find("cat", "B"), kCats, 8, false},
    {"BackwardsCountOfTwo", kCats, kEnd + Find("cat", "b2"), kCats, 0, false},
    {"BackwardsAtTheStartFindsNothing", kCats, Find("cat", "B"), kCats, 0, true},
    {"WholeWordsSkipOtherAndThese", kOther, Find("the", "W"), kOther, 15, false},
    {"WithoutWholeWordsOtherMatches", kOther, Find("the", ""), kOther, 4, false},
    {"WholeWordsAtTheLineEnd", Lines({"bathe the"}), Find("the", "W"), Lines({"bathe the"}), 9, false},
    {"SoundsLikeFindsSmyth", Lines({"Smyth wrote"}), Find("Smith", "S"), Lines({"Smyth wrote"}), 5, false},
    {"SoundsLikeTakesInTheTrailingVowel", Lines({"Smythe wrote"}), Find("Smith", "S"), Lines({"Smythe wrote"}), 6,
     false},
    {"SoundsLikeSkipsSmithson", Lines({"Smithson and Smyth"}), Find("Smith", "s"), Lines({"Smithson and Smyth"}), 18,
     false},
    {"SoundsLikeMissesSmithsonAlone", Lines({"Smithson"}), Find("Smith", "S"), Lines({"Smithson"}), 0, true},
    {"SoundsLikeIgnoresCaseOfTheFirstLetter", Lines({"smythe"}), Find("Smith", "S"), Lines({"smythe"}), 6, false},
    {"SoundsLikeQIsAVowel", Lines({"Bq"}), Find("Ba", "S"), Lines({"Bq"}), 2, false},
    {"GlobalLeavesTheCursorAfterTheLastSilently", Lines({"a b a b a"}), Rights(3) + Find("a", "G"),
     Lines({"a b a b a"}), 9, false},
    {"GlobalWithoutAMatchGoesToTheStartSilently", Lines({"a b a b a"}), Rights(3) + Find("z", "G"),
     Lines({"a b a b a"}), 0, false},
    {"BackwardsGlobalEndsOnTheFirst", Lines({"x a a"}), Find("a", "GB"), Lines({"x a a"}), 2, false},
    {"EmptyFindTextWithGlobalDoesNotMove", kTwoA, Rights(3) + Find("", "G"), kTwoA, 3, false},
    {"LocalSearchesOnlyTheBlock", kLocal, kBlockLine2 + Find("a", "L"), kLocal, 10, false},
    {"LocalSearchesAHiddenBlock", kLocal, kBlockLine2 + kHide + Find("a", "L"), kLocal, 10, false},
    {"LocalTakesThePlaceOfGlobal", kLocal, kBlockLine2 + Find("a", "GL"), kLocal, 10, false},
    {"LocalBackwards", kLocal, kBlockLine2 + Find("a", "LB"), kLocal, 5, false},
    {"FindNextFindsTheNextOne", kTwoA, Find("a", "") + kFindNext, kTwoA, 5, false},
    {"FindNextReadsTheCountAgain", Lines({"a a a a a"}), Find("a", "2") + kFindNext, Lines({"a a a a a"}), 7, false},
};

// CaseName supplies the test names from the name field, so the names within a table must differ
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Find, Search, testing::ValuesIn(kFindCases), CaseName());

// The matches of "the" are at offsets 0, 8 and 17, the last one on the second line.
const std::string kThe = Lines({"the cat the hat", "the end"});

const SearchCase kReplaceCases[] = {
    {"GlobalNoQueryReplacesEveryOccurrence", kThe, Replace("the", "a", "GN"), Lines({"a cat a hat", "a end"}), 14,
     false},
    {"SameLength", kThe, Replace("the", "THE", "gn"), Lines({"THE cat THE hat", "THE end"}), 20, false},
    {"Longer", kThe, Replace("the", "those", "GN"), Lines({"those cat those hat", "those end"}), 26, false},
    {"ToNothing", kThe, Replace("the ", "", "GN"), Lines({"cat hat", "end"}), 9, false},
    {"ContainingTheFindText", Lines({"a a"}), Replace("a", "aa", "GN"), Lines({"aa aa"}), 5, false},
    {"BackwardsGlobal", Lines({"ab ab"}), Replace("ab", "x", "GNB"), Lines({"x x"}), 0, false},
    {"CountReplacesThatMany", Lines({"a a a a"}), Replace("a", "b", "N2"), Lines({"b b a a"}), 3, false},
    {"CountBeyondTheMatches", Lines({"a a"}), Replace("a", "b", "N3"), Lines({"b b"}), 3, true},
    {"LocalOnlyInsideTheBlock", kLocal, kBlockLine2 + Replace("a", "Z", "LN"), Lines({"x a", "Z x Z", "a"}), 10, false},
    {"LocalOnlyInsideAHiddenBlock", kLocal, kBlockLine2 + kHide + Replace("a", "Z", "LN"), Lines({"x a", "Z x Z", "a"}),
     10, false},
    {"LocalLonger", kLocal, kBlockLine2 + Replace("a", "ZZ", "LN"), Lines({"x a", "ZZ x ZZ", "a"}), 12, false},
    {"SoundsLikeReplacesTheWholeWord", Lines({"Smythe wrote"}), Replace("Smith", "Jones", "SN"), Lines({"Jones wrote"}),
     5, false},
    {"WholeWordsReplaceOnlyTheWord", kOther, Replace("the", "a", "WGN"), Lines({"other these a end"}), 13, false},
    {"NotFoundChangesNothing", kThe, Replace("dog", "a", "N"), kThe, 0, true},
    {"QuestionYes", Lines({"a a"}), Replace("a", "b", "G") + "Yy", Lines({"b b"}), 3, false},
    {"QuestionControlYAndNo", Lines({"a a"}), Replace("a", "b", "G") + Ctrl('Y') + "n", Lines({"b a"}), 3, false},
    {"QuestionEscapeSkips", Lines({"a a"}), Replace("a", "b", "G") + kEscape + "Y", Lines({"a b"}), 3, false},
    {"QuestionExtendedKeySkipsWhole", Lines({"a a"}), Replace("a", "b", "G") + kRight + "Y", Lines({"a b"}), 3, false},
    {"QuestionBackwardsCursorOnTheMatch", Lines({"a a"}), kEnd + Replace("a", "b", "B") + "n", Lines({"a a"}), 2,
     false},
    {"FindNextRepeatsTheReplacement", Lines({"a a a"}), Replace("a", "b", "N") + kFindNext, Lines({"b b a"}), 3, false},
    {"FindNextAfterFindDoesNotReplace", Lines({"a a a"}), Replace("a", "b", "N") + Find("a", "") + kFindNext,
     Lines({"b a a"}), 5, false},
};

INSTANTIATE_TEST_SUITE_P(Replace, Search, testing::ValuesIn(kReplaceCases), CaseName());

// No answer is queued, so the run breaks off at the question and leaves the screen and the clock
// as they were then.
TEST(ReplaceQuestion, ShowsItsLettersAndBlinksTheCursor) {
  Rig rig(Lines({"one a"}));
  EXPECT_THROW(rig.Run(Replace("a", "b", "")), platform::ProgramExit);
  EXPECT_EQ(rig.StatusLine().substr(0, 16), "Replace (Y/N):  ");
  // Colour 2 for the words, colour 1 for the letters to type.
  const int attrs[] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 14, 7, 14, 7, 7};
  // Columns 9 and 11 of the line are the Y and the N.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(rig.pc->screen.Attr(2 + i, 2), attrs[i]) << "column " << i;
  // The cursor went to the match's end in the text, then to column 15 of the
  // status line, waiting 100 delay units four times in each place.
  const auto& clock = dynamic_cast<const platform::VirtualClock&>(*rig.pc->clock);
  int waits = 0;
  for (const platform::ClockEvent& e : clock.events)
    waits += e == platform::ClockEvent{platform::ClockEvent::kDelay, 500};
  EXPECT_EQ(waits, 8);
  // The status line starts at screen column 2, hence the sum.
  EXPECT_EQ(rig.pc->screen.cursorColumn, 2 + 15);
  EXPECT_EQ(rig.pc->screen.cursorRow, 2);
  // The match in "one a" ends at offset 5, where the text cursor stays during the question.
  EXPECT_EQ(rig.State().CursorCell, 5);
  // Both places were shown: the text row of the match and the status line.
  EXPECT_TRUE(rig.display->Saw("Replace (Y/N): ", 3));
  EXPECT_TRUE(rig.display->Saw("Replace (Y/N): ", 2));
}

// Y replaces the first match and ^U at the second question ends the command. The first replacement
// stays, and the cursor is left at 3, behind the second match.
TEST(ReplaceQuestion, InterruptKeepsTheReplacementsMade) {
  const std::string keys = Replace("a", "b", "G") + "Y" + Ctrl('U');
  Rig shown(Lines({"a a a"}));
  EXPECT_THROW(shown.Edit(keys), platform::ProgramExit);
  EXPECT_EQ(shown.StatusLine().substr(0, 28), "*** INTERRUPTED. Press <ESC>");

  Rig rig(Lines({"a a a"}));
  rig.Type(kEscape);
  EXPECT_EQ(rig.Edit(keys), -1);
  EXPECT_EQ(rig.Text(), Lines({"b a a"}));
  EXPECT_EQ(rig.in.CursorPos, 3);
}

// Both commands run in one rig, since the texts belong to the engine's state. The first leaves the
// cursor at 3, so the second takes the next "a".
TEST(FindPrompts, KeepTheirTextsForTheNextCommand) {
  Rig rig(Lines({"x a a a"}));
  rig.Edit(Replace("a", "b", "N"));
  EXPECT_EQ(rig.Text(), Lines({"x b a a"}));
  // Enter keeps each field: the same replacement from the cursor.
  rig.Edit(Ctrl('Q') + "A" + kEnter + kEnter + kEnter);
  EXPECT_EQ(rig.Text(), Lines({"x b b a"}));
  EXPECT_EQ(std::string(rig.State().findText.Text()), "a");
  EXPECT_EQ(std::string(rig.State().replaceText.Text()), "b");
  EXPECT_EQ(std::string(rig.State().optionsText.Text()), "N");
}

struct BlockAfterReplaceCase {
  const char* name;
  std::string with;
  // Offset just behind the block after the replacements; before them it is 12.
  std::uint16_t blockEnd;
};

class LocalReplace : public testing::TestWithParam<BlockAfterReplaceCase> {};

// Both matches lie inside the block, so its begin stays at 5 and only its end moves: two letters
// more give 14, two letters and the trailing blank less give 9.
TEST_P(LocalReplace, TheBlockEndMovesWithTheReplacements) {
  const BlockAfterReplaceCase& c = GetParam();
  Rig rig(kLocal);
  rig.Edit(kBlockLine2 + Replace("a", c.with, "LN"));
  EXPECT_EQ(rig.in.BlockBegin, 5);
  EXPECT_EQ(rig.in.BlockEnd, c.blockEnd);
}

// Replaced by nothing, line 2 ends in a blank, which goes when the line is
// stored.
const BlockAfterReplaceCase kBlockAfterReplaceCases[] = {{"Longer", "ZZ", 14}, {"Empty", "", 9}, {"Same", "Z", 12}};
INSTANTIATE_TEST_SUITE_P(Replace, LocalReplace, testing::ValuesIn(kBlockAfterReplaceCases), CaseName());

}  // namespace
