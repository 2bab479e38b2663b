/*
 * Checks the editor's file name question, its status row and the frame around its text window. A
 * test builds its own machine, calls one screen function and reads back the returned name or the
 * characters and colours on the screen. The last two open the editor engine first with a window
 * from column 2, row 2 to column 79, row 23, which leaves the edge for the frame and row 25 for
 * the status.
 */
#include "logoedit/editor_screens.h"

#include <gtest/gtest.h>

#include "logoedit/editor_program.h"
#include "support/test_support.h"

namespace logoedit {
namespace {

using testing_support::ScreenRow;
using testing_support::TempDir;

TEST(AskFileName, TheParameterInCapitalsAndATypedNameAsTyped) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string typed;
    std::string result;
  };
  // Just the first argument is offered as the name; the second one in the first case has no
  // effect.
  const Case cases[] = {
      {"Enter takes the parameter in capitals", {"art/cat.ptn", "more"}, "\r", "ART/CAT.PTN"},
      {"Enter takes the default name", {}, "\r", "QUODLINE.PTN"},
      {"a typed name is kept as typed", {"cat.ptn"}, "Dog.Ptn\r", "Dog.Ptn"},
      {"at most 255 characters", {"cat.ptn"}, std::string(300, 'n') + "\r", std::string(255, 'n')},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto pc = testing_support::HeadlessPC(dir, c.typed);
    common::ProgramState state(*pc);
    common::SetDefaults(state.record);
    common::ResetWindowStack(state);
    EXPECT_EQ(AskFileName(state, c.args), c.result) << c.name;
  }
}

// The engine's message colour of the colour set: yellow on blue.
constexpr std::uint8_t kMessageAttr = 0x1e;

TEST(ShowStatus, Row25IsTheTextPaddedOrCutTo80InTheMessageColour) {
  TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  LogoEditor editor(*pc);
  ASSERT_EQ(editcore::EditorOpen(editor.engine, editor.instance, 65504, 2, 2, 79, 23, true, 3, ".PTN",
                                 reinterpret_cast<const std::uint8_t*>("\0"), {}),
            0);
  // The second text is 81 characters long, so its c falls off behind column 80. The empty text
  // comes last and must blank out the long one.
  const std::string cases[] = {"short", std::string(79, 'a') + "bc", ""};
  for (const std::string& text : cases) {
    ShowStatus(editor, text);
    std::string expected = text.substr(0, 80);
    expected.resize(80, ' ');
    EXPECT_EQ(ScreenRow(*pc, 25), expected);
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(pc->screen.Attr(column, 25), kMessageAttr) << column;
    EXPECT_EQ(ScreenRow(*pc, 24), std::string(80, ' ')) << "nothing spills over";
  }
}

TEST(DrawEditorFrame, DoubleLinesAcrossAndSingleDownAroundTheWindow) {
  TempDir dir;
  auto pc = testing_support::HeadlessPC(dir, "");
  LogoEditor editor(*pc);
  ASSERT_EQ(editcore::EditorOpen(editor.engine, editor.instance, 65504, 2, 2, 79, 23, true, 3, ".PTN",
                                 reinterpret_cast<const std::uint8_t*>("\0"), {}),
            0);
  DrawEditorFrame(editor);
  // One corner, 78 line characters and one corner make up the 80 columns.
  EXPECT_EQ(ScreenRow(*pc, 1), "\xd5" + std::string(78, '\xcd') + "\xb8");
  EXPECT_EQ(ScreenRow(*pc, 24), "\xd4" + std::string(78, '\xcd') + "\xbe");
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(ScreenRow(*pc, row), "\xb3" + std::string(78, ' ') + "\xb3") << row;
    EXPECT_EQ(pc->screen.Attr(1, row), 14) << row;
  }
  // The frame must leave the status row alone.
  EXPECT_EQ(ScreenRow(*pc, 25), std::string(80, ' '));
}

}  // namespace
}  // namespace logoedit
