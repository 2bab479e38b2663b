// The printing and picture libraries (cairo, libcups, libchafa, and the
// GLib, X11 and Kerberos libraries behind them) are loaded when the
// programs first need them, never at start; one that cannot be loaded then
// is a refusal in words, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cups_jobs.h"
#include "support/cups_scheduler.h"
#include "support/test_support.h"

namespace {

using testing_support::CupsScheduler;
using testing_support::DeviceListener;
using testing_support::ProgramRun;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kF3("\0=", 2);

// The data of a letterhead job, which quodedit edits and prints as well.
void PrepareData(const TempDir& dir) { cups_test::WriteData(dir, cups_test::kLetterhead); }

// The loader lists every library it loads, those the libraries bring
// included, as it loads them: a library linked into the program again
// shows at once.
TEST(LibraryLoading, NoPrintingOrPictureLibraryIsLoadedAtStart) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  const Case cases[] = {{QUODEDIT_BIN, {"QUODLINE.PTN"}}, {QUODLINE_BIN, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    PrepareData(dir);
    const RunResult r = RunHeadless(dir, c.args, "", {"LD_DEBUG=files"}, c.program);
    EXPECT_EQ(r.exitCode, 3) << r.stderrText;
    ASSERT_NE(r.stderrText.find("libncursesw"), std::string::npos) << "no listing of the libraries loaded";
    for (const char* library : {"libcairo", "libcups", "libchafa", "libglib", "libX11", "libgssapi"}) {
      EXPECT_EQ(r.stderrText.find(library), std::string::npos) << library << " is loaded";
    }
  }
}

// A directory that holds, under each given library's name, a library with
// none of its functions: on LD_LIBRARY_PATH it is found in the library's
// place.
std::string UnusableLibraries(const TempDir& dir, const std::vector<std::string>& names) {
  const std::filesystem::path libraries = dir.Path() / "libraries";
  std::filesystem::create_directories(libraries);
  for (const std::string& name : names) std::filesystem::copy_file(STAND_IN_LIBRARY, libraries / name);
  return "LD_LIBRARY_PATH=" + libraries.string();
}

void ChoosePrinter(const TempDir& dir, const std::string& setting) {
  std::filesystem::create_directories(dir.Path() / ".config/quodline");
  dir.Write(".config/quodline/settings", "quodline settings 1\nprinter=" + setting + "\n");
}

// The job is refused with the library's name and the function it lacks, as
// any refusal of the printer is, in the printer's error box.
TEST(LibraryLoading, WithoutLibcupsACupsQueueRefusesTheJobInWords) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string keys;
  };
  const Case cases[] = {{QUODLINE_BIN, {}, "2\r"}, {QUODEDIT_BIN, {"QUODLINE.PTN"}, "\r" + kF3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    PrepareData(dir);
    ChoosePrinter(dir, "cups epson");
    const std::vector<std::string> env = {"QUODLINE_PRINTER=", UnusableLibraries(dir, {"libcups.so.2"})};
    const RunResult r = RunHeadless(dir, c.args, c.keys, env, c.program);
    EXPECT_EQ(r.exitCode, 3) << r.stderrText;
    EXPECT_NE(r.screen.find("Printer ERROR"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("CUPS queue epson cannot be reached:"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("libcups.so.2 has no cups"), std::string::npos) << r.screen;
  }
}

// A queue with a driver gets PDF, which cairo makes: without it the job is
// refused before the queue gets any of it.
TEST(LibraryLoading, WithoutCairoAQueueThatTakesPdfRefusesTheJobInWords) {
  DeviceListener device;
  ASSERT_TRUE(device.Listening()) << "no port for the printer device";
  CupsScheduler scheduler;
  std::string reason;
  if (!scheduler.Start(reason)) GTEST_SKIP() << "no CUPS scheduler here: " << reason;
  TempDir ppd;
  ppd.Write("pdf.ppd", cups_test::kPdfPpd);
  ASSERT_TRUE(scheduler.AddQueue("laser", device.Uri(), reason, {"-P", ppd.File("pdf.ppd")})) << reason;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string keys;
  };
  const Case cases[] = {{QUODLINE_BIN, {}, "2\r"}, {QUODEDIT_BIN, {"QUODLINE.PTN"}, "\r" + kF3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    PrepareData(dir);
    ChoosePrinter(dir, "cups-pdf laser");
    std::vector<std::string> env = scheduler.ClientEnvironment();
    env.push_back("QUODLINE_PRINTER=");
    env.push_back(UnusableLibraries(dir, {"libcairo.so.2"}));
    const RunResult r = RunHeadless(dir, c.args, c.keys, env, c.program);
    EXPECT_EQ(r.exitCode, 3) << r.stderrText;
    EXPECT_NE(r.screen.find("has no cairo_"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("Printer - the PDF could not be made: libcairo.so.2"), std::string::npos) << r.screen;
  }
  EXPECT_EQ(scheduler.CompletedJobs("laser") + scheduler.UnfinishedJobs("laser"), 0) << scheduler.Log();
  EXPECT_TRUE(device.Jobs().empty());
}

TEST(LibraryLoading, QuodprintWithoutCairoSaysSoAndLeavesNoPdf) {
  TempDir dir;
  dir.Write("page.prn", "Hello\r\n\f");
  const std::string libraries = UnusableLibraries(dir, {"libcairo.so.2"});
  const ProgramRun r =
      testing_support::RunProgram("/usr/bin/env", dir, {libraries, QUODPRINT_BIN, "-o", "page.pdf", "page.prn"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.err.rfind("quodprint: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("libcairo.so.2 has no cairo_"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_FALSE(dir.Exists("page.pdf"));
}

}  // namespace
