// Fuzz target: the reader of the solver's native infix syntax. Any input
// ends in a term or in a message (never a crash, a leak or a hang), and a
// text that reads gives the same term when read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "extension/core/zoltrix/enc/zoltReader.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader reads a C string: the text ends at its first zero byte.
  const std::string text(reinterpret_cast<const char*>(data), size);
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "allow_bool_function_args", "true");
  zolt_env e = zolt_create_env(cfg);
  for (const char* n : {"a", "b", "c", "\"x[2]__AT0\"", "x.y::z"}) zolt_declare_variable(e, n, zolt_get_bool_type(e));
  for (const char* n : {"x", "y"}) zolt_declare_variable(e, n, zolt_get_integer_type(e));
  zolt_declare_variable(e, "r", zolt_get_rational_type(e));
  const zolt_type args[] = {zolt_get_integer_type(e), zolt_get_bool_type(e)};
  zolt_declare_uif(e, "f", zolt_get_integer_type(e), 2, args);
  std::string message;
  const zolt_term t = zolt_from_zolt_string_ext(e, text.c_str(), &message);
  if (ZOLT_ERROR_TERM(t) == message.empty()) std::abort();
  if (!ZOLT_ERROR_TERM(t) && zolt_from_zolt_string(e, text.c_str()).impl != t.impl) std::abort();
  zolt_destroy_env(e);
  zolt_destroy_config(cfg);
  return 0;
}
