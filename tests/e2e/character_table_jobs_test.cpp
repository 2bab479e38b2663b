// The character tables as they reach paper: quodline's jobs rendered by
// quodprint, the printer's memory carried by --state, and jobs handed to a
// spooler in parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printing/print_rig.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunHeadless;
using testing_support::RunProgram;
using testing_support::TempDir;
using Table = common::CharacterTable;

std::vector<Table> EveryTable() {
  std::vector<Table> tables;
  for (int t = 0; t <= static_cast<int>(Table::Ascii); ++t) tables.push_back(Table{static_cast<std::uint8_t>(t)});
  return tables;
}

// The settings of a control file whose table was set from the menu: the
// table written as the printer menu writes it, after the tables before it.
std::string ControlFile(Table table, const std::function<void(common::ControlRecord&)>& more = {}) {
  return print_test::ControlFileBytes([&](common::ControlRecord& r) {
    r.LetterheadCount = 1;
    common::WriteSpareSettings(r, {table});
    if (more) more(r);
  });
}

void WriteData(const TempDir& dir, const std::string& address) {
  dir.Write("quodline.ptn", print_test::SteppedLogo(2));
  dir.Write("quodline.adr", address);
  dir.Write("quodline.env", address);
  dir.Write("quodline.lbl", address);
}

// The pages of a stream as a printer just switched on prints them.
std::vector<std::string> Rendered(const TempDir& dir, const std::string& stream, const std::string& name) {
  dir.Write(name + ".prn", stream);
  const auto run = RunProgram(QUODPRINT_BIN, dir, {"--dpi", "60", "--png", name + "-%d.png", name + ".prn"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> pages;
  for (int page = 1; dir.Exists(name + "-" + std::to_string(page) + ".png"); ++page) {
    pages.push_back(dir.Read(name + "-" + std::to_string(page) + ".png"));
  }
  return pages;
}

// An ASCII letterhead prints the same page under every table, and so do the
// national letters of the sets 0 to 8: each as its glyph. Those of sets 9 to
// 12 print so under their own sets.
TEST(CharacterTableJobs, ALetterheadPrintsTheSamePageUnderEveryTable) {
  const std::string ascii = "mail@example.com [1] {a|b} ~x^y`z\\ #5 $6\r\n";
  // clang-format off
  const std::string national = "\xC3\xA0\xC2\xB0\xC3\xA7\xC2\xA7\xC3\xA9\xC3\xB9\xC3\xA8\xC2\xA8 "  // France
                               "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F "          // Germany
                               "\xC2\xA3 \xC3\x86\xC3\x98\xC3\x85\xC3\xA6\xC3\xB8\xC3\xA5 "         // UK, Denmark I
                               "\xC2\xA4\xC3\x89 \xC3\xB2\xC3\xAC \xE2\x82\xA7\xC2\xA1\xC3\x91\xC2\xBF\xC3\xB1 "
                               "\xC2\xA5\r\n";                                                       // Sweden to Japan
  // clang-format on
  // The letters that only Spain II and Latin America add among the sets, under those sets.
  const std::string laterSets = "\xC3\xA1\xC3\xAD\xC3\xB3\xC3\xBA \xC3\xBC\xC3\xA9\xC3\x89\r\n";
  const std::vector<Table> ownSets = {Table::Pc437, Table::SpainII, Table::LatinAmerica};
  const std::pair<std::string, std::vector<Table>> letters[] = {
      {ascii, EveryTable()}, {national, EveryTable()}, {laterSets, ownSets}};
  for (const auto& [address, tables] : letters) {
    std::vector<std::string> underPc437;
    for (const Table table : tables) {
      TempDir dir;
      WriteData(dir, address);
      dir.Write("Quodline.def", ControlFile(table));
      const auto r = RunHeadless(dir, {"L"}, "");
      ASSERT_EQ(r.exitCode, 0) << r.stderrText;
      const auto pages = Rendered(dir, r.printer, "page");
      ASSERT_EQ(pages.size(), 1u);
      if (table == Table::Pc437) {
        underPc437 = pages;
      } else {
        EXPECT_TRUE(pages == underPc437) << address << " table " << int(table);
      }
    }
  }
}

// A German job, then a code page 437 job on the same printer: the second
// prints its @ and brackets as a printer just switched on does.
TEST(CharacterTableJobs, AfterAGermanJobACodePage437JobPrintsAsOnAFreshPrinter) {
  TempDir dir;
  WriteData(dir, "mail@example.com [1]\r\n");
  dir.Write("letter.txt", "\r\n\r\nWrite to info@example.com [2] {3}.\r\n");
  const auto withLetter = [](common::ControlRecord& r) {
    r.PrintText = true;
    r.TextName.Set("letter.txt");
  };
  const std::string spooler = "QUODLINE_PRINTER=|" + std::string(QUODPRINT_BIN) + " --dpi 60 --state '" +
                              dir.File("printer.state") + "' --png job-%d.png";
  dir.Write("Quodline.def", ControlFile(Table::Germany, withLetter));
  const auto german = RunHeadless(dir, {}, "2\r0\r", {spooler});
  ASSERT_EQ(german.exitCode, 0) << german.stderrText;
  // The table set back to code page 437 in the menu: the file remembers that
  // a national set was chosen.
  dir.Write("Quodline.def", ControlFile(Table::Germany, [&](common::ControlRecord& r) {
              withLetter(r);
              common::SpareSettings settings = common::ReadSpareSettings(r);
              settings.Table = Table::Pc437;
              common::WriteSpareSettings(r, settings);
            }));
  std::filesystem::remove(dir.File("job-1.png"));
  const auto pc437 = RunHeadless(dir, {}, "2\r0\r", {spooler});
  ASSERT_EQ(pc437.exitCode, 0) << pc437.stderrText;
  ASSERT_TRUE(dir.Exists("job-1.png"));
  const auto toFile = RunHeadless(dir, {}, "2\r0\r");
  EXPECT_EQ(toFile.printer.substr(0, 3), std::string("\x1bR\x00", 3));
  const auto fresh = Rendered(dir, toFile.printer, "fresh");
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_TRUE(dir.Read("job-1.png") == fresh[0]);
}

// Paused jobs through a spooler: every part is a spooler job of its own and
// begins with the table, so a fresh quodprint prints its umlauts.
TEST(CharacterTableJobs, EveryPartOfAPausedJobBeginsWithTheTable) {
  struct Case {
    const char* what;
    std::function<void(common::ControlRecord&)> settings;
    std::string keys;
    std::size_t parts;
  };
  const Case cases[] = {
      {"envelopes",
       [](common::ControlRecord& r) {
         r.MailSource = 1;
         r.PauseEach = true;
       },
       "3\r\r\r\r0\r", 2},
      {"labels",
       [](common::ControlRecord& r) {
         r.LineupLabels = 1;
         r.LabelCount = 2;
       },
       "4\rn\rY\r0\r", 3},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteData(dir,
              "B\xC3\xA4"
              "ckerei M\xC3\xBCller & S\xC3\xB6hne\r\n");
    dir.Write("quodline.mrg",
              "B\xC3\xA4"
              "ckerei\r\nM\xC3\xBCller\r\n\r\n\r\nS\xC3\xB6hne\r\nKoeln\r\n\r\n\r\n");
    dir.Write("Quodline.def", ControlFile(Table::Germany, c.settings));
    const std::string spooler = "QUODLINE_PRINTER=|tee \"$(mktemp -p '" + dir.Path().string() + "' part-XXXXXX)\" | " +
                                QUODPRINT_BIN + " -o x.pdf";
    const auto r = RunHeadless(dir, {}, c.keys, {spooler});
    ASSERT_EQ(r.exitCode, 0) << c.what << r.stderrText;
    std::vector<std::string> parts;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      if (entry.path().filename().string().rfind("part-", 0) == 0) parts.push_back(ReadFile(entry.path().string()));
    }
    ASSERT_EQ(parts.size(), c.parts) << c.what;
    for (const std::string& part : parts) {
      EXPECT_EQ(part.substr(0, 3), "\x1bR\x02") << c.what;
      EXPECT_EQ(part.find("\x1bR\x02", 3), std::string::npos) << c.what;
    }
    // One PDF a part, and the job to a file selects the table once.
    EXPECT_TRUE(dir.Exists("x.pdf") && dir.Exists("x-" + std::to_string(c.parts - 1) + ".pdf")) << c.what;
    const auto toFile = RunHeadless(dir, {}, c.keys);
    std::string joined;
    for (const std::string& part : parts) joined += part;
    EXPECT_NE(toFile.printer, joined);
    EXPECT_EQ(toFile.printer.find("\x1bR\x02", 3), std::string::npos) << c.what;
  }
}

}  // namespace
