// Print jobs in a real terminal against printers that keep the program
// waiting or refuse it: tmux runs quodline, the test reads the screen back
// while the job runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "printing/print_rig.h"
#include "support/tmux_session.h"

namespace {

using testing_support::TempDir;
using testing_support::TmuxSession;
using testing_support::WaitUntil;

class PrintingInATerminal : public testing_support::TmuxTest {};

// Starts quodline in dir, printing to the given target, and waits for its
// main menu.
void StartPrinting(TmuxSession& terminal, const TempDir& dir, const std::string& printer) {
  ASSERT_NO_FATAL_FAILURE(
      terminal.Start(dir, testing_support::OnTheTerminal(printer, {QUODLINE_BIN}), "tmux-256color"));
  ASSERT_TRUE(terminal.WaitFor("and 0 ends the program.")) << terminal.Text();
  ASSERT_TRUE(terminal.WaitFor("Select Item Number:")) << terminal.Text();
}

// The data of a letterhead job long enough to fill any pipe: a four-band
// logo, 99 copies.
void PrepareLongJob(const TempDir& dir) {
  dir.Write("Quodline.def", testing_support::ControlFileBytes([](common::ControlRecord& r) {
              r.LetterheadCount = 99;
              r.DisplayKind.Set("C");
            }));
  dir.Write("QUODLINE.PTN", print_test::SteppedLogo(4));
  dir.Write("QUODLINE.ADR", print_test::Lines({"Jane Sample", "12 Printers Row"}));
}

TEST_F(PrintingInATerminal, ASlowPrinterShowsThePrintingBoxWhileItPrints) {
  TempDir dir;
  PrepareLongJob(dir);
  const std::string fifo = dir.File("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  TmuxSession terminal;
  ASSERT_NO_FATAL_FAILURE(StartPrinting(terminal, dir, fifo));
  terminal.Keys({"2", "Enter"});
  // Nothing is read yet: the printer keeps the program waiting.
  EXPECT_TRUE(terminal.WaitFor("[ Printing ]")) << terminal.Text();
  // The box's text may come a capture after its frame.
  EXPECT_TRUE(terminal.WaitFor("Printing.....   Please wait...")) << terminal.Text();
  // Then the printer takes everything, and the menu is back.
  std::size_t received = 0;
  const auto readAll = [&] {
    char buffer[65536];
    ssize_t n;
    while ((n = read(reader, buffer, sizeof buffer)) > 0) received += static_cast<std::size_t>(n);
    return n == 0;
  };
  EXPECT_TRUE(WaitUntil([&] { return readAll() && !terminal.Shows("[ Printing ]"); })) << terminal.Text();
  close(reader);
  EXPECT_GT(received, 99u * 4 * 204);
  terminal.Keys({"0", "Enter"});
}

TEST_F(PrintingInATerminal, ASpoolerThatIsNotFoundIsShownInTheBoxAndNowhereElse) {
  TempDir dir;
  PrepareLongJob(dir);
  TmuxSession terminal;
  ASSERT_NO_FATAL_FAILURE(StartPrinting(terminal, dir, "|nosuchspooler"));
  const std::string menu = terminal.Text();
  terminal.Keys({"2", "Enter"});
  ASSERT_TRUE(terminal.WaitFor("[ Printer ERROR ]")) << terminal.Text();
  EXPECT_TRUE(terminal.Shows("│Printer - sh: 1: nosuchspooler: not found    ")) << terminal.Text();
  terminal.Keys({"a", "Enter"});
  // After the abort the menu is as it was, with nothing written across it
  // but its word on the job.
  const std::string after =
      testing_support::WithMenuLine(menu, "Printing aborted: the command nosuchspooler refused the letterhead job");
  EXPECT_TRUE(WaitUntil([&] { return terminal.Text() == after; })) << terminal.Text() << "\nexpected:\n" << after;
  EXPECT_EQ(terminal.Text().find("not found"), std::string::npos);
}

}  // namespace
