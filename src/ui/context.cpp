/*
 * Keeps the interface's state between frames and drives Dear ImGui through them. Key presses and
 * font requests wait in pending members until begin_frame, which takes them over before
 * ImGui::NewFrame. The frame method builds and renders in passes, and repeats a pass when fonts,
 * style or layout changed under it. Style changes and added faces raise style_generation_, which
 * is how such a pass is noticed. Links, the primary selection and frame requests go out through
 * callbacks that may be unset.
 */
#include "ui/context.h"

#include <algorithm>

namespace ui {
namespace {

ImVec2 vec(Vec2 v) { return ImVec2(v.x, v.y); }

}  // namespace

Context::Context() : imgui_(ImGui::CreateContext()) {
  ImGuiIO& io = ImGui::GetIO();
  // Nothing is ever written to disk: no imgui.ini, no log.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  dark_.visuals = Visuals::dark();
  light_.visuals = Visuals::light();
  fonts_.load(*io.Fonts);
  // Must follow the load, since the default face is looked up among the loaded ones.
  io.FontDefault = fonts_.get({});
}

Context::~Context() { ImGui::DestroyContext(imgui_); }

// An explicit preference wins; only `system` falls out of the switch to the theme the system
// reported.
Theme Context::theme() const {
  switch (preference_) {
    case ThemePreference::dark: return Theme::dark;
    case ThemePreference::light: return Theme::light;
    case ThemePreference::system: break;
  }
  return system_theme_;
}

// Raising the generation makes a change during a build bring another pass, so the frame does not
// end half in the old style.
void Context::set_visuals(const Visuals& visuals) {
  style_mut().visuals = visuals;
  style_generation_ += 2;
}

void Context::edit_style(const std::function<void(Style&)>& edit) {
  edit(style_mut());
  style_generation_ += 2;
}

// Stored as one chord, key and modifiers together; bits of `mods` outside the modifier mask are
// dropped. The press becomes visible to the queries below once begin_frame swaps the lists.
void Context::add_key_down(ImGuiKey key, ImGuiKeyChord mods) {
  pending_keys_.push_back(key | (mods & ImGuiMod_Mask_));
}

// Ignores modifiers: Ctrl+C counts as C here, whereas times_went_down needs the exact chord.
bool Context::key_went_down(ImGuiKey key) const {
  return std::any_of(frame_keys_.begin(), frame_keys_.end(),
                     [&](ImGuiKeyChord chord) { return (chord & ~ImGuiMod_Mask_) == key; });
}

// Counts repeats within one frame: two Ctrl+C presses give 2, and a Ctrl+Shift+C among them adds
// nothing.
int Context::times_went_down(ImGuiKeyChord chord) const {
  return static_cast<int>(std::count(frame_keys_.begin(), frame_keys_.end(), chord));
}

void Context::add_pointer_move(ImVec2 pos) {
  pointer_ = pos;
  for (Press& press : presses_) {
    if (!press.down) continue;
    // Pressed before any position came: the travel counts from the first.
    if (press.from.x == -FLT_MAX) press.from = pos;
    const float dx = pos.x - press.from.x, dy = pos.y - press.from.y;
    // The largest distance is kept, squared to spare a root: a press at (10, 10) moved to (13, 14)
    // gives 9 + 16 = 25, and going back to (10, 10) leaves it at 25.
    press.travel_sq = std::max(press.travel_sq, dx * dx + dy * dy);
  }
}

void Context::add_pointer_button(ImGuiMouseButton button, bool down) {
  if (button < 0 || button >= ImGuiMouseButton_COUNT) return;
  Press& press = presses_[button];
  // A release keeps the travel for the frame that sees it.
  if (down) press = Press{true, pointer_, 0.0f};
  else press.down = false;
}

float Context::pointer_travel_sq(ImGuiMouseButton button) const {
  return button >= 0 && button < ImGuiMouseButton_COUNT ? presses_[button].travel_sq : 0.0f;
}

// `initial` counts only when the id is new; later calls get the stored value, whatever they pass.
float& Context::memory(ImGuiID id, float initial) { return memory_.try_emplace(id, initial).first->second; }

void Context::request_frame() const {
  if (frame_requester_) frame_requester_();
}

void Context::set_primary_selection(std::string_view text) const {
  if (primary_setter_) primary_setter_(text);
}

// The policy is asked first, and its refusal keeps the opener from being called. An empty result
// means not refused, even if no opener is set.
std::optional<LinkRefusal> Context::open_link(std::string_view destination) const {
  if (link_policy_)
    if (std::optional<LinkRefusal> refusal = link_policy_(destination)) return refusal;
  if (link_opener_) link_opener_(destination);
  return std::nullopt;
}

void Context::want_cjk_fonts() {
  // A build may ask again in every pass; without this return each one would count as a layout
  // change.
  if (cjk_wanted_) return;
  cjk_wanted_ = true;
  note_layout_changed();
}

void Context::want_script_fonts(std::string_view text) {
  want_script_fonts(text::script_samples(text), text::holds_emoji_sequence(text));
}

// Only records what is needed: faces are added in begin_frame, because glyphs of the present ones
// are in use while a frame is built.
void Context::want_script_fonts(text::ScriptSamples samples, bool emoji_sequences) {
  if (emoji_sequences && !fonts_.emoji_shaping_face()) {
    emoji_sequences_pending_ = true;
    note_layout_changed();
  }
  if (std::all_of(samples.begin(), samples.end(), [](const auto& s) { return s.empty(); })) return;
  scripts_wanted_ = std::move(samples);
  scripts_pending_ = true;
  note_layout_changed();
}

void Context::begin_frame() {
  ImGui::SetCurrentContext(imgui_);
  // Between frames: no glyph of the fonts is in use.
  if (cjk_wanted_ && fonts_.add_cjk_fallback(*ImGui::GetIO().Fonts)) {
    // The default is looked up again after faces are added, and the raised generation brings
    // another pass laid out with them.
    ImGui::GetIO().FontDefault = fonts_.get({});
    style_generation_ += 2;
    ++fonts_generation_;
  }
  if (emoji_sequences_pending_) {
    // Cleared before the attempt, so one request leads to one attempt whatever comes of it.
    emoji_sequences_pending_ = false;
    fonts_.add_emoji_shaping(*ImGui::GetIO().Fonts);
    style_generation_ += 2;
    ++fonts_generation_;
  }
  if (scripts_pending_) {
    scripts_pending_ = false;
    if (fonts_.add_script_fallbacks(*ImGui::GetIO().Fonts, scripts_wanted_)) {
      ImGui::GetIO().FontDefault = fonts_.get({});
    }
    // Even with no face added, the scripts' faces for shaping are now known.
    style_generation_ += 2;
    ++fonts_generation_;
  }
  // A rebuild pass swaps in an empty list unless new keys came meanwhile, so one press is not
  // acted on twice in a frame.
  frame_keys_.swap(pending_keys_);
  pending_keys_.clear();
  trace_.clear();
  // Comes after the fonts and before NewFrame, so that the frame starts with the current style and
  // body size.
  apply_to_imgui();
  ImGui::NewFrame();
  free_area_ = Area{ImVec2(0.0f, 0.0f), ImGui::GetIO().DisplaySize};
}

void Context::end_frame() { ImGui::Render(); }

void Context::frame(const std::function<void()>& build, const std::function<void()>& rendered) {
  // Two rebuilds settle everything the program lays out; a third guards
  // against a layout that would never settle.
  constexpr int max_passes = 3;
  // Taken once, outside the loop, so all passes of a frame share one starting time.
  frame_began_ = std::chrono::steady_clock::now();
  for (int pass = 0; pass < max_passes; ++pass) {
    rebuilding_ = pass > 0;
    // Read before begin_frame, so faces added there count as a change too. For example, pass one
    // asks for CJK faces, pass two adds them and raises the generation, and pass three lays out
    // with them.
    const std::uint64_t generation = style_generation();
    layout_changed_ = false;
    begin_frame();
    build();
    end_frame();
    // Called after every pass, including one about to be rebuilt.
    if (rendered) rendered();
    if (!layout_changed_ && generation == style_generation()) break;
  }
  rebuilding_ = false;
}

// Dear ImGui's own widgets (scroll bars, check boxes, tooltips, tables)
// draw from ImGuiStyle; the program's widgets read the Style directly.
void Context::apply_to_imgui() const {
  const Style& s = style();
  const Visuals& v = s.visuals;
  ImGuiStyle& st = ImGui::GetStyle();
  st.ItemSpacing = vec(s.spacing.item_spacing);
  // Half the item spacing on each axis: 8 by 4 becomes 4 by 2.
  st.ItemInnerSpacing = ImVec2(s.spacing.item_spacing.x * 0.5f, s.spacing.item_spacing.y * 0.5f);
  st.FramePadding = vec(s.spacing.button_padding);
  // Dear ImGui has one padding per axis, so the left and top margins stand for both sides.
  st.WindowPadding = ImVec2(s.spacing.menu_margin.left, s.spacing.menu_margin.top);
  st.IndentSpacing = s.spacing.indent;
  st.ScrollbarSize = s.spacing.scroll_bar_width_pt;
  st.FrameRounding = v.widgets.inactive.rounding;
  st.GrabRounding = v.widgets.inactive.rounding;
  st.ChildRounding = v.widgets.noninteractive.rounding;
  st.PopupRounding = v.widgets.noninteractive.rounding;
  st.WindowRounding = v.widgets.noninteractive.rounding;
  st.ScrollbarRounding = v.widgets.inactive.rounding;
  st.WindowBorderSize = v.window_stroke.width;
  st.PopupBorderSize = v.window_stroke.width;
  st.ChildBorderSize = 0.0f;
  st.FrameBorderSize = 0.0f;
  st.SeparatorTextBorderSize = v.widgets.noninteractive.bg_stroke.width;
  st.FontSizeBase = s.font_of(text_style::body, FontId{}).size;

  ImVec4* c = st.Colors;
  c[ImGuiCol_Text] = v.text_color().to_imgui_vec4();
  c[ImGuiCol_TextDisabled] = v.weak_text_color().to_imgui_vec4();
  c[ImGuiCol_WindowBg] = v.panel_fill.to_imgui_vec4();
  // Child windows paint no background, so what lies behind them shows through.
  c[ImGuiCol_ChildBg] = transparent.to_imgui_vec4();
  c[ImGuiCol_PopupBg] = v.window_fill.to_imgui_vec4();
  c[ImGuiCol_Border] = v.window_stroke.color.to_imgui_vec4();
  c[ImGuiCol_BorderShadow] = transparent.to_imgui_vec4();
  c[ImGuiCol_FrameBg] = v.widgets.inactive.bg_fill.to_imgui_vec4();
  c[ImGuiCol_FrameBgHovered] = v.widgets.hovered.bg_fill.to_imgui_vec4();
  c[ImGuiCol_FrameBgActive] = v.widgets.active.bg_fill.to_imgui_vec4();
  c[ImGuiCol_CheckMark] = v.widgets.inactive.fg_stroke.color.to_imgui_vec4();
  c[ImGuiCol_Button] = v.widgets.inactive.weak_bg_fill.to_imgui_vec4();
  c[ImGuiCol_ButtonHovered] = v.widgets.hovered.weak_bg_fill.to_imgui_vec4();
  c[ImGuiCol_ButtonActive] = v.widgets.active.weak_bg_fill.to_imgui_vec4();
  c[ImGuiCol_Header] = v.selection.bg_fill.to_imgui_vec4();
  c[ImGuiCol_HeaderHovered] = v.widgets.hovered.bg_fill.to_imgui_vec4();
  c[ImGuiCol_HeaderActive] = v.widgets.active.bg_fill.to_imgui_vec4();
  c[ImGuiCol_Separator] = v.widgets.noninteractive.bg_stroke.color.to_imgui_vec4();
  c[ImGuiCol_SeparatorHovered] = v.widgets.hovered.bg_stroke.color.to_imgui_vec4();
  c[ImGuiCol_SeparatorActive] = v.widgets.active.bg_stroke.color.to_imgui_vec4();
  // at_opacity expects an opaque colour and premultiplies it: white at 0.2 becomes 51 in all four
  // channels, which the conversion turns back into white with alpha 0.2.
  c[ImGuiCol_ScrollbarBg] = Color32::at_opacity(v.extreme_bg_color, v.scroll_bar_track_opacity).to_imgui_vec4();
  c[ImGuiCol_ScrollbarGrab] = v.widgets.inactive.bg_fill.to_imgui_vec4();
  c[ImGuiCol_ScrollbarGrabHovered] = v.widgets.hovered.bg_fill.to_imgui_vec4();
  c[ImGuiCol_ScrollbarGrabActive] = v.widgets.active.bg_fill.to_imgui_vec4();
  c[ImGuiCol_TextSelectedBg] = v.selection.bg_fill.to_imgui_vec4();
  c[ImGuiCol_TableHeaderBg] = v.faint_bg_color.to_imgui_vec4();
  c[ImGuiCol_TableBorderStrong] = v.widgets.noninteractive.bg_stroke.color.to_imgui_vec4();
  c[ImGuiCol_TableBorderLight] = v.widgets.noninteractive.bg_stroke.color.to_imgui_vec4();
  // Plain rows stay clear and alternate rows get the faint fill, which makes the stripes.
  c[ImGuiCol_TableRowBg] = transparent.to_imgui_vec4();
  c[ImGuiCol_TableRowBgAlt] = v.faint_bg_color.to_imgui_vec4();
  c[ImGuiCol_NavCursor] = v.selection.stroke.color.to_imgui_vec4();
}

}  // namespace ui
