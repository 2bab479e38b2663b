// Find, replace and find-next.
//
// A search runs over a range of the text (the whole text up to its final
// carriage return, or the block) from SearchPos, forwards or backwards. The
// range ends and SearchPos are tracked positions, so they stay right while
// replacements and the loading of lines change the text; a match found is
// used only while the text still has the length it had when it was found.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "editcore/commands.h"
#include "platform/ending_signals.h"

namespace editcore {
namespace {

// FindFlags bits, set from the option letters and by the command.
enum FindFlag : std::uint8_t {
  kWholeWords = 1 << 0,  // W
  kNoQuery = 1 << 1,     // N
  kIgnoreCase = 1 << 2,  // U
  kGlobal = 1 << 3,      // G
  kBackwards = 1 << 4,   // B
  kLocal = 1 << 5,       // L
  kSoundsLike = 1 << 6,  // S
  kReplace = 1 << 7,
};

struct OptionLetter {
  char letter;
  std::uint8_t flag;
};
constexpr OptionLetter kOptionLetters[] = {
    {'W', kWholeWords}, {'N', kNoQuery}, {'U', kIgnoreCase}, {'G', kGlobal},
    {'B', kBackwards},  {'L', kLocal},   {'S', kSoundsLike},
};

// CharClass: each byte's consonant class for the sounds-like comparison, and
// whether it is a letter or a digit.
struct ByteClass {
  std::uint8_t cls = 9;
  bool letter = false;
  bool digit = false;
};

struct ClassRow {
  std::string_view bytes;
  std::uint8_t cls;
};

// The letters by class; Q sounds like the vowels.
constexpr ClassRow kLetterClasses[] = {
    {"AEHIOQUWYaehioquwy", 0}, {"BFPVbfpv", 1}, {"CGJKSXZcgjksxz", 2}, {"DTdt", 3}, {"Ll", 4}, {"MNmn", 5}, {"Rr", 6},
};

struct ClassRange {
  int first;
  int last;
  std::uint8_t cls;
};

// Everything that is not a letter: control bytes and bytes above 127 are
// class 9, punctuation and the space 8, the digits 7.
constexpr ClassRange kOtherClasses[] = {
    {0, 31, 9}, {32, 47, 8}, {48, 57, 7}, {58, 64, 8}, {91, 96, 8}, {123, 127, 8}, {128, 255, 9},
};

constexpr std::array<ByteClass, 256> MakeCharClass() {
  std::array<ByteClass, 256> table{};
  for (const ClassRange& range : kOtherClasses) {
    for (int b = range.first; b <= range.last; ++b) table[b] = {range.cls, false, range.cls == 7};
  }
  for (const ClassRow& row : kLetterClasses) {
    for (const char c : row.bytes) table[static_cast<std::uint8_t>(c)] = {row.cls, true, false};
  }
  return table;
}

constexpr std::array<ByteClass, 256> CharClass = MakeCharClass();

int ClassOf(std::uint8_t b) { return CharClass[b].cls; }
bool IsWordByte(std::uint8_t b) { return CharClass[b].letter || CharClass[b].digit; }

// Equal, or differing only in bit 5 while the find text's byte is a letter.
bool SameIgnoringCase(std::uint8_t wanted, std::uint8_t found) {
  return wanted == found || ((wanted ^ found) == 0x20 && CharClass[wanted].letter);
}

struct Match {
  int start;
  int end;
};

struct Search {
  const std::uint8_t* text;
  int rangeStart;
  int rangeEnd;
  std::string_view find;
  std::uint8_t flags;

  std::uint8_t Find(std::size_t i) const { return static_cast<std::uint8_t>(find[i]); }

  // The end of a match of the whole find text at p, compared byte by byte.
  std::optional<int> BytesAt(int p, bool ignoreCase) const {
    const int end = p + static_cast<int>(find.size());
    if (end > rangeEnd) return std::nullopt;
    for (std::size_t i = 0; i < find.size(); ++i) {
      const std::uint8_t found = text[p + static_cast<int>(i)];
      if (ignoreCase ? !SameIgnoringCase(Find(i), found) : Find(i) != found) return std::nullopt;
    }
    return end;
  }

  // The end of a sounds-like match at p: after the first byte, the find text
  // and the text agree class by class, where vowels and a repeat of the
  // class matched last do not count. The match takes in the bytes up to the
  // next one that would count, so that trailing vowels belong to the word.
  std::optional<int> SoundsLikeAt(int p) const {
    if (!SameIgnoringCase(Find(0), text[p])) return std::nullopt;
    int last = -1;
    const auto counts = [&last](std::uint8_t b) { return ClassOf(b) != 0 && ClassOf(b) != last; };
    std::size_t i = 1;
    int q = p + 1;
    for (;;) {
      while (i < find.size() && !counts(Find(i))) ++i;
      while (q < rangeEnd && !counts(text[q])) ++q;
      if (i == find.size()) return q;
      if (q == rangeEnd || ClassOf(text[q]) != ClassOf(Find(i))) return std::nullopt;
      last = ClassOf(Find(i));
      ++i;
      ++q;
    }
  }

  bool WholeWord(int start, int end) const {
    if (end < rangeEnd && IsWordByte(text[end])) return false;
    return !(start - 1 >= rangeStart && IsWordByte(text[start - 1]));
  }

  std::optional<Match> At(int p) const {
    if (((text[p] ^ Find(0)) & ~0x20) != 0) return std::nullopt;
    const std::optional<int> end = (flags & kSoundsLike)   ? SoundsLikeAt(p)
                                   : (flags & kIgnoreCase) ? BytesAt(p, true)
                                                           : BytesAt(p, false);
    if (!end) return std::nullopt;
    if ((flags & (kWholeWords | kSoundsLike)) && !WholeWord(p, *end)) return std::nullopt;
    return Match{p, *end};
  }

  // SearchOnce: the first match from pos in the direction of the flags.
  std::optional<Match> From(int pos) const {
    if (flags & kBackwards) {
      if (pos - 1 < rangeStart || pos - 1 >= rangeEnd) return std::nullopt;
      for (int p = pos - 1; p >= rangeStart; --p) {
        if (const auto m = At(p)) return m;
      }
    } else {
      if (pos < rangeStart || pos >= rangeEnd) return std::nullopt;
      for (int p = pos; p < rangeEnd; ++p) {
        if (const auto m = At(p)) return m;
      }
    }
    return std::nullopt;
  }
};

struct Options {
  std::uint8_t flags;
  std::uint16_t count;
};

// Digits anywhere make one decimal count; L searches the block and takes
// the place of G.
Options ReadOptions(std::string_view text, std::uint8_t flags) {
  std::uint64_t count = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      count = std::min<std::uint64_t>(count * 10 + static_cast<std::uint64_t>(c - '0'), 65535);
      continue;
    }
    for (const OptionLetter& option : kOptionLetters) {
      if (c == option.letter || c == option.letter + ('a' - 'A')) flags |= option.flag;
    }
  }
  if (flags & kLocal) flags &= static_cast<std::uint8_t>(~kGlobal);
  return {flags, static_cast<std::uint16_t>(count < 2 ? 1 : count)};
}

Search CurrentSearch(const Session& s) {
  return {s.text, s.st.SearchStart, s.st.SearchEnd, s.st.findText.Text(), s.st.FindFlags};
}

bool Backwards(const Session& s) { return (s.st.FindFlags & kBackwards) != 0; }

// Where the search goes on when a match is left as it is.
int PastMatch(const Session& s, const Match& m) { return Backwards(s) ? m.start : m.end; }

void ReplaceMatch(Session& s, const Match& m) {
  SetModified(s);
  const std::string_view with = s.st.replaceText.Text();
  const int change = static_cast<int>(with.size()) - (m.end - m.start);
  EnsureRoom(s, change);
  {
    const platform::EndingSignalsHeld held;
    if (change != 0) ResizeText(s, m.start, change);
    WriteText(s, m.start, reinterpret_cast<const std::uint8_t*>(with.data()), static_cast<int>(with.size()));
  }
  s.st.SearchPos = static_cast<std::uint16_t>(Backwards(s) ? m.start : m.start + static_cast<int>(with.size()));
  MarkWindowForRedraw(s);
  if (!KeyWaiting(s)) LoadLine(s);
}

// The cursor blinks between the text and the question until a key comes.
void BlinkUntilKey(Session& s) {
  const int questionColumn = 15;
  while (!KeyWaiting(s)) {
    for (const bool atText : {true, false}) {
      if (atText) {
        PutCursor(s);
      } else {
        s.pc.screen.cursorColumn = s.st.winColumn + questionColumn + 1;
        s.pc.screen.cursorRow = s.st.winRow + 1;
      }
      s.pc.display->Present();
      for (int i = 0; i < 4 && !KeyWaiting(s); ++i) DelayUnits(s, 100);
    }
    // Nobody watches a headless screen, and virtual time does not pass: the
    // key can only be waited for.
    if (s.pc.settings.headless || !s.pc.settings.realDelay) WaitUntilKeyWaiting(s);
  }
  PutCursor(s);
}

enum class Answer { kReplace, kSkip };

Answer AskReplace(Session& s) {
  ClearStatusLine(s);
  WriteStatus(s, "Replace (", kColourStatus);
  WriteStatus(s, "Y", kColourText);
  WriteStatus(s, "/", kColourStatus);
  WriteStatus(s, "N", kColourText);
  WriteStatus(s, "): ", kColourStatus);
  BlinkUntilKey(s);
  const std::uint8_t key = ReadKey(s);
  if (key == 21) Interrupt(s);
  if (key == 'Y' || key == 'y' || key == 25) return Answer::kReplace;
  // An extended key goes with its second byte.
  if (key == 0) ReadKey(s);
  return Answer::kSkip;
}

enum class Offer { kDone, kLookAgain };

// Handles a match when replacing; SearchPos then tells where the search goes
// on. The cursor goes to the match and its line is stored, which may change
// the text under the match (a line too long is split, trailing blanks go):
// then the match is looked for again from its start.
Offer OfferReplacement(Session& s, const Match& m) {
  const bool noQuery = (s.st.FindFlags & kNoQuery) != 0;
  if (!(noQuery && KeyWaiting(s))) {
    const int textEnd = s.in.TextEnd;
    GoToPosition(s, PastMatch(s, m));
    StoreTrimmed(s);
    if (s.in.TextEnd != textEnd) {
      if (Backwards(s)) ++s.st.SearchPos;
      return Offer::kLookAgain;
    }
    RedrawPending(s, true);
    if (!noQuery && AskReplace(s) == Answer::kSkip) {
      s.st.SearchPos = static_cast<std::uint16_t>(PastMatch(s, m));
      return Offer::kDone;
    }
  }
  ReplaceMatch(s, m);
  return Offer::kDone;
}

// ^L shows itself at the start of the status line, as a key prefix does,
// unless keys are waiting.
void ShowFindNextKeys(Session& s) {
  EngineState& st = s.st;
  if (!st.ScreenOutput || KeyWaiting(s)) return;
  constexpr std::string_view kShown = "^L";
  for (int column = 0; column < static_cast<int>(kShown.size()) && column < st.W; ++column) {
    s.pc.screen.Put(st.winColumn + column + 1, st.winRow + 1, static_cast<std::uint8_t>(kShown[column]),
                    st.colours.colour[kColourStatus]);
  }
  st.PrefixWidth = std::max(st.PrefixWidth, static_cast<int>(kShown.size()));
}

bool Repeating(const Session& s) { return (s.st.FindFlags & (kGlobal | kLocal)) != 0; }

void RunSearch(Session& s) {
  StoreTrimmed(s);
  const int cursor = CursorPosition(s);
  const Options options = ReadOptions(s.st.optionsText.Text(), s.st.FindFlags);
  s.st.FindFlags = options.flags;
  s.st.FindCount = options.count;
  const int lastLineEnd = LastLineEnd(s);
  s.st.SearchStart = 0;
  s.st.SearchEnd = static_cast<std::uint16_t>(lastLineEnd);
  if (s.st.FindFlags & kLocal) {
    s.st.SearchStart = static_cast<std::uint16_t>(std::min<int>(s.in.BlockBegin, lastLineEnd));
    s.st.SearchEnd = static_cast<std::uint16_t>(std::min<int>(s.in.BlockEnd, lastLineEnd));
  }
  // Nothing to look for: the cursor stays.
  if (s.st.findText.length == 0) return;
  int start = cursor;
  if (Repeating(s)) start = Backwards(s) ? s.st.SearchEnd : s.st.SearchStart;
  s.st.SearchPos = static_cast<std::uint16_t>(start);
  for (;;) {
    StoreTrimmed(s);
    const std::optional<Match> m = CurrentSearch(s).From(s.st.SearchPos);
    if (!m) break;
    s.st.SearchPos = static_cast<std::uint16_t>(m->start);
    if (s.st.FindFlags & kReplace) {
      if (OfferReplacement(s, *m) == Offer::kLookAgain) continue;
    } else {
      s.st.SearchPos = static_cast<std::uint16_t>(PastMatch(s, *m));
    }
    if (Repeating(s)) continue;
    if (--s.st.FindCount != 0) continue;
    GoToPosition(s, s.st.SearchPos);
    return;
  }
  GoToPosition(s, s.st.SearchPos);
  if (Repeating(s)) return;
  ShowError(s, "Search string not found");
}

}  // namespace

void CmdFind(Session& s) {
  Prompt(s, "Find", s.st.findText);
  Prompt(s, "Options", s.st.optionsText);
  s.st.FindFlags = 0;
  RunSearch(s);
}

void CmdReplace(Session& s) {
  Prompt(s, "Find", s.st.findText);
  Prompt(s, "Replace with", s.st.replaceText);
  Prompt(s, "Options", s.st.optionsText);
  s.st.FindFlags = kReplace;
  RunSearch(s);
}

void CmdFindNext(Session& s) {
  ShowFindNextKeys(s);
  s.st.FindFlags &= kReplace;
  RunSearch(s);
}

}  // namespace editcore
