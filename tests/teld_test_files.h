// The whole text of a file, for tests that compare what was written or feed
// a stored model to a reader; a missing file reads as the empty text.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string teld_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
