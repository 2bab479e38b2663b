#pragma once
// A headless PC with one editor instance on it, set up as the logo editor
// program sets it up, and helpers to write key scripts.
#include <cctype>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editcore/editor.h"
#include "editcore/engine.h"
#include "key_bytes.h"
#include "support/test_support.h"

namespace editor_test {

using namespace key_bytes;

inline const std::string kEndEdit = "\x0b\x04";  // ^K ^D

// The logo editor program's exit table: ^KQ, F1, F2, ^KS, F9, F10, F3.
inline const std::uint8_t kExitKeys[] = {2, 11, 17, 2, 0, 59, 2, 0, 60, 2, 11, 19, 2, 0, 67, 2, 0, 68, 2, 0, 61, 0};

// A test name from a case's description.
inline std::string TestName(const char* description) {
  std::string name;
  for (const char* p = description; *p != 0; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

// A keyboard whose keys are either typed ahead (waiting before they are
// read) or typed slowly (the program waits for them), and may come from a
// paste. onWait runs whenever the program waits for a slow key, so a test
// can look at the screen the user sees then.
class ScriptKeyboard : public platform::Keyboard {
 public:
  struct Key {
    platform::Keystroke stroke;
    bool typedAhead = true;
    bool pasted = false;
  };
  // Adds key bytes as keystrokes (0 and a scan code form one keystroke).
  void Add(const std::string& bytes, bool typedAhead = true, bool pasted = false) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      platform::Keystroke stroke{static_cast<std::uint8_t>(bytes[i]), 0};
      if (stroke.ch == 0 && i + 1 < bytes.size()) stroke.scan = static_cast<std::uint8_t>(bytes[++i]);
      keys.push_back({stroke, typedAhead, pasted});
    }
  }
  bool KeyWaiting() override { return !keys.empty() && keys.front().typedAhead; }
  void WaitForKey() override {
    if (keys.empty()) throw std::runtime_error("out of keys");
    if (!keys.front().typedAhead && onWait) onWait();
    keys.front().typedAhead = true;
  }
  platform::Keystroke ReadKey() override {
    WaitForKey();
    lastPasted_ = keys.front().pasted;
    const platform::Keystroke stroke = keys.front().stroke;
    keys.pop_front();
    return stroke;
  }
  bool LastKeyPasted() const override { return lastPasted_; }
  void DropPaste() override {
    while (!keys.empty() && keys.front().pasted) keys.pop_front();
  }

  std::deque<Key> keys;
  std::function<void()> onWait;

 private:
  bool lastPasted_ = false;
};

struct Rig {
  explicit Rig(std::string keyboardKeys = "", std::uint16_t options = editcore::OptInsert | editcore::OptIndent,
               int left = 2, int top = 2, int right = 79, int bottom = 23, std::uint16_t bufSize = 65504)
      : pc(testing_support::HeadlessPC(dir, std::move(keyboardKeys))), engine(*pc) {
    openResult =
        editcore::EditorOpen(engine, in, bufSize, left, top, right, bottom, true, options, ".PTN", kExitKeys, {});
  }

  // Writes the file and loads it.
  int Load(const std::string& bytes, const std::string& name = "LOGO.PTN") {
    dir.Write(name, bytes);
    const int result = editcore::EditorLoad(engine, in, name);
    editcore::EditorReset(engine, in);
    return result;
  }

  int Run(const std::string& keys) { return editcore::EditorRun(engine, in, keys); }

  // Puts a scripted keyboard in the PC's place.
  ScriptKeyboard& UseScriptKeyboard() {
    auto keyboard = std::make_unique<ScriptKeyboard>();
    ScriptKeyboard& ref = *keyboard;
    pc->keyboard = std::move(keyboard);
    pc->console = std::make_unique<platform::Console>(pc->screen, *pc->keyboard, *pc->clock, *pc->display);
    return ref;
  }

  editcore::Session Session() { return editcore::MakeSession(engine, in); }
  platform::VirtualClock& Clock() const { return static_cast<platform::VirtualClock&>(*pc->clock); }

  // The text between runs, without its terminator.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(in.TextStart), in.TextEnd); }
  editcore::EngineState& State() const { return editcore::StateOf(in); }
  // A screen row as text, 1-based, columns from to to (inclusive).
  std::string Row(int row, int from = 1, int to = 80) const {
    return testing_support::ScreenRow(*pc, row).substr(static_cast<std::size_t>(from - 1),
                                                       static_cast<std::size_t>(to - from + 1));
  }
  std::uint8_t Attr(int column, int row) const { return pc->screen.Attr(column, row); }

  testing_support::TempDir dir;
  std::unique_ptr<platform::PC> pc;
  editcore::EditorEngine engine;
  editcore::EditorInstance in;
  int openResult = -1;
};

}  // namespace editor_test
