// The one-line prompts on the status line.
#include <gtest/gtest.h>

#include <cstring>

#include "editcore/engine.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;

constexpr int kStatusRow = 2;

// previous is what the field holds before the prompt, text what the prompt returns. Trailing
// spaces in shown matter: they prove that erased cells were blanked, as in x followed by two
// spaces over the old abc.
struct PromptCase {
  const char* name;
  std::string previous;
  std::string keys;
  std::string text;
  std::string shown;  // the status line from its first column
};

// The old characters stay behind a shortened text until typed over: x over abc leaves bc in place,
// so Ctrl+R gives xbc, and after Ctrl+Left two Rights bring back ab.
const PromptCase kPromptCases[] = {
    {"a typed first character replaces the old text", "abc", "x\r", "x", "Find: x  "},
    {"another first key keeps it", "abc", Ext(72) + "d\r", "abcd", "Find: abcd"},
    {"Right brings back one character at a time", "abc", kCtrlLeft + kRight + kRight + "\r", "ab", "Find: ab "},
    {"Ctrl+Right brings back all", "abc", kCtrlLeft + kCtrlRight + "\r", "abc", "Find: abc"},
    {"R brings back all", "abc", "x" + Ctrl('R') + "\r", "xbc", "Find: xbc"},
    {"Right after erasing restores the three letters", "abc", "x" + kCtrlLeft + Repeat(kRight, 3) + "\r", "xbc",
     "Find: xbc"},
    {"Backspace and Left erase the last character", "", "abcd" + kBackspace + kLeft + "\r", "ab", "Find: ab  "},
    {"Escape is ignored", "ab", "\x1b\r", "ab", "Find: ab"},
    {"the field holds 30 characters", "", Repeat("z", 35) + "\r", std::string(30, 'z'),
     "Find: " + std::string(30, 'z')},
    // clang-format off
    {"P adds a control character", "", Ctrl('P') + Ctrl('A') + "b\r", "\x01" "b", "Find: ^Ab"},
    // clang-format on
    {"a control character is erased with both its cells", "", Ctrl('P') + Ctrl('A') + kBackspace + "\r", "",
     "Find:   "},
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptTest, KeysEditTheField) {
  const PromptCase& c = GetParam();
  Rig rig(c.keys);
  rig.Load("");
  editcore::Session s = rig.Session();
  editcore::PromptField& field = s.st.findText;
  // The copy adds no terminator and the field counts its characters in length, so both must be set
  // together; previous may not exceed the field's 30 characters.
  std::memcpy(field.text, c.previous.data(), c.previous.size());
  field.length = static_cast<std::uint8_t>(c.previous.size());
  EXPECT_EQ(std::string(editcore::Prompt(s, "Find", field)), c.text);
  EXPECT_EQ(rig.Row(kStatusRow, 2, 1 + static_cast<int>(c.shown.size())), c.shown);
  EXPECT_EQ(rig.Attr(2, kStatusRow), 7);
}

INSTANTIATE_TEST_SUITE_P(Prompt, PromptTest, ::testing::ValuesIn(kPromptCases),
                         [](const auto& param) { return TestName(param.param.name); });

// The message that Ctrl+U brings up waits for Escape, so q is passed over before the exception
// leaves Prompt.
TEST(PromptTest, InterruptAbandonsTheCommand) {
  Rig rig("ab" + Ctrl('U') + "q\x1b");
  rig.Load("");
  editcore::Session s = rig.Session();
  EXPECT_THROW(editcore::Prompt(s, "Find", s.st.findText), editcore::CommandAbandoned);
  EXPECT_EQ(rig.Row(kStatusRow, 2, 29), "*** INTERRUPTED. Press <ESC>");
  EXPECT_EQ(rig.Attr(2, kStatusRow), 30);
  EXPECT_TRUE(s.st.ScreenOutput);
}

// The exit record travels in the exception: F1 throws RunEnded with result 1 from inside the
// prompt. It is caught by hand because the value is checked, not just the type.
TEST(PromptTest, ExitCommandEndsTheRun) {
  Rig rig("ab" + kF1);
  rig.Load("");
  editcore::Session s = rig.Session();
  try {
    editcore::Prompt(s, "Find", s.st.findText);
    FAIL() << "the prompt returned";
  } catch (const editcore::RunEnded& ended) {
    EXPECT_EQ(ended.result, 1);
  }
}

// ShowError passes over the keyboard's y and n and ends at Escape; ConfirmYesNo then takes the N.
// The queued Y would turn the answer to yes if it were used, so the false result and the unchanged
// count show that it was left alone.
TEST(PromptTest, MessagesWaitForEscapeFromTheKeyboard) {
  // clang-format off
  Rig rig("yn\x1b" "N");
  // clang-format on
  rig.Load("");
  editcore::Session s = rig.Session();
  s.st.pendingCount = 1;  // a queued key is not an answer
  s.st.pendingKeys[0] = 'Y';
  editcore::ShowError(s, "Disk full");
  EXPECT_EQ(rig.Row(kStatusRow, 2, 23), "Disk full. Press <ESC>");
  EXPECT_FALSE(editcore::ConfirmYesNo(s, "Overwrite old X"));
  EXPECT_EQ(rig.Row(kStatusRow, 2, 25), "Overwrite old X (Y/N)? N");
  EXPECT_EQ(s.st.pendingCount, 1);
}

}  // namespace
