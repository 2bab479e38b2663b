// The printer's memory from one run to the next: the state's text, and a
// printer restored from it going on where the last run left off.
#include <gtest/gtest.h>

#include "printer/state_file.h"
#include "printer_rig.h"

namespace {

using namespace printer_test;
using printer::PrinterState;

// Prints a stream on a printer restored from a state (or just switched on),
// and gives the state it leaves.
Printout PrintFrom(const std::optional<PrinterState>& from, const std::string& stream, PrinterState& left) {
  Printout out;
  DotRecorder recorder;
  printer::Warnings warnings(nullptr);
  printer::Printer printer(recorder, warnings);
  if (from) printer.Restore(*from);
  printer::MemorySource source(stream);
  printer.Print(source);
  printer.Finish();
  left = printer.Saved();
  out.pages = std::move(recorder.pages);
  return out;
}

TEST(PrinterState, WhatAJobLeavesSetGoesOnInTheNextRun) {
  PrinterState afterLabel;
  // A label job sets a 9-line form and ends with a form feed; the next job
  // sends only its label.
  PrintFrom(std::nullopt, kEsc + "C" + Bytes({9}) + "FRAGILE" + kCrLf + kFormFeed, afterLabel);
  PrinterState afterSecond;
  const Printout second = PrintFrom(afterLabel, "SECOND" + kCrLf + kFormFeed, afterSecond);
  ASSERT_EQ(second.pages.size(), 1u);
  EXPECT_EQ(second.pages[0].height, 3 * kDownPerInch / 2);
  // Styles, pitch, spacing, table and set go on too.
  const std::string settings = kEsc + "E" + kEsc + "M" + kEsc + "0" + kEsc + "R" + Bytes({2}) + kEsc + "t" + Bytes({0});
  PrinterState styled;
  PrintFrom(std::nullopt, settings, styled);
  PrinterState ignored;
  EXPECT_EQ(PrintFrom(styled, "A[\xc1\nB", ignored).pages.at(0).dots, Print(settings + "A[\xc1\nB").pages.at(0).dots);
}

// The head stays where the last run left it on its form. That form was on
// the last run's page, so it is shown again only when something is printed
// on it.
TEST(PrinterState, TheHeadGoesOnFromItsPlaceOnTheForm) {
  PrinterState midForm;
  const Printout first = PrintFrom(std::nullopt, "A" + kCrLf, midForm);
  ASSERT_EQ(first.pages.size(), 1u);
  EXPECT_EQ(midForm.down, kDownPerInch / 6);
  PrinterState after;
  const Printout onIt = PrintFrom(midForm, "B", after);
  ASSERT_EQ(onIt.pages.size(), 1u);
  EXPECT_EQ(onIt.pages[0].dots, Print(kCrLf + "B").pages.at(0).dots);
  const Printout fedOn = PrintFrom(midForm, kFormFeed + "C" + kFormFeed, after);
  ASSERT_EQ(fedOn.pages.size(), 1u);
  EXPECT_EQ(fedOn.pages[0].dots, Print("C").pages.at(0).dots);
  EXPECT_EQ(after.down, 0);
  // A form set up at the head is a new one: fed out blank, it is a page.
  const Printout newForm = PrintFrom(midForm, kEsc + "C" + Bytes({0, 2}) + kFormFeed + "C", after);
  ASSERT_EQ(newForm.pages.size(), 2u);
  EXPECT_TRUE(newForm.pages[0].dots.empty());
  EXPECT_EQ(newForm.pages[0].height, 2 * kDownPerInch);
}

TEST(PrinterState, TheTextHoldsEverySettingAndRefusesWhatNoPrinterHolds) {
  PrinterState state;
  PrintFrom(std::nullopt,
            kEsc + "C" + Bytes({0, 4}) + kEsc + "3" + Bytes({30}) + kEsc + "l" + Bytes({5}) + kEsc + "Q" + Bytes({70}) +
                kEsc + "D" + Bytes({4, 9, 0}) + kEsc + "?" + "K" + Bytes({5}) + kEsc + "-1" + kEsc + "S" + Bytes({1}) +
                kEsc + "7" + kEsc + "R" + Bytes({12}) + kEsc + " " + Bytes({3}) + kEsc + "N" + Bytes({2}) + "X\r\n",
            state);
  const std::string text = printer::FormatState(state);
  PrinterState read;
  std::string error;
  ASSERT_TRUE(printer::ParseState(text, read, error)) << error;
  EXPECT_EQ(printer::FormatState(read), text);
  EXPECT_EQ(read.formLength, 4 * kDownPerInch);
  EXPECT_EQ(read.tabStops, (std::vector<int>{4, 9}));
  EXPECT_EQ(read.internationalSet, 12);
  EXPECT_NE(text, printer::FormatState(PrinterState{}));

  const auto with = [&text](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const std::string refused[] = {
      "",
      "quodprint printer state 2\n",
      with("form-length=1728", "form-length=0"),
      with("form-length=1728", "form-length=99999"),
      with("head-down=" + std::to_string(state.down), "head-down=1728"),  // beyond its 4-inch form
      with("head-down=", "head-down=-"),
      with("left-margin=", "left-margin=9"),
      with("right-margin=" + std::to_string(state.rightMargin), "right-margin=" + std::to_string(state.leftMargin)),
      with("international-set=12", "international-set=13"),
      with("tabs=4,9", "tabs=9,4"),
      with("tabs=4,9", "tabs=4,,9"),
      with("elite=0", "elite=0\nelite=1"),
      with("elite=0", "colour=1"),
      with("elite=0", "elite=no"),
      text.substr(0, text.size() - 1),
  };
  for (const std::string& bad : refused) {
    PrinterState kept = read;
    EXPECT_FALSE(printer::ParseState(bad, kept, error)) << bad;
    EXPECT_EQ(printer::FormatState(kept), text) << bad;
  }
  // The refusal repeats the line, its control bytes quoted.
  EXPECT_FALSE(printer::ParseState(with("elite=0", "elite=\x1b[2J"), read, error));
  EXPECT_EQ(error, "a setting is unknown or out of range: elite=\\x1b[2J");
}

// A state file written or copied on DOS ends its lines in CR LF; it holds
// the same settings. A CR anywhere else is still no part of a setting.
TEST(PrinterState, DosLineEndsHoldTheSameSettings) {
  PrinterState state;
  PrintFrom(std::nullopt, kEsc + "C" + Bytes({9}) + kEsc + "D" + Bytes({4, 9, 0}) + kEsc + "R" + Bytes({2}) + "X",
            state);
  const std::string text = printer::FormatState(state);
  std::string dos;
  for (const char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  PrinterState read;
  std::string error;
  ASSERT_TRUE(printer::ParseState(dos, read, error)) << error;
  EXPECT_EQ(printer::FormatState(read), text);
  std::string strayReturn = dos;
  const std::size_t tabs = strayReturn.find("tabs=4,9\r\n");
  ASSERT_NE(tabs, std::string::npos) << dos;
  strayReturn.replace(tabs, 8, "tabs=4\r,9");
  EXPECT_FALSE(printer::ParseState(strayReturn, read, error));
  EXPECT_EQ(error, "a setting is unknown or out of range: tabs=4\\x0d,9");
}

// Whatever a stream leaves the printer holding is what the next run reads
// back: the widest line spacing, and a character wider than what is left of
// the line after a left margin far to the right, which prints at the start
// of the next line and leaves the head at the right margin.
TEST(PrinterState, WhatAStreamLeavesIsReadBackAsItWas) {
  struct Case {
    const char* what;
    std::string stream;
    void (*check)(const PrinterState&);
  };
  const Case cases[] = {
      {"ESC A 255 on a 4-inch form", kEsc + "C" + Bytes({0, 4}) + kEsc + "A" + Bytes({255}) + "Label" + kCrLf,
       [](const PrinterState& s) {
         EXPECT_EQ(s.spacing216, 765);
         EXPECT_EQ(s.formLength, 4 * kDownPerInch);
       }},
      {"a character wider than the line", "\x0f" + kEsc + "l" + Bytes({125}) + "\x12" + kEsc + " " + Bytes({96, 0x84}),
       [](const PrinterState& s) {
         EXPECT_EQ(s.across, s.rightMargin);
         EXPECT_EQ(s.down, kDownPerInch / 6);
       }},
  };
  for (const Case& c : cases) {
    PrinterState left;
    PrintFrom(std::nullopt, c.stream, left);
    c.check(left);
    PrinterState read;
    std::string error;
    ASSERT_TRUE(printer::ParseState(printer::FormatState(left), read, error)) << c.what << ": " << error;
    EXPECT_TRUE(read == left) << c.what;
  }
  PrinterState read;
  std::string error;
  const std::string widest = printer::FormatState(PrinterState{});
  const std::string beyond = "spacing-216=766";
  EXPECT_FALSE(printer::ParseState(widest.substr(0, widest.find("spacing-216=")) + beyond +
                                       widest.substr(widest.find('\n', widest.find("spacing-216="))),
                                   read, error));
  EXPECT_EQ(error, "a setting is unknown or out of range: " + beyond);
}

}  // namespace
