/*
 * Feeds terminal bytes to a KeyDecoder and compares the keystrokes that come out, each a character
 * and a scan code. Feed takes the bytes, Expire reports that no more came within the timeout,
 * HasKey and NextKey drain the decoded keys, and Waiting tells whether bytes are still held back
 * as a possible start of something longer. The plain tables go through RunCases, which plays each
 * case as written and again one byte at a time. Other tests drive the decoder directly for pastes,
 * very long input, added sequences and the moments when bytes are held.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace platform {
// GoogleTest finds this printer by argument-dependent lookup, so it has to be in the namespace of
// Keystroke. The casts to int make the fields print as numbers rather than as raw characters.
void PrintTo(const Keystroke& key, std::ostream* out) { *out << int(key.ch) << ',' << int(key.scan); }
}  // namespace platform

namespace {

using platform::Keystroke;

// An extended key has character 0 and is known by its scan code alone: Ext(72) is cursor up.
Keystroke Ext(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }
// An ordinary key carries both values, as in Ch('a', 30). Characters that come from UTF-8 input
// have scan code 0, as in Ch(130, 0).
Keystroke Ch(int ch, int scan) { return {static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(scan)}; }

struct Case {
  const char* name;
  std::vector<std::string> reads;  // what each read(2) returned
  bool expire;                     // no further byte came within the timeout
  std::vector<Keystroke> keys;
};

// All reads are fed before a key is taken, so state held at the end of one read has to survive
// into the next. Expire comes before the draining loop because a lone ESC turns into a key only
// then.
std::vector<Keystroke> Decode(platform::KeyDecoder& decoder, const Case& c) {
  for (const std::string& bytes : c.reads) decoder.Feed(bytes);
  if (c.expire) decoder.Expire();
  std::vector<Keystroke> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  return keys;
}

// The same bytes one at a time: the keys must not depend on how the
// terminal's input was split into reads.
Case ByteByByte(const Case& c) {
  Case single = c;
  single.reads.clear();
  for (const std::string& bytes : c.reads) {
    // The count and character form keeps a zero byte, which the ctrl+space case needs; building
    // the string from a C string would lose it.
    for (char byte : bytes) single.reads.emplace_back(1, byte);
  }
  return single;
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (const Case& form : {c, ByteByByte(c)}) {
      // Each form gets its own decoder, so bytes held after one run cannot change the next.
      platform::KeyDecoder decoder;
      // The count differs when some read had more than one byte: one read of ESC [ A becomes
      // three. It only chooses the label in the failure message.
      const bool split = form.reads.size() != c.reads.size();
      EXPECT_EQ(Decode(decoder, form), c.keys) << c.name << (split ? " byte by byte" : "");
      EXPECT_FALSE(decoder.Waiting()) << c.name << ": bytes left held";
    }
  }
}

// Terminals send different bytes for the same key. Home comes as ESC [ H, ESC O H, ESC [ 1 ~ or
// ESC [ 7 ~, and each has to end as scan code 71.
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

// A modifier moves a function key to another block of scan codes: F1 is 59, with shift 84, with
// ctrl 94 and with alt 104, and F10 is 68, 93, 103 and 113. F11 and F12 stand apart at 133 and
// 134. In the xterm forms the number after the semicolon is 2 for shift, 3 for alt and 5 for ctrl.
// The numbers before the tilde have gaps: 15 is F5 but 17 is F6.
TEST(KeyDecoder, FunctionKeys) {
  // clang-format off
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
  // clang-format on
}

// The ctrl codes have no fixed distance from the plain ones: left goes from 75 to 115, right from
// 77 to 116, up from 72 to 141. The rxvt forms put the modifier in the last byte, ^ for ctrl and $
// for shift. A lower-case arrow letter means ctrl after ESC O but shift after ESC [, and a second
// ESC in front means alt.
TEST(KeyDecoder, CtrlCursorKeys) {
  // clang-format off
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
  // clang-format on
}

// One ESC byte may be the Escape key, alt in front of a key, or the start of a sequence, and only
// the next byte or the timeout settles it. ESC [ becomes alt+[ at the timeout, while ESC [ 1 ; is
// dropped. Alt with a letter keeps the scan code and loses the character, so ESC q and ESC Q both
// give 16. Some literals are split, as in "\x1b" "a", because a hex escape takes in every hex
// digit that follows it.
TEST(KeyDecoder, EscapeAltAndTimeouts) {
  // clang-format off
  RunCases({
      {"alt letters", {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm"}, false,
       {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50)}},
      {"alt with shift", {"\x1bQ"}, false, {Ext(16)}},
      {"alt digits", {"\x1b" "4\x1b" "8\x1b-\x1b="}, false, {Ext(123), Ext(127), Ext(130), Ext(131)}},
      {"alt digits of function keys", {"\x1b" "1\x1b" "2\x1b" "3\x1b" "9\x1b" "0"}, false,
       {Ext(59), Ext(60), Ext(61), Ext(67), Ext(68)}},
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
      {"unknown sequences are swallowed", {"\x1b[?1;2cz\x1b[E\x1b[201~"}, false, {Ch('z', 44)}},
  });
  // clang-format on
}

// Pasted keys with their mark, and the keys typed after the paste.
struct PasteCase {
  const char* name;
  std::vector<std::string> reads;
  bool expire;
  std::vector<std::pair<Keystroke, bool>> keys;  // the key, and whether it was pasted
  // True for input without a complete end mark: the timeout alone does not end a paste.
  bool stillPasting;
};

// Inside a paste the ESC byte is dropped and the rest of a sequence is kept as text, so ESC [ A
// gives the characters [ and A instead of cursor up. CR LF counts as one Enter, while CR CR gives
// two. The same ESC [ A after the end mark is a key again.
TEST(KeyDecoder, BracketedPasteIsText) {
  // Pasted line ends and tabs have the same values as the typed keys, so only the flag beside them
  // tells the two apart.
  const Keystroke enter = Ch(13, 28), tab = Ch(9, 15);
  // clang-format off
  const PasteCase cases[] = {
      {"line ends and tabs", {"\x1b[200~a\r\nb\nc\r\r\td\x1b[201~x"}, false,
       {{Ch('a', 30), true}, {enter, true}, {Ch('b', 48), true}, {enter, true}, {Ch('c', 46), true}, {enter, true},
        {enter, true}, {tab, true}, {Ch('d', 32), true}, {Ch('x', 45), false}},
       false},
      {"sequences inside are their text", {"\x1b[200~\x1b[A\x1bOP\x1b" "1\x1b[201~\x1b[A"}, false,
       {{Ch('[', 26), true}, {Ch('A', 30), true}, {Ch('O', 24), true}, {Ch('P', 25), true}, {Ch('1', 2), true},
        {Ext(72), false}},
       false},
      {"control bytes are dropped", {"\x1b[200~a\x03\x1a\x7f\x08\x1b\x1b" "b\x1b[201~"}, false,
       {{Ch('a', 30), true}, {Ch('b', 48), true}}, false},
      {"a paste start inside is text", {"\x1b[200~\x1b[200~\x1b[201~"}, false,
       {{Ch('[', 26), true}, {Ch('2', 3), true}, {Ch('0', 11), true}, {Ch('0', 11), true}, {Ch('~', 41), true}},
       false},
      {"end mark split across reads", {"\x1b[200~\xc3", "\xa9\x1b[2", "01", "~z"}, false,
       {{Ch(130, 0), true}, {Ch('z', 44), false}}, false},
      {"a part of the end mark at the timeout is text", {"\x1b[200~a\x1b[20"}, true,
       {{Ch('a', 30), true}, {Ch('[', 26), true}, {Ch('2', 3), true}, {Ch('0', 11), true}}, true},
  };
  // clang-format on
  for (const PasteCase& c : cases) {
    platform::KeyDecoder decoder;
    for (const std::string& bytes : c.reads) decoder.Feed(bytes);
    // Bytes held as a possible end mark become text here: ESC [ 2 0 gives [, 2 and 0, with the ESC
    // dropped.
    if (c.expire) decoder.Expire();
    std::vector<std::pair<Keystroke, bool>> keys;
    while (decoder.HasKey()) {
      // The flag belongs to the key at the front of the queue, so it has to be read before NextKey
      // removes that key. A separate statement fixes the order, which two arguments of one call
      // would not.
      const bool pasted = decoder.NextKeyPasted();
      keys.emplace_back(decoder.NextKey(), pasted);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(decoder.Pasting(), c.stillPasting) << c.name;
    EXPECT_FALSE(decoder.Waiting()) << c.name;
  }
}

TEST(KeyDecoder, APasteWithoutItsEndCanBeGivenUp) {
  platform::KeyDecoder decoder;
  // The last three bytes could be the start of the end mark, so the decoder is holding them when
  // the paste is given up.
  decoder.Feed("\x1b[200~a\x1b[2");
  ASSERT_TRUE(decoder.Pasting());
  // EndPaste releases the held bytes as pasted text, [ and 2, and goes back to decoding keys. The
  // ESC [ A fed next is therefore cursor up and not marked as pasted.
  decoder.EndPaste();
  EXPECT_FALSE(decoder.Pasting());
  decoder.Feed("\x1b[A");
  std::vector<std::pair<Keystroke, bool>> keys;
  while (decoder.HasKey()) {
    const bool pasted = decoder.NextKeyPasted();
    keys.emplace_back(decoder.NextKey(), pasted);
  }
  EXPECT_EQ(keys, (std::vector<std::pair<Keystroke, bool>>{
                      {Ch('a', 30), true}, {Ch('[', 26), true}, {Ch('2', 3), true}, {Ext(72), false}}));
}

// A stuck key, line noise or a paste: far more bytes than any key has. The
// decoder takes time in proportion to them (a decoder that rescans what it
// holds needs minutes here) and holds no more than one key's worth.
std::string Repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(KeyDecoder, LongRunsAreDecodedInTimeProportionalToTheirLength) {
  struct LongCase {
    const char* name;
    std::string input;
    std::size_t keys;
    Keystroke last;
  };
  const std::string escapes(100'000, '\x1b');
  // In the second case the input has 100,001 ESC bytes. The last two belong to alt+up, which
  // leaves 99,999 Escape keys and one Ext(152), 100,000 in all. In the third the A ends the
  // overlong sequence, so x is the only key.
  const LongCase cases[] = {
      {"escapes", escapes, 100'000, Ch(27, 1)},
      {"escapes before rxvt's alt+up", escapes + "\x1b[A", 100'000, Ext(152)},
      {"a sequence with a megabyte of digits is dropped", "\x1b[" + std::string(1'000'000, '1') + "Ax", 1, Ch('x', 45)},
      {"a long sequence ends at its final byte", "\x1bO" + std::string(100, ';') + "\x1b[B", 1, Ext(80)},
      {"many starts of sequences", Repeated("\x1b[", 100'000), 100'000, Ext(26)},
  };
  for (const LongCase& c : cases) {
    // Whole input and single bytes find different costs: work repeated inside one Feed, and work
    // repeated on every call of it.
    for (const std::size_t piece : {c.input.size(), std::size_t{1}}) {
      const auto start = std::chrono::steady_clock::now();
      platform::KeyDecoder decoder;
      std::size_t count = 0;
      Keystroke last;
      for (std::size_t at = 0; at < c.input.size(); at += piece) {
        decoder.Feed(std::string_view(c.input).substr(at, piece));
        // Keys are drained after each Feed and only the count and the latest key are kept, so the
        // test itself stores no long list.
        for (; decoder.HasKey(); ++count) last = decoder.NextKey();
      }
      // Input that ends in ESC or ESC [ still has bytes held at this point. Without Expire those
      // cases would come out short of 100,000 keys.
      decoder.Expire();
      for (; decoder.HasKey(); ++count) last = decoder.NextKey();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(count, c.keys) << c.name << " in pieces of " << piece;
      EXPECT_EQ(last, c.last) << c.name;
      EXPECT_FALSE(decoder.Waiting());
      EXPECT_LT(seconds, 10.0) << c.name << " in pieces of " << piece;
    }
  }
}

TEST(KeyDecoder, ASequenceLongerThanAnyKeyIsNotHeld) {
  platform::KeyDecoder decoder;
  decoder.Feed("\x1b[1;");
  EXPECT_TRUE(decoder.Waiting());
  // Together with the four bytes already held this goes over the limit, so the decoder lets go of
  // the bytes and stops waiting.
  decoder.Feed(std::string(platform::KeyDecoder::kMaxSequence, '5'));
  EXPECT_FALSE(decoder.Waiting());
  // The rest of the given-up sequence is still swallowed up to its final byte, the first D.
  // Otherwise 5;5D would show up as typed characters. The next ESC [ D is a sequence of its own
  // and gives the only key.
  decoder.Feed("5;5D\x1b[D");
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), Ext(75));
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, LoneEscapeIsHeldUntilItExpires) {
  platform::KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Waiting());
  // Neither of the first two bytes may give a key yet, or ESC [ B would come out as Escape or
  // alt+[ followed by text instead of cursor down.
  decoder.Feed("[");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("B");
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), Ext(80));
  EXPECT_FALSE(decoder.Waiting());
}

// A control character keeps the scan code of its letter: ^C is 3 with 46, the code of c. Bytes
// 0x7F and 8 both mean Backspace. Shift changes the character but not the scan code, so 1 and !
// both have 2. The zero byte is built with a count because a literal would end at it and give an
// empty string.
TEST(KeyDecoder, ControlAndOrdinaryCharacters) {
  // clang-format off
  RunCases({
      {"enter backspace tab", {"\r\x7f\b\t"}, false, {Ch(13, 28), Ch(8, 14), Ch(8, 14), Ch(9, 15)}},
      {"^C ^S ^Q ^Z ^A", {"\x03\x13\x11\x1a\x01"}, false,
       {Ch(3, 46), Ch(19, 31), Ch(17, 16), Ch(26, 44), Ch(1, 30)}},
      {"ctrl space", {std::string(1, '\0')}, false, {Ext(3)}},
      {"letters digits punctuation", {"aA1 /!"}, false,
       {Ch('a', 30), Ch('A', 30), Ch('1', 2), Ch(' ', 57), Ch('/', 53), Ch('!', 2)}},
  });
  // clang-format on
}

// Keypad keys give the same characters as the main keys but mostly other scan codes: 1 is 79 here
// and 2 on the top row. The digits share their codes with the cursor keys, as 7 does with Home at
// 71. The final letters p to y follow the digits 0 to 9 in order, while the scan codes do not.
TEST(KeyDecoder, KeypadInKeypadTransmitMode) {
  // clang-format off
  RunCases({
      {"enter", {"\x1bOM"}, false, {Ch(13, 28)}},
      {"enter with shift", {"\x1bO2M"}, false, {Ch(13, 28)}},
      {"digits", {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"}, false,
       {Ch('0', 82), Ch('1', 79), Ch('2', 80), Ch('3', 81), Ch('4', 75), Ch('5', 76), Ch('6', 77), Ch('7', 71),
        Ch('8', 72), Ch('9', 73)}},
      {"operators", {"\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo"}, false,
       {Ch('.', 83), Ch('+', 78), Ch('-', 74), Ch('*', 55), Ch('/', 53)}},
      {"vt220 comma and equals", {"\x1bOl\x1bOX"}, false, {Ch(',', 51), Ch('=', 13)}},
      {"cursor keys", {"\x1bOA\x1bOD\x1bOH\x1bOF\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, false,
       {Ext(72), Ext(75), Ext(71), Ext(79), Ext(82), Ext(83), Ext(73), Ext(81)}},
  });
  // clang-format on
}

// A complete character becomes its code page 437 byte, so C3 A9 gives 130. If C3 is followed by a
// byte that cannot continue it, only C3 is lost and the "(" is still read as a key. A character
// cut off by the timeout gives no key, unlike a complete one without a code, which gives
// kUnrepresentableKey.
TEST(KeyDecoder, Utf8BecomesCodePage437) {
  // clang-format off
  RunCases({
      {"accented letters", {"\xc3\xa9\xc3\xbc\xc3\xb1"}, false, {Ch(130, 0), Ch(129, 0), Ch(164, 0)}},
      {"box and symbol", {"\xe2\x94\x82\xc2\xa3"}, false, {Ch(179, 0), Ch(156, 0)}},
      {"split character", {"\xc3", "\xa9"}, false, {Ch(130, 0)}},
      {"characters the code page lacks are told apart",
       {"\xe2\x82\xac" "a\xf0\x9f\x98\x80\xe2\x8c\x82"},
       false,
       {platform::kUnrepresentableKey, Ch('a', 30), platform::kUnrepresentableKey, platform::kUnrepresentableKey}},
      {"invalid bytes are dropped", {"\xff\x80\xc3(b"}, false, {Ch('(', 10), Ch('b', 48)}},
      {"incomplete character at the timeout", {"\xe2\x94"}, true, {}},
  });
  // clang-format on
}

TEST(KeyDecoder, TerminfoSequencesOnlyFillGaps) {
  platform::KeyDecoder decoder;
  decoder.AddSequence("\x1b[99~", Ext(63));
  decoder.AddSequence("\x1bOP", Ext(99));  // known already: stays F1
  decoder.AddSequence("\x1b[[Z", Ext(134));
  decoder.AddSequence("x", Ext(99));  // not an escape sequence: ignored
  // ESC [ [ begins the added sequence as well as the Linux console's F1 to F5, so it has to be
  // held until the Z arrives.
  decoder.Feed("\x1b[99~\x1bOP\x1b[[");
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("Zx");
  std::vector<Keystroke> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  EXPECT_EQ(keys, (std::vector<Keystroke>{Ext(63), Ext(59), Ext(134), Ch('x', 45)}));
}

// Shift+Home has no code of its own and gives the plain 71. When two modifiers are held one of
// them decides: ctrl+shift+left gives the ctrl code 115, and alt+ctrl+F12 gives the alt code 140.
TEST(KeyDecoder, NamedKeystrokeFallsBackToThePlainKey) {
  EXPECT_EQ(platform::NamedKeystroke(platform::NamedKey::kHome, platform::kShift), Ext(71));
  EXPECT_EQ(platform::NamedKeystroke(platform::NamedKey::kLeft, platform::kCtrl | platform::kShift), Ext(115));
  EXPECT_EQ(platform::NamedKeystroke(platform::NamedKey::kF12, platform::kAlt | platform::kCtrl), Ext(140));
}

}  // namespace
