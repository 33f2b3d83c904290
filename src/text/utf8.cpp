/*
 * Decodes, checks and writes UTF-8. decode, valid and lossy all rest on decode_checked, so they
 * agree on what is malformed and where the next sequence starts.
 */
#include "text/utf8.h"

namespace text::utf8 {
namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// `pos` must be inside the text, as the lead byte is read unchecked. `ok` tells a bad sequence
// from a correctly encoded U+FFFD, which gives the same value; valid depends on that.
char32_t decode_checked(std::string_view text, std::size_t& pos, bool& ok) {
  ok = true;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Length and the allowed range of the second byte per lead byte; the
  // narrowed ranges after E0, ED, F0 and F4 exclude overlong forms,
  // surrogates and values above U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    ok = false;
    return replacement;
  }
  std::size_t i = 1;
  for (; i < length && pos + i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (i == 1 ? (byte < low || byte > high) : !continuation(byte)) break;
    value = (value << 6) | (byte & 0x3Fu);
  }
  // Only accepted bytes are passed. E2 82 41 stops at i = 2 and yields one replacement, and 41 is
  // then decoded as 'A'. A sequence cut off by the end of the text also leaves i short of length.
  pos += i;
  ok = i == length;
  return ok ? value : replacement;
}

}  // namespace

char32_t decode(std::string_view text, std::size_t& pos) {
  bool ok = false;
  return decode_checked(text, pos, ok);
}

bool valid(std::string_view text) {
  for (std::size_t pos = next_from_lead(text, 0, 0x80); pos < text.size(); pos = next_from_lead(text, pos, 0x80)) {
    bool ok = false;
    decode_checked(text, pos, ok);
    if (!ok) return false;
  }
  return true;
}

// Takes scalar values only: surrogates and values above U+10FFFF are not rejected. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string lossy(std::string_view bytes) {
  std::string out;
  // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) append(out, decode(bytes, pos));
  return out;
}

}  // namespace text::utf8
