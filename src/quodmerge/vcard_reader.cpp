/*
 * Reads vCard text into cards and picks one postal address of a card. ReadVcards has Unfold join
 * the physical lines, then takes each content line through ParseProperty and DecodeValue and hands
 * the value on by property name. The order of decoding matters: quoted-printable first, then
 * splitting into components, and backslash escapes last, because an escaped separator must not
 * split. The version and nesting depth of the open card are kept in ReadVcards while it goes
 * through the lines in file order.
 */
#include "quodmerge/vcard_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

// A property after unfolding: NAME;PARAMS:VALUE on the line it began on.
struct ContentLine {
  std::string text;
  std::size_t line = 0;
};

struct Parameter {
  std::string name;  // upper case; empty for a bare 2.1 type such as WORK
  std::string value;
};

struct Property {
  std::string name;  // upper case, without a group
  std::vector<Parameter> parameters;
  std::string value;
};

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
  // The scan begins as unquoted, so from has to lie outside quotes. A quote that is never closed
  // hides the rest of the text.
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text[i] == c) return i;
  }
  return std::string_view::npos;
}

// Looks only before the colon, so a value that merely mentions the word does not count.
bool NamesQuotedPrintable(std::string_view line) {
  const std::size_t colon = FindUnquoted(line, ':');
  return Upper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Physical lines joined into content lines: a line that begins with a blank
// or a tab continues the one before (RFC 6350 folding, 2.1 and 3.0 alike);
// a quoted-printable value whose line ends in "=" goes on in the next line.
std::vector<ContentLine> Unfold(std::string_view text) {
  std::vector<ContentLine> lines;
  bool softBreak = false;
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view physical = text.substr(pos, end - pos);
    pos = end;
    // CR LF, a lone LF and a lone CR each end one line; without this step CR LF would count twice
    // and spoil the line numbers.
    if (pos < text.size() && text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    if (pos < text.size()) ++pos;
    ++number;
    // The soft break is tested before folding: the next line is taken whole, since a blank at its
    // start belongs to the value. The "=" goes, so "12 Elm=" and " St" give "12 Elm St".
    if (softBreak) {
      lines.back().text.pop_back();
      lines.back().text.append(physical);
    } else if (!lines.empty() && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      lines.back().text.append(physical.substr(1));
    } else {
      lines.push_back({std::string(physical), number});
    }
    const std::string& last = lines.back().text;
    // A base64 value may end in "=" too, so the encoding is checked. It is the joined line that is
    // tested, which lets a value run on over several lines.
    softBreak = !last.empty() && last.back() == '=' && NamesQuotedPrintable(last);
  }
  return lines;
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// "item1.ADR;TYPE=home;WORK:;;12 Elm St" gives the name ADR, the parameters TYPE with "home" and
// an unnamed "WORK", and the value ";;12 Elm St". A line without an unquoted colon is no property.
std::optional<Property> ParseProperty(std::string_view line) {
  const std::size_t colon = FindUnquoted(line, ':');
  if (colon == std::string_view::npos) return std::nullopt;
  Property property;
  property.value = std::string(line.substr(colon + 1));
  std::string_view head = line.substr(0, colon);
  std::size_t semicolon = FindUnquoted(head, ';');
  std::string_view name = head.substr(0, semicolon);
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  property.name = Upper(name);
  while (semicolon != std::string_view::npos) {
    const std::size_t start = semicolon + 1;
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

std::string ParameterValue(const Property& property, std::string_view name) {
  for (const Parameter& p : property.parameters) {
    if (p.name == name) return p.value;
  }
  return {};
}

// An unnamed parameter counts as well, for the 2.1 form "ADR;QUOTED-PRINTABLE:".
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

// "=C3" becomes the single byte 12 * 16 + 3 = 195, and "=C3=A9" two bytes that are one character
// in UTF-8. The result is therefore bytes in some charset, not yet text. A "=" without two hex
// digits after it is kept.
std::string DecodeQuotedPrintable(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The value as UTF-8 text with its escapes still in it.
bool DecodeValue(const Property& property, const std::string& defaultCharset, std::string& value, std::string& reason) {
  // A plain value was converted with the whole input, so its CHARSET is not looked at.
  // Quoted-printable carries its bytes as ASCII, which that conversion leaves alone, so they are
  // converted below.
  if (!IsQuotedPrintable(property)) {
    value = property.value;
    return true;
  }
  const std::string bytes = DecodeQuotedPrintable(property.value);
  std::string charset = ParameterValue(property, "CHARSET");
  if (charset.empty()) charset = defaultCharset;
  if (Upper(charset) == "UTF-8" || charset.empty()) {
    if (FirstInvalidUtf8Line(bytes) != 0) {
      reason = "the quoted-printable value is not UTF-8 (a CHARSET parameter would name its encoding)";
      return false;
    }
    value = bytes;
    return true;
  }
  return ConvertToUtf8(bytes, charset, value, reason);
}

// Splits at every unescaped separator; the pieces keep their escapes.
std::vector<std::string_view> SplitUnescaped(std::string_view text, char separator) {
  // "a\;b;c" gives "a\;b" and "c"; an empty text gives one empty piece. The pieces are views, so
  // the text has to outlive them.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// "\n" and "\N" are line breaks; "\\", "\,", "\;" and "\:" the character.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A single pass from the left, so an escaped backslash followed by n does not turn into a line
    // break. A backslash at the very end, or before a character without a meaning here, is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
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

std::string Component(const std::vector<std::string_view>& components, std::size_t i) {
  return i < components.size() ? Unescape(components[i]) : std::string();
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

// N is family;given;additional;prefixes;suffixes.
std::string NameFromN(std::string_view value) {
  const auto c = SplitUnescaped(value, ';');
  // "Doe;Jane;Q.;Dr.;" becomes "Dr. Jane Q. Doe".
  return JoinNonEmpty({Component(c, 3), Component(c, 1), Component(c, 2), Component(c, 0), Component(c, 4)}, " ");
}

// The lines of a street component: its line breaks, and from version 3.0
// on its comma-separated values, each a line.
void AddStreetLines(std::string_view component, bool commaLists, std::vector<std::string>& lines) {
  // In 2.1 a comma is plain text: "12 Elm St, Apt 4" stays one line there and makes two otherwise.
  const std::vector<std::string_view> values =
      commaLists ? SplitUnescaped(component, ',') : std::vector<std::string_view>{component};
  for (std::string_view value : values) {
    const std::string text = Unescape(value);
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
}

// A preference is taken from a PREF parameter, whatever its number, from "pref" among the TYPE
// values, or from a bare PREF. Types are stored in lower case for the comparison in ChooseAddress.
void AddTypes(const Property& property, PostalAddress& address) {
  for (const Parameter& p : property.parameters) {
    if (p.name == "PREF") address.preferred = true;
    if (!p.name.empty() && p.name != "TYPE") continue;
    for (std::string_view type : SplitUnescaped(p.value, ',')) {
      std::string lower = Lower(type);
      if (lower == "pref") address.preferred = true;
      address.types.push_back(std::move(lower));
    }
  }
}

// ADR is post office box;extended address;street;locality;region;postal
// code;country.
PostalAddress ParseAddress(const Property& property, std::string_view value, bool commaLists) {
  PostalAddress address;
  const auto c = SplitUnescaped(value, ';');
  // Street first, then extended address, then post office box: "PO Box 5;Floor 2;12 Elm St" gives
  // "12 Elm St", "Floor 2", "PO Box 5".
  for (std::size_t i : {2, 1, 0}) {
    if (i < c.size()) AddStreetLines(c[i], commaLists, address.streetLines);
  }
  // An empty component still adds one empty line; those go here, along with lines of nothing but
  // blanks or control characters.
  std::erase_if(address.streetLines, [](const std::string& line) { return CleanLine(line).empty(); });
  address.locality = Component(c, 3);
  address.region = Component(c, 4);
  address.code = Component(c, 5);
  address.country = Component(c, 6);
  AddTypes(property, address);
  return address;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool Is(const Property& property, std::string_view name, std::string_view value) {
  return property.name == name && Upper(property.value) == value;
}

}  // namespace

bool LooksLikeVcard(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && Upper(text.substr(start, 11)) == "BEGIN:VCARD";
}

bool ReadVcards(std::string_view text, const std::string& defaultCharset, std::vector<Card>& cards, VcardError& error) {
  int depth = 0;
  bool commaLists = true;
  std::string fromN;
  std::size_t openedAt = 0;
  for (const ContentLine& line : Unfold(text)) {
    if (IsBlank(line.text)) continue;
    const std::optional<Property> property = ParseProperty(line.text);
    if (!property) continue;
    if (Is(*property, "BEGIN", "VCARD")) {
      // Only an outermost BEGIN starts a card and resets what is kept for it; one inside a card
      // just deepens the nesting.
      if (depth++ == 0) {
        cards.push_back({});
        cards.back().line = line.line;
        openedAt = line.line;
        commaLists = true;
        fromN.clear();
      }
      continue;
    }
    // This also keeps a stray END:VCARD from taking depth below zero.
    if (depth == 0) continue;
    if (Is(*property, "END", "VCARD")) {
      // N stands in for a missing FN only when the card ends, since the two may come in either
      // order.
      if (--depth == 0 && cards.back().fn.empty()) cards.back().fn = fromN;
      continue;
    }
    // The properties of a nested card must not overwrite those of the card around it.
    if (depth > 1 || IsBinary(*property)) continue;
    Card& card = cards.back();
    if (property->name == "VERSION") commaLists = property->value.substr(0, 3) != "2.1";
    // Other properties are left before decoding, so a bad charset in a note cannot fail the whole
    // input.
    if (property->name != "FN" && property->name != "N" && property->name != "ORG" && property->name != "ADR") continue;
    std::string value, reason;
    if (!DecodeValue(*property, defaultCharset, value, reason)) {
      error = {line.line, reason};
      return false;
    }
    if (property->name == "FN") card.fn = Unescape(value);
    if (property->name == "N") fromN = NameFromN(value);
    if (property->name == "ORG") {
      std::vector<std::string> units;
      for (std::string_view unit : SplitUnescaped(value, ';')) units.push_back(Unescape(unit));
      card.org = JoinNonEmpty(units, ", ");
    }
    if (property->name == "ADR") card.addresses.push_back(ParseAddress(*property, value, commaLists));
  }
  if (depth > 0) {
    error = {openedAt, "the card begun here has no END:VCARD"};
    return false;
  }
  return true;
}

// The result points into card and is valid only while its addresses stay unchanged; it is null for
// a card without addresses. A preferred address wins over an earlier one that also fits.
const PostalAddress* ChooseAddress(const Card& card, std::string_view type) {
  const auto pick = [&card](auto&& fits) -> const PostalAddress* {
    const PostalAddress* first = nullptr;
    for (const PostalAddress& a : card.addresses) {
      if (!fits(a)) continue;
      if (a.preferred) return &a;
      if (first == nullptr) first = &a;
    }
    return first;
  };
  // A type that no address has is not a failure: the choice then falls to all addresses of the
  // card. type has to be in lower case, as the stored types are.
  if (!type.empty()) {
    const PostalAddress* typed = pick(
        [type](const PostalAddress& a) { return std::find(a.types.begin(), a.types.end(), type) != a.types.end(); });
    if (typed != nullptr) return typed;
  }
  return pick([](const PostalAddress&) { return true; });
}

}  // namespace quodmerge
