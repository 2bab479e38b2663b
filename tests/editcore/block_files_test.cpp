// Writing the block to a file, reading a file in as the block, printing,
// and the error list.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "block_find_rig.h"

namespace {

using namespace block_find_rig;

// The name for a write or read is typed after these keys and ended with Enter; print takes no
// name.
const std::string kWrite = Ctrl('K') + "W";
const std::string kRead = Ctrl('K') + "R";
const std::string kPrint = Ctrl('K') + "P";
const std::string kF10 = Ext(68);

// The end position is exclusive: MarkBlock(1, 7, 1, 11) over "first line" marks columns 7 to 10,
// "line". Marking leaves the cursor at the end position.
std::string MarkBlock(int fromLine, int fromColumn, int toLine, int toColumn) {
  return Go(fromLine, fromColumn) + Ctrl('K') + "B" + Go(toLine, toColumn) + Ctrl('K') + "K";
}

// With two-byte line ends, the lines start at offsets 0, 12, 25 and 37. The offsets expected in
// the read and error list cases rest on these, so changing a line's length shifts them.
const std::string kText = Lines({"first line", "second line", "third line", "fourth"});

// The full name that the engine shows for a file of the rig's directory.
std::string FullName(const Rig& rig, const std::string& name) {
  // Directory /tmp/ab with OUT.PTN gives C:\TMP\AB\OUT.PTN. The name is appended as it stands, so
  // callers pass it in upper case, with its extension.
  std::string dos = "C:";
  for (const char c : rig.dir.Path().string()) dos += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return dos + "\\" + name;
}

// ---- Write block --------------------------------------------------------

struct WriteCase {
  const char* name;
  std::string block;  // keys that mark it
  std::string expected;
};

// A block that ends at column 1 of a line takes in the line end before it, and one that ends
// inside a line gets no line end added. The end-of-file byte follows the last block byte directly.
const WriteCase kWriteCases[] = {
    {"WholeLines", MarkBlock(2, 1, 4, 1), "second line\r\nthird line\r\n\x1a"},
    {"PartOfALine", MarkBlock(1, 7, 1, 11), "line\x1a"},
    {"AcrossALineEnd", MarkBlock(3, 7, 4, 3), "line\r\nfo\x1a"},
};

// The parameterized cases run under the prefix BlockFiles/WriteBlock; the plain tests below form a
// separate suite called WriteBlock and do not use this fixture. A test filter has to allow for
// both.
class WriteBlock : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteBlock, WritesTheBlockAndOneEndOfFileByte) {
  const WriteCase& c = GetParam();
  Rig rig(kText);
  // The name is typed in lower case without an extension, and the file appears as OUT.PTN.
  rig.Edit(c.block + kWrite + "out" + kEnter);
  EXPECT_EQ(rig.dir.Read("OUT.PTN"), c.expected);
  EXPECT_EQ(rig.Text(), kText);
  // Writing a block is not saving the text and not a change to it, so the modified state stays
  // false.
  EXPECT_FALSE(editcore::EditorIsModified(rig.in));
}

INSTANTIATE_TEST_SUITE_P(BlockFiles, WriteBlock, testing::ValuesIn(kWriteCases), block_find_rig::CaseName());

TEST(WriteBlock, KeepsAnExtensionThatIsGiven) {
  Rig rig(kText);
  rig.Edit(MarkBlock(1, 1, 1, 6) + kWrite + "part.txt" + kEnter);
  EXPECT_EQ(rig.dir.Read("PART.TXT"), "first\x1a");
}

TEST(WriteBlock, DoesNothingWithoutAShownNonEmptyBlock) {
  // An empty block, a marked but hidden one, and no block at all.
  const std::string cases[] = {MarkBlock(2, 1, 2, 1), MarkBlock(2, 1, 3, 1) + Ctrl('K') + "H", ""};
  for (const std::string& block : cases) {
    Rig rig(kText);
    // Without a block no prompt comes: the typed name lands in the text.
    rig.Edit(block + kWrite + "out" + kEnter);
    EXPECT_FALSE(rig.dir.Exists("OUT.PTN"));
  }
}

TEST(WriteBlock, AsksBeforeOverwritingAndKeepsTheFileOnNo) {
  Rig rig(kText);
  rig.dir.Write("OUT.PTN", "old");
  // No answer is queued for the question, so the run ends there with ProgramExit and the question
  // is still on the screen to be compared. Other tests here use the same way to look at a message.
  EXPECT_THROW(rig.Run(MarkBlock(2, 1, 3, 1) + kWrite + "out" + kEnter), platform::ProgramExit);
  const std::string question = "Overwrite old " + FullName(rig, "OUT.PTN") + " (Y/N)? ";
  EXPECT_EQ(rig.Message().substr(0, question.size()), question);
  EXPECT_EQ(rig.dir.Read("OUT.PTN"), "old");
}

TEST(WriteBlock, NoBringsThePromptBackWithTheTypedName) {
  Rig rig(kText);
  rig.dir.Write("OUT.PTN", "old");
  // No, then Enter on the prompt keeps the name and asks again; yes writes.
  rig.Type("NY");
  // Two key sources work together: the keys given here feed the editor and the file name prompt,
  // while those queued with Type answer the questions. So N meets the first question, the second
  // Enter the returned prompt, and Y the second question.
  rig.Edit(MarkBlock(2, 1, 3, 1) + kWrite + "out" + kEnter + kEnter);
  EXPECT_EQ(rig.dir.Read("OUT.PTN"), "second line\r\n\x1a");
}

TEST(WriteBlock, NoAndAnExitCommandLeaveTheOldFile) {
  Rig rig(kText);
  rig.dir.Write("OUT.PTN", "old");
  // The prompt after No waits for a key: the user sees the typed name.
  rig.Type("n" + kF10);
  // The given keys are used up by the first Enter, so the prompt that returns after "n" takes F10
  // from the queued keys and the run ends normally with 0 instead of throwing.
  EXPECT_EQ(rig.Run(MarkBlock(2, 1, 3, 1) + kWrite + "out" + kEnter), 0);
  EXPECT_TRUE(rig.display->Saw("Write block to file: out "));
  EXPECT_EQ(rig.dir.Read("OUT.PTN"), "old");
}

TEST(WriteBlock, OverwritesOnYesKeepingTheFilesMode) {
  Rig rig(kText);
  rig.dir.Write("OUT.PTN", "old");
  // Mode 0640 differs from what a newly created file usually gets, so a replacement that did not
  // carry over the old mode would show.
  std::filesystem::permissions(rig.dir.File("OUT.PTN"), std::filesystem::perms(0640));
  rig.Type("y");
  rig.Edit(MarkBlock(2, 1, 3, 1) + kWrite + "out" + kEnter);
  EXPECT_EQ(rig.dir.Read("OUT.PTN"), "second line\r\n\x1a");
  EXPECT_EQ(std::filesystem::status(rig.dir.File("OUT.PTN")).permissions(), std::filesystem::perms(0640));
}

TEST(WriteBlock, WritesThroughALinkToTheFileItNames) {
  Rig rig(kText);
  rig.dir.Write("REAL.PTN", "old");
  // The link target is relative to the link's own directory, so it resolves to REAL.PTN beside it.
  std::filesystem::create_symlink("REAL.PTN", rig.dir.File("OUT.PTN"));
  rig.Type("y");
  rig.Edit(MarkBlock(2, 1, 3, 1) + kWrite + "out" + kEnter);
  // Replacing the directory entry instead of following it would turn OUT.PTN into a regular file
  // and leave REAL.PTN with its old content.
  EXPECT_TRUE(std::filesystem::is_symlink(rig.dir.File("OUT.PTN")));
  EXPECT_EQ(rig.dir.Read("REAL.PTN"), "second line\r\n\x1a");
}

// A block is written only to a regular file or a new name: a device, FIFO
// or socket is left as it is, with the message of a name that cannot be
// created. Asking whether the name exists does not open it, so a FIFO
// cannot hold the editor.
TEST(WriteBlock, ADeviceFifoOrSocketIsNeverReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a device node";
  struct Case {
    const char* name;
    unsigned type;
  };
  const Case cases[] = {{"DEV.PTN", S_IFCHR}, {"FIFO.PTN", S_IFIFO}, {"SOCKET.PTN", S_IFSOCK}};
  for (const Case& c : cases) {
    Rig rig(kText);
    const std::string path = rig.dir.File(c.name);
    ASSERT_TRUE(testing_support::MakeSpecialFile(path, c.type)) << c.name;
    // A yes is ready in case the overwrite question comes; the expected message shows that even
    // then the node is not replaced.
    rig.Type("y");
    // If the run blocks, SIGALRM ends the whole test process after ten seconds instead of hanging
    // it; alarm(0) cancels it once the run is back.
    alarm(10);  // a FIFO opened for reading would wait here for ever
    EXPECT_THROW(rig.Run(MarkBlock(2, 1, 3, 1) + kWrite + c.name + kEnter), platform::ProgramExit);
    alarm(0);
    const std::string message = "Unable to create " + FullName(rig, c.name) + ". Press <ESC>";
    EXPECT_EQ(rig.Message().substr(0, message.size()), message) << c.name;
    // The node must still have its original type, which a delete followed by a create would have
    // changed.
    EXPECT_EQ(testing_support::FileType(path), c.type) << c.name;
  }
}

TEST(WriteBlock, UnableToCreateShowsTheNameAndAsksAgain) {
  Rig rig(kText);
  // The name's directory is a file.
  EXPECT_THROW(rig.Run(MarkBlock(2, 1, 3, 1) + kWrite + "text.ptn\\out" + kEnter), platform::ProgramExit);
  const std::string message = "Unable to create " + FullName(rig, "TEXT.PTN\\OUT.PTN") + ". Press <ESC>";
  EXPECT_EQ(rig.Message().substr(0, message.size()), message);

  Rig again(kText);
  // Escape, then the prompt again: a second name is written.
  again.Type(kEscape);
  // The failed name does not have to be erased: "good" typed at the returned prompt takes its
  // place.
  again.Edit(MarkBlock(2, 1, 3, 1) + kWrite + "text.ptn\\out" + kEnter + "good" + kEnter);
  EXPECT_EQ(again.dir.Read("GOOD.PTN"), "second line\r\n\x1a");
}

TEST(WriteBlock, AnUnusableOrEmptyNameEndsTheCommand) {
  for (const std::string name : {"a+b", "a b", "x;y", ""}) {
    Rig rig(kText);
    rig.Edit(MarkBlock(2, 1, 3, 1) + kWrite + name + kEnter);
    // The one entry is the rig's own text file, so neither an output file nor a leftover was
    // created for these names.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.Path()), {}), 1) << name;
  }
}

// A write that fails part of the way: the file size limit stands in for a
// full disk.
class FileSizeLimit {
 public:
  // SIGXFSZ must be ignored, because its default action ends the process; ignored, the write
  // beyond the limit returns an error that the editor can report. Lowering just the soft limit
  // lets the destructor raise it again without privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  // The limits found at construction, kept so that the destructor can restore them. They are
  // process-wide, so an object should live no longer than the run it is meant for.
  rlimit old_{};
};

TEST(WriteBlock, DiskFullLeavesTheOldFileAndNoOther) {
  Rig rig(kText);
  rig.dir.Write("OUT.PTN", "old");
  std::string status;
  {
    // The block is 13 + 12 = 25 bytes plus the end-of-file byte, so the write passes the limit of
    // 8 part of the way through.
    const FileSizeLimit limit(8);
    rig.Type("y");
    EXPECT_THROW(rig.Run(MarkBlock(2, 1, 4, 1) + kWrite + "out" + kEnter), platform::ProgramExit);
    // The line is copied here and compared after the scope ends, when the limit no longer applies
    // to files the test program itself may write, such as a redirected log.
    status = rig.StatusLine();
  }
  EXPECT_EQ(status.substr(0, 22), "Disk full. Press <ESC>");
  EXPECT_EQ(rig.dir.Read("OUT.PTN"), "old");
  // The two entries are the rig's text file and OUT.PTN; a temporary file left by the failed write
  // would make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.Path()), {}), 2);
}

TEST(WriteBlock, ReadOnlyDirectoryLeavesTheOldFile) {
  Rig rig(kText);
  rig.dir.Write("OUT.PTN", "old");
  const std::string sub = rig.dir.File("RO");
  std::filesystem::create_directory(sub);
  testing_support::WriteFile(sub + "/OUT.PTN", "old");
  // Without write permission on the directory no entry can be created, renamed or removed in it,
  // although the old file itself keeps its mode.
  std::filesystem::permissions(sub, std::filesystem::perms(0555));
  // Permission bits do not stop root; the immutable flag does.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(std::system(("chattr +i '" + sub + "'").c_str()), 0);
  }
  // The y accepts the overwrite and Escape clears the failure message; the last keys given to Edit
  // then leave the prompt that returns.
  rig.Type("y" + kEscape);
  rig.Edit(MarkBlock(2, 1, 4, 1) + kWrite + "ro\\out" + kEnter + Ctrl('A') + kEnter);
  if (root) {
    // The flag has to come off before the mode is changed back, and both before the rig's
    // directory can be removed.
    EXPECT_EQ(std::system(("chattr -i '" + sub + "'").c_str()), 0);
  }
  std::filesystem::permissions(sub, std::filesystem::perms(0755));
  EXPECT_EQ(testing_support::ReadFile(sub + "/OUT.PTN"), "old");
  // Just the old file is left, with no partly written neighbour.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 1);
}

// ---- Read block ---------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string file;
  std::string cursor;
  std::string expectedText;
  // Offsets into the text after the read; the end is exclusive, so end minus begin is the number
  // of bytes inserted.
  std::uint16_t blockBegin, blockEnd;
};

const ReadCase kReadCases[] = {
    {"WholeFileAtALineStart", "new\r\n", Go(2, 1), Lines({"first line", "new", "second line", "third line", "fourth"}),
     12, 17},
    {"InsideALine", "XY", Go(1, 6), Lines({"firstXY line", "second line", "third line", "fourth"}), 5, 7},
    // clang-format off
    {"UpToTheFirstEndOfFileByte", "AB\x1a" "CD", Go(1, 1),
     Lines({"ABfirst line", "second line", "third line", "fourth"}), 0, 2},
    // clang-format on
    {"BeyondTheLineEndAfterPadding", "Z", Go(4, 9), Lines({"first line", "second line", "third line", "fourth  Z"}), 45,
     46},
    {"EmptyFile", "", Go(2, 1), kText, 12, 12},
};

class ReadBlock : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadBlock, InsertsTheFileAsTheShownBlock) {
  const ReadCase& c = GetParam();
  Rig rig(kText);
  rig.dir.Write("IN.PTN", c.file);
  rig.Edit(c.cursor + kRead + "in" + kEnter);
  EXPECT_EQ(rig.Text(), c.expectedText);
  EXPECT_EQ(rig.in.BlockBegin, c.blockBegin);
  EXPECT_EQ(rig.in.BlockEnd, c.blockEnd);
  // The cursor stays at the start of what was inserted, not behind it.
  EXPECT_EQ(rig.in.CursorPos, c.blockBegin);
  EXPECT_TRUE(rig.in.Options & editcore::OptBlockShown);
  // This holds for the empty file too: the text is the same, yet it counts as modified.
  EXPECT_TRUE(editcore::EditorIsModified(rig.in));
}

INSTANTIATE_TEST_SUITE_P(BlockFiles, ReadBlock, testing::ValuesIn(kReadCases), block_find_rig::CaseName());

TEST(ReadBlock, MissingFileShowsItsNameAndAsksAgain) {
  Rig rig(kText);
  // The run stops at the message, which waits for Escape; the second rig below queues that key and
  // goes on to the next prompt.
  EXPECT_THROW(rig.Run(kRead + "nope" + kEnter), platform::ProgramExit);
  const std::string message = "File " + FullName(rig, "NOPE.PTN") + " not found. Press <ESC>";
  EXPECT_EQ(rig.Message().substr(0, message.size()), message);

  Rig again(kText);
  again.dir.Write("IN.PTN", "XY");
  again.Type(kEscape);
  again.Edit(kRead + "nope" + kEnter + "in" + kEnter);
  // The failed first name inserts nothing, and the second file lands at the cursor, here the start
  // of the text.
  EXPECT_EQ(again.Text(), "XY" + kText);
}

// A FIFO is no file to read a block from: it is not opened, so nothing
// waits for a writer, and it reads as a file that cannot be read.
TEST(ReadBlock, AFifoIsAFileThatCannotBeRead) {
  Rig rig(kText);
  ASSERT_EQ(mkfifo(rig.dir.File("PIPE.PTN").c_str(), 0666), 0);
  // Opening a FIFO for reading blocks until a writer comes; the alarm turns such a hang into a
  // failed test process.
  alarm(10);
  EXPECT_THROW(rig.Run(Go(2, 1) + kRead + "pipe" + kEnter), platform::ProgramExit);
  alarm(0);
  const std::string message = "Error reading file " + FullName(rig, "PIPE.PTN") + ". Press <ESC>";
  EXPECT_EQ(rig.Message().substr(0, message.size()), message);
}

TEST(ReadBlock, ReadErrorLeavesTheText) {
  Rig rig(kText);
  // A directory exists under the name, so the not-found message does not fit; it fails as a file
  // that cannot be read.
  std::filesystem::create_directory(rig.dir.File("SUB.PTN"));
  EXPECT_THROW(rig.Run(Go(2, 1) + kRead + "sub" + kEnter), platform::ProgramExit);
  const std::string message = "Error reading file " + FullName(rig, "SUB.PTN") + ". Press <ESC>";
  EXPECT_EQ(rig.Message().substr(0, message.size()), message);

  Rig again(kText);
  std::filesystem::create_directory(again.dir.File("SUB.PTN"));
  again.Type(kEscape);
  again.Edit(Go(2, 1) + kRead + "sub" + kEnter);
  // After Escape the text must be unchanged, with no partial insertion.
  EXPECT_EQ(again.Text(), kText);
}

// Room during a run: the text limit less the file and its final line end.
struct RoomCase {
  const char* name;
  std::size_t room;
  std::size_t fileSize;
  bool fits;
};

// The gap is the room less 500, and the file must be smaller than it. With 510 bytes of room the
// gap is 10: a file of 9 fits, one of 10 does not. With 500 the gap is 0, so even 0 bytes are
// refused.
const RoomCase kRoomCases[] = {
    {"Exactly500FreeRefusesEvenAnEmptyFile", 500, 0, false},
    {"FileAsLargeAsTheGap", 510, 10, false},
    {"FileOneByteSmallerThanTheGap", 510, 9, true},
    {"FileLargerThanTheRoom", 510, 600, false},
};

class ReadBlockRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(ReadBlockRoom, LeavesFiveHundredBytes) {
  const RoomCase& c = GetParam();
  // The 1 stands for the final line end that the editor adds during a run, so that exactly c.room
  // bytes are free.
  const std::string text = block_find_rig::FillerLines(block_find_rig::kTextLimit - 1 - c.room);
  Rig rig(text);
  rig.dir.Write("IN.PTN", std::string(c.fileSize, 'r'));
  // A refused file is run twice: once without Escape to see the message on the screen, then with
  // it to check the text afterwards.
  if (!c.fits) {
    EXPECT_THROW(rig.Run(kRead + "in" + kEnter), platform::ProgramExit);
    EXPECT_EQ(rig.StatusLine().substr(0, 32), "ERROR: Out of space. Press <ESC>");
  }
  Rig again(text);
  again.dir.Write("IN.PTN", std::string(c.fileSize, 'r'));
  again.Type(kEscape);
  again.Edit(kRead + "in" + kEnter);
  EXPECT_EQ(again.Text(), c.fits ? std::string(c.fileSize, 'r') + text : text);
  // A refused read leaves an empty block range as well as the old text.
  EXPECT_EQ(again.in.BlockEnd - again.in.BlockBegin, c.fits ? static_cast<int>(c.fileSize) : 0);
}

INSTANTIATE_TEST_SUITE_P(BlockFiles, ReadBlockRoom, testing::ValuesIn(kRoomCases), block_find_rig::CaseName());

// ---- Print block --------------------------------------------------------

struct PrintCase {
  const char* name;
  std::string keys;
  std::string printed;
};

// Unlike writing, printing does not need a block: with none, a hidden one or an empty one it falls
// back to the whole text. A printed block gets no carriage return or end-of-file byte added.
const PrintCase kPrintCases[] = {
    {"TheShownBlock", MarkBlock(2, 1, 3, 3), "second line\r\nth"},
    {"TheWholeTextUpToItsFinalCarriageReturn", "", kText + "\r"},
    {"TheWholeTextWhenTheBlockIsHidden", MarkBlock(2, 1, 3, 3) + Ctrl('K') + "H", kText + "\r"},
    {"TheWholeTextWhenTheBlockIsEmpty", MarkBlock(2, 1, 2, 1), kText + "\r"},
};

class PrintBlock : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintBlock, SendsTheBytes) {
  const PrintCase& c = GetParam();
  Rig rig(kText);
  rig.Edit(c.keys + kPrint);
  EXPECT_EQ(rig.Printed(), c.printed);
  EXPECT_EQ(rig.Text(), kText);
}

INSTANTIATE_TEST_SUITE_P(BlockFiles, PrintBlock, testing::ValuesIn(kPrintCases), block_find_rig::CaseName());

TEST(PrintBlock, TheTextGoesInThePrintersCharacterTable) {
  struct Case {
    std::string file;
    printer::TableChoice table;
    std::string printed;
  };
  // An empty choice sends the bytes as they are, with no set selection in front; this one starts
  // the job with ESC R 2 and translates the characters.
  const printer::TableChoice germany{printer::CharacterTable::Germany};
  using namespace std::string_literals;
  // In the German cases byte 94 hex and the UTF-8 form of the same letter both become "|", the
  // euro sign becomes "EUR", and a character without a substitute becomes "?". The s suffix
  // matters where the expected output holds a zero byte: a plain literal would end there. Literals
  // are split after an escape where the next character could be taken as a hex digit.
  const Case cases[] = {
      {"K\x94ln \xDB\r\n", {}, "K\x94ln \xDB\r\n\r"},
      {"K\x94ln \xDB\r\n", germany, "\x1bR\x02K|ln ?\r\n\r"},
      {"K\xC3\xB6ln \xE2\x82\xAC\r\n", germany, "\x1bR\x02K|ln EUR\r\n\r"},
      // A command keeps its parameters and data; '@' is printed in the USA set.
      {"\x1b!@a@ \x1b"
       "3$\x81\r\n",
       germany,
       "\x1bR\x02\x1b!@a\x1bR\x00@\x1bR\x02 \x1b"
       "3$}\r\n\r"s},
      // In a UTF-8 file, a command's parameters (tab stops 195, then 169,
      // which ends them) go as the file holds them, whether the file is
      // edited in code page 437 or byte for byte.
      {"K\xC3\xB6ln \x1b"
       "D\xC3\xA9.\r\n"s,
       germany,
       "\x1bR\x02K|ln \x1b"
       "D\xC3\xA9.\r\n\r"s},
      {"\xE2\x82\xAC \x1b"
       "D\xC3\xA9.\r\n"s,
       germany,
       "\x1bR\x02"
       "EUR \x1b"
       "D\xC3\xA9.\r\n\r"s},
      // ESC before a character beyond ASCII begins no command: both go.
      {"\x1b\xC3\x98"
       "AB \xE2\x82\xAC\r\n"s,
       germany,
       "\x1bR\x02"
       "AB EUR\r\n\r"s},
  };
  for (const Case& c : cases) {
    Rig rig(c.file);
    rig.engine->printerTable = c.table;
    EXPECT_THROW(rig.Run(kPrint), platform::ProgramExit);
    EXPECT_EQ(rig.Printed(), c.printed) << testing::PrintToString(c.file);
  }
}

// The word is still on the status line after the last byte has gone out.
TEST(PrintBlock, ShowsPrinting) {
  Rig rig(kText);
  EXPECT_THROW(rig.Run(kPrint), platform::ProgramExit);
  EXPECT_EQ(rig.StatusLine().substr(0, 9), "Printing ");
  EXPECT_EQ(rig.Printed(), kText + "\r");
}

TEST(PrintBlock, AWaitingKeyStopsItAndIsDropped) {
  // A letter, a cursor key and a line delete: if the key were passed on instead of dropped, it
  // would change the text or move the cursor.
  for (const std::string& key : {std::string("x"), Ext(77), Ctrl('Y')}) {
    Rig rig(kText);
    rig.Edit(kPrint + key);
    // One byte goes out before the waiting key is noticed, so the output is "f" and not empty.
    EXPECT_EQ(rig.Printed(), "f");
    EXPECT_EQ(rig.Text(), kText);
    EXPECT_EQ(rig.in.CursorPos, 0);
  }
}

TEST(PrintBlock, ARefusingPrinterStopsWithItsReason) {
  Rig rig(kText);
  const std::string target = std::filesystem::relative(rig.dir.File("PRN")).string();
  // A directory cannot be opened for writing, which gives a dependable refusal, even for root,
  // with the system's own error text.
  std::filesystem::create_directory(target);
  rig.pc->printer = std::make_unique<platform::PrinterPort>(target);
  EXPECT_THROW(rig.Run(kPrint), platform::ProgramExit);
  const std::string message = target + ": Is a directory. Press <ESC>";
  EXPECT_EQ(rig.StatusLine().substr(0, message.size()), message);
  EXPECT_EQ(rig.pc->screen.Attr(2, 2), 30);
  // "Printing" was shown before the printer refused.
  EXPECT_TRUE(rig.display->Saw("Printing "));

  Rig again(kText);
  // The target lies in the first rig's directory, so that rig has to stay alive while this one
  // runs.
  again.pc->printer = std::make_unique<platform::PrinterPort>(target);
  again.Type(kEscape);
  EXPECT_EQ(again.Edit(kPrint), -1);
}

TEST(PrintBlock, AFailingSpoolerIsShownAfterTheJob) {
  Rig rig(kText);
  // A target that starts with "|" is a command fed with the job. This one reads its whole input
  // before failing, so the writes succeed and the failure shows up in the exit status once the job
  // is closed.
  rig.pc->printer = std::make_unique<platform::PrinterPort>("|cat >/dev/null; exit 1");
  EXPECT_THROW(rig.Run(kPrint), platform::ProgramExit);
  const std::string message = "the spooler command cat >/dev/null; exit 1 failed. Press <ESC>";
  EXPECT_EQ(rig.StatusLine().substr(0, message.size()), message);
}

// ---- Error list ---------------------------------------------------------

const std::string kAltE = Ext(18);
const std::string kAltX = Ext(45);

TEST(ErrorList, EmptyListShowsNoErrorsAndKeepsTheCursor) {
  // Both directions give the same message for an empty list.
  for (const std::string& command : {kAltE, kAltX}) {
    Rig rig(kText);
    EXPECT_THROW(rig.Run(Go(2, 3) + command), platform::ProgramExit);
    EXPECT_EQ(rig.StatusLine().substr(0, 32), "*** No Errors Found. Press <ESC>");
    EXPECT_EQ(rig.pc->screen.Attr(2, 2), 30);

    Rig again(kText);
    again.Type(kEscape);
    again.Edit(Go(2, 3) + command);
    EXPECT_EQ(again.in.CursorPos, 14);
  }
}

// A filled list, as a caller could give one: records of marker 1, position
// and number, little-endian.
const char* ErrorText(int number) { return number == 7 ? "Missing end" : "Bad pattern"; }

struct ErrorCase {
  const char* name;
  std::string cursor;
  std::string command;
  std::uint16_t position;  // 0xFFFF: no error in that direction
  const char* message;
};

// The cursor positions are offsets 0, 1, 14 and 37, against errors at 0, 14 and 30. A search
// leaves out an error at the cursor itself, so from 14 next gives 30 and previous gives 0. The
// start of the text is the exception for next: there an error at 0 is taken, as nothing lies
// before it to start from.
const ErrorCase kErrorCases[] = {
    {"NextFromTheStartTakesAnErrorAtTheStart", "", kAltX, 0, "Error 3: Bad pattern"},
    {"NextAfterTheCursor", Go(1, 2), kAltX, 14, "Error 7: Missing end"},
    {"NextFromAnError", Go(2, 3), kAltX, 30, "Error 9: Bad pattern"},
    {"NoNextAfterTheLast", Go(4, 1), kAltX, 0xFFFF, "*** No Errors Found. Press <ESC>"},
    {"PreviousBeforeTheCursor", Go(4, 1), kAltE, 30, "Error 9: Bad pattern"},
    {"PreviousFromAnError", Go(2, 3), kAltE, 0, "Error 3: Bad pattern"},
    {"NoPreviousAtTheStart", "", kAltE, 0xFFFF, "*** No Errors Found. Press <ESC>"},
};

class ErrorListNavigation : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorListNavigation, GoesToTheErrorAndShowsIt) {
  const ErrorCase& c = GetParam();
  Rig rig(kText);
  // Three records of five bytes, (0, 3), (14, 7) and (30, 9) as position and number, then a zero
  // in place of a marker to end the list.
  std::uint8_t list[] = {1, 0, 0, 3, 0, 1, 14, 0, 7, 0, 1, 30, 0, 9, 0, 0};
  rig.in.ErrorList = list;
  rig.in.ErrorTextHook = ErrorText;
  EXPECT_THROW(rig.Run(c.cursor + c.command), platform::ProgramExit);
  EXPECT_EQ(rig.StatusLine().substr(0, std::string(c.message).size()), c.message);
  if (c.position != 0xFFFF) {
    // CurrentLine is the offset of the line's start, so adding the cell in the line gives a text
    // offset: 25 + 5 = 30 for the third error.
    EXPECT_EQ(rig.State().CurrentLine + rig.State().CursorCell, c.position);
  }
}

INSTANTIATE_TEST_SUITE_P(BlockFiles, ErrorListNavigation, testing::ValuesIn(kErrorCases), block_find_rig::CaseName());

TEST(ErrorList, PositionsMoveWithTheText) {
  Rig rig(kText);
  // The editor updates the positions in this array itself, so it must be writable and outlive the
  // run.
  std::uint8_t list[] = {1, 14, 0, 7, 0, 0};
  rig.in.ErrorList = list;
  rig.in.ErrorTextHook = ErrorText;
  rig.dir.Write("IN.PTN", "abc");
  rig.Edit(Go(1, 1) + kRead + "in" + kEnter);
  // Three bytes inserted at offset 0 move the error from 14 to 17; its number, two bytes further
  // on, stays 7.
  EXPECT_EQ(list[1], 17);
  EXPECT_EQ(list[3], 7);
}

}  // namespace
