// The whole way from a user's own files to paper: a logo image through
// quodlogo, a spreadsheet of 200 addresses through quodmerge, quodline
// printing them as envelopes and as mailing labels, and quodprint putting
// the stream on paper.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "printing/print_rig.h"

namespace {

using print_test::kCompressedOn;
using print_test::kCrLf;
using testing_support::RunProgram;
using testing_support::TempDir;

constexpr int kAddresses = 200;

struct Person {
  std::string name, street, locality;
};

Person PersonNumber(int i) {
  const std::string n = std::to_string(i);
  return {"Customer " + n + ", Esq.", n + " \"Old\" Mill Lane", "Town " + n + ", ST 1" + n};
}

std::string Spreadsheet() {
  std::string csv = "Name,Street,City,State,Zip\r\n";
  for (int i = 1; i <= kAddresses; ++i) {
    const std::string n = std::to_string(i);
    csv += "\"Customer " + n + ", Esq.\",\"" + n + " \"\"Old\"\" Mill Lane\",Town " + n + ",ST,1" + n + "\r\n";
  }
  return csv;
}

// Where text is found in the stream from pos on; moves pos past it.
bool FoundAfter(const std::string& stream, const std::string& text, std::size_t& pos) {
  const std::size_t at = stream.find(text, pos);
  if (at == std::string::npos) return false;
  pos = at + text.size();
  return true;
}

TEST(ConvertedMailing, TwoHundredAddressesAsEnvelopesAndLabels) {
  TempDir dir;
  // A two-band logo: a 20 x 14 block with a hole.
  std::string pbm = "P1\n20 14\n";
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 20; ++x) pbm += (y > 4 && y < 9 && x > 5 && x < 14) ? "0 " : "1 ";
    pbm += "\n";
  }
  dir.Write("logo.pbm", pbm);
  const auto logo = RunProgram(QUODLOGO_BIN, dir, {"--dots", "20x14", "logo.pbm"});
  ASSERT_EQ(logo.exitCode, 0) << logo.err;
  dir.Write("QUODLINE.PTN", logo.out);
  dir.Write("QUODLINE.ENV", "Jane Sample\r\n12 Printers Row\r\n");

  dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) {
              r.MailLines = 3;
              r.MailSource = 1;
              r.PauseEach = false;
              r.EnvelopeSize = 0;
              r.LabelCount = 1;
              r.LineupLabels = 0;
              common::WriteSpareSettings(r, {common::CharacterTable::Pc437, common::LabelSource::MergeFile});
            }));
  dir.Write("customers.csv", Spreadsheet());
  const auto merge = RunProgram(
      QUODMERGE_BIN, dir,
      {"--header", "--line", "{Name}", "--line", "{Street}", "--line", "{City}, {State} {Zip}", "customers.csv"});
  ASSERT_EQ(merge.exitCode, 0) << merge.err;
  dir.Write("QUODLINE.MRG", merge.out);

  const auto run = testing_support::RunHeadless(dir, {}, "3\r4\r0\r");
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  std::size_t pos = 0;
  const std::string column(30, ' ');
  for (int i = 1; i <= kAddresses; ++i) {
    const Person p = PersonNumber(i);
    ASSERT_TRUE(
        FoundAfter(run.printer, column + p.name + kCrLf + column + p.street + kCrLf + column + p.locality + kCrLf, pos))
        << "envelope " << i;
  }
  const std::size_t labelsStart = pos;
  for (int i = 1; i <= kAddresses; ++i) {
    const Person p = PersonNumber(i);
    // Beside the logo's two bands and a third band without dots.
    for (const std::string& line : {p.name, p.street, p.locality}) {
      ASSERT_TRUE(FoundAfter(run.printer, kCompressedOn + line + kCrLf, pos)) << "label " << i;
    }
  }
  // Every label ends with the label style off and a form feed.
  int labels = 0;
  for (std::size_t at = labelsStart; FoundAfter(run.printer, print_test::kDc2 + print_test::kFormFeed, at);) ++labels;
  EXPECT_EQ(labels, kAddresses);

  // On virtual paper: a page for every envelope and every label.
  const auto paper = RunProgram(QUODPRINT_BIN, dir, {"--dpi", "60", "--png", "page-%d.png", "LPT1.PRN"});
  EXPECT_EQ(paper.exitCode, 0) << paper.err;
  EXPECT_TRUE(dir.Exists("page-400.png")) << paper.err;
}

}  // namespace
