#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextCodec, OnlyValidUtf8WithAMultiByteSequenceIsUtf8) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"", TextEncoding::Cp437},
      {"plain ASCII\r\n", TextEncoding::Cp437},
      {"\xEF\xBB\xBF", TextEncoding::Utf8},
      // clang-format off
      {"K\xC3\xB6ln \xE2\x80\x93 \xE2\x80\x9E" "Zitat\xE2\x80\x9C", TextEncoding::Utf8},
      {"\xF0\x9F\x98\x80", TextEncoding::Utf8},
      {"\xF4\x8F\xBF\xBF", TextEncoding::Utf8},
      // Code page 437 text that is no UTF-8.
      {"Gr\x81\xE1" "e", TextEncoding::Cp437},
      // clang-format on
      {"\xDB\xDB\xB0", TextEncoding::Cp437},
      // Overlong forms, surrogates, past U+10FFFF, cut short, a lone
      // continuation byte.
      {"\xC0\xAF", TextEncoding::Cp437},
      {"\xE0\x80\xAF", TextEncoding::Cp437},
      {"\xF0\x80\x80\xAF", TextEncoding::Cp437},
      {"\xED\xA0\x80", TextEncoding::Cp437},
      {"\xF4\x90\x80\x80", TextEncoding::Cp437},
      {"\xF5\x80\x80\x80", TextEncoding::Cp437},
      {"ok \xC3\xA9 \xE2\x82", TextEncoding::Cp437},
      {"\x80", TextEncoding::Cp437},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectEncoding(c.bytes), c.encoding) << testing::PrintToString(c.bytes);
}

TEST(TextCodec, ACheckFedInPiecesJudgesAsAWhole) {
  const std::string text = "\xE2\x96\x88\xE2\x96\x91 caf\xC3\xA9";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Utf8Check check;
    check.Feed(text.substr(0, cut));
    check.Feed(text.substr(cut));
    EXPECT_EQ(check.Verdict(), TextEncoding::Utf8) << cut;
  }
}

TEST(TextCodec, EveryCodePageByteComesBackFromItsText) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = Cp437ToText(all);
  EXPECT_EQ(CharacterCount(text), 256u);
  EXPECT_EQ(DetectEncoding(text), TextEncoding::Utf8);
  std::string back;
  ASSERT_TRUE(TextToCp437(text, back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(TextForScreen(text), all);
  // Control bytes stay themselves; the upper half becomes its characters.
  // clang-format off
  EXPECT_EQ(Cp437ToText("\x1b" "E\x0c"), "\x1b" "E\x0c");
  // clang-format on
  EXPECT_EQ(Cp437ToText("\x81\xDB\xFF"), "\xC3\xBC\xE2\x96\x88\xC2\xA0");
}

TEST(TextCodec, CharactersOutsideTheCodePageHaveNoByte) {
  // The pictures of control bytes are no characters of the code page's text:
  // a smiley or a house in a UTF-8 file is not byte 1 or 127.
  for (const std::string text : {"\xE2\x82\xAC", "\xC3\x98", "\xE2\x80\x9E", "\xE2\x98\xBA", "\xE2\x8C\x82"}) {
    std::string out;
    EXPECT_FALSE(TextToCp437("a" + text, out)) << testing::PrintToString(text);
    EXPECT_EQ(TextForScreen("a" + text + "b"), "a?b");
  }
}

TEST(TextCodec, CharactersAreCountedAndCutWhole) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  EXPECT_EQ(CharacterCount(text), 5u);
  EXPECT_EQ(PrefixBytes(text, 0), 0u);
  EXPECT_EQ(PrefixBytes(text, 2), 3u);
  EXPECT_EQ(PrefixBytes(text, 4), 10u);
  EXPECT_EQ(PrefixBytes(text, 9), text.size());
  std::size_t pos = 0;
  std::u32string chars;
  while (pos < text.size()) chars += NextCharacter(text, pos);
  EXPECT_EQ(chars, U"a\u00E9\u20AC\U0001F600z");
  // clang-format off
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "a\xC3\xA9"), "a\xC3\xA9");
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "\xFF"), "\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90\xC2\xA0");
  // clang-format on
}

}  // namespace
}  // namespace platform
