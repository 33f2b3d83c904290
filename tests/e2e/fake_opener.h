// A stand-in for xdg-open, first on the viewer's PATH: it writes each
// destination it is handed, one per line, so a test sees what reached the
// browser and nothing reaches the desktop the tests run from.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "x11_harness.h"

namespace e2e {

struct FakeOpener {
  TempDir bin;
  std::filesystem::path mark = bin.path() / "opened";

  FakeOpener() {
    const auto script = bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  std::vector<std::string> environment(const XServer& server) const {
    std::vector<std::string> env = server.environment();
    const char* path = std::getenv("PATH");
    std::erase_if(env, [](const std::string& e) { return e.starts_with("PATH="); });
    env.push_back("PATH=" + bin.path().string() + ":" + (path ? path : "/usr/bin:/bin"));
    return env;
  }

  bool opened_within(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(mark);
  }

  // What reached the opener, once `lines` destinations have or the time is up.
  std::string received(std::size_t lines, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const std::string text = std::filesystem::exists(mark) ? TempDir::read_from(mark) : "";
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines ||
          std::chrono::steady_clock::now() >= deadline)
        return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

}  // namespace e2e
