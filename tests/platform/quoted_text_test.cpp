/*
 * Checks QuotedForMessage against a table: printable ASCII and valid UTF-8 stay unchanged, while
 * control characters and malformed sequences become \x and two lowercase hex digits per byte.
 */
#include "platform/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedForMessage, RepeatsTextAndEscapesWhatATerminalWouldActOn) {
  struct Case {
    std::string bytes;
    std::string quoted;
  };
  // Backslashes are not doubled, so quoted text cannot be reliably turned back into bytes. The NUL
  // case passes length 7, or the string would end at "nul".
  const Case cases[] = {
      {"printer=cups:epson", "printer=cups:epson"},
      {"K\xc3\xb6ln \xe2\x82\xac", "K\xc3\xb6ln \xe2\x82\xac"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a\tb\r\n", "a\\x09b\\x0d\\x0a"},
      {"\x7f", "\\x7f"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                     // C1 CSI
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // surrogate
      {"\xe2\x82", "\\xe2\\x82"},           // cut short
      {"C:\\LETTERS\\LOGO.PTN", "C:\\LETTERS\\LOGO.PTN"},
      {std::string("nul\0end", 7), "nul\\x00end"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::QuotedForMessage(c.bytes), c.quoted) << c.quoted;
}

}  // namespace
