// The forms a file comes in: UTF-8 held as code page 437, Linux line ends
// held as CR LF, a text of the full size with its end-of-file mark; each
// saved back as it came.
#include <gtest/gtest.h>

#include "editcore/engine.h"
#include "editor_rig.h"
#include "platform/text_codec.h"

namespace {

using namespace editor_test;

// A text of exactly the program's limit, in lines of 100 bytes.
std::string FullText(char fill = 'x') {
  std::string text;
  while (text.size() + 100 <= 57412) text += std::string(98, fill) + "\r\n";
  return text + std::string(57412 - text.size(), fill);
}

struct FormCase {
  const char* name;
  std::string file;
  std::string text;   // what the engine holds
  std::string saved;  // what a save without an edit writes
};

const FormCase kFormCases[] = {
    {"Linux line ends", "one\ntwo\nthree\n", "one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree\n"},
    {"Linux line ends without a last one", "one\ntwo", "one\r\ntwo", "one\ntwo"},
    {"DOS line ends without the end mark", "one\r\ntwo\r\n", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
    {"DOS line ends and the end mark", "one\r\ntwo\r\n\x1a", "one\r\ntwo\r\n", "one\r\ntwo\r\n\x1a"},
    {"one line", "one", "one", "one"},
    {"code page 437", "caf\x82 \xDB\xB0\r\n", "caf\x82 \xDB\xB0\r\n", "caf\x82 \xDB\xB0\r\n"},
    {"code page 437 and the end mark", "caf\x82\r\n\x1a", "caf\x82\r\n", "caf\x82\r\n\x1a"},
    {"UTF-8", "caf\xC3\xA9 \xE2\x96\x88\xE2\x96\x91\r\n", "caf\x82 \xDB\xB0\r\n",
     "caf\xC3\xA9 \xE2\x96\x88\xE2\x96\x91\r\n"},
    {"UTF-8 with its end mark", "\xC3\xA9\r\n\x1a", "\x82\r\n", "\xC3\xA9\r\n\x1a"},
    {"UTF-8 with a byte-order mark and Linux line ends", "\xEF\xBB\xBF\xE2\x96\x88#\n\xC3\xBC\n", "\xDB#\r\n\x81\r\n",
     "\xEF\xBB\xBF\xE2\x96\x88#\n\xC3\xBC\n"},
    {"UTF-8 beyond code page 437", "\xE2\x82\xAC \xC3\xA9\r\n", "\xE2\x82\xAC \xC3\xA9\r\n",
     "\xE2\x82\xAC \xC3\xA9\r\n"},
    {"the full text and its mark", FullText() + "\x1a", FullText(), FullText() + "\x1a"},
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class FileForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(FileForm, LoadsAsTheEngineTextAndSavesBackUnchanged) {
  const FormCase& c = GetParam();
  Rig rig;
  ASSERT_EQ(rig.Load(c.file), 0);
  EXPECT_EQ(rig.Text(), c.text);
  // The cursor visits every line before the save.
  rig.Run(kCtrlPgDn + kCtrlPgUp + kF1);
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
  ASSERT_EQ(editcore::EditorSave(rig.engine, rig.in, false), 0);
  EXPECT_EQ(rig.dir.Read("LOGO.PTN"), c.saved);
  // What was written opens again as the same text.
  ASSERT_EQ(rig.Load(rig.dir.Read("LOGO.PTN")), 0);
  EXPECT_EQ(rig.Text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Forms, FileForm, ::testing::ValuesIn(kFormCases),
                         [](const auto& param) { return TestName(param.param.name); });

TEST(FileFormEdits, AUtf8LogoIsEditedAsItsCodePageTwin) {
  // Cursor moves over two-byte and three-byte characters, typing, ^T and a
  // find: the UTF-8 file ends as the UTF-8 of its twin's edit.
  const std::string twin = "caf\x82 \xDB\xDB\xB0 \x94l\r\n\xB2\xB2 r\x82sum\x82\r\n";
  const std::string keys = Ctrl('Q') + "R" + Repeat(kRight, 4) + "s" + kDown + kHome + Ctrl('T') + Ctrl('Q') + "F" +
                           "\x82" + "s" + kEnter + kEnter + "!" + kF1;
  Rig cp437, utf8;
  ASSERT_EQ(cp437.Load(twin), 0);
  ASSERT_EQ(utf8.Load(platform::Cp437ToText(twin)), 0);
  EXPECT_EQ(utf8.Text(), twin);
  cp437.Run(keys);
  utf8.Run(keys);
  EXPECT_EQ(utf8.Text(), cp437.Text());
  EXPECT_EQ(cp437.Text(), "caf\x82s \xDB\xDB\xB0 \x94l\r\n r\x82s!um\x82\r\n");
  ASSERT_EQ(editcore::EditorSave(utf8.engine, utf8.in, true), 0);
  EXPECT_EQ(utf8.dir.Read("LOGO.PTN"), platform::Cp437ToText(cp437.Text()));
  EXPECT_EQ(utf8.dir.Read("LOGO.BAK"), platform::Cp437ToText(twin));
}

TEST(FileFormEdits, LinuxLineEndsStayOnEveryLineTheCursorVisited) {
  Rig rig;
  ASSERT_EQ(rig.Load("one\ntwo\nthree\n"), 0);
  rig.Run("X" + kDown + "Y" + kF1);
  ASSERT_EQ(editcore::EditorSave(rig.engine, rig.in, false), 0);
  EXPECT_EQ(rig.dir.Read("LOGO.PTN"), "Xone\ntYwo\nthree\n");
}

TEST(FileFormEdits, ABlockIsWrittenInTheFilesFormAndReadAsCodePage437) {
  struct Case {
    std::string file;
    std::string written;
  };
  const Case cases[] = {
      {"one\ntwo\nthree\n", "two\nthree\n"},
      {"one\r\ntwo\r\nthree\r\n", "two\r\nthree\r\n\x1a"},
      {"\xC3\xA9\r\n\xC3\xBC\r\n\xE2\x96\x88\r\n", "\xC3\xBC\r\n\xE2\x96\x88\r\n"},
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_EQ(rig.Load(c.file), 0);
    rig.Run(kDown + Ctrl('K') + "B" + kCtrlPgDn + Ctrl('K') + "K" + Ctrl('K') + "W" + "block" + kEnter + kF1);
    EXPECT_EQ(rig.dir.Read("BLOCK.PTN"), c.written) << testing::PrintToString(c.file);
  }
  // A UTF-8 block read into a DOS text becomes its code page 437 bytes.
  Rig rig;
  ASSERT_EQ(rig.Load("ab\r\n"), 0);
  rig.dir.Write("IN.PTN", "\xEF\xBB\xBF\xC3\xA9\xE2\x96\x91\r\n");
  rig.Run(Ctrl('K') + "R" + "in" + kEnter + kF1);
  EXPECT_EQ(rig.Text(), "\x82\xB0\r\nab\r\n");
}

TEST(FileFormEdits, TheLimitCountsTheTextNotTheFile) {
  // A full text of UTF-8 letters is twice the limit in bytes and opens; a
  // Linux text whose CR LF would not fit is refused and leaves the text and
  // its form.
  Rig rig;
  const std::string full = FullText('\x82');
  ASSERT_EQ(rig.Load(platform::Cp437ToText(full) + "\x1a"), 0);
  EXPECT_EQ(rig.Text(), full);
  ASSERT_EQ(rig.Load("\xC3\xA9\n", "OLD.PTN"), 0);
  std::string lf;
  while (lf.size() < 57000) lf += std::string(9, 'x') + "\n";
  EXPECT_EQ(rig.Load(lf), 2);
  EXPECT_EQ(rig.Text(), "\x82\r\n");
  EXPECT_TRUE(editcore::EditorLoadedForm(rig.in).utf8);
  EXPECT_TRUE(editcore::EditorLoadedForm(rig.in).lfLineEnds);
  EXPECT_EQ(rig.Load(FullText() + "x\x1a"), 2);
}

TEST(FileFormEdits, ACharacterTheCodePageLacksRingsTheBellAndInsertsNothing) {
  // Typed on the keyboard, where the terminal's characters arrive.
  const std::string refused = Ext(platform::kUnrepresentableKey.scan);
  Rig rig("x" + refused + refused + refused + "y" + refused + kF1);
  ASSERT_EQ(rig.Load("ab\r\n"), 0);
  rig.Run("");
  EXPECT_EQ(rig.Text(), "xyab\r\n");
  int bells = 0;
  for (const platform::ClockEvent& e : rig.Clock().events) bells += e.kind == platform::ClockEvent::kSound;
  // All of it was typed ahead, so the refused keys share one bell.
  EXPECT_EQ(bells, 1);
}

}  // namespace
