/*
 * Starts programs and a private Xvfb server as child processes, then drives and inspects their
 * windows from outside. Two routes lead to the server: one Xlib connection, kept as long as the
 * XServer, for properties, pixels and client messages, and short-lived xdotool and xclip processes
 * for input and selections. Children start through one spawn helper and are collected by polling
 * waitpid against a deadline, with SIGKILL as the last resort. The order of use is server, program
 * with its display in the environment, wait_for_window, calls that take the window found, then
 * close and wait_exit. Many failures are recorded in GoogleTest and also returned as empty or
 * false, so callers still have to check results.
 */
#include "x11_harness.h"

// GoogleTest first: Xlib's macros (None, Bool...) break its headers.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, not an error. The readers of /proc below
// count on that, since a process may vanish at any moment.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// posix_spawn wants NULL-terminated arrays of mutable C strings.
class CStrings {
 public:
  // The pointers lead into this object's own copies of the strings, so they hold only while it
  // lives and strings_ stays unchanged.
  explicit CStrings(const std::vector<std::string>& strings) : strings_(strings) {
    for (auto& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// The first entry of argv is both the path to run and the child's argv[0], so argv must not be
// empty and PATH is not searched. A failed start is reported here and gives -1, which callers must
// keep away from kill and waitpid.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const posix_spawn_file_actions_t* actions) {
  CStrings args(argv), envp(env);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno.
  const int error = posix_spawn(&pid, argv.front().c_str(), actions, nullptr, args.get(), envp.get());
  if (error != 0) {
    ADD_FAILURE() << "cannot start " << argv.front() << ": " << std::strerror(error);
    return -1;
  }
  return pid;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

// waitpid with a deadline: the status, or nothing if it is still running.
std::optional<int> reap(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    // WNOHANG makes waitpid return 0 at once while the child runs. This look comes before the
    // deadline test, so a deadline of now still gives one look, which is how running() asks
    // without blocking.
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// SIGKILL cannot be caught, so the wait needs no deadline. If the process had already ended by
// itself, the status is that of its own end, not of the kill.
int kill_and_reap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Windows come and go while the tests look at them; Xlib's default handler
// would end the whole test process on the first BadWindow.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// False tells Xlib to create the atom when no client has named it yet, so the order in which test
// and program start does not matter.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// A property of format 32: Xlib hands those over as longs, whatever their size on the wire.
std::vector<unsigned long> cardinals(Display* display, Window window, const char* name, long count,
                                     unsigned long* left_over = nullptr) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Offset and count are in 32-bit units. A missing property, or one whose type is not CARDINAL,
  // brings no items, so the result is empty.
  if (XGetWindowProperty(display, window, atom(display, name), 0, count, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + items);
  }
  if (data) XFree(data);
  // The rest is counted in bytes on the wire, 4 to an item, not in the longs used above.
  if (left_over) *left_over = after;
  return values;
}

// Speaks to a window as a window manager would: a WM_PROTOCOLS message whose first value names the
// protocol. The third value is the window itself, which a ping needs so that the answer, sent to
// the root, still tells whose it is.
void send_protocol(Display* display, Window window, Atom protocol, long data1) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(display, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(protocol);
  event.xclient.data.l[1] = data1;
  event.xclient.data.l[2] = static_cast<long>(window);
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSendEvent only queues the request; without the flush it could stay in Xlib's buffer while the
  // caller waits for its effect.
  XFlush(display);
}

// Cuts one colour out of a pixel by shifting it down by the mask's trailing zeros: pixel 0x123456
// with mask 0xFF00 gives 0x3400, shifted by 8 to 0x34. The mask must not be zero nor wider than 8
// bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out << '#';
  // A channel streamed directly would print as a character, so its two halves pick the digits:
  // 0x2B gives 2 and 11, hence "2B".
  for (const std::uint8_t v : {c.r, c.g, c.b}) out << digits[v >> 4] << digits[v & 15];
  return out;
}

std::size_t Image::count(Rgb colour) const { return static_cast<std::size_t>(std::ranges::count(pixels, colour)); }

// Binary PPM: a text header, then three bytes per pixel, row by row. If the file cannot be opened,
// the writes do nothing and the stream's state at the end gives false.
bool Image::write_ppm(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const Rgb& p : pixels) out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
  return static_cast<bool>(out);
}

// WAYLAND_DISPLAY goes too, or a program that prefers Wayland could open on the desktop the tests
// run from. An empty display leaves DISPLAY unset, which is not the same as set to nothing.
std::vector<std::string> environment_with_display(const std::string& display) {
  std::vector<std::string> env;
  for (auto& entry : current_environment())
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")) env.push_back(entry);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

// --- Program ----------------------------------------------------------------

Program::Program(const std::filesystem::path& binary, const std::vector<std::string>& args,
                 const std::filesystem::path& workdir, const std::vector<std::string>& env) {
  // Standard error goes to a file, not a pipe: nobody has to drain it to keep the program from
  // blocking, and it can be read while the program still runs.
  const std::string stderr_path = dir_.path() / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child carries out these actions in the order added, then starts the binary. A relative
  // binary path would therefore be looked up from workdir.
  posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
  std::vector<std::string> argv{binary.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = spawn(argv, env, &actions);
  posix_spawn_file_actions_destroy(&actions);
}

// running() also collects a program that has just ended, so no zombie is left. It is false for a
// failed start too, which matters because kill with pid -1 would signal every process the user may
// signal.
Program::~Program() {
  if (running()) kill_and_reap(pid_);
}

// Not a mere query: when the program has ended, this collects its status and keeps it. From then
// on the system may reuse the pid, so a kept status stops further waits and kills.
bool Program::running() {
  if (pid_ <= 0 || wait_status_) return false;
  wait_status_ = reap(pid_, Clock::now());
  return !wait_status_;
}

// User plus system time in clock ticks, so a caller compares two readings. Once the program has
// been collected its /proc entry is gone and there is no value.
std::optional<long long> Program::cpu_ticks() const {
  if (pid_ <= 0) return std::nullopt;
  const std::string stat = read_file("/proc/" + std::to_string(pid_) + "/stat");
  // The command name in parentheses may hold spaces and parentheses of its
  // own; the fields after the last ')' are plain numbers.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  // state is field 3 of the whole line; utime and stime are fields 14 and 15.
  std::string skipped;
  // The text after ')' starts at field 3, so skipping fields 3 to 13, eleven in all, leaves utime
  // next.
  for (int field = 3; field <= 13; ++field) fields >> skipped;
  long long utime = 0, stime = 0;
  if (!(fields >> utime >> stime)) return std::nullopt;
  return utime + stime;
}

// VmHWM is the kernel's high-water mark of resident memory, so a peak between two readings is not
// missed. The line is in units of 1024 bytes: 2048 kB gives 2097152. A zombie has no such line,
// hence no value.
std::optional<std::size_t> Program::peak_rss_bytes() const {
  if (pid_ <= 0) return std::nullopt;
  std::istringstream status(read_file("/proc/" + std::to_string(pid_) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("VmHWM:")) continue;
    std::istringstream value(line.substr(6));
    std::size_t kib = 0;
    if (value >> kib) return kib * 1024;
  }
  return std::nullopt;
}

// Goes through the whole of /proc and counts direct children of the program that have ended but
// that it has not waited for. Entries that give no text with a ')' are skipped, which covers
// processes that vanish during the scan.
int Program::zombie_children() const {
  int zombies = 0;
  std::error_code error;
  // With the error code, a /proc that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string stat = read_file(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == pid_ && state == 'Z') ++zombies;
  }
  return zombies;
}

std::string Program::stderr_so_far() const { return read_file(dir_.path() / "stderr"); }

std::optional<Exit> Program::wait_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;  // never started: already reported
  // running() may have collected the status already, and a child can be waited for only once.
  if (!wait_status_) wait_status_ = reap(pid_, Clock::now() + timeout);
  if (!wait_status_) {
    // The status is kept so that the destructor does not kill the same pid again. This call gives
    // nothing, but a later one would give the exit as -9.
    wait_status_ = kill_and_reap(pid_);
    ADD_FAILURE() << "still running after " << timeout.count() << " ms: killed; stderr:\n" << stderr_so_far();
    return std::nullopt;
  }
  const int status = *wait_status_;
  // One number for both kinds of end: exit code 1 gives 1, death by signal 11 gives -11.
  return Exit{WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), stderr_so_far()};
}

// --- XServer ----------------------------------------------------------------

XServer::XServer(ServerOptions options) {
  const auto log = dir_.path() / "xvfb.log";
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // Xvfb needs only the write end
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after the open of descriptor 1, so that errors land in the same log as output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string screen = std::to_string(options.screen.width) + "x" + std::to_string(options.screen.height) + "x24";
  // A test process that crashes must not leave its server behind: the
  // program on it would keep the server alive, and the server the program.
  pid_ = spawn({SETPRIV_PROGRAM, "--pdeathsig", "KILL", XVFB_PROGRAM, "-displayfd", std::to_string(fds[1]), "-screen",
                "0", screen, "-nolisten", "tcp"},
               current_environment(), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With Xvfb holding the only write end, a server that dies early shows as
  // end-of-file instead of a wait until the deadline.
  ::close(fds[1]);

  // Xvfb writes the number of the display it took once it accepts clients.
  std::string number;
  const auto deadline = Clock::now() + kPatience;
  // Stops at the newline, at end-of-file or at the deadline. The short poll brings control back
  // here, so the deadline is checked even when nothing arrives, and reading byte by byte takes
  // nothing past the newline.
  while (pid_ > 0 && Clock::now() < deadline && !number.ends_with('\n')) {
    pollfd ready{fds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.ends_with('\n')) {
    ADD_FAILURE() << "Xvfb gave no display number; its log:\n" << read_file(log);
    return;
  }
  // Drops the newline: "7\n" becomes ":7".
  display_name_ = ":" + number.substr(0, number.size() - 1);

  // The handler holds for the whole process and every connection in it, not just for this server.
  XSetErrorHandler(ignore_x_error);
  display_ = XOpenDisplay(display_name_.c_str());
  if (!display_) {
    ADD_FAILURE() << "cannot connect to Xvfb on " << display_name_ << "; its log:\n" << read_file(log);
    return;
  }
  const Window root = DefaultRootWindow(display_);
  XColor colour{};
  // X colours have 16 bits a channel. Times 257 repeats the byte, so 0xFF becomes 0xFFFF and 0x2B
  // becomes 0x2B2B, and the full range is kept.
  colour.red = static_cast<unsigned short>(root_colour().r * 257);
  colour.green = static_cast<unsigned short>(root_colour().g * 257);
  colour.blue = static_cast<unsigned short>(root_colour().b * 257);
  XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &colour);
  XSetWindowBackground(display_, root, colour.pixel);
  // Setting the background paints nothing by itself; the clear puts the colour on the screen.
  XClearWindow(display_, root);
  if (options.xft_dpi > 0) {
    // GLFW reads Xft.dpi from here when it starts, for the content scale.
    const std::string resources = "Xft.dpi:\t" + std::to_string(options.xft_dpi) + "\n";
    XChangeProperty(display_, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  }
  // Clients answer _NET_WM_PING by sending it back to the root.
  XSelectInput(display_, root, SubstructureNotifyMask);
  // Waits until the server has handled all of the above, so a program started next finds the
  // background and the resources in place.
  XSync(display_, False);
}

// SIGTERM first, because Xvfb then removes its lock and socket files; SIGKILL would leave them
// behind. setpriv replaces itself with Xvfb, so pid_ is the server's own.
XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!reap(pid_, Clock::now() + 10s)) kill_and_reap(pid_);
}

// Searches depth first below parent, not parent itself, for a viewable window whose _NET_WM_PID is
// pid. The first match ends the search. A matching window that is not yet viewable is passed over,
// but its children are still searched.
std::optional<WindowId> XServer::find_window(WindowId parent, pid_t pid) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Fails when the window vanished after its parent listed it; that branch then simply has no
  // match.
  if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return std::nullopt;
  std::optional<WindowId> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    const auto owner = cardinals(display_, children[i], "_NET_WM_PID", 1);
    if (!owner.empty() && owner[0] == static_cast<unsigned long>(pid) && viewable(children[i]))
      found = children[i];
    else
      found = find_window(children[i], pid);
  }
  if (children) XFree(children);
  return found;
}

std::optional<WindowId> XServer::wait_for_window(Program& program, std::chrono::milliseconds timeout) {
  if (!display_) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Checked on each round, so a program that dies at start-up fails at once with its stderr
    // instead of using up the timeout.
    if (!program.running()) {
      ADD_FAILURE() << "the program ended before showing a window; stderr:\n" << program.stderr_so_far();
      return std::nullopt;
    }
    // The app draws a frame before it first waits for events, so the answer
    // to a ping also means that frame is on the screen.
    if (const auto window = find_window(DefaultRootWindow(display_), program.pid())) {
      // The ping gets only the time that is left, so finding the window and its first frame share
      // one timeout.
      if (ping(*window, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) return window;
      ADD_FAILURE() << "no first frame from window " << *window << "; stderr:\n" << program.stderr_so_far();
      return std::nullopt;
    }
    std::this_thread::sleep_for(20ms);
  }
  ADD_FAILURE() << "no window within " << timeout.count() << " ms; stderr:\n" << program.stderr_so_far();
  return std::nullopt;
}

// True once the window's program has sent the ping back. A window that is gone gives false without
// a recorded failure, so the caller can look into why; silence until the deadline records one.
// Other events read on the way are dropped.
bool XServer::ping(WindowId window, std::chrono::milliseconds timeout) {
  const Atom protocols = atom(display_, "WM_PROTOCOLS");
  const Atom ping = atom(display_, "_NET_WM_PING");
  // A fresh number for each ping, so a late answer to an earlier one is not taken for this one.
  const long serial = ++ping_serial_;
  send_protocol(display_, window, ping, serial);
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == serial)
        return true;
    }
    // A window that went away will never answer.
    if (!viewable(window)) return false;
    // The check above is a round trip and may have moved the answer from the socket into Xlib's
    // queue, where poll cannot see it. The 50 ms limit brings control back to XPending soon.
    pollfd ready{ConnectionNumber(display_), POLLIN, 0};
    poll(&ready, 1, 50);
  }
  ADD_FAILURE() << "window " << window << " did not answer a ping within " << timeout.count() << " ms";
  return false;
}

// IsViewable means that the window and all its ancestors are mapped. A window that no longer
// exists gives false, as its X error is ignored.
bool XServer::viewable(WindowId window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

std::string XServer::title(WindowId window) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length is in 32-bit units, so up to 16384 bytes of title are read.
  if (XGetWindowProperty(display_, window, atom(display_, "_NET_WM_NAME"), 0, 4096, False,
                         atom(display_, "UTF8_STRING"), &type, &format, &items, &after, &data) == Success &&
      data && format == 8) {
    text.assign(reinterpret_cast<const char*>(data), items);
  } else {
    char* name = nullptr;
    // Falls back to the older WM_NAME property when there is no UTF-8 title.
    if (XFetchName(display_, window, &name) && name) text = name;
    if (name) XFree(name);
  }
  if (data) XFree(data);
  return text;
}

Size XServer::client_size(WindowId window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return {};
  return {attributes.width, attributes.height};
}

// The flags tell which hints the program really set; without PMinSize the two fields mean nothing,
// so there is no value.
std::optional<Size> XServer::min_size(WindowId window) {
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  std::optional<Size> size;
  if (XGetWMNormalHints(display_, window, hints, &supplied) && (hints->flags & PMinSize))
    size = Size{hints->min_width, hints->min_height};
  XFree(hints);
  return size;
}

// Reads just the two leading numbers and works out the pixels from what the server says is left.
// For 1024 x 1024, 4194304 bytes left make 1048576 pixels. A property cut short gives fewer, and
// further icons after the first do not raise the count.
std::optional<Icon> XServer::icon(WindowId window) {
  unsigned long left_bytes = 0;
  const auto head = cardinals(display_, window, "_NET_WM_ICON", 2, &left_bytes);
  if (head.size() < 2) return std::nullopt;
  // Each icon is width, height, then width * height ARGB pixels.
  const std::size_t wanted = head[0] * head[1];
  const std::size_t held = left_bytes / 4;
  return Icon{{static_cast<int>(head[0]), static_cast<int>(head[1])}, std::min(wanted, held)};
}

std::optional<Image> XServer::screenshot(WindowId window) {
  const Size size = client_size(window);
  // The window must be viewable and lie wholly within the screen; otherwise the server refuses and
  // Xlib returns null.
  XImage* shot = XGetImage(display_, window, 0, 0, static_cast<unsigned>(size.width),
                           static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
  if (!shot) {
    ADD_FAILURE() << "cannot read the pixels of window " << window << " (" << size << ")";
    return std::nullopt;
  }
  Image image{size.width, size.height, {}};
  // The cast comes before the product, so it is computed in size_t. Pixels are stored by rows: (x,
  // y) is at y * width + x.
  image.pixels.reserve(static_cast<std::size_t>(size.width) * size.height);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.pixels.push_back(
          {channel(pixel, shot->red_mask), channel(pixel, shot->green_mask), channel(pixel, shot->blue_mask)});
    }
  // Frees the pixel data along with the structure.
  XDestroyImage(shot);
  return image;
}

// True means that xdotool exited with 0, not that the program has handled the input; a ping
// afterwards tells that. DISPLAY is its whole environment, so the input goes to this server and
// not to the user's own.
bool XServer::xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{XDOTOOL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = spawn(argv, {"DISPLAY=" + display_name_}, nullptr);
  if (pid <= 0) return false;
  const auto status = reap(pid, Clock::now() + kPatience);
  if (!status) {
    kill_and_reap(pid);
    ADD_FAILURE() << "xdotool hung and was killed";
    return false;
  }
  return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool XServer::press_key(WindowId window, const std::string& keysym) {
  // No window manager gives out focus here: without it the key would go to
  // whatever lies under the pointer.
  return xdotool({"windowfocus", "--sync", std::to_string(window), "key", keysym});
}

// The key stays down in the server after xdotool exits, until release_key is called with the same
// keysym.
bool XServer::hold_key(WindowId window, const std::string& keysym) {
  return xdotool({"windowfocus", "--sync", std::to_string(window), "keydown", keysym});
}

bool XServer::release_key(WindowId window, const std::string& keysym) {
  return xdotool({"windowfocus", "--sync", std::to_string(window), "keyup", keysym});
}

// Coordinates count from the window's top left corner. --sync holds the click back until the
// pointer has moved.
bool XServer::click(WindowId window, int x, int y, int button) {
  return xdotool({"mousemove", "--window", std::to_string(window), "--sync", std::to_string(x), std::to_string(y),
                  "click", std::to_string(button)});
}

bool XServer::move_pointer(WindowId window, int x, int y) {
  return xdotool({"mousemove", "--window", std::to_string(window), "--sync", std::to_string(x), std::to_string(y)});
}

// The button keeps its state after the call, so a drag is a press here, move_pointer, then a
// release here.
bool XServer::mouse_button(WindowId window, int x, int y, bool down, int button) {
  // No --sync: when the pointer is already there it would wait for a move
  // that never comes. The server takes the move and the button in order.
  return xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                  down ? "mousedown" : "mouseup", std::to_string(button)});
}

bool XServer::focus(WindowId window) { return xdotool({"windowfocus", "--sync", std::to_string(window)}); }

bool XServer::resize(WindowId window, Size size) {
  if (!xdotool({"windowsize", std::to_string(window), std::to_string(size.width), std::to_string(size.height)}))
    return false;
  const auto deadline = Clock::now() + kPatience;
  // xdotool only asks for the size and may exit before the change has happened, so the real size
  // is polled. Running out of time gives false without recording a failure.
  while (client_size(window) != size) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool XServer::wheel(WindowId window, int x, int y, int notches) {
  // X11 has no wheel events: buttons 4 and 5 stand for a notch up or down.
  // No --sync: it waits for the pointer to move, which it does not when it
  // is there already; the server keeps the move before the clicks anyway.
  const std::string button = notches > 0 ? "5" : "4";
  // Positive notches scroll down: 15 gives fifteen clicks of button 5, and -3 gives three of
  // button 4.
  return xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                  "click", "--repeat", std::to_string(std::abs(notches)), "--delay", "1", button});
}

// Only asks, as a window manager's close button does. The program ends by itself, and wait_exit
// has to collect it.
void XServer::close(WindowId window) {
  send_protocol(display_, window, atom(display_, "WM_DELETE_WINDOW"), CurrentTime);
}

std::optional<std::string> XServer::clipboard() { return selection_text("clipboard"); }

std::optional<std::string> XServer::primary() { return selection_text("primary"); }

// Runs xclip with its output in a file named after the selection. No value means that no text
// could be had, while an empty string means that xclip succeeded and wrote nothing.
std::optional<std::string> XServer::selection_text(const std::string& selection) {
  const auto out = dir_.path() / selection;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncating keeps a shorter text from being followed by the tail of the one read before it.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const pid_t pid = spawn({XCLIP_PROGRAM, "-selection", selection, "-target", "UTF8_STRING", "-o"},
                          {"DISPLAY=" + display_name_}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid <= 0) return std::nullopt;
  // An owner that never answers would leave xclip waiting for ever.
  const auto status = reap(pid, Clock::now() + 10s);
  if (!status) {
    kill_and_reap(pid);
    ADD_FAILURE() << "xclip got no answer from the " << selection << " selection's owner and was killed";
    return std::nullopt;
  }
  // xclip fails when no client owns the selection or it offers no text.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  // Read only after xclip has ended, so the file is complete.
  return read_file(out);
}

}  // namespace e2e
