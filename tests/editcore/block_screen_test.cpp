// Whenever the editor waits for a key during block and search commands, the
// window shows the text as a fresh drawing would: copies, moves, deletions,
// files read and replacements leave no stale row behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "block_find_rig.h"
#include "window_check.h"

namespace {

using namespace block_find_rig;

std::string RandomCommand(std::mt19937& random) {
  // clang-format off
  static const std::string kCommands[] = {
      Ctrl('K') + "B", Ctrl('K') + "K", Ctrl('K') + "H", Ctrl('K') + "T", Ctrl('K') + "C", Ctrl('K') + "V",
      Ctrl('K') + "Y", Ctrl('K') + "1", Ctrl('Q') + "1", Ctrl('Q') + "B", Ctrl('Q') + "K",
      Ctrl('K') + "R" + "ADD" + kEnter + kEscape,
      Ctrl('Q') + "A" + "ne" + kEnter + "NEW" + kEnter + "gn" + kEnter + kEscape,
      Ctrl('Q') + "A" + "NEW" + kEnter + "n" + kEnter + "gn" + kEnter + kEscape,
      Ctrl('Q') + "A" + "w" + kEnter + "ww" + kEnter + "y" + kEnter + "yny" + kEscape,
      Ctrl('Q') + "F" + "ine 1" + kEnter + "b" + kEnter + kEscape, Ctrl('L') + kEscape,
      Ext(72), Ext(80), Ext(73), Ext(81), Ext(71), Ext(79), Ext(77),
      Ext(75), Ext(116), kEnter, "x", "yz", Ctrl('Y'),
  };
  // clang-format on
  return kCommands[random() % std::size(kCommands)];
}

TEST(BlockScreen, WindowShowsTheTextWheneverTheEditorWaits) {
  std::string file;
  for (int i = 0; i < 70; ++i)
    file += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 5) * 9, 'w') + "\r\n";
  for (unsigned seed = 1; seed <= 4; ++seed) {
    Rig rig(file);
    rig.dir.Write("ADD.PTN", "added one\r\nadded two\r\nadded three\r\n");
    std::mt19937 random(seed);
    // Commands one after another, each typed after the editor waited.
    for (int i = 0; i < 400; ++i) rig.Type(RandomCommand(random));
    int checks = 0;
    rig.keyboard->onWait = [&] {
      // Only a message on the status line alone: none of these wraps.
      ASSERT_NO_FATAL_FAILURE(window_check::ExpectWindowAsDrawn(
          *rig.pc, rig.in, "seed " + std::to_string(seed) + " check " + std::to_string(checks)));
      ++checks;
    };
    EXPECT_THROW(rig.Run(""), platform::ProgramExit);
    EXPECT_GT(checks, 400);
    EXPECT_LE(rig.in.TextEnd, rig.in.TextLimit);
  }
}

}  // namespace
