// Reads an AIGER file as the current model and writes its first invariant
// back as a binary AIGER file (the fast copy of the circuit): the reader
// and the property database, the encodings and the boolean machine the
// translation needs, and the writer, each phase timed on the standard
// output; with OUT "-" the file is only read. bench/extension/core/aig/run.sh
// times the whole process.
#include <chrono>
#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/aig/aig.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 2;
  }
  MarvoEnv_ptr env = MarvoEnv_create();
  CInit_init(env);
  Aig_init(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  auto start = std::chrono::steady_clock::now();
  auto lap = [&](const char* what) {
    const auto now = std::chrono::steady_clock::now();
    std::printf("%s %.3f\n", what, std::chrono::duration<double>(now - start).count());
    start = now;
  };
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 1;
  int status = 1;
  ErrorMgr_protect(errors, [&] { status = Aig_read_aig(env, in, argv[1], false, false); });
  std::fclose(in);
  if (status != 0) return 1;
  lap("read");
  if (std::string(argv[2]) == "-") {
    Aig_quit(env);
    CInit_end(env);
    MarvoEnv_destroy(env);
    lap("quit");
    return 0;
  }
  const bool built = ErrorMgr_protect(errors, [&] {
    Compile_encode_variables(env, nullptr, false);
    Compile_create_flat_model(env);
    Compile_create_boolean_model(env);
  });
  if (!built) return 1;
  lap("model");
  Prop_ptr prop = nullptr;
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  for (int i = 0; PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
    if (Prop_get_type(PropDbAccessor_get_prop_at_index(db, i)) == Prop_Invar) {
      prop = PropDbAccessor_get_prop_at_index(db, i);
      break;
    }
  }
  if (prop == nullptr) return 1;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  int written = 0;
  ErrorMgr_protect(errors, [&] {
    Duz2Aig_ptr t = Duz2Aig_create(MarvoEnv_get_bdd_enc(env), MarvoEnv_get_bool_fsm(env));
    Duz2Aig_set_property(t, prop);
    written = Duz2Aig_dump(t, out, true) != 0 && Duz2Aig_is_from_aiger(t);
    Duz2Aig_destroy(t);
  });
  std::fclose(out);
  if (!written) return 1;
  lap("write");
  Aig_quit(env);
  CInit_end(env);
  MarvoEnv_destroy(env);
  lap("quit");
  return 0;
}
