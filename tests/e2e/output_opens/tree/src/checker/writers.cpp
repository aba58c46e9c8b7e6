// Made-up writers for the scan of opens for writing.
#include <fcntl.h>

#include <cstdio>
#include <fstream>

// clang-format off
void writers(const char* path, const char* mode, int flags) {
  std::FILE* a = std::fopen(path, "w");
  std::FILE* b = fopen(path, "ab");
  std::FILE* c = std::fopen(path, mode);
  int d = ::open(path,
                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int e = open(path, flags, 0600);
  std::ofstream f(path);
  std::FILE* g = freopen(path, "r+", stdout);
  // Not opens for writing: reading, a comment, a string, a descriptor.
  std::FILE* r = std::fopen(path, "r");
  int o = ::open(path, O_RDONLY);
  // std::fopen(path, "w") in a comment
  const char* s = "fopen(path, \"w\")";
  std::FILE* t = fdopen(d, "w");
  std::FILE* u = std::tmpfile();
  std::ifstream in(path);
  int listed = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
}
// clang-format on
