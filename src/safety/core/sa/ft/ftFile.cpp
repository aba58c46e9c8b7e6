// Opening the output files of fault trees.
#include "kit/OutputFile.h"
#include "safety/core/sa/ft/ftOutput.h"

std::FILE* ft_open_output_file(const char* path, bool replace) {
  // Written beside its place and moved in when closed: never through a
  // link, and without replace never over a file that is there (or appears
  // meanwhile).
  teld::OutputOpen why;
  std::FILE* file = teld::fopen_staged(path, replace ? teld::OutputMode::kReplace : teld::OutputMode::kNew, {}, &why);
  if (file == nullptr) errno = why.code != 0 ? why.code : EIO;
  return file;
}
