// What the SMT BMC drivers share: the property prepared for a check (its
// ground FSM, the SMT property rewriter held until the check ends, the
// rewritten property and its untimed invariant), the show-trace flag, the
// verdict lines and the counterexample bookkeeping. Private to the drivers.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCINT_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCINT_H

#include <string>

#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"

namespace zoltbmc {

// The services of one check.
struct Services {
  explicit Services(MarvoEnv_ptr env);
  MarvoEnv_ptr env;
  OptsHandler_ptr opts;
  StreamMgr_ptr streams;
  ErrorMgr_ptr errors;
  Logger_ptr logger;
  ExprMgr_ptr em;

  bool verbose_gt(int level) const;
  // The option ZOLT_BMC_SHOW_TRACE_OPTION, true when unregistered.
  bool show_trace() const;
  bool counter_examples() const;
  void out(const char* text) const { StreamMgr_print_output(streams, "%s", text); }
  void out(const std::string& text) const { out(text.c_str()); }
  // "invariant " and the property, as the property printers print it.
  void print_invar(Prop_ptr prop) const;
  // "specification " and the property.
  void print_spec(Prop_ptr prop) const;
  // The same for a SERE, which has no core form to print through, and its
  // text; with log, at verbosity above 2, " for " and the text on the log.
  void print_sere_spec(Prop_ptr prop, bool log = false) const;
  std::string sere_spec_text(Prop_ptr prop) const;
  // At verbosity above 2: " for " and the invariant on the log.
  void log_for_invar(Prop_ptr prop) const;
  void log_for_spec(Prop_ptr prop) const;
  // Prints the registered trace of that index with the default plugin.
  void print_trace(int index) const;
  // Solves: SAT or UNSAT (an undecided answer is a fatal report of the
  // encoder's); anything else is the internal error of the text.
  zolt_result solve(ZoltEnc_ptr enc, const char* unexpected) const;
};

// The property of a check, rewritten for the SMT encoder(s): the rewriter
// is held until the object goes, so its monitor layer leaves the encoders
// and the symbol table on every way out; finish() first copies status and
// trace back to the caller's property.
class PreparedProp {
 public:
  PreparedProp(MarvoEnv_ptr env, Prop_ptr prop, ZoltEnc_ptr enc, ZoltEnc_ptr other = nullptr);
  PreparedProp(const PreparedProp&) = delete;
  PreparedProp& operator=(const PreparedProp&) = delete;

  Prop_ptr original() const { return original_; }
  Prop_ptr rewritten() const { return rewritten_; }
  SexpFsm_ptr fsm() const { return fsm_; }
  // The untimed invariant, flattened over the encoder's symbol table.
  node_ptr invariant() const { return invariant_; }
  // The property of the check's verdicts.
  void set_status(Prop_Status status) const { Prop_set_status(rewritten_, status); }
  // Stores the trace of the registered index (none for a negative one).
  void set_trace(int index) const;
  // Copies the verdict back to the caller's property and lets the rewriter
  // go.
  void finish();

 private:
  Prop_ptr original_;
  ZoltPropRewriterGuard rewriter_;
  Prop_ptr rewritten_ = nullptr;
  SexpFsm_ptr fsm_ = nullptr;
  node_ptr invariant_ = nullptr;
};

// The backtrack points a driver opened, popped on every way out that has
// not popped them itself.
class Backtrack {
 public:
  explicit Backtrack(ZoltEnc_ptr enc) : enc_(enc) {}
  Backtrack(const Backtrack&) = delete;
  Backtrack& operator=(const Backtrack&) = delete;
  // Never reports: only the points still on the encoder's stack go (a
  // reset in between has taken the others).
  ~Backtrack() {
    for (; open_ > 0 && ZoltEnc_get_backtrack_count(enc_) > 0; --open_) ZoltEnc_pop_backtrack_point(enc_);
  }
  void push() {
    ZoltEnc_push_backtrack_point(enc_);
    ++open_;
  }
  void pop() {
    --open_;
    ZoltEnc_pop_backtrack_point(enc_);
  }

 private:
  ZoltEnc_ptr enc_;
  int open_ = 0;
};

// The decimal text of n.
inline std::string decimal(int n) { return std::to_string(n); }

}  // namespace zoltbmc

#endif
