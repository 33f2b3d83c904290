#include "shell/link_policy.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace shell {
namespace {

// Schemes a browser or mail program handles itself; file: is a local path.
constexpr std::array<std::string_view, 3> opened_schemes{"http", "https", "mailto"};

// A scheme is never this long; a longer run of its characters is shown cut.
constexpr std::size_t shown_scheme_max = 24;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The scheme of an absolute URI ("https" of "https://..."), in lower case,
// if it has one.
std::optional<std::string> scheme_of(std::string_view destination) {
  const std::size_t colon = destination.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(destination[0])))
    return std::nullopt;
  const std::string_view scheme = destination.substr(0, colon);
  const bool well_formed = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
  if (!well_formed) return std::nullopt;
  return lower(scheme);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string percent_decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The local path a destination names, the way xdg-open takes it: a bare
// path (relative to the working directory) or a file: URI.
std::optional<std::string> local_path(std::string_view destination) {
  const std::optional<std::string> scheme = scheme_of(destination);
  if (!scheme) return std::string(destination);
  if (*scheme != "file") return std::nullopt;
  std::string_view rest = destination.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // file://host/path: only the path matters here.
    const std::size_t slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  // A query or fragment is not part of the file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  return percent_decoded(rest);
}

bool runs_when_opened(const std::string& path) {
  constexpr std::array<std::string_view, 6> launcher_suffixes{".desktop", ".exe", ".msi", ".bat", ".com", ".jar"};
  const std::string name = lower(path);
  for (std::string_view suffix : launcher_suffixes)
    if (name.ends_with(suffix)) return true;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// A scheme neither a browser nor a mail program takes, as a reader is
// told of it.
std::optional<ui::LinkRefusal> refused_scheme(const std::optional<std::string>& scheme) {
  if (!scheme || *scheme == "file" || std::find(opened_schemes.begin(), opened_schemes.end(), *scheme) != opened_schemes.end())
    return std::nullopt;
  std::string shown = scheme->substr(0, shown_scheme_max);
  if (scheme->size() > shown_scheme_max) shown += "\u2026";
  return ui::LinkRefusal{ui::LinkRefusal::Reason::scheme, shown};
}

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string cleaned(std::string_view destination) {
  while (!destination.empty() && is_c0_or_space(destination.front())) destination.remove_prefix(1);
  while (!destination.empty() && is_c0_or_space(destination.back())) destination.remove_suffix(1);
  std::string out;
  out.reserve(destination.size());
  for (const char c : destination)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

std::optional<ui::LinkRefusal> refusal_of(std::string_view destination) {
  using Reason = ui::LinkRefusal::Reason;
  if (destination.find('\0') != std::string_view::npos) return ui::LinkRefusal{Reason::malformed, {}};
  const std::string clean = cleaned(destination);
  if (clean.empty() || clean.front() == '-') return ui::LinkRefusal{Reason::malformed, {}};
  if (auto refused = refused_scheme(scheme_of(clean))) return refused;
  if (auto refused = refused_scheme(scheme_of(cleaned(percent_decoded(clean))))) return refused;
  const std::optional<std::string> path = local_path(clean);
  if (path && runs_when_opened(*path)) return ui::LinkRefusal{Reason::runs, {}};
  return std::nullopt;
}

}  // namespace shell
