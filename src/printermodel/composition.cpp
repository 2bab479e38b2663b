#include "printermodel/composition.h"

#include <utf8proc.h>

#include <array>
#include <vector>

#include "platform/text_codec.h"

namespace printer {
namespace {

// Marks after one character that go into its composition; the rest are
// passed over unread, so that a text of nothing but marks costs no more
// than its length (Unicode's stream-safe text allows 30 in a row).
constexpr std::size_t kMostComposedMarks = 30;

// Longest full canonical decomposition of one character is four.
constexpr utf8proc_ssize_t kDecompositionRoom = 8;

bool HasCanonicalDecomposition(char32_t cp) {
  std::array<utf8proc_int32_t, kDecompositionRoom> parts{};
  int boundClass = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), parts.data(), parts.size(),
                                                     UTF8PROC_DECOMPOSE, &boundClass);
  return n != 1 || static_cast<char32_t>(parts[0]) != cp;
}

// The NFC of a character and its marks: its first character.
char32_t ComposedHead(std::string_view cluster) {
  // A letter and a few marks fit the room on the stack.
  std::array<utf8proc_int32_t, 64> room{};
  std::vector<utf8proc_int32_t> more;
  const std::size_t needed = cluster.size() * 4 + kDecompositionRoom;
  if (needed > room.size()) more.resize(needed);
  utf8proc_int32_t* points = more.empty() ? room.data() : more.data();
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(cluster.data());
  const utf8proc_ssize_t n = utf8proc_decompose(bytes, static_cast<utf8proc_ssize_t>(cluster.size()), points,
                                                static_cast<utf8proc_ssize_t>(needed),
                                                static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
  if (n <= 0) {
    // Decoded text is valid UTF-8; should utf8proc refuse it all the same,
    // the character stands as it is.
    std::size_t pos = 0;
    return platform::NextCharacter(cluster, pos);
  }
  utf8proc_normalize_utf32(points, n, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  return static_cast<char32_t>(points[0]);
}

}  // namespace

bool IsCombiningMark(char32_t cp) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

char32_t NextComposedCharacter(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const char32_t first = platform::NextCharacter(text, pos);
  // Marks are beyond ASCII: an ASCII byte next means none follows.
  if (pos == text.size() || static_cast<unsigned char>(text[pos]) < 0x80) {
    if (first < 0x80 || !HasCanonicalDecomposition(first)) return first;
    return ComposedHead(text.substr(start, pos - start));
  }
  std::size_t composedEnd = pos;
  std::size_t marks = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!IsCombiningMark(platform::NextCharacter(text, next))) break;
    pos = next;
    if (++marks <= kMostComposedMarks) composedEnd = pos;
  }
  if (marks == 0 && (first < 0x80 || !HasCanonicalDecomposition(first))) return first;
  return ComposedHead(text.substr(start, composedEnd - start));
}

char32_t BaseLetter(char32_t cp) {
  std::array<utf8proc_int32_t, kDecompositionRoom> parts{};
  int boundClass = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), parts.data(), parts.size(),
                                                     UTF8PROC_DECOMPOSE, &boundClass);
  return n >= 1 ? static_cast<char32_t>(parts[0]) : cp;
}

}  // namespace printer
