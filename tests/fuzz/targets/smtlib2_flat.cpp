// Fuzz target: SMT-LIB 2 scripts through the solver's flat interface, from
// a string or a stream (first byte picks). A script either gives a term or
// an error value with a message, never a crash; a term is printed through
// the interface and read back into the same instance, and asserted and
// checked when it is small.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "smt/api/zoltrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  zolt_config cfg = zolt_create_config();
  zolt_env env = zolt_create_env(cfg);
  zolt_term t;
  if (data[0] % 2 == 0) {
    t = zolt_from_smtlib2(env, text.c_str());
  } else {
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (in == nullptr) {
      t = zolt_from_smtlib2(env, "");
    } else {
      t = zolt_from_smtlib2_file(env, in);
      std::fclose(in);
    }
  }
  if (ZOLT_ERROR_TERM(t)) {
    // An error always says why.
    const char* why = zolt_last_error_message(env);
    if (why == nullptr) std::abort();
  } else {
    char* printed = zolt_to_smtlib2(env, t);
    if (printed != nullptr) {
      zolt_term again = zolt_from_smtlib2(env, printed);
      (void)again;  // names the first script defined may clash: an error, not a fault
      zolt_free(printed);
    }
    if (text.size() < 512 && zolt_assert_formula(env, t) == 0) zolt_solve(env);
  }
  zolt_destroy_env(env);
  zolt_destroy_config(cfg);
  return 0;
}
