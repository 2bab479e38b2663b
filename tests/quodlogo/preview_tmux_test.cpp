// quodlogo's preview in a real terminal.
#include <gtest/gtest.h>

#include "quodlogo/logo_images.h"
#include "support/tmux_session.h"

namespace {

using testing_support::TempDir;
using testing_support::TmuxSession;

struct Preview : testing_support::TmuxTest {};

// A frame three dots thick round an empty middle.
const logo_test::Art kFrame = {
    "##########", "##########", "##########", "###....###", "###....###",
    "###....###", "##########", "##########", "##########",
};

TEST_F(Preview, ATerminalOnStandardOutputGetsThePictureAndAHint) {
  TempDir dir;
  dir.Write("frame.pbm", logo_test::Pbm(kFrame));
  TmuxSession tmux;
  // A terminal without colours: the dots are drawn in block symbols.
  ASSERT_NO_FATAL_FAILURE(tmux.Start(dir, {QUODLOGO_BIN, "--width", "40", "frame.pbm"}, "vt100"));
  ASSERT_TRUE(tmux.WaitFor("preview only; to write the pattern: quodlogo -o NAME.PTN IMAGE")) << tmux.Text();
  const std::string screen = tmux.Text();
  EXPECT_NE(screen.find("logo: 40 x 28 dots, 4 bands, threshold "), std::string::npos) << screen;
  // The frame's top is solid, its middle open on both sides.
  EXPECT_NE(screen.find("████████████████████"), std::string::npos) << screen;
  EXPECT_NE(screen.find("█     "), std::string::npos) << screen;
  EXPECT_EQ(screen.find('#'), std::string::npos) << screen;
}

TEST_F(Preview, AskedForItShowsThePictureWithoutTheHint) {
  TempDir dir;
  dir.Write("frame.pbm", logo_test::Pbm(kFrame));
  TmuxSession tmux;
  ASSERT_NO_FATAL_FAILURE(tmux.Start(
      dir, {"sh", "-c", std::string(QUODLOGO_BIN) + " --preview --width 40 frame.pbm; echo '<done>'"}, "vt100"));
  ASSERT_TRUE(tmux.WaitFor("<done>")) << tmux.Text();
  EXPECT_NE(tmux.Text().find("████████████████████"), std::string::npos) << tmux.Text();
  EXPECT_EQ(tmux.Text().find("preview only"), std::string::npos) << tmux.Text();
}

}  // namespace
