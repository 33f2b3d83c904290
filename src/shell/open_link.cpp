#include "shell/open_link.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace shell {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The scheme of an absolute URI ("https" of "https://..."), if it has one.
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

}  // namespace

bool may_open(std::string_view destination) {
  if (destination.empty() || destination.front() == '-' || destination.find('\0') != std::string_view::npos)
    return false;
  const std::optional<std::string> path = local_path(destination);
  return !path || !runs_when_opened(*path);
}

bool open_link(std::string_view destination) {
  if (!may_open(destination)) return false;
  std::string program = "xdg-open";
  std::string argument(destination);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the opener stays a zombie until the viewer ends;
    // the link still opened.
  }
  return true;
}

}  // namespace shell
