// Flat-interface utilities over the launcher of utils/os.h and the
// negation normal form generator.
#include "smt/api/zoltrixutil.h"

#include "smt/api/existelim/simplifiers.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/rewriting/nnfgenerator.h"
#include "smt/terms/utils/os.h"

#include <unistd.h>

using namespace zolt;
using namespace zolt::flat;

namespace {

// Gives C callers stdio streams on descriptors, a way to run a child process, and formula
// rewriting. The launcher takes a callable object, so the function pointer and its user data are
// wrapped in an adapter that passes both on with the three descriptors. Each rewriting function
// builds a new transformer inside guarded, so no transformer carries over from one call to the
// next.
class CSubprocessCommunicateFunc : public os::SubprocessCommunicateFunc {
 public:
  CSubprocessCommunicateFunc(zolt_subprocess_callback f, void* ud) : func(f), user_data(ud) {}
  int operator()(int in, int out, int err) override { return func(in, out, err, user_data); }

 private:
  zolt_subprocess_callback func;
  void* user_data;
};

}  // namespace

extern "C" {

// On success the stream owns fd: fclose closes it, so zolt_close_fd must not be called on it as
// well.
FILE* zolt_open_fd(int fd, const char* mode) { return ::fdopen(fd, mode); }

int zolt_get_fd(FILE* f) { return ::fileno(f); }

int zolt_close_fd(int fd) { return ::close(fd); }

int zolt_subprocess_popen(const char* path, char* const* argv, zolt_subprocess_callback cb, void* user_data, int flags,
                          char** envp) {
  CSubprocessCommunicateFunc adapter(cb, user_data);
  os::SubprocessOpts opts;
  opts.flags = flags;
  opts.env = envp;
  opts.search_path = false;
  return os::subprocess_popen(path, argv, adapter, opts);
}

zolt_term zolt_to_nnf(zolt_env e, zolt_term t) {
  return guarded(e, zolt_error_term, [&] {
    NNFGenerator nnf(tmgr(e));
    return H(nnf(T(t)));
  });
}

zolt_term zolt_aig_simplify(zolt_env e, zolt_term t) {
  return guarded(e, zolt_error_term, [&] {
    existelim::AigBoolSimplifier simplifier(tmgr(e));
    return H(simplifier(T(t)));
  });
}

zolt_term zolt_lra_simplify(zolt_env e, zolt_term t) {
  return guarded(e, zolt_error_term, [&] {
    // Declared before the formula simplifier, which receives its address, so that it is destroyed
    // after it.
    existelim::AigBoolSimplifier aig(tmgr(e));
    Environment* env = rec(e)->instance.get();
    existelim::FormulaSimplifier simplifier(tmgr(e), &env->get_logger(), &aig);
    return H(simplifier(T(t)));
  });
}
}
