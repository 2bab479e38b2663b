#pragma once
#include <iconv.h>

#include <string>
#include <string_view>

namespace quodmerge {

// True when the bytes are valid UTF-8.
bool IsUtf8(std::string_view bytes);

// Bytes of the named encoding as UTF-8 (the charset of a vCard value);
// false with iconv's reason when they do not convert.
bool ConvertToUtf8(std::string_view bytes, const std::string& encoding, std::string& utf8, std::string& reason);

// The bytes of `raw` through a converter opened from the encoding, appended
// to utf8 and taken from raw; unless `last`, a character cut off at the end
// stays in raw for the bytes that follow. False with the reason when they
// do not convert.
bool ConvertPart(iconv_t converter, const std::string& encoding, std::string& raw, bool last, std::string& utf8,
                 std::string& reason);

// An address line as the merge file may hold it: control characters (a
// Ctrl-Z would end the file for its readers, a tab has no width) become
// blanks, byte-order marks (zero-width, and a second one in a file makes
// readers stumble) go, and so do blanks at either end.
std::string CleanLine(std::string_view line);

// The same without a copy: a view of line where only blanks at its ends
// go (the most of a list's lines), else of room, which holds it.
std::string_view CleanView(std::string_view line, std::string& room);

// The line made clean where it lies.
void CleanInPlace(std::string& line);

// True when CleanLine leaves something of the line, found without making
// the line.
bool HasText(std::string_view line);

// True for an extended address that begins with "c/o", in any case: it
// goes on the line after the name.
bool IsCareOf(std::string_view line);

// UTF-8 text in upper and in lower case, letter by letter as Unicode has
// them ("Österreich" gives "ÖSTERREICH", "ß" "SS").
std::string UpperCase(std::string_view utf8);
void AppendUpperCase(std::string& out, std::string_view utf8);
std::string LowerCase(std::string_view utf8);

// Lower case without blanks, punctuation and symbols, so that names match
// however they are written: "U.S.A." is "usa", "Post-Code" "postcode".
std::string ComparableText(std::string_view utf8);

// UTF-8 text in code page 437 bytes, as a printer with that table gets
// it: a character the code page lacks in its ASCII form ("EUR" for the euro
// sign, "e" for an e with a caron), "?" where there is none.
std::string ToCp437(std::string_view utf8);

}  // namespace quodmerge
