/*
 * Turns vCard text into cards in stages: physical lines are unfolded into one content line, which
 * is split into name, parameters and value, then decoded to UTF-8, and only then split at its
 * separators and unescaped. The reader's Feed holds back a content line until the next physical
 * line shows that it is finished, so a card's end is reported one call late, and Finish must be
 * called to read the last line. The card, its nesting depth and its version are state kept between
 * calls, so a completed card has to be copied before more is fed. The free functions at the end
 * run the reader over a whole text and pick an address from a finished card.
 */
#include "quodmerge/vcard_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>

#include "quodmerge/input_lines.h"
#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

struct Parameter {
  std::string name;  // upper case; empty for a bare 2.1 type such as WORK
  std::string value;
};

struct Property {
  std::string name;  // upper case, without a group
  std::vector<Parameter> parameters;
  std::string value;
};

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The position of the first c outside double quotes, or npos.
std::size_t FindUnquoted(std::string_view text, char c, std::size_t from = 0) {
  // Quoting is taken to be off at from, so a caller must start outside quotes. In
  // ADR;LABEL="a:b":;;x the colon between a and b is passed over and the one after the closing
  // quote is found. A quote left open hides the rest of the text, and the result is npos.
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text[i] == c) return i;
  }
  return std::string_view::npos;
}

// A cheap test on the raw line, made while it is still being unfolded and cannot be parsed yet.
// Without a colon the whole line is searched, since substr takes npos as "to the end".
bool NamesQuotedPrintable(std::string_view line) {
  const std::size_t colon = FindUnquoted(line, ':');
  return Upper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

std::optional<Property> ParseProperty(std::string_view line) {
  const std::size_t colon = FindUnquoted(line, ':');
  if (colon == std::string_view::npos) return std::nullopt;
  Property property;
  property.value = std::string(line.substr(colon + 1));
  std::string_view head = line.substr(0, colon);
  std::size_t semicolon = FindUnquoted(head, ';');
  std::string_view name = head.substr(0, semicolon);
  // A group prefix is dropped, so item1.ADR is read as ADR.
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  property.name = Upper(name);
  while (semicolon != std::string_view::npos) {
    const std::size_t start = semicolon + 1;
    // The search resumes just after the last semicolon, which is outside quotes, as FindUnquoted
    // requires. At the last parameter it gives npos, which ends the loop after that parameter is
    // stored.
    semicolon = FindUnquoted(head, ';', start);
    const std::string_view parameter =
        head.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start);
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) {
      property.parameters.push_back({"", Unquote(parameter)});
    } else {
      property.parameters.push_back({Upper(parameter.substr(0, equals)), Unquote(parameter.substr(equals + 1))});
    }
  }
  return property;
}

// The first parameter of that name counts. An absent one and an empty one both give an empty
// string.
std::string ParameterValue(const Property& property, std::string_view name) {
  for (const Parameter& p : property.parameters) {
    if (p.name == name) return p.value;
  }
  return {};
}

// Accepts both ENCODING=QUOTED-PRINTABLE and the bare 2.1 form, whose parameter name is empty.
bool IsQuotedPrintable(const Property& property) {
  for (const Parameter& p : property.parameters) {
    if ((p.name == "ENCODING" || p.name.empty()) && Upper(p.value) == "QUOTED-PRINTABLE") return true;
  }
  return false;
}

bool IsBinary(const Property& property) {
  const std::string encoding = Upper(ParameterValue(property, "ENCODING"));
  return encoding == "B" || encoding == "BASE64";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // An equals sign without two hex digits after it is kept as text, so malformed input loses
    // nothing. "=C3=BC" gives 12 * 16 + 3 = 195 and 11 * 16 + 12 = 188, the two UTF-8 bytes of one
    // letter.
    if (value[i] == '=' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// No name at all counts as UTF-8; DecodeValue relies on this when it clears the charset of a
// converted input.
bool IsUtf8Name(std::string_view charset) {
  const std::string upper = Upper(charset);
  return upper.empty() || upper == "UTF-8" || upper == "UTF8";
}

// The value as UTF-8 text with its escapes still in it; false with the
// reason when it cannot be had.
bool DecodeValue(const Property& property, const std::string& defaultCharset, bool inputConverted, std::string& value,
                 std::string& reason) {
  const std::string named = ParameterValue(property, "CHARSET");
  std::string bytes;
  std::string charset;
  if (IsQuotedPrintable(property)) {
    bytes = DecodeQuotedPrintable(property.value);
    // Quoted-printable text is plain ASCII in the file, so converting the input did not touch the
    // bytes it stands for. They still need their own charset, even when inputConverted is true.
    charset = named.empty() ? defaultCharset : named;
  } else {
    bytes = property.value;
    // A converted input is UTF-8 already, whatever its values say.
    charset = inputConverted ? "" : named;
  }
  if (IsUtf8Name(charset)) {
    if (!IsUtf8(bytes)) {
      reason = "is not UTF-8 (a CHARSET parameter or --input-encoding names the encoding)";
      return false;
    }
    value = std::move(bytes);
    return true;
  }
  if (ConvertToUtf8(bytes, charset, value, reason)) return true;
  // The reason completes the sentence that ReadContentLine begins with "the ADR value", so both
  // failures must start with "is".
  reason = "is " + reason;
  return false;
}

// Splits at every unescaped separator; the pieces keep their escapes.
std::vector<std::string_view> SplitUnescaped(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Skips the character after a backslash, so neither an escaped separator nor the second of
      // two backslashes is looked at again.
      ++i;
    } else if (text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last piece is added even when empty: n separators give n + 1 pieces, and an empty text
  // gives one. The pieces are views, so the text must outlive them.
  pieces.push_back(text.substr(start));
  return pieces;
}

// From 3.0 on, "\n" and "\N" are line breaks and "\\", "\,", "\;" and "\:"
// the character; 2.1 escapes only the semicolon, and a backslash is
// otherwise a backslash.
std::string Unescape(std::string_view text, bool version21) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and stays as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[i + 1];
    if (version21) {
      // Stepping onto the semicolon makes the next line append it in place of the backslash. For
      // any other character the backslash is appended and that character follows in the next
      // round.
      if (next == ';') ++i;
      out += text[i];
      continue;
    }
    ++i;
    if (next == 'n' || next == 'N') {
      out += '\n';
    } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
      out += next;
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

// Trailing components may be missing from a value; they read as empty.
std::string Component(const std::vector<std::string_view>& components, std::size_t i, bool version21) {
  return i < components.size() ? Unescape(components[i], version21) : std::string();
}

std::string JoinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// The lines of a street component: its line breaks, and from version 3.0
// on its comma-separated values, each a line.
void AddStreetLines(std::string_view component, bool version21, std::vector<std::string>& lines) {
  // The split comes before the unescaping, or an escaped comma would break a line too. From 3.0
  // on, "Main St 1\, Rear,Floor 2" gives "Main St 1, Rear" and "Floor 2".
  const std::vector<std::string_view> values =
      version21 ? std::vector<std::string_view>{component} : SplitUnescaped(component, ',');
  for (std::string_view value : values) {
    const std::string text = Unescape(value, version21);
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find_first_of("\r\n", start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      // The comparison adds 1 for a CR LF pair, so that it counts as one break. Such pairs come
      // from quoted-printable values holding =0D=0A.
      start = end + 1 + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n');
    }
  }
}

int PrefRank(std::string_view value) {
  int rank = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rank);
  // The whole value must be a number from 1 to kUnranked - 1. Anything else, such as "0", "1000"
  // or an empty value, still marks a preference and counts as rank 1.
  return ec == std::errc() && end == value.data() + value.size() && rank >= 1 && rank < kUnranked ? rank : 1;
}

// A property's PREF rank, and its types in lower case.
int ReadTypes(const Property& property, std::vector<std::string>& types) {
  int rank = kUnranked;
  for (const Parameter& p : property.parameters) {
    if (p.name == "PREF") rank = std::min(rank, PrefRank(p.value));
    if (!p.name.empty() && p.name != "TYPE") continue;
    // One parameter can hold several types: TYPE="work,pref" yields "work" and "pref", and the
    // second sets the rank to 1.
    for (std::string_view type : SplitUnescaped(p.value, ',')) {
      std::string lower = Lower(type);
      // TYPE=pref, and 2.1's bare PREF: the most preferred.
      if (lower == "pref") rank = 1;
      types.push_back(std::move(lower));
    }
  }
  return rank;
}

// ADR is post office box;extended address;street;locality;region;postal
// code;country.
PostalAddress ParseAddress(const Property& property, std::string_view value, bool version21) {
  PostalAddress address;
  const auto c = SplitUnescaped(value, ';');
  // Street first, then extended address, which is the reverse of their order in the value and
  // fixes the order of the printed lines.
  for (std::size_t i : {2, 1}) {
    if (i < c.size()) AddStreetLines(c[i], version21, address.streetLines);
  }
  // Empty components have each added an empty line by now; these go before the search below.
  std::erase_if(address.streetLines, [](const std::string& line) { return CleanLine(line).empty(); });
  // Street and extended address are both searched. Only the first match moves to careOf; a further
  // one stays among the street lines.
  if (const auto careOf = std::find_if(address.streetLines.begin(), address.streetLines.end(),
                                       [](const std::string& line) { return IsCareOf(line); });
      careOf != address.streetLines.end()) {
    address.careOf = *careOf;
    address.streetLines.erase(careOf);
  }
  address.poBox = Component(c, 0, version21);
  address.locality = Component(c, 3, version21);
  address.region = Component(c, 4, version21);
  address.code = Component(c, 5, version21);
  address.country = Component(c, 6, version21);
  address.rank = ReadTypes(property, address.types);
  return address;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool Is(const Property& property, std::string_view name, std::string_view value) {
  return property.name == name && Upper(property.value) == value;
}

bool IsUsed(const Property& property) {
  return property.name == "FN" || property.name == "N" || property.name == "ORG" || property.name == "ADR";
}

// N is family;given;additional;prefixes;suffixes.
void TakeName(std::string_view value, bool version21, Card& card, std::string& fromN) {
  const auto c = SplitUnescaped(value, ';');
  card.family = Component(c, 0, version21);
  card.given = Component(c, 1, version21);
  card.prefix = Component(c, 3, version21);
  card.suffix = Component(c, 4, version21);
  // Reorders the parts for display: "Berg;Anna;;Dr.;" becomes "Dr. Anna Berg", with no double
  // space for the empty parts.
  fromN = JoinNonEmpty(
      {Component(c, 3, version21), card.given, Component(c, 2, version21), card.family, Component(c, 4, version21)},
      " ");
}

void TakeValue(const Property& property, const std::string& value, bool version21, Card& card, std::string& fromN) {
  // A repeated FN or N replaces the earlier one, unlike ORG, which is chosen by rank.
  if (property.name == "FN") card.fn = Unescape(value, version21);
  if (property.name == "N") TakeName(value, version21, card, fromN);
  if (property.name == "ORG") {
    // The first of the most preferred, as for addresses.
    std::vector<std::string> types;
    const int rank = ReadTypes(property, types);
    // With ranks 2, 2 and 1 in turn, the second ORG is dropped because equals keep the first, and
    // the third replaces it.
    if (!card.org.empty() && rank >= card.orgRank) return;
    card.orgRank = rank;
    std::vector<std::string> units;
    for (std::string_view unit : SplitUnescaped(value, ';')) units.push_back(Unescape(unit, version21));
    card.org = JoinNonEmpty(units, ", ");
  }
  if (property.name == "ADR") card.addresses.push_back(ParseAddress(property, value, version21));
}

}  // namespace

bool LooksLikeVcard(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  // BEGIN:VCARD is 11 characters long; what follows them is not looked at.
  return start != std::string_view::npos && Upper(line.substr(start, 11)) == "BEGIN:VCARD";
}

void VcardReader::ReadContentLine(bool& complete) {
  const std::size_t line = pendingLine_;
  if (IsBlank(pending_)) return;
  const std::optional<Property> property = ParseProperty(pending_);
  if (!property) return;
  if (Is(*property, "BEGIN", "VCARD")) {
    // Only an outermost BEGIN resets the card. A nested one just raises the depth, so that its END
    // does not close the outer card.
    if (depth_++ == 0) {
      card_ = Card{};
      card_.line = line;
      version21_ = false;
      fromN_.clear();
    }
    return;
  }
  // Outside a card everything is ignored, a stray END:VCARD included, so the depth cannot fall
  // below zero.
  if (depth_ == 0) return;
  if (Is(*property, "END", "VCARD")) {
    if (--depth_ == 0) {
      // Done only at the end, because N may come after FN and a given FN must win.
      if (card_.fn.empty()) card_.fn = fromN_;
      complete = true;
    }
    return;
  }
  if (depth_ > 1 || IsBinary(*property)) return;
  // Takes effect for the properties after it, and for how Feed unfolds them. Until a VERSION is
  // seen, the rules of 3.0 and 4.0 apply.
  if (property->name == "VERSION") version21_ = property->value.substr(0, 3) == "2.1";
  if (!IsUsed(*property)) return;
  // Checked before decoding, so a surplus address costs no conversion.
  if (property->name == "ADR" && card_.addresses.size() == kMostAddresses) {
    warnings_.push_back({line, "more than " + std::to_string(kMostAddresses) + " addresses; this one left out"});
    return;
  }
  std::string value, reason;
  if (!DecodeValue(*property, defaultCharset_, inputConverted_, value, reason)) {
    warnings_.push_back({line, "the " + property->name + " value " + reason + "; left out"});
    return;
  }
  TakeValue(*property, value, version21_, card_, fromN_);
}

// With END:VCARD pending, feeding the BEGIN:VCARD of the next card completes the first. That BEGIN
// is itself read one line later, and only then is card_ cleared.
bool VcardReader::Feed(std::string_view line, std::size_t number, bool& complete, VcardMessage& error) {
  complete = false;
  if (softBreak_) {
    // Removes the equals sign of the soft break. The line that follows is joined whole, leading
    // blanks included, so this case must come before the test for folding.
    pending_.pop_back();
    pending_.append(line);
  } else if (hasPending_ && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    // 2.1 folds at a blank that belongs to the value; 3.0 and 4.0 add one.
    pending_.append(version21_ ? line : line.substr(1));
  } else {
    if (hasPending_) ReadContentLine(complete);
    pending_.assign(line);
    pendingLine_ = number;
    hasPending_ = true;
  }
  // Tested after each append, so pending_ can exceed the limit by at most one physical line. The
  // error gives the number of the line where the value began.
  if (pending_.size() > kLongestLine) {
    error = {pendingLine_, "a value longer than 1 MB"};
    return false;
  }
  // The encoding is checked as well because base64 data can also end in an equals sign, and
  // joining there would swallow the next property.
  softBreak_ = !pending_.empty() && pending_.back() == '=' && NamesQuotedPrintable(pending_);
  return true;
}

bool VcardReader::Finish(bool& complete, VcardMessage& error) {
  complete = false;
  if (hasPending_) ReadContentLine(complete);
  hasPending_ = false;
  if (depth_ > 0) {
    error = {card_.line, "the card begun here has no END:VCARD"};
    return false;
  }
  return true;
}

// Leaves an empty list behind, so each warning is handed out once.
std::vector<VcardMessage> VcardReader::TakeWarnings() { return std::exchange(warnings_, {}); }

bool ReadVcards(std::string_view text, const std::string& defaultCharset, std::vector<Card>& cards,
                std::vector<VcardMessage>& warnings, VcardMessage& error) {
  InputLines input(text, "");
  VcardReader reader(defaultCharset, false);
  std::string_view line, end;
  bool complete = false;
  for (;;) {
    const InputLines::Result result = input.Next(line, end);
    if (result == InputLines::Result::kError) {
      error = {input.ErrorLine(), input.Error()};
      return false;
    }
    const bool ok = result == InputLines::Result::kEnd ? reader.Finish(complete, error)
                                                       : reader.Feed(line, input.Number(), complete, error);
    if (!ok) return false;
    // The card is copied here, before the next Feed can clear it. Cards gathered before an error
    // stay in the vector when the function returns false.
    if (complete) cards.push_back(reader.CurrentCard());
    for (VcardMessage& warning : reader.TakeWarnings()) warnings.push_back(std::move(warning));
    if (result == InputLines::Result::kEnd) return true;
  }
}

const PostalAddress* ChooseAddress(const Card& card, std::string_view type) {
  const auto pick = [&card](auto&& fits) -> const PostalAddress* {
    const PostalAddress* best = nullptr;
    for (const PostalAddress& a : card.addresses) {
      // The strict comparison keeps the first of equal ranks. The pointer leads into
      // card.addresses and holds only while that vector is unchanged.
      if (fits(a) && (best == nullptr || a.rank < best->rank)) best = &a;
    }
    return best;
  };
  // A matching type outweighs rank: asked for "work", an unranked work address wins over a home
  // address of rank 1. The types are stored in lower case, so the type asked for must be too.
  if (!type.empty()) {
    const PostalAddress* typed = pick(
        [type](const PostalAddress& a) { return std::find(a.types.begin(), a.types.end(), type) != a.types.end(); });
    if (typed != nullptr) return typed;
  }
  return pick([](const PostalAddress&) { return true; });
}

}  // namespace quodmerge
