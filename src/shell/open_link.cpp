#include "shell/open_link.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "shell/link_policy.h"

extern char** environ;

namespace shell {

bool open_link(std::string_view destination) {
  if (refusal_of(destination)) return false;
  std::string program = "xdg-open";
  std::string argument = cleaned(destination);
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
