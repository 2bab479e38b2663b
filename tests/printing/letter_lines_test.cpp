// Letter lines as the letterhead job prints them: a line that fits prints
// as it always has, a longer one is read whole and wrapped at blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "printermodel/command_grammar.h"
#include "printing/letter_lines.h"
#include "printing/print_jobs.h"
#include "printing/print_rig.h"
#include "printing/style_tables.h"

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

// Letters printed in several copies, with page markers, long lines, commands
// and characters of other sets: every copy's lines as the job made them
// when it encoded every copy anew. Their streams are kept in golden/.
struct CopiedLetter {
  const char* name;
  common::CharacterTable table;
  std::string text;
};

std::string CopiedText(const std::string& words) {
  std::vector<std::string> lines;
  for (int page = 0; page < 2; ++page) {
    if (page == 1) lines.push_back("!!QUODLINE!!");
    for (int i = 0; i < 12; ++i)
      lines.push_back("Line " + std::to_string(i) + words + (i % 3 == 0 ? words + words : ""));
    lines.push_back(
        "\x1b"
        "Ebold\x1b"
        "F\tand \x1b-\x01under\x1b-" +
        std::string(1, '\0') + "d");
  }
  return Lines(lines) + "\x0c";
}

std::vector<CopiedLetter> CopiedLetters() {
  // clang-format off
  const std::string utf8 = CopiedText(" Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, caf\xC3\xA9 \xC2\xA7 @ [x] \xE2\x80\x93 \xC4\x8D");
  const std::string dos = CopiedText(" Gr\x81\xE1" "e aus K\x94ln, caf\x82 \x9C @ [x] \xC4\xB3 \xDB");
  // clang-format on
  return {
      {"copies_cp437_pc437", common::CharacterTable::Pc437, dos},
      {"copies_utf8_germany", common::CharacterTable::Germany, utf8},
      {"copies_utf8_ascii", common::CharacterTable::Ascii, utf8},
  };
}

std::string PrintedCopies(const CopiedLetter& letter) {
  Rig rig;
  rig.dir.Write("QUODLINE.PTN", SteppedLogo(2));
  rig.dir.Write("QUODLINE.ADR", Lines({"Jane Sample", "12 Printers Row"}));
  rig.dir.Write("letter.txt", letter.text);
  rig.record.PrinterType = 1;
  rig.record.LetterheadCount = 3;
  rig.record.PrintText = true;
  rig.record.SkipLines = 1;
  rig.record.LeftMargin = 4;
  rig.record.TextName.Set("letter.txt");
  common::WriteSpareSettings(rig.record, {letter.table});
  LetterheadJob(rig.Start(), rig.jobs);
  return rig.Printed();
}

TEST(CopiedLetters, PrintEveryCopyByteForByteAsBefore) {
  for (const CopiedLetter& letter : CopiedLetters()) {
    const std::string path = std::string(QUODLINE_SOURCE_DIR) + "/tests/printing/golden/" + letter.name + ".prn";
    EXPECT_TRUE(SameStream(PrintedCopies(letter), testing_support::ReadFile(path))) << letter.name;
  }
}

// A line's bytes are made once for a layout and kept while they fit the
// bound; another text or another layout makes them anew.
TEST(LetterLineBytes, MakesALinesBytesOnceAndKeepsThemWithinTheBound) {
  LetterLineBytes lines;
  lines.KeepLines(true);
  lines.Use({4, 80, {}});
  int made = 0;
  const auto maker = [&made](const std::string& bytes) {
    return [&made, bytes](std::string& out) {
      ++made;
      out = bytes;
    };
  };
  EXPECT_EQ(lines.Of("line", maker("one")), "one");
  EXPECT_EQ(lines.Of("line", maker("two")), "one");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(lines.Of("line ", maker("three")), "three");
  EXPECT_EQ(made, 2);
  lines.Use({4, 80, {}});
  EXPECT_EQ(lines.Of("line", maker("four")), "one");
  lines.Use({4, 96, {}});
  EXPECT_EQ(lines.Of("line", maker("five")), "five");
  lines.Use({4, 96, {printer::CharacterTable::Germany}});
  EXPECT_EQ(lines.Of("line", maker("six")), "six");
  // A line past the bound is made every time it prints.
  const std::string big(LetterLineBytes::kMostKeptBytes, 'b');
  made = 0;
  EXPECT_EQ(lines.Of(big, maker("seven")), "seven");
  EXPECT_EQ(lines.Of(big, maker("eight")), "eight");
  EXPECT_EQ(made, 2);
  // Cleared, it keeps nothing until told to: a job of one copy.
  lines.Clear();
  made = 0;
  EXPECT_EQ(lines.Of("line", maker("nine")), "nine");
  EXPECT_EQ(lines.Of("line", maker("ten")), "ten");
  EXPECT_EQ(made, 2);
}

// ---- Long lines

// The characters a printed line may hold, by text style 1 to 5.
int Columns(int style) {
  static constexpr int kColumns[] = {137, 80, 96, 80, 80};
  return kColumns[style - 1];
}

struct LongLine {
  int length;     // characters, blanks included
  bool utf8;      // the file in UTF-8, else in code page 437
  bool commands;  // bold words in ESC "E" ... ESC "F", an underlined one, tabs
  int longWord;   // a word of this many letters in the middle, or 0
};

// A line of words of 1 to 12 letters, German letters among them, in the
// printer's code page 437 bytes; commands take no characters of the length.
std::string MakeLine(const LongLine& c) {
  static const std::string kLetters = "abcdefghijklmnopqrstuvwxyz\x84\x94\x81\xe1\x82";
  std::string line;
  unsigned seed = 12345;
  const auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int characters = 0, word = 0;
  while (characters < c.length) {
    if (characters > 0) {
      line += c.commands && word % 11 == 0 ? '\t' : ' ';
      ++characters;
    }
    int letters = static_cast<int>(next(12)) + 1;
    if (c.longWord > 0 && word == 20) letters = c.longWord;
    letters = std::min(letters, c.length - characters);
    const bool bold = c.commands && word % 7 == 3, underlined = c.commands && word % 13 == 5;
    if (bold)
      line +=
          "\x1b"
          "E";
    if (underlined) line += "\x1b-1";
    for (int i = 0; i < letters; ++i) line += kLetters[next(static_cast<unsigned>(kLetters.size()))];
    if (bold)
      line +=
          "\x1b"
          "F";
    if (underlined) line += "\x1b-0";
    characters += std::max(letters, 0);
    ++word;
  }
  return line;
}

// The commands of printer bytes, in order, and the text without them.
struct Split {
  std::vector<std::string> commands;
  std::string text;
};
Split SplitCommands(const std::string& bytes) {
  Split split;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto n = printer::CommandLength(bytes, pos);
    if (n && bytes[pos] != '\t') {
      split.commands.push_back(bytes.substr(pos, *n));
      pos += *n;
    } else {
      split.text += bytes[pos++];
    }
  }
  return split;
}

// Where the text lines are in a letterhead's stream: after the text's
// spacing and style, up to the style's off sequence.
std::vector<std::string> TextLinesOf(const std::string& stream, int style) {
  const StyleTables styles = BuildStyleTables();
  const std::string start = std::string("\x1b\x41\x0c\x1b\x32") + styles.On(style);
  std::size_t at = stream.find(start);
  EXPECT_NE(at, std::string::npos);
  at += start.size();
  const std::string text = stream.substr(at, stream.size() - at - styles.Off(style).size());
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find("\r\n", pos);
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

int PrintedWidth(const std::string& text) {
  int column = 0;
  for (const char ch : text) column = ch == '\t' ? column + 8 - column % 8 : column + 1;
  return column;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char ch : text + ' ') {
    if (ch != ' ' && ch != '\t') {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// Checks a long line's printed lines: each begins at the margin with a word,
// none is wider than the carriage, the commands come whole and in order,
// and every word comes once and in order, broken only where it is longer
// than a line.
::testing::AssertionResult PrintedWrapped(const std::vector<std::string>& printed, const std::string& original,
                                          int margin, int columns) {
  const Split want = SplitCommands(original);
  const std::vector<std::string> words = Words(want.text);
  std::vector<std::string> commands;
  std::size_t word = 0, used = 0;
  for (std::size_t k = 0; k < printed.size(); ++k) {
    const std::string& line = printed[k];
    const Split got = SplitCommands(line);
    commands.insert(commands.end(), got.commands.begin(), got.commands.end());
    const int width = PrintedWidth(got.text);
    if (width > columns) return ::testing::AssertionFailure() << "line " << k << " is " << width << " wide";
    if (got.text.compare(0, static_cast<std::size_t>(margin), std::string(static_cast<std::size_t>(margin), ' ')) !=
            0 ||
        got.text.size() <= static_cast<std::size_t>(margin) || got.text[static_cast<std::size_t>(margin)] == ' ') {
      return ::testing::AssertionFailure() << "line " << k << " does not start at the margin: " << got.text;
    }
    const std::vector<std::string> pieces = Words(got.text);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (word >= words.size()) return ::testing::AssertionFailure() << "more words than the line has";
      const std::string rest = words[word].substr(used);
      if (rest.compare(0, pieces[p].size(), pieces[p]) != 0) {
        return ::testing::AssertionFailure() << "line " << k << ": " << pieces[p] << " where " << rest << " was due";
      }
      used += pieces[p].size();
      if (used == words[word].size()) {
        ++word;
        used = 0;
      } else if (p + 1 != pieces.size() || width != columns) {
        return ::testing::AssertionFailure() << "line " << k << " breaks a word that fits: " << words[word];
      }
    }
  }
  if (word != words.size()) return ::testing::AssertionFailure() << "words left out from " << words[word];
  if (commands != want.commands) return ::testing::AssertionFailure() << "the commands are not the line's";
  return ::testing::AssertionSuccess();
}

TEST(LongLetterLines, AreWrappedAtBlanksWithinTheCarriageAtEveryMarginAndStyle) {
  // clang-format off
  const LongLine lines[] = {
      {80, false, false, 0},  {81, true, false, 0},   {250, false, true, 0},  {251, true, true, 0},
      {400, true, false, 150}, {400, false, true, 0}, {5000, false, false, 0}, {5000, true, true, 150},
  };
  // clang-format on
  for (const LongLine& c : lines) {
    const std::string bytes = MakeLine(c);
    const std::string file = c.utf8 ? platform::Cp437ToText(bytes) : bytes;
    for (const int margin : {0, 5, 9}) {
      for (int style = 1; style <= 5; ++style) {
        Rig rig;
        rig.dir.Write("QUODLINE.PTN", SteppedLogo(1));
        rig.dir.Write("letter.txt", file + "\r\nend\r\n");
        rig.record.PrinterType = 1;
        rig.record.TextStyle = static_cast<std::int16_t>(style);
        rig.record.LeftMargin = static_cast<std::int16_t>(margin);
        rig.record.SkipLines = 0;
        rig.record.TextName.Set("letter.txt");
        LetterheadCommand(rig.Start("\r"), rig.jobs, true);
        std::vector<std::string> printed = TextLinesOf(rig.Printed(), style);
        const int blanks = std::max(1, margin);
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back(), std::string(static_cast<std::size_t>(blanks), ' ') + "end");
        printed.pop_back();
        const bool fits = blanks + c.length <= Columns(style) && !c.commands;
        if (fits) {
          EXPECT_EQ(printed.size(), 1u);
        }
        EXPECT_TRUE(PrintedWrapped(printed, bytes, blanks, Columns(style)))
            << c.length << (c.utf8 ? " UTF-8" : " CP437") << (c.commands ? " with commands" : "") << " margin "
            << margin << " style " << style;
      }
    }
  }
}

TEST(LongLetterLines, BreakAtTheLastBlankThatFits) {
  struct Case {
    const char* what;
    std::string line;
    int margin;
    std::vector<std::string> pieces;
  };
  const std::string x79(79, 'x'), x78(78, 'x');
  // Three columns of bit image whose data bytes are no characters.
  const std::string bitImage(
      "\x1bK\x03\x00"
      "abc",
      7);
  // clang-format off
  const Case cases[] = {
      {"fits exactly", x79, 1, {x79}},
      {"one over", x78 + " ab", 1, {x78, "ab"}},
      {"blanks at the break dropped", x78 + "    ab   cd", 1, {x78, "ab   cd"}},
      {"a word longer than a line", std::string(100, 'w'), 1, {std::string(79, 'w'), std::string(21, 'w')}},
      {"a wider margin", "aaaa " + std::string(69, 'b') + " c", 9, {"aaaa", std::string(69, 'b') + " c"}},
      {"a tab to the next multiple of 8", "a\tb" + std::string(71, 'c') + " d", 1, {"a\tb" + std::string(71, 'c'), "d"}},
      {"a command never split", x78 + "\x1b-1yyyy", 1, {x78 + "\x1b-1y", "yyy"}},
      {"commands alone stay on their line", x79 + " \x1b" "F", 1, {x79 + "\x1b" "F"}},
      {"a bit image's data takes no width", bitImage + x79, 1, {bitImage + x79}},
      {"indentation kept on the first line only", "   " + x78 + " tail", 1, {"   " + std::string(76, 'x') , "xx tail"}},
      {"blanks alone", std::string(200, ' '), 1, {""}},
      // The euro sign prints as EUR, an e and its combining accent as one.
      {"a character printed in three columns", std::string(76, 'x') + " \u20ac", 1, {std::string(76, 'x'), "\u20ac"}},
      {"a combining accent takes no column", std::string(77, 'x') + " e\u0301", 1, {std::string(77, 'x') + " e\u0301"}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(WrapLetterLine(c.line, c.margin, 80, {}), c.pieces) << c.what;
}

TEST(LongLetterLines, ALineOfOneMegabytePrintsWholeAndALongerOneNothingOfTheLetter) {
  const std::size_t limit = std::size_t{1} << 20;
  for (const std::size_t length : {limit, limit + 1}) {
    for (const bool menu : {false, true}) {
      Rig rig;
      rig.dir.Write("QUODLINE.PTN", SteppedLogo(1));
      rig.dir.Write("QUODLINE.ADR", Lines({"Jane Sample"}));
      // Words of 9 letters and a blank: about 100,000 of them.
      std::string line;
      while (line.size() < length) line += line.size() % 10 == 9 ? ' ' : 'w';
      rig.dir.Write("letter.txt", Lines({"first", "second", line, "last"}));
      rig.record.SkipLines = 0;
      rig.record.PrintText = true;
      rig.record.TextName.Set("letter.txt");
      common::ProgramState& state = rig.Start("\r");
      if (menu) {
        LetterheadJob(state, rig.jobs);
      } else {
        LetterheadCommand(state, rig.jobs, true);
      }
      const std::string printed = rig.Printed();
      const std::string what = std::to_string(length) + (menu ? " from the menu" : " from the command line");
      if (length == limit) {
        EXPECT_NE(printed.find(" last\r\n"), std::string::npos) << what;
        EXPECT_EQ(static_cast<std::size_t>(std::count(printed.begin(), printed.end(), 'w')), length - length / 10)
            << what;
        continue;
      }
      EXPECT_EQ(printed, menu ? print_test::kSheetForm + print_test::kCrLf : "") << what;
      // The letter file did open: the menu goes on as after any job.
      EXPECT_TRUE(state.FileFound) << what;
      EXPECT_FALSE(rig.KeysLeft()) << what;
    }
  }
}

}  // namespace
}  // namespace printing
