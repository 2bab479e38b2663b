/*
 * Helpers that reduce a library's error to one line of text, a computed lightness to a grey byte,
 * a colour to its lightness and an oversized image to a refusal.
 */
#include "quodlogo/decoder_parts.h"

#include <algorithm>
#include <cmath>

namespace quodlogo {

std::string TakeMessage(const PixbufLibrary& pixbuf, GError* error, const char* otherwise) {
  // The text is copied before the error that owns the message is freed.
  std::string text = error != nullptr && error->message != nullptr ? error->message : otherwise;
  if (error != nullptr) pixbuf.g_error_free(error);
  // For a text of blanks alone npos + 1 wraps to 0 and everything is erased.
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::uint8_t Grey(double lightness) { return static_cast<std::uint8_t>(std::clamp(std::lround(lightness), 0L, 255L)); }

double Luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

std::string TooManyPixels(const char* what, int width, int height) {
  return std::string(what) + " is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than 50 million";
}

}  // namespace quodlogo
