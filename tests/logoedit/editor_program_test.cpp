/*
 * Runs the whole editor program on a headless machine and checks the notice shown for a file that
 * does not exist yet. A clock put in place of the machine's own records the top two screen rows at
 * each pause, so the notice can be compared as it stood during its two seconds.
 */
#include "logoedit/editor_program.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace logoedit {
namespace {

using testing_support::ScreenRow;
using testing_support::TempDir;

// The length is given because the key starts with a zero byte, which would otherwise end the
// string at once.
const std::string kF9("\0C", 2);

// A virtual clock that notes the screen row 1 or 2 at every pause.
class WatchingClock : public platform::VirtualClock {
 public:
  explicit WatchingClock(const platform::ScreenMemory& screen) : screen_(screen) {}
  void Delay(int ms) override {
    // The rows are copied before the time passes, so they show what stood on the screen during the
    // pause.
    pauses.push_back({ms, Row(1), Row(2)});
    VirtualClock::Delay(ms);
  }
  struct Pause {
    int ms;
    std::string row1, row2;
  };
  std::vector<Pause> pauses;

 private:
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      text += static_cast<char>(screen_.Char(column, row));
    return text;
  }
  const platform::ScreenMemory& screen_;
};

struct EditorRun {
  TempDir dir;
  std::unique_ptr<platform::PC> pc;
  WatchingClock* clock = nullptr;
  int code = -1;
  std::string message;

  EditorRun(const std::vector<std::string>& args, const std::string& keys) {
    dir.Write("Quodline.def", testing_support::ControlFileBytes());
    pc = testing_support::HeadlessPC(dir, keys);
    auto watching = std::make_unique<WatchingClock>(pc->screen);
    clock = watching.get();
    pc->clock = std::move(watching);
    // The console is given its clock when it is built, so it is built again after the clock is
    // replaced; otherwise its pauses would bypass the recording.
    pc->console = std::make_unique<platform::Console>(pc->screen, *pc->keyboard, *pc->clock, *pc->display);
    code = RunQuodedit(*pc, args, message);
  }
};

std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

TEST(EditorProgram, ANewFileIsAnnouncedForTwoSecondsAtTheTopLeftOfTheConsoleWindow) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    std::string row1, row2;
  };
  const Case cases[] = {
      {"with a parameter: the whole screen", {"new.ptn"}, "\r", Padded("New File", 80), ""},
      {"under the title: inside its window", {}, "new.ptn\r", "", "\xb3" + Padded("New File", 78) + "\xb3"},
  };
  for (const Case& c : cases) {
    EditorRun run(c.args, c.keys + kF9);
    EXPECT_EQ(run.code, 0) << c.name << run.message;
    const WatchingClock::Pause* announced = nullptr;
    for (const auto& pause : run.clock->pauses) {
      if (pause.ms == 2000) announced = &pause;
    }
    ASSERT_NE(announced, nullptr) << c.name;
    // An empty expected row is one that the case does not check.
    if (!c.row1.empty()) {
      EXPECT_EQ(announced->row1, c.row1) << c.name;
    }
    if (!c.row2.empty()) {
      EXPECT_EQ(announced->row2, c.row2) << c.name;
    }
    // Both spellings are looked for because a name given as a parameter is turned into capitals.
    EXPECT_FALSE(run.dir.Exists("new.ptn")) << c.name;
    EXPECT_FALSE(run.dir.Exists("NEW.PTN")) << c.name;
  }
}

}  // namespace
}  // namespace logoedit
