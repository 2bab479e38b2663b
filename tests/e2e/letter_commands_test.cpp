// Printer commands in a UTF-8 letter, printed by a whole quodline run to the
// printer file: a command with its data reaches the printer byte for byte,
// and only the text around it is decoded.
#include <gtest/gtest.h>

#include <string>

#include "printing/print_rig.h"

namespace {

using namespace std::string_literals;
using print_test::Lines;
using print_test::SameStream;
using testing_support::RunHeadless;
using testing_support::TempDir;

const std::string kCafeUtf8 = "caf\xC3\xA9";
const std::string kCafeCp437 = "caf\x82";

testing_support::RunResult PrintLetter(const std::string& letter) {
  TempDir dir;
  dir.Write("quodline.ptn", print_test::SteppedLogo(2));
  dir.Write("quodline.adr", Lines({"Jane Sample"}));
  dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) { r.SkipLines = 0; }));
  dir.Write("letter.txt", letter);
  return RunHeadless(dir, {"L", "letter.txt"}, "");
}

// Standard error less the job's closing line, which names the printer file.
std::string Warnings(const std::string& stderrText) {
  const std::string jobLine = "1 letterhead sent to ";
  if (stderrText.rfind(jobLine, 0) != 0) return stderrText;
  return stderrText.substr(stderrText.find('\n') + 1);
}

// Each UTF-8 letter prints as the DOS letter holding the bytes the printer
// is to get: its text in code page 437, its commands as they stand.
TEST(LetterCommands, ImageDataInAUtf8LetterReachesThePrinterByteForByte) {
  struct Case {
    const char* what;
    std::string utf8Letter;
    std::string dosLetter;
  };
  const std::string validData = "\x1bK\x08\x00\xC3\xA9\xE2\x82\xAC\x40\x5B\x7E"s;
  const std::string rawData = "\x1bK\x04\x00\xFF\x80\x81\xFE"s;
  const Case cases[] = {
      {"data that is valid UTF-8", Lines({kCafeUtf8 + validData + " text " + kCafeUtf8, kCafeUtf8}),
       Lines({kCafeCp437 + validData + " text " + kCafeCp437, kCafeCp437})},
      {"data that is no UTF-8", Lines({kCafeUtf8 + rawData + " text " + kCafeUtf8, kCafeUtf8}),
       Lines({kCafeCp437 + rawData + " text " + kCafeCp437, kCafeCp437})},
  };
  for (const Case& c : cases) {
    const auto utf8 = PrintLetter(c.utf8Letter);
    const auto dos = PrintLetter(c.dosLetter);
    ASSERT_EQ(utf8.exitCode, 0) << utf8.stderrText;
    EXPECT_EQ(Warnings(utf8.stderrText), "") << c.what;
    EXPECT_TRUE(SameStream(utf8.printer, dos.printer)) << c.what;
    // The DOS letter itself prints as it always did: its line byte for byte.
    EXPECT_NE(
        dos.printer.find(" " + kCafeCp437 + (c.dosLetter.find("\xFF") != std::string::npos ? rawData : validData)),
        std::string::npos)
        << c.what;
  }
}

TEST(LetterCommands, AnEscBeforeALetterBeyondAsciiIsLeftOutWithOneWarning) {
  const auto utf8 =
      PrintLetter(Lines({"\x1b\xC3\x98"
                         "AB " +
                             kCafeUtf8,
                         "x\x1b\xE2\x82\xAC"
                         "y"}));
  const auto dos = PrintLetter(Lines({"AB " + kCafeCp437, "xy"}));
  ASSERT_EQ(utf8.exitCode, 0) << utf8.stderrText;
  EXPECT_TRUE(SameStream(utf8.printer, dos.printer));
  EXPECT_EQ(Warnings(utf8.stderrText),
            "quodline: letter.txt: ESC followed by a character beyond ASCII begins no printer command; both are left "
            "out\n");
  // In a DOS file ESC and any byte are the command they always were.
  const auto kept =
      PrintLetter(Lines({"\x1b\x9D"
                         "AB " +
                         kCafeCp437}));
  EXPECT_NE(kept.printer.find(" \x1b\x9D"
                              "AB " +
                              kCafeCp437 + "\r\n"),
            std::string::npos);
  EXPECT_EQ(Warnings(kept.stderrText), "");
}

}  // namespace
