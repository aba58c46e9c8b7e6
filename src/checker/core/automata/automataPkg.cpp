// Start-up, shutdown and the error reports of the automata package.
#include "checker/core/automata/automata.h"

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

// Logs the package's start and stop, and turns its failures into messages that abandon the current
// operation. Internal errors build their text first and pass through one helper to the error
// manager. Refusals print a message and then exit through the error manager with status 1. The
// reports are declared noreturn, so callers may rely on the condition they tested once past the
// call.
void Automata_init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Initializing the Automata package... \n");
}

void Automata_quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Quitting the Automata package... \n");
}

void Automata_reset(MarvoEnv_ptr env) {
  // The order gives the log a quit message followed by an initializing one.
  Automata_quit(env);
  Automata_init(env);
}

namespace {

[[noreturn]] void internal(ErrorMgr_ptr errmgr, const std::string& message) {
  // The message is passed as an argument to a fixed format, so a percent sign inside it is printed
  // as it stands.
  ErrorMgr_internal_error(errmgr, "%s", message.c_str());
}

// For the text "Unknown type of label" and 7 this gives "Unknown type of label: 7 ", with the
// trailing space.
std::string with_number(const char* text, int number) {
  return std::string(text) + ": " + std::to_string(number) + " ";
}

}  // namespace

void automata_error_unknown_label_type(ErrorMgr_ptr errmgr, int type) {
  internal(errmgr, with_number("Unknown type of label", type));
}

void automata_error_null_output_file(ErrorMgr_ptr errmgr) { internal(errmgr, "File point is NULL "); }

void automata_error_wrong_label_type(ErrorMgr_ptr errmgr, int old_type, int new_type) {
  internal(errmgr, "Different label types used in an operation- old " + std::to_string(old_type) + " and new " +
                       std::to_string(new_type));
}

void automata_error_unknown_algorithm_type(ErrorMgr_ptr errmgr, int type) {
  internal(errmgr, with_number("Unknown type of algorithm", type));
}

void automata_error_unknown_reduction_algo_type(ErrorMgr_ptr errmgr, int type) {
  internal(errmgr, with_number("Unknown type of reduction algorithm", type));
}

void automata_error_unknown_sere_operator(ErrorMgr_ptr errmgr, int op) {
  internal(errmgr, with_number("Unknown operator in sere", op));
}

void automata_error_location_out_of_range(ErrorMgr_ptr errmgr, const char* what, int id, int count) {
  internal(errmgr, std::string(what) + ": location identifier " + std::to_string(id) + " is outside 1 to " +
                       std::to_string(count));
}

void automata_error_alphabet_too_large(ErrorMgr_ptr errmgr, int support_size) {
  // A support of 20 is reported together with the limit of 16, taken from the constant so that the
  // message follows any change to it.
  ErrorMgr_error_msg(errmgr, "The alphabet over %d variables is too large to enumerate (at most %d variables)\n",
                     support_size, AUTOMATA_MAX_ALPHABET_SUPPORT);
  ErrorMgr_marvo_exit(errmgr, 1);
}

void automata_error_feature_not_available(ErrorMgr_ptr errmgr, const char* what) {
  ErrorMgr_error_msg(errmgr, "Feature not available.\n%s\n", what);
  ErrorMgr_marvo_exit(errmgr, 1);
}
