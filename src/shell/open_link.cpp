#include "shell/open_link.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace shell {
namespace {

std::vector<pid_t> running;

}  // namespace

bool open_link(std::string_view destination) {
  if (destination.empty() || destination.front() == '-' || destination.find('\0') != std::string_view::npos)
    return false;
  std::string program = "xdg-open";
  std::string argument(destination);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  running.push_back(pid);
  return true;
}

void reap_link_openers() {
  std::erase_if(running, [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

}  // namespace shell
