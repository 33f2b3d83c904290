// A fresh folder under the system's temporary directory, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes bytes to name inside the folder and returns its path.
  std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;

  static void write_to(const std::filesystem::path& file, std::string_view bytes);
  static std::string read_from(const std::filesystem::path& file);

 private:
  std::filesystem::path path_;
};
