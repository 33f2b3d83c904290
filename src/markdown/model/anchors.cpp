/*
 * Turns heading text, raw HTML and link fragments into keys that can be compared byte for byte.
 * Headings go through heading_slug and then SlugCounter, ids and names through html_anchors, and a
 * link's fragment through fragment_key, whose result find_anchor looks up in Document::anchors.
 * They share for_each_character for lower-casing, so they agree on case and on which bytes are
 * dropped; changing that for one side alone would leave links without their target.
 */
#include "markdown/model/anchors.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace markdown {
namespace {

// Unicode character classes and case mappings come from the C library's
// UTF-8 locale, which Debian always installs. Without it, characters
// outside ASCII are kept as they are.
locale_t utf8_locale() {
  // Looked up once, under either spelling of the name, and kept for the life of the process; a
  // failure is remembered too, so callers must test for null.
  static const locale_t locale = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l != static_cast<locale_t>(nullptr) ? l : ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
  }();
  return locale;
}

// Zero-width characters that format text rather than mark a letter.
bool format_character(wchar_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0xFEFF || c == 0x061C || c == 0x180E;
}

// The C library has no class for combining marks; they are the graphic
// characters that take no width of their own.
bool mark(wchar_t c, locale_t l) { return ::iswgraph_l(static_cast<wint_t>(c), l) && ::wcwidth(c) == 0 && !format_character(c); }

// Calls keep(code point as UTF-8, code point) for each character of text,
// lower-cased when `lower`; an invalid byte is passed over.
template <class Keep>
void for_each_character(std::string_view text, bool lower, Keep keep) {
  const locale_t l = utf8_locale();
  // Without the locale each byte is handed over alone, and the second argument is the byte's
  // value, not a code point. kept_in_slug accepts everything from 0x80 up in that case, so a
  // multi-byte character comes out whole.
  if (l == static_cast<locale_t>(nullptr)) {
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      const char out = lower && u < 0x80 ? static_cast<char>(std::tolower(u)) : c;
      keep(std::string_view(&out, 1), static_cast<wchar_t>(u));
    }
    return;
  }
  // mbrtowc and wcrtomb take no locale argument and read the thread's, so it is switched for the
  // loop and put back after it. The wcwidth call in mark depends on this as well when kept_in_slug
  // runs inside `keep`.
  const locale_t previous = ::uselocale(l);
  mbstate_t in{};
  std::size_t pos = 0;
  while (pos < text.size()) {
    wchar_t c = 0;
    const std::size_t n = ::mbrtowc(&c, text.data() + pos, text.size() - pos, &in);
    // Covers both a malformed sequence and one cut off by the end of the text. The conversion
    // state can't be used after either, so it is reset and the walk tries again one byte on: a
    // lone 0xC3 before "(" yields just "(".
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      in = mbstate_t{};
      ++pos;
      continue;
    }
    // mbrtowc returns 0 for a NUL character, which still takes up one byte; adding 0 would loop
    // forever.
    pos += n == 0 ? 1 : n;
    if (lower) c = static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), l));
    char out[MB_LEN_MAX];
    mbstate_t state{};
    const std::size_t m = ::wcrtomb(out, c, &state);
    if (m != static_cast<std::size_t>(-1)) keep(std::string_view(out, m), c);
  }
  ::uselocale(previous);
}

bool kept_in_slug(wchar_t c) {
  if (c == ' ' || c == '-' || c == '_') return true;
  if (c < 0x80) return std::isalnum(static_cast<unsigned char>(c)) != 0;
  const locale_t l = utf8_locale();
  if (l == static_cast<locale_t>(nullptr)) return true;
  return ::iswalnum_l(static_cast<wint_t>(c), l) || mark(c, l);
}

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_character(text, true, [&](std::string_view bytes, wchar_t) { out += bytes; });
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Reads one tag's attributes from `pos` (just after its name) to its '>'.
class TagReader {
 public:
  TagReader(std::string_view html, std::size_t pos) : html_(html), pos_(pos) {}

  // The next attribute; false at the end of the tag.
  bool next(std::string_view& name, std::string_view& value) {
    while (pos_ < html_.size() && (std::isspace(static_cast<unsigned char>(html_[pos_])) || html_[pos_] == '/')) ++pos_;
    // A '<' where a name would start also ends the tag. The position stays on it, so the search in
    // html_anchors opens the next tag there.
    if (pos_ >= html_.size() || html_[pos_] == '>' || html_[pos_] == '<') return false;
    const std::size_t name_begin = pos_;
    while (pos_ < html_.size() && !std::isspace(static_cast<unsigned char>(html_[pos_])) && html_[pos_] != '=' &&
           html_[pos_] != '>' && html_[pos_] != '/')
      ++pos_;
    name = html_.substr(name_begin, pos_ - name_begin);
    value = {};
    // Only a '=' with no name before it gets here. Stepping over it keeps the caller's loop
    // moving, and the empty value makes html_anchors ignore the result.
    if (name.empty()) {
      ++pos_;  // a stray character: step over it
      return true;
    }
    skip_spaces();
    if (pos_ >= html_.size() || html_[pos_] != '=') return true;
    ++pos_;
    skip_spaces();
    if (pos_ < html_.size() && (html_[pos_] == '"' || html_[pos_] == '\'')) {
      const char quote = html_[pos_++];
      const std::size_t end = html_.find(quote, pos_);
      // A quote that is never closed takes the rest of the text as its value.
      const std::size_t stop = end == std::string_view::npos ? html_.size() : end;
      value = html_.substr(pos_, stop - pos_);
      pos_ = end == std::string_view::npos ? stop : stop + 1;
      return true;
    }
    const std::size_t value_begin = pos_;
    while (pos_ < html_.size() && !std::isspace(static_cast<unsigned char>(html_[pos_])) && html_[pos_] != '>') ++pos_;
    value = html_.substr(value_begin, pos_ - value_begin);
    return true;
  }

  std::size_t position() const { return pos_; }

 private:
  void skip_spaces() {
    while (pos_ < html_.size() && std::isspace(static_cast<unsigned char>(html_[pos_]))) ++pos_;
  }

  std::string_view html_;
  std::size_t pos_;
};

}  // namespace

// "C++ & Co" gives "c--co": the signs go, and both spaces around '&' stay as dashes.
std::string heading_slug(std::string_view text) {
  std::string slug;
  slug.reserve(text.size());
  for_each_character(text, true, [&](std::string_view bytes, wchar_t c) {
    if (c == ' ') slug += '-';
    else if (kept_in_slug(c)) slug += bytes;
  });
  return slug;
}

std::string SlugCounter::unique(std::string slug) {
  // The count kept under a slug is the last suffix tried for it, so a later repeat carries on from
  // there. Given "a", "a", "a-1" in turn, the results are "a", "a-1" and "a-1-1", since the third
  // finds its name already taken.
  std::string result = slug;
  while (seen_.contains(result)) result = slug + "-" + std::to_string(++seen_[slug]);
  seen_.emplace(result, 0);
  return result;
}

std::vector<std::string> html_anchors(std::string_view html) {
  std::vector<std::string> found;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    std::size_t name_end = ++pos;
    while (name_end < html.size() && name_char(html[name_end])) ++name_end;
    const std::string_view tag = html.substr(pos, name_end - pos);
    if (tag.empty()) continue;  // a closing tag, a comment, a stray '<'
    TagReader reader(html, name_end);
    std::string_view name, value;
    while (reader.next(name, value))
      if (!value.empty() && (same_name(name, "id") || (same_name(name, "name") && same_name(tag, "a"))))
        found.push_back(lower_case(value));
    // Going on from where the attributes ended keeps a '<' inside a quoted value from being read
    // as a tag.
    pos = reader.position();
  }
  return found;
}

std::string fragment_key(std::string_view fragment) {
  std::string decoded;
  decoded.reserve(fragment.size());
  for (std::size_t i = 0; i < fragment.size(); ++i) {
    // Decoding comes before lower-casing because one character may be spread over several escapes:
    // "%C3%89" must become the two bytes of "É" before it can turn into "é". An escape that is cut
    // short or has a non-hex digit stays as written.
    if (fragment[i] == '%' && i + 2 < fragment.size()) {
      const int hi = hex_value(fragment[i + 1]), lo = hex_value(fragment[i + 2]);
      if (hi >= 0 && lo >= 0) {
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    decoded += fragment[i];
  }
  return lower_case(decoded);
}

Index find_anchor(const Document& doc, std::string_view fragment) {
  const auto found = doc.anchors.find(fragment_key(fragment));
  return found == doc.anchors.end() ? no_index : found->second;
}

}  // namespace markdown
