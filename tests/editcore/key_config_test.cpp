// The key configuration area stands in the built executable and is read
// from there: patching its bytes in a copy of the program changes the keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "editcore/key_config.h"
#include "editor_rig.h"

namespace {

using namespace editor_test;
using testing_support::TempDir;

const std::string kMarker = "Quodline keys INSTALLATION AREA,";

// The offset of the area's marker in the executable's bytes.
std::size_t MarkerOffset(const std::string& program) {
  const std::size_t at = program.find(kMarker);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(program.find(kMarker, at + 1), std::string::npos) << "the marker is found once";
  return at;
}

// The offset of record k of a key table that starts at table.
std::size_t RecordOffset(const std::string& program, std::size_t table, int k) {
  std::size_t at = table;
  for (int i = 0; i < k; ++i) at += static_cast<std::uint8_t>(program[at]) + 1u;
  return at;
}

TEST(KeyConfigTest, AreaInTheProgramHoldsTheTables) {
  const std::string program = testing_support::ReadFile(ENGINE_PROBE);
  const std::size_t marker = MarkerOffset(program);
  const editcore::KeyConfigArea& area = editcore::InstalledKeyConfig();
  // The running program's area and the executable's bytes agree.
  ASSERT_LE(marker + sizeof area, program.size());
  EXPECT_EQ(program.compare(marker, sizeof area, reinterpret_cast<const char*>(&area), sizeof area), 0);
  const std::size_t pcKeys = marker + 33;
  const std::size_t delimiters = pcKeys + 300;
  const std::size_t ctrlKeys = delimiters + 32;
  EXPECT_EQ(program[marker + 32], 1);
  EXPECT_EQ(program.substr(pcKeys, 8), std::string("\x01\x0d\x02\x00\x4b\x02\x00\x4d", 8));
  EXPECT_EQ(program.substr(delimiters, 32), std::string("<>,[].*+-/$:=(){}^#\\';\t \0AAAAAAA", 32));
  EXPECT_EQ(program.substr(ctrlKeys, 6), std::string("\x01\x0d\x01\x13\x01\x04", 6));
  EXPECT_EQ(program.substr(RecordOffset(program, ctrlKeys, 50), 3), "\x02\x0b\x04");                // ^K D
  EXPECT_EQ(program.substr(RecordOffset(program, ctrlKeys, 17), 4), "\x01\x15\x01\x1e");            // ^U, ^^
  EXPECT_EQ(program.substr(RecordOffset(program, pcKeys, 17), 3), std::string("\x02\x00\x0e", 3));  // Alt+BS
  EXPECT_EQ(program[RecordOffset(program, ctrlKeys, 63)], 0);
  EXPECT_EQ(program[RecordOffset(program, pcKeys, 63)], 0);
}

struct PatchCase {
  const char* name;
  bool patched;
  std::string saved;
};

TEST(KeyConfigTest, PatchedProgramReadsItsNewKeys) {
  TempDir dir;
  std::string program = testing_support::ReadFile(ENGINE_PROBE);
  const std::size_t ctrlKeys = MarkerOffset(program) + 33 + 300 + 32;
  // Delete line (command 30) moves from ^Y to ^B.
  const std::size_t record = RecordOffset(program, ctrlKeys, 30);
  ASSERT_EQ(program.substr(record, 2), "\x01\x19");
  const std::string patchedPath = dir.File("patched_probe");
  std::string patched = program;
  patched[record + 1] = '\x02';
  testing_support::WriteFile(patchedPath, patched);
  chmod(patchedPath.c_str(), 0755);

  const std::string keys = "\x02" + kEndEdit;  // ^B, ^K D
  const PatchCase cases[] = {{"as built", false, "one\r\ntwo\r\n\x1a"}, {"patched", true, "two\r\n\x1a"}};
  for (const PatchCase& c : cases) {
    dir.Write("LOGO.PTN", "one\r\ntwo\r\n\x1a");
    const auto result =
        testing_support::RunHeadless(dir, {"LOGO.PTN"}, keys, {}, c.patched ? patchedPath : std::string(ENGINE_PROBE));
    EXPECT_EQ(result.exitCode, 0) << c.name << result.stderrText;
    EXPECT_EQ(dir.Read("LOGO.PTN"), c.saved) << c.name;
  }
}

}  // namespace
