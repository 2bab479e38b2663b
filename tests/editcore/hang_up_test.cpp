// A hang-up at every moment of a change of the text: the copy that the
// signal's action writes is the text before the change or after it, never
// a text in between.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "editor_rig.h"
#include "platform/ending_signals.h"

namespace {

using namespace editor_test;

// Each case is run once on a rig of its own to record the sequence of change points its keys pass
// through. The test then forks one child per recorded point; the child replays the keys on its
// inherited copy of the loaded rig and raises SIGHUP at that point. The signal's action writes the
// text to a file in the rig's directory, and the parent compares that file with the texts the case
// allows. The parent never runs keys on its own rig, so every child starts from the freshly loaded
// text.
struct CopyTarget {
  const editcore::EditorInstance* instance;
  // A plain array filled before the fork, so the signal's action can open the file without
  // allocating memory.
  char path[512];
};

void WriteCopy(const void* context) {
  const auto& target = *static_cast<const CopyTarget*>(context);
  const int fd = open(target.path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  editcore::EditorWriteEmergencyCopy(*target.instance, fd);
  close(fd);
}

struct HangUpCase {
  const char* name;
  std::string file;
  std::string keys;
  // The last entry must be the text after all the keys, since the dry run is checked against it.
  std::vector<std::string> copies;  // the texts a hang-up may find
};

const HangUpCase kHangUpCases[] = {
    {"a line stored longer", "ab\r\ncd", "xyz" + kDown, {"xyzab\r\ncd"}},
    {"a line stored shorter", "abcdef\r\ngh", kDel + kDel + kDel + kDown, {"def\r\ngh"}},
    {"a line split", "abcd", kRight + kRight + kEnter, {"abcd", "ab\r\ncd"}},
    {"a shorter line loaded after a longer one", "abcdef\r\ngh", "x" + kDown, {"xabcdef\r\ngh"}},
    {"a block copied",
     "ab\r\ncd\r\n",
     Ctrl('k') + "b" + kDown + Ctrl('k') + "k" + kDown + Ctrl('k') + "c",
     {"ab\r\ncd\r\n", "ab\r\ncd\r\nab\r\n"}},
    {"a block moved",
     "ab\r\ncd\r\nef",
     Ctrl('k') + "b" + kDown + Ctrl('k') + "k" + kDown + Ctrl('k') + "v",
     {"ab\r\ncd\r\nef", "cd\r\nab\r\nef"}},
    {"an undo", "ab\r\ncd", "xy" + kDown + Ctrl('u'), {"xyab\r\ncd", "ab\r\ncd"}},
    {"a replacement", "aaa\r\nb", Ctrl('q') + "a" + "aaa\r" + "wwww\r" + "n\r", {"aaa\r\nb", "wwww\r\nb"}},
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class HangUpTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpTest, EveryMomentOfTheChangeGivesAWholeText) {
  const HangUpCase& c = GetParam();
  Rig rig;
  ASSERT_EQ(rig.Load(c.file), 0);
  // The moments the keys pass, found in a run of their own.
  std::vector<editcore::TextChangePoint> moments;
  {
    Rig dry;
    dry.Load(c.file);
    dry.engine.changeProbe = [&moments](editcore::TextChangePoint point) { moments.push_back(point); };
    dry.Run(c.keys + kF1);
    ASSERT_EQ(dry.Text(), c.copies.back()) << "the keys do not make the change";
  }
  const int points = static_cast<int>(moments.size());
  // With no recorded points the loop below would pass without testing anything.
  ASSERT_GT(points, 0);
  for (int point = 0; point < points; ++point) {
    // A line is loaded before the first key too, when the text is the file.
    std::vector<std::string> whole = c.copies;
    if (moments[point] == editcore::TextChangePoint::kLineLoading) whole.push_back(c.file);
    CopyTarget target{&rig.in, {}};
    snprintf(target.path, sizeof target.path, "%s", rig.dir.File("copy").c_str());
    // Removes the previous point's copy, so a child that writes nothing cannot pass on an old
    // file.
    unlink(target.path);
    const pid_t pid = fork();
    if (pid == 0) {
      platform::SetEndingSignalAction(WriteCopy, &target, true);
      int seen = 0;
      rig.engine.changeProbe = [&seen, point](editcore::TextChangePoint) {
        // Counts calls from 0 as the index into moments does: for point 2, two calls pass and the
        // third raises.
        if (seen++ == point) raise(SIGHUP);
      };
      rig.Run(c.keys + kF1);
      // Reached only if the signal did not end the child; the exit status then fails the parent's
      // check, and the child never goes on into the test loop.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "moment " << point;
    const std::string copy = rig.dir.Read("copy");
    // A mismatch is reported without stopping, so the later points are still tried.
    EXPECT_NE(std::find(whole.begin(), whole.end(), copy), whole.end())
        << "moment " << point << " of " << points << ": " << testing::PrintToString(copy);
  }
}

INSTANTIATE_TEST_SUITE_P(HangUp, HangUpTest, ::testing::ValuesIn(kHangUpCases),
                         [](const auto& param) { return TestName(param.param.name); });

}  // namespace
