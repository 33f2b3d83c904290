// The viewer as the end-to-end tests start it: a copy of the binary beside a
// README of its own, on a server of the test's, with its first frame shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"
#include "x11_harness.h"

namespace e2e {

inline constexpr char kPlainReadme[] = "# Teste\n\nUm README só destes testes.\n";

// What the build folder holds must not change what the tests see.
inline std::filesystem::path install_copy(const TempDir& dir, std::string_view readme = kPlainReadme) {
  const auto binary = dir.path() / "orvalen";
  std::filesystem::copy_file(ORVALEN_BINARY, binary);
  dir.write("README.md", readme);
  return binary;
}

struct Viewer {
  explicit Viewer(XServer& server, const std::vector<std::string>& args = {}, std::string_view readme = kPlainReadme)
      : program(install_copy(dir, readme), args, dir.path(), server.environment()),
        window(server.wait_for_window(program)) {}

  TempDir dir;
  Program program;
  std::optional<WindowId> window;
};

inline void expect_clean_exit(Program& program) {
  const auto exit = program.wait_exit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(exit->stderr_text, "");
}

}  // namespace e2e
