/*
 * Supplies the font for each standard text style and looks fonts up by style name.
 */
#include "ui/style.h"

namespace ui {

std::map<std::string, FontId> Style::default_text_styles() {
  return {
      {text_style::small, {9.0f, FontFamily::proportional}},
      {text_style::body, {12.5f, FontFamily::proportional}},
      {text_style::monospace, {12.0f, FontFamily::monospace}},
      {text_style::button, {12.5f, FontFamily::proportional}},
      {text_style::heading, {18.0f, FontFamily::proportional}},
  };
}

// Uses find because operator[] would insert missing names and cannot run on a const map.
FontId Style::font_of(const std::string& name, FontId fallback) const {
  const auto it = text_styles.find(name);
  return it == text_styles.end() ? fallback : it->second;
}

}  // namespace ui
