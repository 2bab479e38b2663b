// Control files made on DOS print exactly the streams the program has always
// sent, for every job, to a file and through a spooler pipe: the streams in
// tests/e2e/dos_streams/ were recorded from the program before it had
// character tables beyond code page 437.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "printing/print_rig.h"

namespace {

using print_test::SameStream;
using testing_support::ReadFile;
using testing_support::RunHeadless;
using testing_support::TempDir;

const std::string kStreams = std::string(QUODLINE_SOURCE_DIR) + "/tests/e2e/dos_streams/";

// A DOS letter (code page 437) holding printer commands whose parameters
// and data fall in both halves of the code page and on the national codes.
std::string CommandLetter() {
  using namespace std::string_literals;
  return "\r\n\r\n\r\n\r\n\r\n"
         "\x1b!@Styled\x1b!\x00 plain, spacing \x1b\x33$ set\r\n"s
         "K image \x1bK\x04\x00\x40\x7e\xc4\x5b and L \x1bL\x03\x00\xdb\x5c\x7b\r\n"s
         "Y \x1bY\x02\x00\xc4\xdb Z \x1bZ\x02\x00\x23\x24 star \x1b*\x05\x03\x00\x40\xa5\x7d\r\n"s
         "nine pins \x1b^\x00\x02\x00\xff\x80\x5b\x00 done\r\n"s
         "\x1b\x44\x08\x10\x18\x00tabs\tone\ttwo\r\n"s
         "Gr\x81\xe1\x65 aus M\x81nchen: info@m\x81ller.de [1] {a|b} ~\r\n"s
         "\x1b\x43\x00\x0b\x1b\x43\x42 forms\r\n"s;
}

struct DosRun {
  const char* name;  // the recorded stream: dos_streams/NAME.prn
  std::function<void(common::ControlRecord&)> settings;
  std::vector<std::string> args;
  std::string keys;
};

const DosRun kRuns[] = {
    {"letter_commands", [](common::ControlRecord& r) { r.LetterheadCount = 1; }, {"L", "commands.txt"}, ""},
    {"letterhead_menu",
     [](common::ControlRecord& r) {
       r.LetterheadCount = 2;
       r.PrintText = true;
       r.TextName.Set("letter.txt");
     },
     {},
     "2\r0\r"},
    {"envelopes",
     [](common::ControlRecord& r) {
       r.MailSource = 1;
       r.PauseEach = false;
       r.EnvelopeCount = 3;
     },
     {},
     "3\r\r0\r"},
    {"envelopes_paused",
     [](common::ControlRecord& r) {
       r.MailSource = 1;
       r.PauseEach = true;
       r.EnvelopeCount = 3;
     },
     {},
     "3\r" + std::string(9, '\r') + "0\r"},
    {"labels",
     [](common::ControlRecord& r) {
       r.LineupLabels = 2;
       r.LabelCount = 3;
     },
     {},
     "4\rn\rn\rY\r0\r"},
};

void CopyExamples(const TempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUODLINE_SOURCE_DIR) + "/examples")) {
    dir.Write(entry.path().filename().string(), ReadFile(entry.path().string()));
  }
}

TEST(DosStreams, EveryJobSendsTheRecordedStreamToAFileAndThroughAPipe) {
  for (const DosRun& run : kRuns) {
    TempDir dir;
    CopyExamples(dir);
    dir.Write("commands.txt", CommandLetter());
    dir.Write("Quodline.def", print_test::ControlFileBytes(run.settings));
    const std::string recorded = ReadFile(kStreams + run.name + ".prn");
    ASSERT_FALSE(recorded.empty()) << run.name;

    const auto toFile = RunHeadless(dir, run.args, run.keys);
    EXPECT_EQ(toFile.exitCode, 0) << run.name << toFile.stderrText;
    EXPECT_TRUE(SameStream(toFile.printer, recorded)) << run.name;

    const auto piped = RunHeadless(dir, run.args, run.keys, {"QUODLINE_PRINTER=|cat >> piped.prn"});
    EXPECT_EQ(piped.exitCode, 0) << run.name << piped.stderrText;
    EXPECT_TRUE(SameStream(dir.Read("piped.prn"), recorded)) << run.name;
  }
}

}  // namespace
