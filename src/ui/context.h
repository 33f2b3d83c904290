// The GUI context: owns the Dear ImGui context, the two styles (one per
// theme) with the preference that picks one, the fonts, and everything the
// program's widgets keep between frames. One per window, GUI thread only.
#pragma once

#include <imgui.h>

#include <cfloat>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/area.h"
#include "ui/fonts/fonts.h"
#include "ui/style.h"
#include "ui/trace.h"

namespace ui {

enum class Theme { dark, light };

// Why a link was not handed to the desktop.
struct LinkRefusal {
  enum class Reason {
    scheme,     // a scheme no browser or mail program opens itself
    runs,       // a local file the desktop would run rather than show
    malformed,  // no destination, or one that would read as an option
  };
  Reason reason = Reason::malformed;
  std::string scheme;  // for Reason::scheme: in lower case, cut when long
};
enum class ThemePreference { dark, light, system };

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  ImGuiContext* imgui() const { return imgui_; }

  // --- Theme and style ------------------------------------------------------
  ThemePreference theme_preference() const { return preference_; }
  void set_theme_preference(ThemePreference preference) { preference_ = preference; }
  // What the desktop asks for; consulted only under ThemePreference::system.
  void set_system_theme(Theme theme) { system_theme_ = theme; }
  Theme theme() const;

  // The style of the theme in force, and the other one.
  const Style& style() const { return style_of(theme()); }
  const Style& style_of(Theme theme) const { return theme == Theme::dark ? dark_ : light_; }
  // Replaces all visuals of the style in force.
  void set_visuals(const Visuals& visuals);
  // Edits the style in force in place.
  void edit_style(const std::function<void(Style&)>& edit);

  // Changes whenever a style is edited or the theme changes, so laid-out
  // content can be kept until then.
  std::uint64_t style_generation() const { return style_generation_ + (theme() == Theme::dark ? 0 : 1); }
  // Changes whenever faces are added or made anew, which may move glyphs
  // while every text size stays the same.
  std::uint64_t fonts_generation() const { return fonts_generation_; }

  // Asks for the CJK fallback font; it is merged in before the frame is
  // built again, so no frame shows those characters missing.
  void want_cjk_fonts();
  // The same for the faces of the other scripts `text` holds.
  void want_script_fonts(std::string_view text);
  // The same, from what a pass over the text found (script_samples and
  // holds_emoji_sequence), which may run off the GUI thread.
  void want_script_fonts(text::ScriptSamples samples, bool emoji_sequences);
  const Fonts& fonts() const { return fonts_; }
  ImFont* font(FontFace face) const { return fonts_.get(face); }

  // --- Input ----------------------------------------------------------------
  // Records a key-down event as the system delivered it, auto-repeats
  // included, with the modifiers (ImGuiMod_...) the event says were held.
  // Dear ImGui folds repeats into a held key and repeats at its own rate,
  // and its modifier state may lag a burst of events; the program wants
  // the system's rate and each event's own modifiers.
  void add_key_down(ImGuiKey key, ImGuiKeyChord mods = 0);
  // This frame's key-down events in order, each as key | mods.
  const std::vector<ImGuiKeyChord>& keys_went_down() const { return frame_keys_; }
  // True when this frame's input held at least one key-down event for key,
  // whatever modifiers were held.
  bool key_went_down(ImGuiKey key) const;
  // The same for a key with exactly these modifiers held (key | mods).
  bool chord_went_down(ImGuiKeyChord chord) const { return times_went_down(chord) > 0; }
  // How many of this frame's key-down events were this chord: a slow frame
  // may gather several presses or repeats of one key.
  int times_went_down(ImGuiKeyChord chord) const;
  // Forgets this frame's key-downs of chord: a key that has done its work
  // does not also do what it would elsewhere (Space pressing a button
  // does not page the document).
  void take_key_downs(ImGuiKeyChord chord) { std::erase(frame_keys_, chord); }
  // Records the pointer's moves (in points) and a button's presses and
  // releases as the system delivered them. A frame sees only the last of
  // the moves since the frame before, so a quick drag away and back, or
  // one during a long frame, would read as a click.
  void add_pointer_move(ImVec2 pos);
  void add_pointer_button(ImGuiMouseButton button, bool down);
  // The farthest, squared, the pointer went from where the button last went
  // down, counting every move, seen by a frame or not.
  float pointer_travel_sq(ImGuiMouseButton button) const;

  // --- Services of the window shell -----------------------------------------
  // Asks for one more frame; safe to call from any thread (background loads
  // call it when their result is ready). Without a shell it does nothing.
  void request_frame() const;
  void set_frame_requester(std::function<void()> requester) { frame_requester_ = std::move(requester); }
  // Hands a link destination to the system's browser, unless the link
  // policy refuses it: then nothing is opened and the refusal is returned.
  // Without a policy every destination goes to the opener.
  std::optional<LinkRefusal> open_link(std::string_view destination) const;
  void set_link_opener(std::function<void(std::string_view)> opener) { link_opener_ = std::move(opener); }
  void set_link_policy(std::function<std::optional<LinkRefusal>(std::string_view)> policy) {
    link_policy_ = std::move(policy);
  }
  // Offers text as the desktop's PRIMARY selection, the one a middle click
  // pastes in other programs. Without a shell it does nothing.
  void set_primary_selection(std::string_view text) const;
  void set_primary_selection_setter(std::function<void(std::string_view)> setter) {
    primary_setter_ = std::move(setter);
  }

  // --- Frames ---------------------------------------------------------------
  // One presented frame: `build` lays out the whole window. When it changed
  // the layout it was built on (a panel's height, the theme), the frame is
  // built again before it is shown, so no half-updated frame reaches the
  // screen. The input is consumed by the first pass only. `rendered` runs
  // after each pass's draw data is made.
  void frame(const std::function<void()>& build, const std::function<void()>& rendered = {});
  // True while a frame is built again: what comes in from other threads is
  // better taken in the first pass only, or each pass may have more to
  // lay out.
  bool rebuilding() const { return rebuilding_; }
  // When the frame's first pass began: work spread over frames measures
  // what is left of this one from here, whatever pass it runs in.
  std::chrono::steady_clock::time_point frame_began() const { return frame_began_; }
  // A panel found its size differs from the one it was laid out with.
  void note_layout_changed() { layout_changed_ = true; }

  // The part of the window no edge panel has taken yet in this frame.
  Area& free_area() { return free_area_; }

  // Heights and other measurements widgets remember from the last frame.
  float& memory(ImGuiID id, float initial);

  // What was laid out, for tests and diagnostics; off unless enabled.
  Trace& trace() { return trace_; }
  const Trace& trace() const { return trace_; }

 private:
  Style& style_mut() { return theme() == Theme::dark ? dark_ : light_; }
  // The input gathered since the previous frame becomes this frame's, and
  // the style in force is handed to Dear ImGui.
  void begin_frame();
  void end_frame();
  void apply_to_imgui() const;

  ImGuiContext* imgui_;
  Style dark_;
  Style light_;
  ThemePreference preference_ = ThemePreference::system;
  Theme system_theme_ = Theme::dark;
  Fonts fonts_;
  std::vector<ImGuiKeyChord> pending_keys_;
  std::vector<ImGuiKeyChord> frame_keys_;
  struct Press {
    bool down = false;
    ImVec2 from;
    float travel_sq = 0.0f;
  };
  ImVec2 pointer_{-FLT_MAX, -FLT_MAX};  // none yet, as in Dear ImGui
  Press presses_[ImGuiMouseButton_COUNT];
  std::map<ImGuiID, float> memory_;
  Area free_area_;
  std::uint64_t style_generation_ = 0;  // even; the theme adds 0 or 1
  std::uint64_t fonts_generation_ = 0;
  bool layout_changed_ = false;
  bool rebuilding_ = false;
  std::chrono::steady_clock::time_point frame_began_;
  bool cjk_wanted_ = false;
  text::ScriptSamples scripts_wanted_;
  bool scripts_pending_ = false;
  bool emoji_sequences_pending_ = false;
  Trace trace_;
  std::function<void()> frame_requester_;
  std::function<void(std::string_view)> link_opener_;
  std::function<std::optional<LinkRefusal>(std::string_view)> link_policy_;
  std::function<void(std::string_view)> primary_setter_;
};

}  // namespace ui
