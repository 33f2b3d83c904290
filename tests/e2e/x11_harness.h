// End-to-end harness: a private X server per test, the program as a real
// process on it, and what a user or a window manager sees of its window.
//
// Failures inside the harness are reported with ADD_FAILURE and an empty
// result, so a test only has to ASSERT on what it gets back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct _XDisplay;  // Xlib stays out of the tests: its macros (None, Bool...) clash too easily.

namespace e2e {

using namespace std::chrono_literals;

// Xvfb, llvmpipe and a debug build on a busy machine can be slow to start;
// waiting longer costs nothing when all is well.
inline constexpr std::chrono::milliseconds kPatience = 30s;

using WindowId = unsigned long;

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rgb& c);  // as #RRGGBB
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top left

  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::size_t count(Rgb colour) const;
  // Binary PPM, which ImageMagick and most viewers read: for looking at
  // what a failing test saw.
  bool write_ppm(const std::filesystem::path& file) const;
};

struct Icon {
  Size size;
  std::size_t pixels = 0;  // of the first icon, as far as the property really holds them
};

struct Exit {
  int status = 0;  // the exit status, or minus the signal that killed it
  std::string stderr_text;
};

// The environment of this process with DISPLAY replaced, or removed when
// `display` is empty, so nothing reaches the desktop the tests run from.
std::vector<std::string> environment_with_display(const std::string& display);

class Program {
 public:
  // `env` is the complete environment; stdin and stdout are /dev/null,
  // stderr is kept for wait_exit.
  Program(const std::filesystem::path& binary, const std::vector<std::string>& args,
          const std::filesystem::path& workdir, const std::vector<std::string>& env);
  ~Program();  // kills it if it is still running
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // The peak resident memory of the process so far (VmHWM), in bytes.
  std::optional<std::size_t> peak_rss_bytes() const;
  // Its children that have ended but were never collected.
  int zombie_children() const;
  bool running();
  // User plus system CPU time of the whole process (all its threads) so
  // far, in clock ticks, from /proc; nothing if it cannot be read.
  std::optional<long long> cpu_ticks() const;
  std::string stderr_so_far() const;
  // On timeout the program is killed and the test fails.
  std::optional<Exit> wait_exit(std::chrono::milliseconds timeout = kPatience);

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::optional<int> wait_status_;
};

struct ServerOptions {
  Size screen{1600, 1200};
  int xft_dpi = 0;  // 0 leaves RESOURCE_MANAGER unset, as on a plain desktop
};

// Xvfb on a display number of its own choosing, with no window manager.
// The root is painted in root_colour() so that whatever a client never drew
// stands out in a screenshot.
class XServer {
 public:
  explicit XServer(ServerOptions options = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return display_ != nullptr; }
  const std::string& display_name() const { return display_name_; }
  std::vector<std::string> environment() const { return environment_with_display(display_name_); }
  static Rgb root_colour() { return {255, 0, 255}; }

  // The program's viewable top-level window, once it has shown a frame.
  std::optional<WindowId> wait_for_window(Program& program, std::chrono::milliseconds timeout = kPatience);
  // Round trip through the client's event loop (_NET_WM_PING): when it
  // answers, it has taken in every event sent to it before, though the
  // frame that acts on them may come after. False at once
  // if the window goes away, which the caller explains best.
  bool ping(WindowId window, std::chrono::milliseconds timeout = kPatience);

  bool viewable(WindowId window);
  std::string title(WindowId window);
  Size client_size(WindowId window);
  std::optional<Size> min_size(WindowId window);
  std::optional<Icon> icon(WindowId window);
  std::optional<Image> screenshot(WindowId window);

  // Real input through XTEST, as from a keyboard and a mouse.
  bool press_key(WindowId window, const std::string& keysym);
  // A key held down until released, as a person holding it.
  bool hold_key(WindowId window, const std::string& keysym);
  bool release_key(WindowId window, const std::string& keysym);
  bool click(WindowId window, int x, int y, int button = 1);
  // Moves the pointer to (x, y) in the window without pressing anything.
  bool move_pointer(WindowId window, int x, int y);
  // Moves the pointer to (x, y), relative to the window but possibly
  // outside it, and presses or releases a button there: the pieces of a drag.
  bool mouse_button(WindowId window, int x, int y, bool down, int button = 1);
  // Gives the window the keyboard focus, as a window manager would on a click.
  bool focus(WindowId window);

  // Resizes the window as a user dragging its border would; true once the
  // window has that size.
  bool resize(WindowId window, Size size);
  // Turns the mouse wheel at (x, y) by `notches`: down when positive.
  bool wheel(WindowId window, int x, int y, int notches);

  // What a window manager sends when the user closes the window.
  void close(WindowId window);

  // The CLIPBOARD selection as UTF-8 text, asked of its owner the way
  // another program on the desktop would (xclip); nothing if no client
  // offers it.
  std::optional<std::string> clipboard();
  // The same for the PRIMARY selection, the one a middle click pastes.
  std::optional<std::string> primary();

 private:
  bool xdotool(const std::vector<std::string>& args);
  std::optional<std::string> selection_text(const std::string& selection);
  std::optional<WindowId> find_window(WindowId parent, pid_t pid);

  TempDir dir_;
  pid_t pid_ = -1;
  std::string display_name_;
  _XDisplay* display_ = nullptr;
  long ping_serial_ = 0;
};

}  // namespace e2e
