// Whenever the editor waits for a key with none typed ahead, the window shows
// exactly the text: the rows moved by scrolls, inserted and deleted lines and
// the lazy redraw all end in the same picture as drawing it afresh.
#include <gtest/gtest.h>

#include <random>

#include "editcore/engine.h"
#include "editor_rig.h"
#include "window_check.h"

namespace {

using namespace editor_test;

std::string RandomKey(std::mt19937& random) {
  static const std::string kKeys[] = {kEnter,     kBackspace, kDel,      kLeft,    kRight,   kUp,
                                      kDown,      kHome,      kEnd,      kPgUp,    kPgDn,    kCtrlLeft,
                                      kCtrlRight, kCtrlPgUp,  kCtrlPgDn, Ext(119), Ext(117), Ctrl('Y'),
                                      Ctrl('T'),  Ctrl('N'),  Ctrl('W'), Ctrl('Z')};
  if (random() % 2 == 0) return std::string(1, static_cast<char>('a' + random() % 26));
  return kKeys[random() % std::size(kKeys)];
}

TEST(ScreenConsistencyTest, WindowShowsTheTextWheneverTheEditorWaits) {
  std::string file;
  for (int i = 0; i < 60; ++i)
    file += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7) * 12, '-') + "\r\n";
  for (unsigned seed = 1; seed <= 3; ++seed) {
    Rig rig;
    rig.Load(file);
    ScriptKeyboard& keyboard = rig.UseScriptKeyboard();
    std::mt19937 random(seed);
    // Keys in bursts: some typed ahead, then one the editor waits for.
    for (int i = 0; i < 3000; ++i) keyboard.Add(RandomKey(random), random() % 3 == 0);
    int checks = 0;
    keyboard.onWait = [&] {
      ASSERT_NO_FATAL_FAILURE(window_check::ExpectWindowAsDrawn(
          *rig.pc, rig.in, "seed " + std::to_string(seed) + " check " + std::to_string(checks)));
      ++checks;
    };
    EXPECT_THROW(rig.Run(""), std::runtime_error);
    EXPECT_GT(checks, 1500);
  }
}

}  // namespace
