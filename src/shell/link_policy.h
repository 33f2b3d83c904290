// Which link destinations of a README reach the desktop, and as what. A
// README is text from strangers: its links go to a web browser or a mail
// program, or open a local document, and nowhere else, however their
// destinations are spelt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/context.h"

namespace shell {

// The destination as a browser reads it: C0 controls and spaces cut from
// both ends, tabs and line breaks dropped wherever they stand. This, not
// the destination as written, is what the opener is handed.
std::string cleaned(std::string_view destination);

// Why a destination is not handed to the opener; nothing when it may be.
// Opened: http, https and mailto URIs, and local files (a path, or a file:
// URI) that the desktop would show rather than run. Refused: any other
// scheme, in any case and however escaped (a scheme is looked for in the
// cleaned destination and again once its percent-escapes are decoded), a
// local file that would run (an executable, a .desktop launcher, or a file
// that common desktop associations hand to a program loader: .exe, .msi,
// .bat, .com through Wine, .jar through Java), and what would read as an
// option ("-...") or holds a NUL byte. A relative path with a colon after
// a slash ("docs/a:b.md") has no scheme: it is a local file.
std::optional<ui::LinkRefusal> refusal_of(std::string_view destination);

}  // namespace shell
