// Whenever the editor waits for a key during block and search commands, the
// window shows the text as a fresh drawing would: copies, moves, deletions,
// files read and replacements leave no stale row behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "block_find_rig.h"

namespace {

using block_find_rig::Ctrl;
using block_find_rig::Extended;
using block_find_rig::kEnter;
using block_find_rig::kEscape;
using block_find_rig::Rig;

constexpr int kFirstTextRow = 3;
constexpr int kRows = 21;
constexpr int kColumns = 78;

// The characters of the window as the state says they must be: the lines
// from the top line, the cursor row from the line buffer. The texts of these
// tests hold no tabs or control characters.
std::vector<std::string> ExpectedRows(const Rig& rig) {
  const editcore::EngineState& st = rig.State();
  const std::string text(reinterpret_cast<const char*>(rig.in.TextStart), rig.in.TextEnd);
  std::vector<std::string> rows;
  std::size_t line = st.TopLine;
  bool more = true;
  for (int row = 1; row <= kRows; ++row) {
    std::string shown;
    if (row == st.CursorRow) {
      shown.assign(reinterpret_cast<const char*>(st.LineBuffer), editcore::kLineCells);
    } else if (more) {
      shown = text.substr(line, text.find_first_of("\r\n", line) - line);
    }
    const auto scroll = static_cast<std::size_t>(st.ScrollCol);
    shown = scroll < shown.size() ? shown.substr(scroll) : "";
    shown.resize(kColumns, ' ');
    rows.push_back(shown);
    if (more) {
      const std::size_t next = text.find('\n', line);
      more = next != std::string::npos && next + 1 < text.size();
      line = next + 1;
    }
  }
  return rows;
}

std::string WindowRow(const Rig& rig, int row) {
  return testing_support::ScreenRow(*rig.pc, kFirstTextRow + row - 1).substr(1, kColumns);
}

std::string RandomCommand(std::mt19937& random) {
  static const std::string kCommands[] = {
      Ctrl('K') + "B", Ctrl('K') + "K", Ctrl('K') + "H", Ctrl('K') + "T", Ctrl('K') + "C", Ctrl('K') + "V",
      Ctrl('K') + "Y", Ctrl('K') + "1", Ctrl('Q') + "1", Ctrl('Q') + "B", Ctrl('Q') + "K",
      Ctrl('K') + "R" + "ADD" + kEnter + kEscape,
      Ctrl('Q') + "A" + "ne" + kEnter + "NEW" + kEnter + "gn" + kEnter + kEscape,
      Ctrl('Q') + "A" + "NEW" + kEnter + "n" + kEnter + "gn" + kEnter + kEscape,
      Ctrl('Q') + "A" + "w" + kEnter + "ww" + kEnter + "y" + kEnter + "yny" + kEscape,
      Ctrl('Q') + "F" + "ine 1" + kEnter + "b" + kEnter + kEscape, Ctrl('L') + kEscape,
      Extended(72), Extended(80), Extended(73), Extended(81), Extended(71), Extended(79), Extended(77),
      Extended(75), Extended(116), kEnter, "x", "yz", Ctrl('Y'),
  };
  return kCommands[random() % std::size(kCommands)];
}

TEST(BlockScreen, WindowShowsTheTextWheneverTheEditorWaits) {
  std::string file;
  for (int i = 0; i < 70; ++i) file += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 5) * 9, 'w') + "\r\n";
  for (unsigned seed = 1; seed <= 4; ++seed) {
    Rig rig(file);
    rig.dir.Write("ADD.PTN", "added one\r\nadded two\r\nadded three\r\n");
    std::mt19937 random(seed);
    // Commands one after another, each typed after the editor waited.
    for (int i = 0; i < 400; ++i) rig.Type(RandomCommand(random));
    int checks = 0;
    rig.keyboard->onWait = [&] {
      // Only a message on the status line alone: none of these wraps.
      const std::vector<std::string> expected = ExpectedRows(rig);
      for (int row = 1; row <= kRows; ++row) {
        ASSERT_EQ(WindowRow(rig, row), expected[static_cast<std::size_t>(row - 1)])
            << "seed " << seed << " check " << checks << " row " << row;
      }
      ++checks;
    };
    EXPECT_THROW(rig.Run(""), platform::ProgramExit);
    EXPECT_GT(checks, 400);
    EXPECT_LE(rig.in.TextEnd, rig.in.TextLimit);
  }
}

}  // namespace
