// Whenever the editor waits for a key with none typed ahead, the window shows
// exactly the text: the rows moved by scrolls, inserted and deleted lines and
// the lazy redraw all end in the same picture as drawing it afresh.
#include <gtest/gtest.h>

#include <random>

#include "editcore/engine.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;

constexpr int kFirstTextRow = 3;
constexpr int kRows = 21;
constexpr int kColumns = 78;

// The window as it should look: lines from the top line, the cursor line
// from the line buffer, every row from the scroll column on.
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
      const std::size_t end = text.find_first_of("\r\n", line);
      shown = text.substr(line, end - line);
    }
    shown = st.ScrollCol < static_cast<int>(shown.size()) ? shown.substr(static_cast<std::size_t>(st.ScrollCol)) : "";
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

std::string RandomKey(std::mt19937& random) {
  static const std::string kKeys[] = {kEnter, kBackspace, kDel, kLeft, kRight, kUp, kDown, kHome, kEnd, kPgUp,
                                      kPgDn, kCtrlLeft, kCtrlRight, kCtrlPgUp, kCtrlPgDn, Ext(119), Ext(117),
                                      Ctrl('Y'), Ctrl('T'), Ctrl('N'), Ctrl('W'), Ctrl('Z')};
  if (random() % 2 == 0) return std::string(1, static_cast<char>('a' + random() % 26));
  return kKeys[random() % std::size(kKeys)];
}

TEST(ScreenConsistencyTest, WindowShowsTheTextWheneverTheEditorWaits) {
  std::string file;
  for (int i = 0; i < 60; ++i) file += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7) * 12, '-') + "\r\n";
  for (unsigned seed = 1; seed <= 3; ++seed) {
    Rig rig;
    rig.Load(file);
    ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
    std::mt19937 random(seed);
    // Keys in bursts: some typed ahead, then one the editor waits for.
    for (int i = 0; i < 3000; ++i) keyboard.Add(RandomKey(random), random() % 3 == 0);
    int checks = 0;
    keyboard.onWait = [&] {
      const std::vector<std::string> expected = ExpectedRows(rig);
      for (int row = 1; row <= kRows; ++row) {
        ASSERT_EQ(rig.Row(kFirstTextRow + row - 1, 2, 1 + kColumns), expected[static_cast<std::size_t>(row - 1)])
            << "seed " << seed << " check " << checks << " row " << row;
      }
      ++checks;
    };
    EXPECT_THROW(rig.Run(""), std::runtime_error);
    EXPECT_GT(checks, 1500);
  }
}

}  // namespace
