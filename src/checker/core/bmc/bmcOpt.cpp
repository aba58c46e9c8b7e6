// Registration of the BMC options, their checks and their accessors. The
// default bound and the default loopback are checked against each other,
// so that every bound/loopback pair the options hold makes a valid problem.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Registers the BMC options with an options handler and gives access to them by fixed names.
// Options with restricted values are registered with a check, which refuses unfit text and prints
// why, and a getter, which turns the text into the option's value. The checks of the bound and of
// the loopback each read the other option's current value, so those two are tied together. The set
// and get functions at the end forward to the handler, and Bmc_init_opt has to run before them
// because it registers the names they use.
constexpr const char* kMode = "bmc_mode";
constexpr const char* kDimacsFilename = "bmc_dimacs_filename";
constexpr const char* kInvarDimacsFilename = "bmc_invar_dimacs_filename";
constexpr const char* kLength = "bmc_length";
constexpr const char* kLoopback = "bmc_loopback";
constexpr const char* kInvarAlg = "bmc_invar_alg";
constexpr const char* kIncInvarAlg = "bmc_inc_invar_alg";
constexpr const char* kOptimizedTableau = "bmc_optimized_tableau";
constexpr const char* kForcePltlTableau = "bmc_force_pltl_tableau";
constexpr const char* kSbmcIlOpt = "bmc_sbmc_il_opt";
constexpr const char* kSbmcGfFgOpt = "bmc_sbmc_gf_fg_opt";
constexpr const char* kSbmcCacheOpt = "bmc_sbmc_cache_opt";
// Not a setting but a marker: it records in the handler itself that Bmc_init_opt has run, so each
// handler carries its own mark.
constexpr const char* kInitialized = "__bmc_opt_initialized__";

// The algorithm names; the getters hand these out, never the stored text.
constexpr const char* kClassic = "classic";
constexpr const char* kEenSorensson = "een-sorensson";
constexpr const char* kDual = "dual";
constexpr const char* kZigzag = "zigzag";
constexpr const char* kFalsification = "falsification";

// arg is the environment handed over at registration, passed through the handler as an untyped
// pointer. Without an environment or a stream manager the messages go to stderr, so a check can
// report in either case.
std::FILE* err_stream(void* arg) {
  auto env = static_cast<MarvoEnv_ptr>(arg);
  if (env != nullptr) {
    auto streams = MarvoEnv_get_stream_mgr(env);
    if (streams != nullptr) return StreamMgr_get_error_stream(streams);
  }
  return stderr;
}

// The number itself is carried in the pointer's bits, so the result must never be dereferenced.
// The step through intptr_t widens the int to pointer size and keeps its sign.
Option_ptr as_option(int value) { return reinterpret_cast<Option_ptr>(static_cast<intptr_t>(value)); }

// Tests the proposed bound against the loopback now held. The loopback text may be relative to the
// bound, so it is made absolute with the new k, not with the old one, before the pair is tested.
bool opt_check_bmc_pb_length(OptsHandler_ptr opts, const char* value, void* arg) {
  const int k = opt_get_integer(opts, value);
  // A value that is no integer is refused as such by the one who set it.
  if (k == OPTS_ERROR_CODE) return false;
  const char* loop_text = OptsHandler_get_string_option_value(opts, kLoopback);
  int outcome = BMC_UTILS_OUTCOME_ERROR;
  const int loop = Bmc_Utils_RelLoop2AbsLoop(Bmc_Utils_ConvertLoopFromString(loop_text, &outcome), k);
  // outcome tells whether the loopback text could be read at all; the pair counts only if it
  // could. It starts as an error, so it has to be set to success by the conversion.
  if (outcome == BMC_UTILS_OUTCOME_SUCCESS && Bmc_Utils_Check_k_l(k, loop) == BMC_UTILS_OUTCOME_SUCCESS) {
    return true;
  }
  std::FILE* err = err_stream(arg);
  std::fprintf(err, "Given value is not compatible with current ");
  // The empty string stands in for a null text, which %s must not be given.
  std::fprintf(err, "loopback value set to %s.\n", loop_text != nullptr ? loop_text : "");
  return false;
}

// The mirror of the bound's check: here the loopback is the proposed value and the bound is the
// one held. To change both options, the pair in between must be valid too, so the order of the two
// changes can matter.
bool opt_check_bmc_pb_loop(OptsHandler_ptr opts, const char* value, void* arg) {
  const int k = OptsHandler_get_int_option_value(opts, kLength);
  int outcome = BMC_UTILS_OUTCOME_ERROR;
  const int loop = Bmc_Utils_RelLoop2AbsLoop(Bmc_Utils_ConvertLoopFromString(value, &outcome), k);
  if (outcome == BMC_UTILS_OUTCOME_SUCCESS && Bmc_Utils_Check_k_l(k, loop) == BMC_UTILS_OUTCOME_SUCCESS) {
    return true;
  }
  std::fprintf(err_stream(arg), "Invalid value for the bmc_loopback variable.\n");
  return false;
}

// A null value matches no name. b must not be null; the callers pass the name constants there. The
// comparison is exact, so "Dual" does not match "dual".
bool same(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// The names accepted here must stay those listed in opt_get_bmc_invar_alg. A name added only here
// would pass the check and then be turned into OPTS_VALUE_ERROR.
bool opt_check_bmc_invar_alg(OptsHandler_ptr, const char* value, void* arg) {
  if (same(value, kClassic) || same(value, kEenSorensson)) return true;
  std::FILE* err = err_stream(arg);
  std::fprintf(err, "The available INVAR solving (non-incremental) algorithms are:\n");
  std::fprintf(err, "%s %s\n", kClassic, kEenSorensson);
  return false;
}

// Keep in step with the list in opt_get_bmc_inc_invar_alg, for the same reason as the
// non-incremental pair.
bool opt_check_bmc_inc_invar_alg(OptsHandler_ptr, const char* value, void* arg) {
  if (same(value, kZigzag) || same(value, kFalsification) || same(value, kDual)) return true;
  std::FILE* err = err_stream(arg);
  std::fprintf(err, "The available INVAR solving (incremental) algorithms are:\n");
  // All three accepted names: "falsification" is as valid as the other two.
  std::fprintf(err, "%s %s %s\n", kDual, kZigzag, kFalsification);
  return false;
}

Option_ptr opt_get_integer_value(OptsHandler_ptr opts, const char* value, void*) {
  return as_option(opt_get_integer(opts, value));
}

// Hands back the very pointer it was given, without a copy; the cast only fits it to the option
// type.
Option_ptr opt_get_string(OptsHandler_ptr, const char* value, void*) { return const_cast<char*>(value); }

// Returns the constant n, not the equal text in value, so the result stays valid however long the
// caller's text lives. The cast drops const only for the type: the result points at a string
// literal and must not be written to.
Option_ptr named(const char* value, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (same(value, n)) return const_cast<char*>(n);
  }
  return OPTS_VALUE_ERROR;
}

Option_ptr opt_get_bmc_invar_alg(OptsHandler_ptr, const char* value, void*) {
  return named(value, {kClassic, kEenSorensson});
}

Option_ptr opt_get_bmc_inc_invar_alg(OptsHandler_ptr, const char* value, void*) {
  return named(value, {kZigzag, kFalsification, kDual});
}

bool get_bool(OptsHandler_ptr opts, const char* name) { return OptsHandler_get_bool_option_value(opts, name); }
void put_bool(OptsHandler_ptr opts, const char* name, bool value) {
  OptsHandler_set_bool_option_value(opts, name, value);
}
const char* get_text(OptsHandler_ptr opts, const char* name) { return OptsHandler_get_string_option_value(opts, name); }
void put_text(OptsHandler_ptr opts, const char* name, const char* value) {
  OptsHandler_set_option_value(opts, name, value);
}

}  // namespace

void Bmc_init_opt(MarvoEnv_ptr env) {
  auto opts = MarvoEnv_get_opts_handler(env);
  // Whether the marker is registered is asked first, so that its value is read only once it
  // exists. A second call on the same handler returns here and leaves the options as they are.
  if (OptsHandler_is_option_registered(opts, kInitialized) && OptsHandler_get_bool_option_value(opts, kInitialized)) {
    return;
  }
  char length[16];
  // Defaults are registered as text; "10" and its terminator fit well within the 16 bytes.
  std::snprintf(length, sizeof length, "%d", 10);
  OptsHandler_register_bool_option(opts, kMode, false, false);
  OptsHandler_register_generic_option(opts, kDimacsFilename, "@f_k@k_l@l_n@n", true);
  OptsHandler_register_generic_option(opts, kInvarDimacsFilename, "@f_invar_n@n", true);
  // env is the last argument here and in the next three registrations: it comes back as arg in the
  // checks, where err_stream casts it to the environment. Another type of pointer here would break
  // that cast.
  OptsHandler_register_option(opts, kLength, length, opt_check_bmc_pb_length, opt_get_integer_value, true,
                              INTEGER_OPTION, env);
  OptsHandler_register_option(opts, kLoopback, Bmc_Utils_GetAllLoopbacksString(), opt_check_bmc_pb_loop, opt_get_string,
                              true, GENERIC_OPTION, env);
  OptsHandler_register_option(opts, kInvarAlg, kClassic, opt_check_bmc_invar_alg, opt_get_bmc_invar_alg, true,
                              GENERIC_OPTION, env);
  OptsHandler_register_option(opts, kIncInvarAlg, kDual, opt_check_bmc_inc_invar_alg, opt_get_bmc_inc_invar_alg, true,
                              GENERIC_OPTION, env);
  OptsHandler_register_bool_option(opts, kOptimizedTableau, true, true);
  OptsHandler_register_bool_option(opts, kForcePltlTableau, false, true);
  OptsHandler_register_bool_option(opts, kSbmcIlOpt, true, false);
  OptsHandler_register_bool_option(opts, kSbmcGfFgOpt, true, true);
  OptsHandler_register_bool_option(opts, kSbmcCacheOpt, true, false);
  // The marker goes in last, so it is present only after the registrations above have been made.
  OptsHandler_register_bool_option(opts, kInitialized, true, false);
}

bool opt_bmc_mode(OptsHandler_ptr opts) { return get_bool(opts, kMode); }
void set_bmc_mode(OptsHandler_ptr opts) { put_bool(opts, kMode, true); }
void unset_bmc_mode(OptsHandler_ptr opts) { put_bool(opts, kMode, false); }
const char* get_bmc_dimacs_filename(OptsHandler_ptr opts) { return get_text(opts, kDimacsFilename); }
void set_bmc_dimacs_filename(OptsHandler_ptr opts, const char* name) { put_text(opts, kDimacsFilename, name); }
const char* get_bmc_invar_dimacs_filename(OptsHandler_ptr opts) { return get_text(opts, kInvarDimacsFilename); }
void set_bmc_invar_dimacs_filename(OptsHandler_ptr opts, const char* name) {
  put_text(opts, kInvarDimacsFilename, name);
}
int get_bmc_pb_length(OptsHandler_ptr opts) { return OptsHandler_get_int_option_value(opts, kLength); }
// The bound is set as an int, while the other options with a check are set as text.
void set_bmc_pb_length(OptsHandler_ptr opts, int k) { OptsHandler_set_int_option_value(opts, kLength, k); }
const char* get_bmc_pb_loop(OptsHandler_ptr opts) { return get_text(opts, kLoopback); }
void set_bmc_pb_loop(OptsHandler_ptr opts, const char* loop) { put_text(opts, kLoopback, loop); }
// This and the incremental counterpart yield one of the name constants, so a caller may keep the
// pointer.
const char* get_bmc_invar_alg(OptsHandler_ptr opts) { return get_text(opts, kInvarAlg); }
void set_bmc_invar_alg(OptsHandler_ptr opts, const char* alg) { put_text(opts, kInvarAlg, alg); }
const char* get_bmc_inc_invar_alg(OptsHandler_ptr opts) { return get_text(opts, kIncInvarAlg); }
void set_bmc_inc_invar_alg(OptsHandler_ptr opts, const char* alg) { put_text(opts, kIncInvarAlg, alg); }
bool opt_bmc_optimized_tableau(OptsHandler_ptr opts) { return get_bool(opts, kOptimizedTableau); }
void set_bmc_optimized_tableau(OptsHandler_ptr opts) { put_bool(opts, kOptimizedTableau, true); }
void unset_bmc_optimized_tableau(OptsHandler_ptr opts) { put_bool(opts, kOptimizedTableau, false); }
bool opt_bmc_force_pltl_tableau(OptsHandler_ptr opts) { return get_bool(opts, kForcePltlTableau); }
void set_bmc_force_pltl_tableau(OptsHandler_ptr opts) { put_bool(opts, kForcePltlTableau, true); }
void unset_bmc_force_pltl_tableau(OptsHandler_ptr opts) { put_bool(opts, kForcePltlTableau, false); }
bool opt_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts) { return get_bool(opts, kSbmcGfFgOpt); }
void set_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts) { put_bool(opts, kSbmcGfFgOpt, true); }
void unset_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts) { put_bool(opts, kSbmcGfFgOpt, false); }
bool opt_bmc_sbmc_il_opt(OptsHandler_ptr opts) { return get_bool(opts, kSbmcIlOpt); }
void set_bmc_sbmc_il_opt(OptsHandler_ptr opts) { put_bool(opts, kSbmcIlOpt, true); }
void unset_bmc_sbmc_il_opt(OptsHandler_ptr opts) { put_bool(opts, kSbmcIlOpt, false); }
bool opt_bmc_sbmc_cache(OptsHandler_ptr opts) { return get_bool(opts, kSbmcCacheOpt); }
void set_bmc_sbmc_cache(OptsHandler_ptr opts) { put_bool(opts, kSbmcCacheOpt, true); }
void unset_bmc_sbmc_cache(OptsHandler_ptr opts) { put_bool(opts, kSbmcCacheOpt, false); }
