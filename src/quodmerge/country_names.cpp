#include "quodmerge/country_names.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "quodmerge/merge_text.h"

namespace quodmerge {
namespace {

constexpr std::string_view kEnglish = "en";

struct IndexedName {
  std::string comparable;
  std::array<char, 2> code;
  bool operator<(const IndexedName& other) const { return comparable < other.comparable; }
};

std::string ToUtf8(const UChar* text, int32_t length) {
  std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, text, length, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0);
  return out;
}

// The country's name in the display locale; ICU falls back to the code
// itself where it has no name.
std::u16string DisplayName(const char* code, const char* locale) {
  const std::string id = std::string("und_") + code;
  UChar name[160];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getDisplayCountry(id.c_str(), locale, name, std::size(name), &status);
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length));
}

// Every name of every country in every language ICU has a locale of its
// own for, with the three-letter codes, sorted.
std::vector<IndexedName> BuildIndex() {
  std::vector<IndexedName> index;
  const auto add = [&index](const std::string& text, const char* code) {
    std::string comparable = ComparableText(text);
    if (!comparable.empty()) index.push_back({std::move(comparable), {code[0], code[1]}});
  };
  for (const char* const* code = uloc_getISOCountries(); *code != nullptr; ++code) {
    add(uloc_getISO3Country((std::string("und_") + *code).c_str()), *code);
    for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
      const char* locale = uloc_getAvailable(i);
      // A language's regional variants mostly name countries alike.
      if (std::strchr(locale, '_') != nullptr) continue;
      const std::u16string name = DisplayName(*code, locale);
      if (!name.empty())
        add(ToUtf8(reinterpret_cast<const UChar*>(name.data()), static_cast<int32_t>(name.size())), *code);
    }
  }
  std::sort(index.begin(), index.end());
  index.erase(std::unique(index.begin(), index.end(),
                          [](const IndexedName& a, const IndexedName& b) {
                            return a.comparable == b.comparable && a.code == b.code;
                          }),
              index.end());
  return index;
}

bool IsIsoCountry(std::string_view code) {
  for (const char* const* known = uloc_getISOCountries(); *known != nullptr; ++known) {
    if (code == *known) return true;
  }
  return false;
}

// The home country's first language: its likely language in CLDR.
std::string FirstLanguage(std::string_view home) {
  const std::string id = "und_" + std::string(home);
  char likely[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(id.c_str(), likely, sizeof likely, &status);
  char language[ULOC_LANG_CAPACITY];
  uloc_getLanguage(likely, language, sizeof language, &status);
  return U_SUCCESS(status) && language[0] != '\0' && std::strcmp(language, "und") != 0 ? language
                                                                                       : std::string(kEnglish);
}

// True when CLDR has the language as written in the country (fr_CH, de_BE);
// English, which CLDR has for many countries as a second language of
// business, only where it is the country's first.
bool IsLanguageOf(std::string_view language, std::string_view home) {
  if (language == kEnglish) return FirstLanguage(home) == kEnglish;
  const std::string wanted = std::string(language) + "_" + std::string(home);
  for (int32_t i = 0; i < uloc_countAvailable(); ++i) {
    if (wanted == uloc_getAvailable(i)) return true;
  }
  return false;
}

}  // namespace

std::string CountryCodeOf(std::string_view value) {
  const std::string upper = UpperCase(value);
  if (upper.size() == 2 && IsIsoCountry(upper)) return upper;
  static const std::vector<IndexedName> index = BuildIndex();
  const IndexedName wanted{ComparableText(value), {}};
  const auto found = std::lower_bound(index.begin(), index.end(), wanted);
  if (found == index.end() || found->comparable != wanted.comparable) return {};
  // A name two countries share names neither.
  const auto next = found + 1;
  if (next != index.end() && next->comparable == wanted.comparable) return {};
  return std::string(found->code.data(), 2);
}

std::string SenderLanguage(std::string_view localeLanguage, std::string_view home) {
  if (home.empty()) return std::string(kEnglish);
  if (!localeLanguage.empty() && IsLanguageOf(localeLanguage, home)) return std::string(localeLanguage);
  return FirstLanguage(home);
}

std::string CountryLine(std::string_view code, std::string_view language) {
  const std::string id(code), locale(language);
  const std::u16string name = DisplayName(id.c_str(), locale.c_str());
  if (name.empty() || name == std::u16string(code.begin(), code.end())) return {};
  UChar upper[320];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToUpper(upper, std::size(upper), reinterpret_cast<const UChar*>(name.data()),
                                      static_cast<int32_t>(name.size()), locale.c_str(), &status);
  return U_SUCCESS(status) ? ToUtf8(upper, length) : std::string();
}

}  // namespace quodmerge
