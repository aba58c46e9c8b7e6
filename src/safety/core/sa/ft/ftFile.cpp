// Opening the output files of fault trees.
#include <fcntl.h>
#include <unistd.h>

#include "safety/core/sa/ft/ftOutput.h"

std::FILE* ft_open_output_file(const char* path, bool replace) {
  // Exclusive creation refuses a file that appears between a check and the
  // open; O_NOFOLLOW refuses a link planted in the file's place.
  const int how = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path, how, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}
