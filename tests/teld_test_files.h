// The whole text of a file, for tests that compare what was written or feed
// a stored model to a reader; a missing file reads as the empty text.
#pragma once

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <sstream>
#include <string>

inline std::string teld_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a file (a temporary one a stream was sent to) holds from offset
// from on, flushed first; the position is left at its end.
inline std::string teld_read_back(std::FILE* file, long from = 0) {
  std::fflush(file);
  std::fseek(file, from, SEEK_SET);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
  return text;
}
