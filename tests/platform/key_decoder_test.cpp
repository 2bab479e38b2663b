#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform {
void PrintTo(const Keystroke& key, std::ostream* out) { *out << int(key.ch) << ',' << int(key.scan); }
}  // namespace platform

namespace {

using platform::Keystroke;

Keystroke Ext(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }
Keystroke Ch(int ch, int scan) { return {static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(scan)}; }

struct Case {
  const char* name;
  std::vector<std::string> reads;  // what each read(2) returned
  bool expire;                     // no further byte came within the timeout
  std::vector<Keystroke> keys;
};

std::vector<Keystroke> Decode(platform::KeyDecoder& decoder, const Case& c) {
  for (const std::string& bytes : c.reads) decoder.Feed(bytes);
  if (c.expire) decoder.Expire();
  std::vector<Keystroke> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  return keys;
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    platform::KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c), c.keys) << c.name;
    EXPECT_FALSE(decoder.Waiting()) << c.name << ": bytes left held";
  }
}

TEST(KeyDecoder, CursorAndEditingKeysOfEveryTerminalFamily) {
  RunCases({
      {"xterm up", {"\x1b[A"}, false, {Ext(72)}},
      {"application up", {"\x1bOA"}, false, {Ext(72)}},
      {"down left right", {"\x1b[B\x1b[D\x1bOC"}, false, {Ext(80), Ext(75), Ext(77)}},
      {"xterm home end", {"\x1b[H\x1b[F"}, false, {Ext(71), Ext(79)}},
      {"application home end", {"\x1bOH\x1bOF"}, false, {Ext(71), Ext(79)}},
      {"vt220/tmux/linux home end", {"\x1b[1~\x1b[4~"}, false, {Ext(71), Ext(79)}},
      {"rxvt home end", {"\x1b[7~\x1b[8~"}, false, {Ext(71), Ext(79)}},
      {"ins del pgup pgdn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, false, {Ext(82), Ext(83), Ext(73), Ext(81)}},
      {"shift-tab", {"\x1b[Z"}, false, {Ext(15)}},
      {"shift+arrow is the arrow", {"\x1b[1;2A"}, false, {Ext(72)}},
  });
}

TEST(KeyDecoder, FunctionKeys) {
  RunCases({
      {"xterm/VTE/kitty F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, false, {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"F5-F10", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, false,
       {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
      {"F11 F12", {"\x1b[23~\x1b[24~"}, false, {Ext(133), Ext(134)}},
      {"rxvt/vt220 F1-F5", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, false, {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, false,
       {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
      {"shift F1 F5 F12", {"\x1b[1;2P\x1b[15;2~\x1b[24;2~"}, false, {Ext(84), Ext(88), Ext(136)}},
      {"old xterm shift F1", {"\x1bO2P"}, false, {Ext(84)}},
      {"kitty shift F3", {"\x1b[13;2~"}, false, {Ext(86)}},
      {"linux/rxvt shift F3 F10", {"\x1b[25~\x1b[34~"}, false, {Ext(86), Ext(93)}},
      {"ctrl F1 F5 F10", {"\x1b[1;5P\x1b[15;5~\x1b[21;5~"}, false, {Ext(94), Ext(98), Ext(103)}},
      {"alt F1 F10", {"\x1b[1;3P\x1b[21;3~"}, false, {Ext(104), Ext(113)}},
      {"rxvt ctrl F1", {"\x1b[11^"}, false, {Ext(94)}},
  });
}

TEST(KeyDecoder, CtrlCursorKeys) {
  RunCases({
      {"xterm ctrl arrows", {"\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B"}, false,
       {Ext(115), Ext(116), Ext(141), Ext(145)}},
      {"xterm ctrl home end pgup pgdn", {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"}, false,
       {Ext(119), Ext(117), Ext(132), Ext(118)}},
      {"old xterm ctrl left", {"\x1b[5D"}, false, {Ext(115)}},
      {"rxvt ctrl arrows", {"\x1bOd\x1bOc\x1bOa\x1bOb"}, false, {Ext(115), Ext(116), Ext(141), Ext(145)}},
      {"rxvt ctrl home end pgup pgdn", {"\x1b[7^\x1b[8^\x1b[5^\x1b[6^"}, false,
       {Ext(119), Ext(117), Ext(132), Ext(118)}},
      {"rxvt shift arrow and shift ins", {"\x1b[a\x1b[2$"}, false, {Ext(72), Ext(82)}},
      {"alt arrow", {"\x1b[1;3D"}, false, {Ext(155)}},
      {"rxvt alt arrow", {"\x1b\x1b[A"}, false, {Ext(152)}},
  });
}

TEST(KeyDecoder, EscapeAltAndTimeouts) {
  RunCases({
      {"alt letters", {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm"}, false,
       {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50)}},
      {"alt with shift", {"\x1bQ"}, false, {Ext(16)}},
      {"alt digits", {"\x1b" "1\x1b" "9\x1b" "0\x1b-"}, false, {Ext(120), Ext(128), Ext(129), Ext(130)}},
      {"alt key then a key", {"\x1bxy"}, false, {Ext(45), Ch('y', 21)}},
      {"lone escape after the timeout", {"\x1b"}, true, {Ch(27, 1)}},
      {"escape twice", {"\x1b\x1b"}, true, {Ch(27, 1), Ch(27, 1)}},
      {"escape then a control key", {"\x1b\x03"}, false, {Ch(27, 1), Ch(3, 46)}},
      {"alt [ after the timeout", {"\x1b["}, true, {Ext(26)}},
      {"alt O after the timeout", {"\x1bO"}, true, {Ext(24)}},
      {"truncated sequence is dropped", {"\x1b[1;"}, true, {}},
      {"split sequence", {"\x1b", "[1;", "5D"}, false, {Ext(115)}},
      {"split linux F1", {"\x1b[", "[", "A"}, false, {Ext(59)}},
      {"sequence then text in one read", {"\x1b[Ax"}, false, {Ext(72), Ch('x', 45)}},
      {"unknown sequences are swallowed", {"\x1b[200~\x1b[?1;2cz\x1b[E"}, false, {Ch('z', 44)}},
  });
}

TEST(KeyDecoder, LoneEscapeIsHeldUntilItExpires) {
  platform::KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("[");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("B");
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), Ext(80));
  EXPECT_FALSE(decoder.Waiting());
}

TEST(KeyDecoder, ControlAndOrdinaryCharacters) {
  RunCases({
      {"enter backspace tab", {"\r\x7f\b\t"}, false, {Ch(13, 28), Ch(8, 14), Ch(8, 14), Ch(9, 15)}},
      {"^C ^S ^Q ^Z ^A", {"\x03\x13\x11\x1a\x01"}, false,
       {Ch(3, 46), Ch(19, 31), Ch(17, 16), Ch(26, 44), Ch(1, 30)}},
      {"ctrl space", {std::string(1, '\0')}, false, {Ext(3)}},
      {"letters digits punctuation", {"aA1 /!"}, false,
       {Ch('a', 30), Ch('A', 30), Ch('1', 2), Ch(' ', 57), Ch('/', 53), Ch('!', 2)}},
      {"keypad in application mode", {"\x1bOq\x1bOM"}, false, {Ch('1', 2), Ch(13, 28)}},
  });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  RunCases({
      {"accented letters", {"\xc3\xa9\xc3\xbc\xc3\xb1"}, false, {Ch(130, 0), Ch(129, 0), Ch(164, 0)}},
      {"box and symbol", {"\xe2\x94\x82\xc2\xa3"}, false, {Ch(179, 0), Ch(156, 0)}},
      {"split character", {"\xc3", "\xa9"}, false, {Ch(130, 0)}},
      {"unmappable characters are dropped", {"\xe2\x82\xac" "a\xf0\x9f\x98\x80"}, false, {Ch('a', 30)}},
      {"invalid bytes are dropped", {"\xff\x80\xc3(b"}, false, {Ch('(', 10), Ch('b', 48)}},
      {"incomplete character at the timeout", {"\xe2\x94"}, true, {}},
  });
}

TEST(KeyDecoder, TerminfoSequencesOnlyFillGaps) {
  platform::KeyDecoder decoder;
  decoder.AddSequence("\x1b[99~", Ext(63));
  decoder.AddSequence("\x1bOP", Ext(99));  // known already: stays F1
  decoder.AddSequence("\x1b[[Z", Ext(134));
  decoder.AddSequence("x", Ext(99));  // not an escape sequence: ignored
  decoder.Feed("\x1b[99~\x1bOP\x1b[[");
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("Zx");
  std::vector<Keystroke> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  EXPECT_EQ(keys, (std::vector<Keystroke>{Ext(63), Ext(59), Ext(134), Ch('x', 45)}));
}

TEST(KeyDecoder, NamedKeystrokeFallsBackToThePlainKey) {
  EXPECT_EQ(platform::NamedKeystroke(platform::NamedKey::kHome, platform::kShift), Ext(71));
  EXPECT_EQ(platform::NamedKeystroke(platform::NamedKey::kLeft, platform::kCtrl | platform::kShift), Ext(115));
  EXPECT_EQ(platform::NamedKeystroke(platform::NamedKey::kF12, platform::kAlt | platform::kCtrl), Ext(140));
}

}  // namespace
