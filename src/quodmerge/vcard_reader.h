#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quodmerge {

// One postal address of a card (ADR): the street lines (post office box,
// extended address and street, each value a line), and the rest as texts.
struct PostalAddress {
  std::vector<std::string> streetLines;
  std::string locality, region, code, country;
  std::vector<std::string> types;  // lower case: "work", "home", ...
  bool preferred = false;
};

struct Card {
  std::size_t line = 0;  // of its BEGIN:VCARD
  std::string fn;        // the formatted name, or one made of N
  std::string org;       // organisation and units, joined with ", "
  std::vector<PostalAddress> addresses;
};

struct VcardError {
  std::size_t line = 0;
  std::string reason;
};

// Reads the cards of a vCard 2.1, 3.0 or 4.0 text (UTF-8): folded lines
// unfolded, escapes resolved, quoted-printable values decoded from their
// CHARSET (else from defaultCharset). Values of cards nested in a card are
// skipped. Fails on a card that the text ends inside and on a value that
// does not convert.
bool ReadVcards(std::string_view text, const std::string& defaultCharset, std::vector<Card>& cards, VcardError& error);

// The address that a card is printed with: for "work" or "home" the
// preferred one of that type, else its first one of that type; without a
// type, or when the card has none of it, its preferred one, else its first.
// Null when the card has no address.
const PostalAddress* ChooseAddress(const Card& card, std::string_view type);

// True when the text begins, after blank lines, with BEGIN:VCARD.
bool LooksLikeVcard(std::string_view text);

}  // namespace quodmerge
