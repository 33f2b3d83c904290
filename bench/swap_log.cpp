// Preloaded into a GLFW program (LD_PRELOAD), it times that program's frames
// without touching its code: each glfwSwapBuffers, once the real one has
// returned, appends "<CLOCK_MONOTONIC ns> <CLOCK_THREAD_CPUTIME_ID ns>" as a
// line to the file that SWAP_LOG names. The difference of the second column
// between two lines is the CPU the GUI thread spent on one frame.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct GLFWwindow;

namespace {

long long nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void glfwSwapBuffers(GLFWwindow* window) {
  using Swap = void (*)(GLFWwindow*);
  static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
  static const int log = [] {
    const char* path = std::getenv("SWAP_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  real(window);
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%lld %lld\n", nanoseconds(CLOCK_MONOTONIC),
                              nanoseconds(CLOCK_THREAD_CPUTIME_ID));
  // One write per line with O_APPEND: a reader never sees half a line.
  if (log >= 0 && n > 0) {
    const ssize_t written = write(log, line, static_cast<std::size_t>(n));
    static_cast<void>(written);  // a lost line only thins the figures
  }
}
