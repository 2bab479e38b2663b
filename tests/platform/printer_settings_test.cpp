/*
 * Checks how a user's printer choice becomes settings text, is saved and is read back, how
 * writable printer devices are found, and how a CUPS queue's state becomes a refusal or a list
 * entry. The tests that load or save settings point XDG_CONFIG_HOME into a TempDir through
 * ScopedEnv, so the real settings of whoever runs them stay out of play. Environment variables
 * belong to the whole process, so each guard must be a named local that lives as long as the calls
 * that depend on it. Many messages and file texts are compared in full, so a change of wording or
 * line order has to be made here too.
 */
#include "platform/printer_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/cups_printer.h"
#include "platform/cups_reasons.h"
#include "platform/printer_devices.h"
#include "platform/printer_port.h"
#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv runs, because setenv may invalidate the
  // pointer that getenv returned.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Locals are destroyed in reverse order, so nested guards on one variable unwind to the
  // outermost value. A variable that was not set before is removed again, not left behind as an
  // empty string.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly undoing a change made after the
  // first restore.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Not owned: the name must outlive the guard, which the string literals used here do.
  const char* name_;
  // Empty optional means the variable was not set, which differs from being set to an empty
  // string.
  std::optional<std::string> old_;
};

TEST(PrinterChoice, EveryKindIsWrittenAndReadBackAndShownInTheMenuWidth) {
  struct Case {
    PrinterChoice choice;
    const char* line;  // the setting as the file holds it
    const char* shown;
  };
  // The file kind writes no name, so reading "printer=file" has to supply LPT1.PRN itself for the
  // choice to compare equal. The other kinds except the screen carry their name after a space.
  const Case cases[] = {
      {{PrinterKind::kFile, "LPT1.PRN"}, "printer=file", "LPT1.PRN file"},
      {{PrinterKind::kDevice, "usb/lp0"}, "printer=device usb/lp0", "usb/lp0"},
      {{PrinterKind::kCupsRaw, "epson"}, "printer=cups epson", "CUPS epson"},
      {{PrinterKind::kCupsPdf, "laser"}, "printer=cups-pdf laser", "PDF via laser"},
      {{PrinterKind::kCupsPdf, "Office_Laser_2nd_floor"},
       "printer=cups-pdf Office_Laser_2nd_floor",
       "PDF via Office_Lase"},
      {{PrinterKind::kScreen, ""}, "printer=screen", "The screen"},
      // Letters beyond ASCII are bytes of a queue's name like any other.
      {{PrinterKind::kCupsRaw, "qu\xC3\xBCml"}, "printer=cups qu\xC3\xBCml", "CUPS qu\xC3\xBCml"},
      {{PrinterKind::kCupsPdf, "\xE5\x8D\xB0\xE5\x88\xB7"},
       "printer=cups-pdf \xE5\x8D\xB0\xE5\x88\xB7",
       "PDF via \xE5\x8D\xB0\xE5\x88\xB7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // With 0 forms per job and no other lines, the text is just the format line and the printer
    // line, which makes the exact comparison below possible.
    const std::string text = FormatUserSettings({c.choice, 0, {}});
    EXPECT_EQ(text, std::string("quodline settings 1\n") + c.line + "\n");
    std::string error;
    const auto read = ParseUserSettings(text, error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->printer, c.choice);
    // The limit of 19 covers the prefix as well: "PDF via " takes 8 characters, so 11 are left and
    // Office_Laser_2nd_floor is cut to Office_Lase.
    EXPECT_EQ(ChoiceText(c.choice, 19), c.shown);
  }
  // Cut by characters: a letter beyond ASCII in a queue's name counts as one.
  EXPECT_EQ(ChoiceText({PrinterKind::kCupsRaw, "B\xC3\xBCro_Drucker_im_Keller"}, 19), "CUPS B\xC3\xBCro_Drucker_i");
}

// One bad line spoils the whole text: the parser returns nothing rather than the settings it could
// still read, so a caller can't end up with half of them.
TEST(PrinterChoice, ADamagedSettingsTextIsRefusedWhole) {
  // The entries cover a format line that is absent or has another number, a last line without its
  // newline, a setting given twice, and values out of range. 1000001 is one more than the highest
  // count allowed. An unknown key is no damage, but a known key without "=" is.
  const char* const damaged[] = {
      "",
      "printer=cups epson\n",
      "quodline settings 2\nprinter=file\n",
      "quodline settings 1\nprinter=cups epson",  // cut off
      "quodline settings 1\nprinter=cups\n",
      "quodline settings 1\nprinter=file LPT2.PRN\n",
      "quodline settings 1\nprinter=printer\n",
      "quodline settings 1\nprinter=cups ep son\n",
      // What no queue's name holds: control bytes, DEL, "/", "\\" and "#".
      "quodline settings 1\nprinter=cups ep\x1bson\n",
      "quodline settings 1\nprinter=cups ep\tson\n",
      "quodline settings 1\nprinter=cups ep\x7fson\n",
      "quodline settings 1\nprinter=cups ep/son\n",
      "quodline settings 1\nprinter=cups ep\\son\n",
      "quodline settings 1\nprinter=cups-pdf ep#son\n",
      "quodline settings 1\nprinter=device ../../etc/passwd\n",
      "quodline settings 1\nprinter=device /etc/passwd\n",
      "quodline settings 1\nprinter=screen\nprinter=file\n",
      "quodline settings 1\nprinter\n",
      "quodline settings 1\nforms-per-job=500\nforms-per-job=20\n",
      "quodline settings 1\nforms-per-job=\n",
      "quodline settings 1\nforms-per-job=-5\n",
      "quodline settings 1\nforms-per-job=1000001\n",
      "quodline settings 1\nforms-per-job=5x\n",
  };
  // The error string is new for each text, so a message left by an earlier one can't satisfy the
  // check.
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseUserSettings(text, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

// A later version's file is read by this one: the settings it knows are
// taken, every other line kept as it stands and ignored, and written back.
TEST(PrinterChoice, LinesOfALaterVersionAreKeptAndIgnored) {
  // The known settings stand between unknown lines on purpose, and the blank line is there to show
  // that it is kept as an empty entry.
  const std::string text =
      "quodline settings 1\ncolour=red\nprinter=cups pool\n# a note\nforms-per-job=500\n\nduplex\n";
  std::string error;
  const auto read = ParseUserSettings(text, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->printer, (PrinterChoice{PrinterKind::kCupsRaw, "pool"}));
  EXPECT_EQ(read->formsPerJob, 500);
  EXPECT_EQ(read->otherLines, (std::vector<std::string>{"colour=red", "# a note", "", "duplex"}));
  // Known settings are written first and the kept lines follow in their old order. That is why
  // colour=red, first in the input, comes after forms-per-job here.
  EXPECT_EQ(FormatUserSettings(*read),
            "quodline settings 1\nprinter=cups pool\nforms-per-job=500\ncolour=red\n# a note\n\nduplex\n");
  // The default of 0 is no line, so that a file without cutting reads as before.
  EXPECT_EQ(FormatUserSettings({{PrinterKind::kScreen, ""}, 0, {}}), "quodline settings 1\nprinter=screen\n");

  TempDir dir;
  // Declared after the TempDir, so the variable is put back before the directory object is
  // destroyed.
  const ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
  std::filesystem::create_directories(dir.Path() / "config/quodline");
  dir.Write("config/quodline/settings", text);
  std::string warning;
  const UserSettings loaded = LoadUserSettings(warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(loaded.formsPerJob, 500);
  // What is saved keeps the file's other lines, whatever the caller holds.
  ASSERT_TRUE(SaveUserSettings({{PrinterKind::kScreen, ""}, 20, {"stale=1"}}, error)) << error;
  // The caller's stale=1 is not written. The kept lines come from the file on disk at the time of
  // saving, so a caller with an outdated copy can't wipe out or bring back lines.
  EXPECT_EQ(dir.Read("config/quodline/settings"),
            "quodline settings 1\nprinter=screen\nforms-per-job=20\ncolour=red\n# a note\n\nduplex\n");
}

TEST(PrinterChoice, TheSettingsFileIsKeptUnderTheConfigDirectoryAndADamagedOneGivesTheDefaultWithAWarning) {
  TempDir dir;
  const ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
  std::string warning;
  // No settings file yet is the normal first start: the defaults come back without a warning.
  EXPECT_EQ(LoadUserSettings(warning), UserSettings{});
  EXPECT_EQ(warning, "");

  const UserSettings queue{{PrinterKind::kCupsRaw, "epson"}, 250, {}};
  std::string error;
  // The test has not created config/quodline, so saving must make the directories itself.
  ASSERT_TRUE(SaveUserSettings(queue, error)) << error;
  EXPECT_EQ(dir.Read("config/quodline/settings"), "quodline settings 1\nprinter=cups epson\nforms-per-job=250\n");
  EXPECT_EQ(LoadUserSettings(warning), queue);
  EXPECT_EQ(warning, "");

  dir.Write("config/quodline/settings", "quodline settings 1\nprinter=cups\n");
  // The queue name is absent, so the text is refused and the defaults are used. Unlike a file that
  // does not exist, this has to produce a warning naming both the path and the printer used
  // instead.
  EXPECT_EQ(LoadUserSettings(warning), UserSettings{});
  EXPECT_NE(warning.find(dir.File("config/quodline/settings")), std::string::npos) << warning;
  EXPECT_NE(warning.find("LPT1.PRN"), std::string::npos) << warning;
}

TEST(PrinterChoice, AFileOfAnotherProgramIsNeverOverwrittenAndALinkToSettingsIsWrittenThrough) {
  struct Case {
    const char* what;
    std::string content;  // of the file the settings name leads to
    bool throughLink;
    // Whether saving should succeed; if not, the content must stay byte for byte as it was.
    bool written;
  };
  const std::string ours = "quodline settings 1\nprinter=cups epson\n";
  // The first line decides whose file it is. A damaged text that starts with the format line may
  // be replaced, while the same line further down does not count. An empty file has nothing to
  // lose and is taken over. In the overlong settings file the row of 5000 "#" is not carried over,
  // unlike the unknown lines of a file of ordinary length.
  const Case cases[] = {
      {"a link to another program's file", "[core]\neditor=vi\n", true, false},
      {"another program's file in its place", "[core]\neditor=vi\n", false, false},
      {"a long file of another program", std::string(5000, 'x'), false, false},
      {"the format line further down", "# mine\nquodline settings 1\nprinter=screen\n", false, false},
      {"a link to a settings file", ours, true, true},
      {"a link to a damaged settings file", "quodline settings 1\nprinter=cups\n", true, true},
      {"a settings file longer than any", "quodline settings 1\n" + std::string(5000, '#'), false, true},
      {"an empty file", "", false, true},
  };
  const PrinterChoice screen{PrinterKind::kScreen, ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
    std::filesystem::create_directories(dir.Path() / "config/quodline");
    const std::string target = c.throughLink ? "elsewhere.conf" : "config/quodline/settings";
    dir.Write(target, c.content);
    if (c.throughLink) std::filesystem::create_symlink(dir.File(target), dir.File("config/quodline/settings"));
    std::string error;
    EXPECT_EQ(SaveUserSettings({screen, 0, {}}, error), c.written);
    // Reads the target rather than the settings name, so with a link this shows that the text
    // arrived in the file it leads to.
    EXPECT_EQ(dir.Read(target), c.written ? "quodline settings 1\nprinter=screen\n" : c.content);
    // Saving by renaming a new file over the settings name would turn the link into a regular file
    // and fail here.
    EXPECT_EQ(std::filesystem::is_symlink(dir.File("config/quodline/settings")), c.throughLink);
    if (!c.written) {
      EXPECT_EQ(error, dir.File("config/quodline/settings") + ": not a quodline settings file");
      std::string warning;
      EXPECT_EQ(LoadUserSettings(warning), UserSettings{});
      EXPECT_NE(warning.find(": not a quodline settings file; the printer is the printer file LPT1.PRN"),
                std::string::npos)
          << warning;
    }
  }
}

TEST(PrinterChoice, ASettingsFileThatIsNoRegularFileIsRefusedWithOneLine) {
  // Opening a FIFO for reading normally blocks until a writer appears, so a load that did so
  // without checking the type would hang in the first round.
  for (const unsigned type : {unsigned{S_IFIFO}, unsigned{S_IFDIR}}) {
    TempDir dir;
    const ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
    std::filesystem::create_directories(dir.Path() / "config/quodline");
    const std::string path = dir.File("config/quodline/settings");
    if (type == S_IFDIR) {
      std::filesystem::create_directory(path);
    } else {
      ASSERT_TRUE(testing_support::MakeSpecialFile(path, type));
    }
    std::string warning;
    EXPECT_EQ(LoadUserSettings(warning), UserSettings{});
    EXPECT_EQ(warning, path + ": not a regular file; the printer is the printer file LPT1.PRN");
    std::string error;
    EXPECT_FALSE(SaveUserSettings({{PrinterKind::kScreen, ""}, 0, {}}, error));
    EXPECT_EQ(error, path + ": not a regular file");
    // The refused save must leave the FIFO or directory in place, not swap it for a regular file.
    EXPECT_EQ(testing_support::FileType(path), type);
  }
}

TEST(PrinterChoice, TheWarningQuotesTheBytesTheFileAndItsNameHold) {
  TempDir dir;
  const ScopedEnv config("XDG_CONFIG_HOME", dir.File("conf\x1b[1m"));
  std::filesystem::create_directories(dir.Path() / "conf\x1b[1m/quodline");
  struct Case {
    std::string text;
    std::string quoted;  // the line as the warning repeats it
  };
  // The input holds real control bytes, while the doubled backslashes in the expected text stand
  // for visible characters: the single byte 0x1b becomes the four characters \x1b. Bytes above
  // ASCII, such as 0xff, are written out the same way, and printable text such as [31m stays as it
  // is.
  const Case cases[] = {
      {"quodline settings 1\nprinter=cups \x1b[2J\x1b]0;owned\x07\n",
       "not a printer this program knows: printer=cups \\x1b[2J\\x1b]0;owned\\x07"},
      {"quodline settings 1\nforms-per-job=\x1b[31m\xff\n",
       "not a count of forms from 0 to 1000000: forms-per-job=\\x1b[31m\\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    dir.Write("conf\x1b[1m/quodline/settings", c.text);
    std::string warning;
    EXPECT_EQ(LoadUserSettings(warning), UserSettings{});
    // The directory name is quoted by the same rule as the file's text, so its escape byte can't
    // reach the terminal through the path either.
    EXPECT_EQ(warning, dir.File("conf\\x1b[1m/quodline/settings") + ": " + c.quoted +
                           "; the printer is the printer file LPT1.PRN");
    EXPECT_EQ(warning.find('\x1b'), std::string::npos);
  }
}

TEST(PrinterChoice, TheBaseDirectoriesFallBackToTheHomeDirectory) {
  const ScopedEnv home("HOME", "/home/jane");
  {
    // An empty value counts as not set, and a relative path is ignored, as the XDG base directory
    // rules require. Both therefore fall back to places below HOME.
    const ScopedEnv config("XDG_CONFIG_HOME", "");
    const ScopedEnv state("XDG_STATE_HOME", "relative/is/ignored");
    EXPECT_EQ(UserSettingsPath(), "/home/jane/.config/quodline/settings");
    EXPECT_EQ(UserStateDirectory(), "/home/jane/.local/state/quodline");
  }
  const ScopedEnv state("XDG_STATE_HOME", "/var/tmp/state");
  EXPECT_EQ(UserStateDirectory(), "/var/tmp/state/quodline");
}

TEST(PrinterDevices, OnlyWritablePrinterDevicesAreListedUsbFirstInNumberOrder) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "usb");
  // /dev/null stands in for a printer device: a character device anyone may write.
  for (const char* name : {"usb/lp0", "usb/lp10", "usb/lp2", "lp1"}) {
    // The entries are symbolic links, so the listing has to judge what a link leads to, not the
    // link itself.
    std::filesystem::create_symlink("/dev/null", dir.Path() / name);
  }
  dir.Write("lp0", "a regular file is no printer");
  std::filesystem::create_symlink("/dev/null", dir.Path() / "lpt");
  std::filesystem::create_symlink("/dev/null", dir.Path() / "usb" / "scanner0");
  // Numbers are compared as numbers: lp2 comes before lp10, which a plain text sort would reverse.
  // The regular file lp0, lpt without a number and scanner0 are left out.
  EXPECT_EQ(WritablePrinterDevices(dir.Path().string()),
            (std::vector<std::string>{"usb/lp0", "usb/lp2", "usb/lp10", "lp1"}));
  // A device directory that does not exist gives an empty list, not an error.
  EXPECT_TRUE(WritablePrinterDevices(dir.File("missing")).empty());
}

TEST(PrinterDevices, AChosenDeviceIsWrittenBelowTheDeviceDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "usb");
  dir.Write("usb/lp0", "");
  // Replaces the base directory for devices. The choice holds just the relative name usb/lp0, and
  // the port joins the two into its target.
  const ScopedEnv devices("QUODLINE_PRINTER_DEVICES", dir.Path().string());
  PrinterPort port(PrinterChoice{PrinterKind::kDevice, "usb/lp0"});
  EXPECT_EQ(port.Target(), dir.File("usb/lp0"));
  EXPECT_FALSE(port.EndsJobAtPauses());
  std::size_t written = 0;
  std::string error;
  const std::string bytes = "\x1b@text";
  ASSERT_TRUE(port.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written, error)) << error;
  ASSERT_TRUE(port.EndJob(error)) << error;
  EXPECT_EQ(dir.Read("usb/lp0"), bytes);
}

TEST(CupsReasons, KeywordsAreFoundWithTheirSeverityTakenOff) {
  // An assertion that ends the test, since the next line dereferences the result and an unknown
  // keyword gives a null pointer.
  ASSERT_NE(FindCupsReason("media-empty-error"), nullptr);
  EXPECT_EQ(FindCupsReason("media-empty-error")->words, "out of paper");
  // The flag belongs to the keyword, not to its severity: offline stops printing even with
  // "-report" attached. Severity is weighed separately, as the media-empty-warning case in the
  // next test shows.
  EXPECT_TRUE(FindCupsReason("offline-report")->stops);
  EXPECT_FALSE(FindCupsReason("media-low")->stops);
  EXPECT_EQ(FindCupsReason("com.vendor-strange-thing"), nullptr);
}

TEST(CupsReasons, AQueueIsARefusalWhenItCannotPrintAndItsStateIsShownInTheList) {
  struct Case {
    const char* what;
    CupsQueueState state;
    const char* refusal;  // empty: the queue prints
    const char* listed;
  };
  // In the jammed case the refusal names both stopping reasons, the list shows just the first, and
  // the toner report appears in neither. A stopped queue's own message is used when there is one;
  // "paused" is not given as a reason, as it says no more than that the queue is stopped. An
  // unknown keyword ending in "-error" still refuses and is shown unchanged, having no words of
  // its own.
  const Case cases[] = {
      {"idle", {true, 3, true, {}, "", ""}, "", "idle"},
      {"printing, connecting", {true, 4, true, {"connecting-to-device"}, "", ""}, "", "printing"},
      {"stopped by its administrator",
       {true, 5, true, {"paused"}, "out of paper", ""},
       "CUPS queue q is stopped: out of paper",
       "stopped"},
      {"stopped, the printer out of paper",
       {true, 5, true, {"media-empty-error", "paused"}, "", ""},
       "CUPS queue q is stopped: out of paper (media-empty-error)",
       "stopped: media-empty-error"},
      {"idle but jammed and off line",
       {true, 3, true, {"media-jam", "offline", "toner-low-report"}, "", ""},
       "CUPS queue q cannot print: paper jam (media-jam), off line (offline)",
       "idle: media-jam"},
      {"a warning only", {true, 3, true, {"media-empty-warning", "media-low"}, "", ""}, "", "idle"},
      {"a passing state of CUPS's own", {true, 4, true, {"cups-waiting-for-job-completed"}, "", ""}, "", "printing"},
      {"a printer's own error",
       {true, 3, true, {"com.vendor-fuser-error"}, "", ""},
       "CUPS queue q cannot print: com.vendor-fuser-error",
       "idle: com.vendor-fuser-error"},
      {"rejecting jobs", {true, 3, false, {}, "", ""}, "CUPS queue q does not accept jobs", "idle, not accepting"},
      {"stopped and rejecting",
       {true, 5, false, {"paused"}, "", ""},
       "CUPS queue q is stopped and does not accept jobs",
       "stopped, not accepting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CupsRefusal("q", c.state), c.refusal);
    EXPECT_EQ(CupsStateText(c.state), c.listed);
  }
  // A default state stands for a queue that gave no answer. rfind with position 0 can match just
  // at the start, so this checks the beginning of the message and leaves the rest open.
  EXPECT_EQ(CupsRefusal("q", CupsQueueState{}).rfind("CUPS queue q cannot be reached", 0), 0u);
}

}  // namespace
}  // namespace platform
