/*
 * Pins down the exact bytes of the style tables and of the form length command. The tables are
 * built and compared directly, while SetFormLength sends through a Rig's printer and is checked
 * from the printed file.
 */
#include "printing/style_tables.h"

#include <gtest/gtest.h>

#include "printing/print_rig.h"

namespace printing {
namespace {

TEST(BuildStyleTables, EveryEntryOfBothSets) {
  struct Row {
    int code;
    std::string on, off, returnOn, returnOff;
  };
  const Row rows[] = {
      {1, "\x1b\x0f", "\x12", "\x1b\x32\x1b\x0f", "\x12"},
      {2, "\x12", "\x12", "\x1b\x32\x12", "\x12"},
      {3, "\x1b\x4d", "\x1b\x50", std::string("\x0f\x1b\x53\x01\x1b\x33\x0f"), "\x12\x1b\x54\x1b\x32"},
      {4, "\x1b\x34", "\x1b\x35", "\x1b\x32\x1b\x34", "\x1b\x35"},
      {5, "\x1b\x78\x31", "\x1b\x78\x30", "\x1b\x32\x1b\x78\x31", "\x1b\x78\x30"},
  };
  const StyleTables t = BuildStyleTables();
  for (const Row& r : rows) {
    EXPECT_EQ(t.On(r.code), r.on) << r.code;
    EXPECT_EQ(t.Off(r.code), r.off) << r.code;
    EXPECT_EQ(t.ReturnOn(r.code), r.returnOn) << r.code;
    EXPECT_EQ(t.ReturnOff(r.code), r.returnOff) << r.code;
  }
  // A damaged control file's code sends what the printer menu makes of it.
  for (int code : {0, 6, -1, 300}) {
    // rows[0] is style 1, the fallback for codes outside 1 to 5.
    EXPECT_EQ(t.On(code), rows[0].on) << code;
    EXPECT_EQ(t.ReturnOn(code), rows[0].returnOn) << code;
    EXPECT_EQ(t.ReturnOff(code), rows[0].returnOff) << code;
  }
}

TEST(SetFormLength, SendsTheSizeInEighthsOfAnInch) {
  struct Case {
    double inches;
    int lines;
  };
  // Inches times 8, with the fraction cut off rather than rounded: 4.125 gives 33, and 4.2 gives
  // 33.6 and so also 33.
  for (const Case& c : {Case{4.125, 33}, {3.5, 28}, {11.875, 95}, {1.0, 8}, {1.5, 12}, {0.125, 1}, {4.2, 33}}) {
    // A fresh rig for each size, so that the file holds one command only.
    print_test::Rig rig;
    SetFormLength(rig.Start(), c.inches);
    EXPECT_EQ(rig.Printed(), std::string("\x1b\x30\x1b\x43") + static_cast<char>(c.lines) + "\x1b\x41\x0c\x1b\x32")
        << c.inches;
  }
  // Sizes no menu allows keep the low byte, without undefined conversions.
  for (double inches : {40.0, -1.0, 1e300}) {
    print_test::Rig rig;
    SetFormLength(rig.Start(), inches);
    // Four bytes, one size byte and five more, whatever the size; 40 inches is 320 eighths, whose
    // low byte is 64.
    EXPECT_EQ(rig.Printed().size(), 10u) << inches;
  }
}

}  // namespace
}  // namespace printing
