#pragma once
// An engine on a headless PC for the block, file, print and search commands:
// the program's window and options, a text loaded from a file, and two kinds
// of keys. Keys given to Run are typed ahead (they wait in the queue, so
// every key-waiting test sees them); keys given to Type come from a slow
// typist: each arrives when the engine waits for a key, or after it has
// looked for one many times in vain.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "editcore/editor.h"
#include "editcore/engine.h"
#include "key_bytes.h"
#include "platform/program_exit.h"
#include "support/test_support.h"

namespace block_find_rig {

using namespace key_bytes;

inline const std::string kEndEdit = Ctrl('K') + "D";

// The cursor to line and column (1-based) from the start of the text.
inline std::string Go(int line, int column) {
  return Ctrl('Q') + "R" + Repeat(kDown, line - 1) + kHome + Repeat(kRight, column - 1);
}

// Lines each ended by a carriage return and a line feed.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Lines of x of exactly the given size (at least 2 bytes), none longer than
// 100 bytes with its line end.
inline std::string FillerLines(std::size_t bytes) {
  std::string text;
  while (bytes > 0) {
    std::size_t take = bytes < 100 ? bytes : 100;
    if (bytes - take == 1) take = 99;
    text += std::string(take - 2, 'x') + "\r\n";
    bytes -= take;
  }
  return text;
}

class TypistKeyboard : public platform::Keyboard {
 public:
  // Polls in vain before a typed key counts as waiting.
  int patience = 20000;

  void Type(std::string_view keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      platform::Keystroke key{static_cast<std::uint8_t>(keys[i]), 0};
      if (key.ch == 0 && i + 1 < keys.size()) key.scan = static_cast<std::uint8_t>(keys[++i]);
      keys_.push_back(key);
    }
  }
  bool KeyWaiting() override { return !keys_.empty() && (arrived_ || ++polls_ > patience); }
  platform::Keystroke ReadKey() override {
    if (keys_.empty()) throw platform::ProgramExit{3, "out of keys"};
    polls_ = 0;
    arrived_ = false;
    const platform::Keystroke key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void WaitForKey() override {
    if (onWait) onWait();
    if (keys_.empty()) throw platform::ProgramExit{3, "out of keys"};
    arrived_ = true;
  }
  // Called whenever the engine waits for a key with none waiting.
  std::function<void()> onWait;

 private:
  std::deque<platform::Keystroke> keys_;
  int polls_ = 0;
  bool arrived_ = false;  // the engine waited: the next key is typed now
};

// Remembers the status line and the cursor each time the screen is shown
// to the user.
class StatusLineWatcher : public platform::Display {
 public:
  struct Shown {
    std::string statusLine;
    int cursorColumn, cursorRow;  // 1-based screen position
  };
  explicit StatusLineWatcher(const platform::PC& pc) : pc_(pc) {}
  void Present() override {
    shown.push_back({testing_support::ScreenRow(pc_, 2).substr(1, 78), pc_.screen.cursorColumn, pc_.screen.cursorRow});
  }
  void Suspend() override {}
  void Resume() override {}
  // Whether the user saw a status line that begins with text, with the
  // cursor on the given screen row (0: anywhere).
  bool Saw(std::string_view text, int cursorRow = 0) const {
    for (const Shown& s : shown) {
      if (s.statusLine.starts_with(text) && (cursorRow == 0 || s.cursorRow == cursorRow)) return true;
    }
    return false;
  }
  std::vector<Shown> shown;

 private:
  const platform::PC& pc_;
};

// F10 ends a run with 0; ^K D with -1.
inline const std::uint8_t kExitTable[] = {2, 0, 68, 0};

inline constexpr std::uint16_t kBufSize = 65504;
inline constexpr std::size_t kQueuedKeysMax = 255;
inline constexpr int kTextLimit = kBufSize - 8092;

struct Rig {
  testing_support::TempDir dir;
  std::unique_ptr<platform::PC> pc;
  TypistKeyboard* keyboard = nullptr;
  StatusLineWatcher* display = nullptr;
  std::unique_ptr<editcore::EditorEngine> engine;
  editcore::EditorInstance in;

  explicit Rig(const std::string& text, std::uint16_t options = 3) {
    pc = testing_support::HeadlessPC(dir, "");
    auto typist = std::make_unique<TypistKeyboard>();
    keyboard = typist.get();
    pc->keyboard = std::move(typist);
    auto watcher = std::make_unique<StatusLineWatcher>(*pc);
    display = watcher.get();
    pc->display = std::move(watcher);
    pc->console = std::make_unique<platform::Console>(pc->screen, *pc->keyboard, *pc->clock, *pc->display);
    engine = std::make_unique<editcore::EditorEngine>(*pc);
    editcore::EditorOpen(*engine, in, kBufSize, 2, 2, 79, 23, true, options, ".PTN", kExitTable, {});
    dir.Write("TEXT.PTN", text);
    editcore::EditorLoad(*engine, in, "TEXT");
    editcore::EditorReset(*engine, in);
  }

  void Type(std::string_view keys) { keyboard->Type(keys); }
  int Run(std::string_view keys) { return editcore::EditorRun(*engine, in, keys); }
  // Runs the keys and ends the run with ^K D. Keys beyond what the queue
  // holds are typed instead.
  int Edit(const std::string& keys) {
    if (keys.size() > kQueuedKeysMax) {
      Type(keys + kEndEdit);
      return Run("");
    }
    Type(kEndEdit);
    return Run(keys);
  }

  std::string Text() const { return std::string(reinterpret_cast<const char*>(in.TextStart), in.TextEnd); }
  editcore::EngineState& State() const { return editcore::StateOf(in); }
  // The status line: screen row 2, the window's columns 2 to 79.
  std::string StatusLine() const { return testing_support::ScreenRow(*pc, 2).substr(1, 78); }
  // The status line and the row below it, into which a long message wraps.
  std::string Message() const { return StatusLine() + testing_support::ScreenRow(*pc, 3).substr(1, 78); }
  std::string Printed() const { return testing_support::ReadFile(dir.File("LPT1.PRN")); }
};

// Names parameterised tests after their case's name.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

// The text position of line n (1-based) and column c (1-based) of a text.
inline std::uint16_t At(const std::string& text, int line, int column) {
  std::size_t pos = 0;
  for (int l = 1; l < line; ++l) pos = text.find('\n', pos) + 1;
  return static_cast<std::uint16_t>(pos + static_cast<std::size_t>(column - 1));
}

}  // namespace block_find_rig
