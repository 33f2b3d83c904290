// READMEs that are not ordinary files, as a user or an attacker might leave
// them beside the viewer: each must give the error document at once, keep
// the window answering, and cost no memory to speak of.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;

constexpr int kBarHeight = 42;
constexpr std::size_t kMemoryBound = std::size_t{200} << 20;

// The error document the viewer shows for `path`, written out as a README
// of its own: the two windows must show the same document.
std::string error_document(const std::filesystem::path& path, const std::string& reason) {
  return "# \u26A0\uFE0F Ficheiro n\u00E3o encontrado\n\nN\u00E3o foi poss\u00EDvel abrir o ficheiro:\n`" + path.string() +
         "`\n\n**Motivo:** " + reason +
         "\n\nCertifica-te de que o ficheiro `README.md` est\u00E1 na mesma pasta que o execut\u00E1vel.";
}

struct Hostile {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;  // puts the README in place
  std::string reason;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

std::string system_reason(int number) {
  return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")";
}

class HostileReadme : public testing::TestWithParam<Hostile> {};

// The document area: everything above the bar.
Image document_area(const Image& shot) { return crop(shot, Box{0, 0, shot.width, shot.height - kBarHeight}); }

std::optional<Image> settled(XServer& server, WindowId window) {
  return picture_when(server, window, [](const Image&) { return true; });
}

TEST_P(HostileReadme, ShowsTheErrorDocumentAndKeepsAnswering) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  const auto binary = install_copy(dir);
  const auto readme = dir.path() / "README.md";
  std::filesystem::remove(readme);
  GetParam().make(readme);
  Program program(binary, {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window) << "no frame for a README that is a " << GetParam().name;
  const auto shown = settled(server, *window);
  ASSERT_TRUE(shown);

  // The same document written out as a README, in a second viewer.
  XServer twin_server;
  ASSERT_TRUE(twin_server.ok());
  TempDir twin_dir;
  Program twin(install_copy(twin_dir, error_document(readme, GetParam().reason)), {}, twin_dir.path(),
               twin_server.environment());
  const auto twin_window = twin_server.wait_for_window(twin);
  ASSERT_TRUE(twin_window);
  const auto expected = settled(twin_server, *twin_window);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(document_area(*shown).pixels == document_area(*expected).pixels)
      << "not the error document; " << saved(*shown, "shown") << "; " << saved(*expected, "expected");

  // F5 reads it again the same way, and the window still answers.
  ASSERT_TRUE(server.press_key(*window, "F5"));
  ASSERT_TRUE(server.ping(*window)) << "the window stopped answering after F5";
  const auto again = settled(server, *window);
  ASSERT_TRUE(again);
  EXPECT_TRUE(document_area(*again).pixels == document_area(*expected).pixels) << saved(*again, "after_f5");
  const auto peak = program.peak_rss_bytes();
  ASSERT_TRUE(peak);
  EXPECT_LT(*peak, kMemoryBound);

  server.close(*window);
  expect_clean_exit(program);
}

INSTANTIATE_TEST_SUITE_P(
    , HostileReadme,
    testing::Values(
        Hostile{"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                "not a regular file (FIFO)"},
        Hostile{"link_to_dev_zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
                "not a regular file (device)"},
        Hostile{"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
                system_reason(EISDIR)},
        Hostile{"sparse_3_gib",
                [](const std::filesystem::path& p) {
                  std::ofstream(p).close();
                  std::filesystem::resize_file(p, std::uintmax_t{3} << 30);
                },
                "file larger than 64 MiB"}),
    [](const testing::TestParamInfo<Hostile>& p) { return std::string(p.param.name); });

}  // namespace
