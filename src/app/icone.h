// The window icon, decoded from the PNG compiled into the executable.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "shell/window_options.h"

// Nothing when the embedded image cannot be decoded; the window then opens
// with the desktop's default icon.
std::shared_ptr<const shell::IconData> carregar_icone();
// The same for any bytes: the embedded ones are just the usual argument.
std::shared_ptr<const shell::IconData> carregar_icone(std::span<const unsigned char> png);
