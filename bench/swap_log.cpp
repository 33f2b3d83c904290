// Preloaded into a GLFW program (LD_PRELOAD), it times that program's frames
// without touching its code, appending a line to the file that SWAP_LOG
// names: "p <CLOCK_MONOTONIC ns> <CLOCK_THREAD_CPUTIME_ID ns>" once each
// glfwSwapBuffers has returned (a frame presented), and "w ..." as the loop
// starts waiting for events (a frame ends, whether it was presented or,
// drawing nothing new, left out). The difference of the third column
// between two "w" lines is the CPU the GUI thread spent on one frame.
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

void log_line(char kind) {
  static const int log = [] {
    const char* path = std::getenv("SWAP_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%c %lld %lld\n", kind, nanoseconds(CLOCK_MONOTONIC),
                              nanoseconds(CLOCK_THREAD_CPUTIME_ID));
  // One write per line with O_APPEND: a reader never sees half a line.
  if (log >= 0 && n > 0) {
    const ssize_t written = write(log, line, static_cast<std::size_t>(n));
    static_cast<void>(written);  // a lost line only thins the figures
  }
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void glfwSwapBuffers(GLFWwindow* window) {
  static const auto real = next<void (*)(GLFWwindow*)>("glfwSwapBuffers");
  real(window);
  log_line('p');
}

extern "C" __attribute__((visibility("default"))) void glfwWaitEvents() {
  static const auto real = next<void (*)()>("glfwWaitEvents");
  log_line('w');
  real();
}

extern "C" __attribute__((visibility("default"))) void glfwWaitEventsTimeout(double timeout) {
  static const auto real = next<void (*)(double)>("glfwWaitEventsTimeout");
  log_line('w');
  real(timeout);
}
