// The shared pieces of the SMT BMC drivers: services, the prepared
// property and the verdict lines.
#include "extension/core/zoltrix/bmc/zoltBmcInt.h"

#include <cstdio>
#include <cstdlib>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"

namespace zoltbmc {

// Reads the environment's handlers once into a bundle that answers option questions, prints
// verdict lines and calls the solver for the drivers. It also turns a caller's property into what
// a check works on: a ground FSM is computed, the property is rewritten for one or two encoders,
// and the scalar FSM and flattened invariant are taken from the result. Status and trace are
// recorded on the rewritten property, and reach the caller's property only through finish().
Services::Services(MarvoEnv_ptr e)
    : env(e),
      opts(MarvoEnv_get_opts_handler(e)),
      streams(MarvoEnv_get_stream_mgr(e)),
      errors(MarvoEnv_get_error_mgr(e)),
      logger(MarvoEnv_get_logger(e)),
      em(MarvoEnv_get_expr_mgr(e)) {}

bool Services::verbose_gt(int level) const { return opt_verbose_level_gt(opts, level); }

// Registration is tested first, so the option's value is never asked for when nothing registered
// it.
bool Services::show_trace() const {
  return !OptsHandler_is_option_registered(opts, ZOLT_BMC_SHOW_TRACE_OPTION) ||
         OptsHandler_get_bool_option_value(opts, ZOLT_BMC_SHOW_TRACE_OPTION);
}

bool Services::counter_examples() const { return opt_counter_examples(opts); }

void Services::print_invar(Prop_ptr prop) const {
  ::print_invar(StreamMgr_get_output_ostream(streams), prop, get_prop_print_method(opts));
}

void Services::print_spec(Prop_ptr prop) const {
  ::print_spec(StreamMgr_get_output_ostream(streams), prop, get_prop_print_method(opts));
}

std::string Services::sere_spec_text(Prop_ptr prop) const {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&buffer, &size);
  if (mem == nullptr) ErrorMgr_internal_error(errors, "cannot print the property");
  OStream_ptr stream = OStream_create(mem);
  Prop_print(prop, stream, get_prop_print_method(opts));
  OStream_destroy_safe(stream);
  // Closing the memory stream flushes it and settles buffer and size, so the text may be copied
  // only afterwards. The buffer is then the caller's to free.
  std::fclose(mem);
  std::string text(buffer, size);
  std::free(buffer);
  // Blanks trimmed, one on each side, as the property printers do.
  const std::size_t first = text.find_first_not_of(' ');
  // For "  a & b " the first non-blank is at 2 and the last at 6, which keeps 5 characters. A text
  // of blanks alone becomes empty.
  text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
  return "specification " + text + " ";
}

void Services::print_sere_spec(Prop_ptr prop, bool log) const {
  if (!log) {
    out(sere_spec_text(prop));
  } else if (verbose_gt(2)) {
    Logger_log(logger, " for %s", sere_spec_text(prop).c_str());
  }
}

void Services::log_for_invar(Prop_ptr prop) const {
  if (!verbose_gt(2)) return;
  Logger_log(logger, " for ");
  ::print_invar(Logger_get_ostream(logger), prop, get_prop_print_method(opts));
}

void Services::log_for_spec(Prop_ptr prop) const {
  if (!verbose_gt(2)) return;
  Logger_log(logger, " for ");
  ::print_spec(Logger_get_ostream(logger), prop, get_prop_print_method(opts));
}

void Services::print_trace(int index) const {
  TraceMgr_execute_plugin(MarvoEnv_get_trace_mgr(env), nullptr,
                          TraceMgr_get_default_plugin(MarvoEnv_get_trace_mgr(env)), index);
}

zolt_result Services::solve(ZoltEnc_ptr enc, const char* unexpected) const {
  const zolt_result r = ZoltEnc_solve(enc);
  // Callers compare the answer with just one of the two verdicts and take the other for granted,
  // so a third value must not get through.
  if (r != ZOLT_SAT && r != ZOLT_UNSAT) ErrorMgr_internal_error(errors, "%s", unexpected);
  return r;
}

PreparedProp::PreparedProp(MarvoEnv_ptr env, Prop_ptr prop, ZoltEnc_ptr enc, ZoltEnc_ptr other) : original_(prop) {
  Prop_compute_ground_sexp_fsm(env, prop);
  // Inputs and next() in the property become monitor variables of a layer
  // committed to the encoders; the rewritten property is what gets checked.
  rewriter_.reset(ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, enc, other));
  rewritten_ = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter_.get()));
  fsm_ = Prop_get_scalar_sexp_fsm(rewritten_);
  if (fsm_ == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the property to check has no scalar FSM");
  }
  invariant_ = Prop_get_flattened_expr(rewritten_, BaseEnc_get_symb_table(BASE_ENC(enc)));
}

void PreparedProp::set_trace(int index) const {
  // Registered indices start at 0 but the property stores a number starting at 1: index 0 is
  // stored as 1.
  if (index >= 0) Prop_set_trace(rewritten_, index + 1);
}

void PreparedProp::finish() {
  // A second call finds no rewriter and does nothing.
  if (rewriter_.get() == nullptr) return;
  // The copy goes through the rewriter, so it comes before the release; a status or trace set
  // after this point no longer reaches the caller's property.
  Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter_.get()));
  rewriter_.reset();
}

}  // namespace zoltbmc
