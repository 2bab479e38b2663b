#include "platform/printer_port.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace platform {
namespace {

using testing_support::TempDir;

bool Send(PrinterPort& port, const std::string& bytes, std::string& error) {
  std::size_t written = 0;
  return port.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), written, error);
}

TEST(PrinterPort, AFileIsAppendedToAndBytesArriveUnchanged) {
  TempDir dir;
  dir.Write("LPT1.PRN", "old");
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
  std::string error;
  {
    PrinterPort port(dir.File("LPT1.PRN"));
    EXPECT_TRUE(Send(port, all, error));
    EXPECT_TRUE(port.EndJob(error));
    EXPECT_TRUE(Send(port, "x", error));
  }
  EXPECT_EQ(dir.Read("LPT1.PRN"), "old" + all + "x");
}

TEST(PrinterPort, NothingIsCreatedUntilSomethingIsPrinted) {
  TempDir dir;
  {
    PrinterPort port(dir.File("LPT1.PRN"));
    port.Initialise();
    EXPECT_EQ(port.InitialiseCount(), 1);
  }
  EXPECT_FALSE(dir.Exists("LPT1.PRN"));
}

TEST(PrinterPort, ASpoolerPipeLastsOneJob) {
  TempDir dir;
  PrinterPort port("|cat > '" + dir.File("job") + "'; echo >> '" + dir.File("count") + "'");
  std::string error;
  ASSERT_TRUE(Send(port, "first", error)) << error;
  ASSERT_TRUE(port.EndJob(error)) << error;
  EXPECT_EQ(dir.Read("job"), "first");
  ASSERT_TRUE(Send(port, "second", error)) << error;
  ASSERT_TRUE(port.EndJob(error)) << error;
  EXPECT_EQ(dir.Read("job"), "second");
  EXPECT_EQ(dir.Read("count"), "\n\n");
}

TEST(PrinterPort, RefusalsAreReportedWithTheReason) {
  std::string error;
  PrinterPort full("/dev/full");
  EXPECT_FALSE(Send(full, "x", error));
  EXPECT_NE(error.find("No space"), std::string::npos) << error;

  PrinterPort failing("|exit 3");
  error.clear();
  // The spooler may end before or after the bytes reach it; either way the
  // job does not count as printed.
  const bool sent = Send(failing, std::string(200000, 'x'), error);
  EXPECT_FALSE(sent && failing.EndJob(error));
  EXPECT_FALSE(error.empty());

  PrinterPort nowhere("/nonexistent-dir/LPT1.PRN");
  EXPECT_FALSE(Send(nowhere, "x", error));
  EXPECT_NE(error.find("/nonexistent-dir/LPT1.PRN"), std::string::npos);
}

}  // namespace
}  // namespace platform
