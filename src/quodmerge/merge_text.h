#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quodmerge {

// Where a text could not be taken as UTF-8: the 1-based line of the first
// byte that is not part of a valid sequence.
struct TextError {
  std::size_t line = 0;
  std::string reason;
};

// The input as UTF-8 without a byte-order mark: bytes that must be valid
// UTF-8 when encoding is empty, else converted from encoding with iconv.
bool DecodeInput(std::string_view bytes, const std::string& encoding, std::string& utf8, TextError& error);

// Bytes of the named encoding as UTF-8 (the charset of a quoted-printable
// vCard value); false with iconv's reason when they do not convert.
bool ConvertToUtf8(std::string_view bytes, const std::string& encoding, std::string& utf8, std::string& reason);

// The 1-based line of the first byte of text that is not valid UTF-8, or 0.
std::size_t FirstInvalidUtf8Line(std::string_view text);

// An address line as the merge file may hold it: control characters (a
// Ctrl-Z would end the file for its readers, a tab has no width) become
// blanks, and blanks at either end go.
std::string CleanLine(std::string_view line);

// UTF-8 text in code page 437 bytes, as a printer with that table gets
// it: a character the code page lacks in its ASCII form ("EUR" for the euro
// sign, "e" for an e with a caron), "?" where there is none.
std::string ToCp437(std::string_view utf8);

}  // namespace quodmerge
