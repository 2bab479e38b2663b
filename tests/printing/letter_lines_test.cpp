// Letter lines as the letterhead job prints them: a line that fits prints
// as it always has, a longer one is read whole and wrapped at blanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/print_jobs.h"
#include "printing/print_rig.h"

namespace printing {
namespace {

using print_test::Lines;
using print_test::Rig;
using print_test::SameStream;
using print_test::SteppedLogo;

// DOS letters whose lines all fit the carriage, each with the settings it
// prints under. Their streams were taken from the job before long lines were
// wrapped and are kept in golden/: such letters must print as they did.
struct DosLetter {
  const char* name;
  int style;
  int margin;
  int skip;
  std::string text;
};

std::string Row(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

std::vector<DosLetter> DosLetters() {
  const std::string example = testing_support::ReadFile(std::string(QUODLINE_SOURCE_DIR) + "/examples/letter.txt");
  // clang-format off
  return {
      {"example_normal", 2, 0, 5, example},
      {"example_compressed_margin5", 1, 5, 5, example},
      {"cp437_compressed_margin5", 1, 5, 0,
       Lines({"Gr\x81\xe1" "e aus M\x81nchen, \x82t\x82 \x84" + Row(108, 'x'), Row(132, '\xc4'), "", "  indented"})},
      {"elite_margin9", 3, 9, 1, Lines({"skipped", Row(87, 'e'), Row(86, 'e') + " ", "short"})},
      {"italics_commands_margin1", 4, 1, 0,
       Lines({"\x1b" "E" + Row(79, 'b') + "\x1b" "F", "\x1b-1underlined\x1b-0 text", Row(79, 'i')})},
      {"nlq_tabs_margin9", 5, 9, 0, Lines({"Name:\tJane\tSample", "\t\t\t\t\t\t\t", Row(71, 'n')})},
      {"normal_marker_formfeed", 2, 3, 2,
       Lines({"1", "2", "first page", "!!QUODLINE!!", "a", "b", "second page", "ends\x0c"})},
      {"normal_blank_lines_ctrlz", 2, 0, 0, Lines({"", "   ", "\x1a" "after the end"})},
  };
  // clang-format on
}

std::string PrintedLetter(const DosLetter& letter) {
  Rig rig;
  rig.dir.Write("QUODLINE.PTN", SteppedLogo(2));
  rig.dir.Write("QUODLINE.ADR", Lines({"Jane Sample", "12 Printers Row"}));
  rig.dir.Write("letter.txt", letter.text);
  rig.record.PrinterType = 1;
  rig.record.TextStyle = static_cast<std::int16_t>(letter.style);
  rig.record.LeftMargin = static_cast<std::int16_t>(letter.margin);
  rig.record.SkipLines = static_cast<std::int16_t>(letter.skip);
  rig.record.TextName.Set("letter.txt");
  LetterheadCommand(rig.Start(), rig.jobs, true);
  return rig.Printed();
}

std::string GoldenPath(const DosLetter& letter) {
  return std::string(QUODLINE_SOURCE_DIR) + "/tests/printing/golden/" + letter.name + ".prn";
}

TEST(DosLetters, WhoseLinesFitPrintByteForByteAsBefore) {
  for (const DosLetter& letter : DosLetters()) {
    EXPECT_TRUE(SameStream(PrintedLetter(letter), testing_support::ReadFile(GoldenPath(letter)))) << letter.name;
  }
}

}  // namespace
}  // namespace printing
