// SMT-LIB dumps of SMT BMC problems and the package's state per
// environment.
#include "extension/core/zoltrix/bmc/zoltBmcDump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "checker/core/bmc/bmcDump.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"

namespace {

// Writes one problem expression as SMT-LIB text to a file and builds the file's name from a
// template. A dump goes from the format code to a solver term, then to text, then to disk. A wrong
// format code is an internal error, while missing text or a failed write prints a warning and
// gives a non-zero result. The state kept between calls is a flag of the environment, which
// decides whether quitting frees the memo tables.
constexpr const char* kInitFlag = "env_zolt_bmc_init";

void dump_warning(MarvoEnv_ptr env, const char* path, const char* reason, const char* format) {
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env),
                         "\n*************    WARNING    *************\nAn error has occurred when writing the file "
                         "\"%s\".\n(error was '%s')\n%s dumping aborted.\n*************  END WARNING  "
                         "*************\n\n",
                         path, reason, format);
}

// The text, written whole: 0 or the errno of the failure.
int dump_write(const char* path, const char* text) {
  std::FILE* f = Bmc_Dump_OpenFile(path);
  // A failed open may leave errno at 0, which would read as success here, so EIO stands in for it.
  if (f == nullptr) return errno != 0 ? errno : EIO;
  // Cleared so that a short write that sets no errno is not reported with a leftover value.
  errno = 0;
  const std::size_t size = std::strlen(text);
  int error = 0;
  if (std::fwrite(text, 1, size, f) != size) error = errno != 0 ? errno : EIO;
  // The file is closed after a failed write too. The write error then takes precedence over an
  // error from closing, because it came first.
  const int closing = Bmc_Dump_CloseFile(f);
  return error != 0 ? error : closing;
}

}  // namespace

int zolt_bmc_string_to_dump_format(MarvoEnv_ptr env, const char* name) {
  // Must come before the comparisons, since strcasecmp needs real strings.
  if (name == nullptr) return ZOLT_BMC_DUMP_NONE;
  if (strcasecmp(name, "smtlib1") == 0) return ZOLT_BMC_DUMP_SMTLIB1;
  if (strcasecmp(name, "smtlib2") == 0) return ZOLT_BMC_DUMP_SMTLIB2;
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Wrong dump format specified.");
}

const char* zolt_bmc_dump_format_to_string(MarvoEnv_ptr env, int format) {
  switch (format) {
    case ZOLT_BMC_DUMP_NONE:
      return "(no format)";
    case ZOLT_BMC_DUMP_SMTLIB1:
      return "smtlib1";
    case ZOLT_BMC_DUMP_SMTLIB2:
      return "smtlib2";
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Wrong dump format specified.");
  }
}

std::string zolt_bmc_dump_expand_filename(MarvoEnv_ptr env, int k, int loop, int index, const char* templ,
                                          const char* suffix, const char* extension) {
  std::string name = Bmc_Dump_ExpandFilename(MarvoEnv_get_opts_handler(env), templ, k, loop, index);
  if (suffix != nullptr) name.append(suffix);
  // The dot is added here, so the extension comes without one: a name expanded to "p3" with suffix
  // "_base" and extension "smt2" gives "p3_base.smt2".
  if (extension != nullptr) name.append(".").append(extension);
  return name;
}

bool zolt_bmc_dump_expand_filename(MarvoEnv_ptr env, int k, int loop, int index, const char* templ, const char* suffix,
                                   const char* extension, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return false;
  const std::string name = zolt_bmc_dump_expand_filename(env, k, loop, index, templ, suffix, extension);
  // The size includes the terminator: a name of 8 characters needs 9 bytes, so a size of 8 is
  // refused.
  if (name.size() >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

int zolt_bmc_dump_to_file(ZoltEnc_ptr enc, node_ptr expr, const char* path, int format) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // The format is checked before the encoder builds a term or the solver is asked for text.
  if (format == ZOLT_BMC_DUMP_NONE) ErrorMgr_internal_error(errors, "No dump format specified");
  if (format != ZOLT_BMC_DUMP_SMTLIB1 && format != ZOLT_BMC_DUMP_SMTLIB2) {
    ErrorMgr_internal_error(errors, "Wrong dump format specified");
  }
  const char* format_name = zolt_bmc_dump_format_to_string(env, format);
  zolt_env solver = ZoltEnc_get_environment(enc);
  zolt_term term = ZoltEnc_expr_to_term(enc, expr);
  char* text = format == ZOLT_BMC_DUMP_SMTLIB1 ? zolt_to_smtlib1(solver, term) : zolt_to_smtlib2(solver, term);
  if (text == nullptr) {
    // No file rather than an empty one, and said so: the user asked for it.
    const char* message = zolt_last_error_message(solver);
    dump_warning(env, path, message != nullptr && message[0] != '\0' ? message : "no SMT-LIB text of the problem",
                 format_name);
    return -1;
  }
  const int error = dump_write(path, text);
  // The error number is already saved in a local, so freeing the text cannot disturb the reason
  // printed below.
  zolt_free(text);
  if (error != 0) dump_warning(env, path, std::strerror(error), format_name);
  return error;
}

void zolt_bmc_init(MarvoEnv_ptr env) {
  if (!(MarvoEnv_has_flag(env, kInitFlag) && MarvoEnv_get_flag(env, kInitFlag)))
    MarvoEnv_set_flag(env, kInitFlag, true);
}

void zolt_bmc_quit(MarvoEnv_ptr env) {
  if (!(MarvoEnv_has_flag(env, kInitFlag) && MarvoEnv_get_flag(env, kInitFlag))) return;
  zolt_bmc_quit_tableau_memoization();
  zolt_bmc_quit_pltl_tableau_memoization();
  zolt_bmc_gen_seresat_range_memoization_quit(env);
  // The flag goes last and is removed rather than set to false. A second quit then returns early,
  // and a later init can set it again.
  MarvoEnv_remove_flag(env, kInitFlag);
}
