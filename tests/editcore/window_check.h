#pragma once
// The window of the logo editor's layout compared with a fresh drawing of
// the engine's state: rows 3 to 23, columns 2 to 79 of the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editcore/editor.h"
#include "editcore/engine.h"
#include "support/test_support.h"

namespace window_check {

inline constexpr int kFirstTextRow = 3;
inline constexpr int kRows = 21;
inline constexpr int kColumns = 78;

// The window as it should look: lines from the top line, the cursor line
// from the line buffer, every row from the scroll column on. The texts of
// these checks hold no tabs or control characters.
inline std::vector<std::string> ExpectedRows(const editcore::EditorInstance& in) {
  const editcore::EngineState& st = editcore::StateOf(in);
  const std::string text(reinterpret_cast<const char*>(in.TextStart), in.TextEnd);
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

// Every row of the window on the screen is as a fresh drawing shows it;
// where names the check in a failure.
inline void ExpectWindowAsDrawn(const platform::PC& pc, const editcore::EditorInstance& in, const std::string& where) {
  const std::vector<std::string> expected = ExpectedRows(in);
  for (int row = 1; row <= kRows; ++row) {
    ASSERT_EQ(testing_support::ScreenRow(pc, kFirstTextRow + row - 1).substr(1, kColumns),
              expected[static_cast<std::size_t>(row - 1)])
        << where << " row " << row;
  }
}

}  // namespace window_check
