/* Flat-interface utilities: stdio streams on descriptors, a subprocess
   launcher with pipes, and formula transformations outside any instance
   operation. */
#ifndef ZOLT_API_ZOLTRIXUTIL_H
#define ZOLT_API_ZOLTRIXUTIL_H

#include "smt/api/zoltrix.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

FILE* zolt_open_fd(int fd, const char* mode);
int zolt_get_fd(FILE* f);
int zolt_close_fd(int fd);

/* Talks to a started child: the write end of its input pipe, the read ends
   of its output and error pipes (-1 for a stream without a pipe). The
   callback closes them. */
typedef int (*zolt_subprocess_callback)(int in, int out, int err, void* user_data);

/* flags: 1 a pipe to the child's input, 2 from its output, 4 from its
   error. Returns the callback's result when it is not 0, otherwise the
   child's exit status (0 to 255); a child killed by signal n gives 256 + n;
   -1 when the child could not be started. path is never looked up in PATH;
   a null envp keeps the caller's environment. */
int zolt_subprocess_popen(const char* path, char* const* argv, zolt_subprocess_callback cb, void* user_data, int flags,
                          char** envp);

zolt_term zolt_aig_simplify(zolt_env e, zolt_term t);
zolt_term zolt_to_nnf(zolt_env e, zolt_term t);
zolt_term zolt_lra_simplify(zolt_env e, zolt_term t);

#ifdef __cplusplus
}
#endif

#endif
