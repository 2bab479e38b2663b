#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quodmerge {

// The most postal addresses a card keeps; the rest are left out, so that
// a card of endless ADR lines stays within memory.
inline constexpr std::size_t kMostAddresses = 100;

// The PREF of an address that has none: after every ranked one.
inline constexpr int kUnranked = 1000;

// One postal address of a card (ADR): the street lines (street and
// extended address, each value a line), an extended address that begins
// with "c/o" (it goes on the line after the name), the post office box, and
// the rest as texts.
struct PostalAddress {
  std::vector<std::string> streetLines;
  std::string careOf;
  std::string poBox;
  std::string locality, region, code, country;
  std::vector<std::string> types;  // lower case: "work", "home", ...
  int rank = kUnranked;            // PREF: 1 is the most preferred
};

struct Card {
  std::size_t line = 0;  // of its BEGIN:VCARD
  std::string fn;        // the formatted name, or one made of N
  std::string prefix, given, family, suffix;
  std::string org;          // organisation and units, joined with ", "
  int orgRank = kUnranked;  // the PREF of the ORG taken: the first of the most preferred
  std::vector<PostalAddress> addresses;
};

// A value left out of a card, or what ended the reading.
struct VcardMessage {
  std::size_t line = 0;
  std::string text;
};

// Reads the cards of a vCard 2.1, 3.0 or 4.0 text one physical line at a
// time, each card by its own version: folded lines unfolded (2.1 keeps the
// blank or tab that begins the next line, 3.0 and 4.0 drop it), escapes
// resolved (2.1 knows only "\;"), quoted-printable values decoded from their
// CHARSET (else from the default charset). Raw 8-bit values with a CHARSET
// are converted from it when the input itself was not converted. A value
// that does not decode is left out with a warning. Values of cards nested
// in a card are skipped.
class VcardReader {
 public:
  VcardReader(std::string defaultCharset, bool inputConverted)
      : defaultCharset_(std::move(defaultCharset)), inputConverted_(inputConverted) {}
  // Takes one physical line; complete tells when a card has ended (Card()
  // holds it until the next call). False on a content line longer than
  // kLongestLine.
  bool Feed(std::string_view line, std::size_t number, bool& complete, VcardMessage& error);
  // At the end of the input: the last content line is read (it may end a
  // card), then false when a card is still open.
  bool Finish(bool& complete, VcardMessage& error);
  const Card& CurrentCard() const { return card_; }
  // The values left out since the last call.
  std::vector<VcardMessage> TakeWarnings();

 private:
  void ReadContentLine(bool& complete);

  std::string defaultCharset_;
  bool inputConverted_;
  std::string pending_;  // the content line being unfolded
  std::size_t pendingLine_ = 0;
  bool hasPending_ = false;
  bool softBreak_ = false;  // a quoted-printable value goes on in the next line
  int depth_ = 0;
  bool version21_ = false;
  std::string fromN_;
  Card card_;
  std::vector<VcardMessage> warnings_;
};

// Every card of a whole text, and the values left out; false on a card
// left open or a line too long.
bool ReadVcards(std::string_view text, const std::string& defaultCharset, std::vector<Card>& cards,
                std::vector<VcardMessage>& warnings, VcardMessage& error);

// The address that a card is printed with: for "work" or "home" the
// most preferred one of that type (the lowest PREF, the first of equals);
// without a type, or when the card has none of it, its most preferred one.
// Null when the card has no address.
const PostalAddress* ChooseAddress(const Card& card, std::string_view type);

// True when the line, the first of a text that is not blank, is BEGIN:VCARD.
bool LooksLikeVcard(std::string_view line);

}  // namespace quodmerge
