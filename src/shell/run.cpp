#include "shell/run.h"

#include <GLFW/glfw3.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "shell/file_watch.h"
#include "shell/key_event.h"
#include "shell/link_policy.h"
#include "shell/open_link.h"
#include "shell/presented_frame.h"
#include "shell/primary_selection.h"
#include "ui/context.h"

// Not in the backend's header, but exported by it.
ImGuiKey ImGui_ImplGlfw_KeyToImGuiKey(int keycode, int scancode);

namespace shell {
namespace {

constexpr SizePt default_inner_size{800.0f, 600.0f};
// After input, frames keep coming this long so that tooltips, hover effects
// and other timed changes finish; then the loop blocks again.
constexpr double settle_s = 1.0;
constexpr double settle_frame_s = 1.0 / 60.0;

std::string last_glfw_error;

void on_glfw_error(int, const char* description) {
  last_glfw_error = description ? description : "unknown GLFW error";
  std::replace(last_glfw_error.begin(), last_glfw_error.end(), '\n', ' ');
}

RunError glfw_failure(const char* what) {
  return RunError{last_glfw_error.empty() ? std::string(what) : last_glfw_error};
}

// Set by request_frame, from any thread, until the loop builds the frame.
std::atomic<bool> frame_asked{true};

// Per-window state the GLFW callbacks reach through the user pointer.
struct Loop {
  ui::Context* gui = nullptr;
  float scale = 1.0f;  // pixels per point
  std::optional<SizePt> min_inner_size;
  double busy_until_s = 0.0;

  bool pointer_inside = false;
  PresentedFrame on_screen;
  LoopHook* hook = nullptr;
  // The hook took the last key pressed: the text it types goes too.
  bool key_taken = false;

  void touched() { busy_until_s = glfwGetTime() + settle_s; }
};

int to_px(float pt, float scale) { return static_cast<int>(std::lround(pt * scale)); }

void apply_min_size(GLFWwindow* window, const std::optional<SizePt>& min_pt, float scale) {
  if (min_pt)
    glfwSetWindowSizeLimits(window, to_px(min_pt->width, scale), to_px(min_pt->height, scale), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
}

ImGuiKeyChord modifiers_of(int glfw_mods) {
  ImGuiKeyChord mods = 0;
  if (glfw_mods & GLFW_MOD_CONTROL) mods |= ImGuiMod_Ctrl;
  if (glfw_mods & GLFW_MOD_SHIFT) mods |= ImGuiMod_Shift;
  if (glfw_mods & GLFW_MOD_ALT) mods |= ImGuiMod_Alt;
  if (glfw_mods & GLFW_MOD_SUPER) mods |= ImGuiMod_Super;
  return mods;
}

Loop& loop_of(GLFWwindow* window) { return *static_cast<Loop*>(glfwGetWindowUserPointer(window)); }

// The pointer's position in points, as the program thinks.
void post_pointer_position(GLFWwindow* window) {
  const Loop& loop = loop_of(window);
  double x = 0.0, y = 0.0;
  glfwGetCursorPos(window, &x, &y);
  const ImVec2 pos(static_cast<float>(x / loop.scale), static_cast<float>(y / loop.scale));
  loop.gui->add_pointer_move(pos);
  ImGui::GetIO().AddMousePosEvent(pos.x, pos.y);
}

// The backend's callbacks think in pixels; the program thinks in points.
void install_callbacks(GLFWwindow* window) {
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
    Loop& loop = loop_of(w);
    loop.touched();
    const double x_pt = x / loop.scale, y_pt = y / loop.scale;
    loop.gui->add_pointer_move(ImVec2(static_cast<float>(x_pt), static_cast<float>(y_pt)));
    ImGui_ImplGlfw_CursorPosCallback(w, x_pt, y_pt);
  });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
    Loop& loop = loop_of(w);
    loop.touched();
    loop.gui->add_pointer_button(button, action == GLFW_PRESS);
    ImGui_ImplGlfw_MouseButtonCallback(w, button, action, mods);
  });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double dx, double dy) {
    loop_of(w).touched();
    ImGui_ImplGlfw_ScrollCallback(w, dx, dy);
  });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
    Loop& loop = loop_of(w);
    loop.touched();
    loop.key_taken = loop.hook && loop.hook->key_taken(key_event_of(scancode, action, mods));
    if (loop.key_taken) return;
    if (action == GLFW_PRESS || action == GLFW_REPEAT)
      loop.gui->add_key_down(ImGui_ImplGlfw_KeyToImGuiKey(key, scancode), modifiers_of(mods));
    ImGui_ImplGlfw_KeyCallback(w, key, scancode, action, mods);
  });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) {
    Loop& loop = loop_of(w);
    loop.touched();
    if (loop.key_taken) return;
    ImGui_ImplGlfw_CharCallback(w, c);
  });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
    loop_of(w).touched();
    ImGui_ImplGlfw_WindowFocusCallback(w, focused);
  });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
    Loop& loop = loop_of(w);
    loop.touched();
    loop.pointer_inside = entered != 0;
    ImGui_ImplGlfw_CursorEnterCallback(w, entered);
    // On entering, the backend repeats the last position it kept, which may
    // be one it read itself, in pixels.
    if (entered) post_pointer_position(w);
  });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
    Loop& loop = loop_of(w);
    loop.on_screen.forget();
    loop.touched();
  });
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) {
    Loop& loop = loop_of(w);
    loop.on_screen.forget();
    loop.touched();
  });
  glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x, float) {
    Loop& loop = loop_of(w);
    loop.scale = x > 0.0f ? x : 1.0f;
    // The minimum is in points: on a monitor of another scale it is another
    // number of pixels.
    apply_min_size(w, loop.min_inner_size, loop.scale);
    loop.touched();
  });
  glfwSetMonitorCallback(ImGui_ImplGlfw_MonitorCallback);
}

void draw_frame(GLFWwindow* window, ui::Context& gui, App& app, Loop& loop) {
  const float scale = loop.scale;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  // While the window has the focus and the pointer is outside it (a drag
  // past the edge), the backend posts the pointer's position itself, in
  // pixels; the same position in points comes after it and wins.
  if (!loop.pointer_inside && glfwGetWindowAttrib(window, GLFW_FOCUSED)) post_pointer_position(window);
  // The backend reports the window in pixels; lay out in points and let the
  // renderer and the fonts use the scale as framebuffer density.
  int fb_w = 0, fb_h = 0;
  glfwGetFramebufferSize(window, &fb_w, &fb_h);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(fb_w) / scale, static_cast<float>(fb_h) / scale);
  io.DisplayFramebufferScale = ImVec2(scale, scale);

  gui.frame([&] { app.update(gui); });

  if (!loop.on_screen.changed(*ImGui::GetDrawData())) return;
  glViewport(0, 0, fb_w, fb_h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window);
}

void wait_for_events(Loop& loop, double now) {
  double limit_s = now < loop.busy_until_s ? settle_frame_s : std::numeric_limits<double>::infinity();
  if (loop.hook) limit_s = loop.hook->before_wait(limit_s);
  if (std::isinf(limit_s))
    glfwWaitEvents();
  else
    glfwWaitEventsTimeout(limit_s);
  if (loop.hook) loop.hook->after_wait();
}

void set_icon(GLFWwindow* window, const std::shared_ptr<const IconData>& icon) {
  if (!icon) return;
  GLFWimage image{static_cast<int>(icon->width), static_cast<int>(icon->height),
                  const_cast<unsigned char*>(icon->rgba.data())};
  glfwSetWindowIcon(window, 1, &image);
}

std::optional<RunError> run_window(GLFWwindow* window, ui::Context& gui, const WindowOptions& options,
                                   const std::shared_ptr<const IconData>& icon, const AppCreator& create) {
  Loop loop;
  loop.min_inner_size = options.min_inner_size;
  float scale_y = 1.0f;
  glfwGetWindowContentScale(window, &loop.scale, &scale_y);
  if (loop.scale <= 0.0f) loop.scale = 1.0f;

  loop.gui = &gui;
  gui.set_frame_requester(request_frame);
  gui.set_link_policy(refusal_of);
  gui.set_link_opener([](std::string_view destination) { open_link(destination); });
  gui.set_primary_selection_setter([](std::string_view text) { set_primary_selection(text); });
  glfwSetWindowUserPointer(window, &loop);
  if (!ImGui_ImplGlfw_InitForOpenGL(window, false)) return RunError{"cannot set up the GLFW backend"};
  install_callbacks(window);
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui_ImplGlfw_Shutdown();
    return RunError{"cannot set up the OpenGL renderer"};
  }

  {
    CreationContext creation{gui, [](const std::filesystem::path& file) { return watch_file(file, request_frame); },
                             [window, &loop] {
                               ScreenPlace place;
                               glfwGetWindowPos(window, &place.x_px, &place.y_px);
                               place.px_per_pt = loop.scale;
                               place.active = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
                               return place;
                             }};
    std::unique_ptr<App> app = create(creation);
    loop.hook = app->loop_hook();
    loop.touched();
    bool first_frame = true;
    while (!glfwWindowShouldClose(window)) {
      const double now = glfwGetTime();
      // A wake-up that only served the hook (a screen reader's question)
      // builds no frame: input, a frame asked for, or the settling after
      // input does.
      if (!frame_asked.exchange(false) && now >= loop.busy_until_s) {
        wait_for_events(loop, now);
        continue;
      }
      draw_frame(window, gui, *app, loop);
      // Before the icon, whose pixels take a while to reach the display
      // server.
      app->frame_shown();
      // Before the loop first waits: whoever sees the window answer has
      // seen its icon too.
      if (std::exchange(first_frame, false)) set_icon(window, icon);
      wait_for_events(loop, now);
    }
    loop.hook = nullptr;  // goes with the app
    // The program's state goes before the context it drew into.
  }

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  return std::nullopt;
}

}  // namespace

std::optional<RunError> run(const std::string& app_name, WindowOptions options, const AppCreator& create) {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) return glfw_failure("cannot initialise GLFW");
  // The GUI context finds and loads its fonts, and the icon is decoded,
  // while the display server and OpenGL make the window: none needs the
  // others, and each takes long. Not before glfwInit: once a process has a
  // second thread, stdio locks every getc, and Xlib reads its compose table
  // one character at a time, which then takes longer than the fonts.
  std::unique_ptr<ui::Context> gui;
  std::shared_ptr<const IconData> icon;
  std::jthread beside([&gui, &icon, &source = options.icon] {
    gui = std::make_unique<ui::Context>();
    if (source) icon = source();
  });

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  // Sizes are in points: GLFW multiplies them by the monitor's content scale.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);

  const SizePt size = options.inner_size.value_or(default_inner_size);
  const std::string& title = options.title ? *options.title : app_name;
  const auto create_window = [&] {
    return glfwCreateWindow(to_px(size.width, 1.0f), to_px(size.height, 1.0f), title.c_str(), nullptr, nullptr);
  };
  // The context comes from EGL where it can: Mesa's GLX checks each of its
  // hundreds of configurations against all the others while GLFW picks one,
  // and a window with an EGL context shows its first frame sooner. GLX where
  // EGL cannot make the window.
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  GLFWwindow* window = create_window();
  if (!window) {
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
    window = create_window();
  }
  if (!window) {
    RunError error = glfw_failure("cannot create the window");
    glfwTerminate();
    return error;
  }

  float scale = 1.0f, scale_y = 1.0f;
  glfwGetWindowContentScale(window, &scale, &scale_y);
  apply_min_size(window, options.min_inner_size, scale);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  beside.join();
  std::optional<RunError> result = run_window(window, *gui, options, icon, create);
  gui.reset();  // its fonts and textures go before the window's context
  glfwDestroyWindow(window);
  glfwTerminate();
  return result;
}

void request_frame() {
  frame_asked.store(true);
  glfwPostEmptyEvent();
}

void wake_loop() { glfwPostEmptyEvent(); }

}  // namespace shell
