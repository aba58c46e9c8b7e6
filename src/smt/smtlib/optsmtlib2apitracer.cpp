// The SMT-LIB 2 recorder of the optimising solver instance: objective
// commands, soft assertions and objective queries, written always; the
// plain calls reach the script only while recording is on.

#include "smt/smtlib/optsmtlib2apitracer.h"

namespace zolt {

// Adds objective commands, soft assertions and objective queries to the script kept by the base
// recorder. A command with terms first passes each through prepare_objective_term(), which writes
// missing declarations and labelled definitions straight to the script; the command itself is
// composed in its own buffer and handed to emit(). None of these methods tests enabled, which
// trace_ignore() switches and the plain calls consult through records_calls().
OptSmtLib2ApiTracer::OptSmtLib2ApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out,
                                         bool global_declarations, bool dump_settings)
    : SmtLib2ApiTracer(config, mgr, out, global_declarations, dump_settings) {}

OptSmtLib2ApiTracer::~OptSmtLib2ApiTracer() = default;

void OptSmtLib2ApiTracer::prepare_objective_term(const Term_* t) {
  // Restores preparing on every way out, a throw from the printer included; keeping the old value
  // leaves an outer preparation's flag set if calls nest.
  struct Preparing {
    bool& flag;
    bool old;
    ~Preparing() { flag = old; }
  } preparing_now{preparing, preparing};
  // Without this flag the declaration hooks return early while enabled is false, and the
  // definitions would name undeclared symbols.
  preparing = true;
  do_print_new_declarations(t);
  do_print_formula(t);
}

void OptSmtLib2ApiTracer::write_objective(const char* command, const std::vector<const Term_*>& terms, bool list,
                                          const std::string& id, bool is_signed) {
  for (const Term_* t : terms) {
    prepare_objective_term(t);
  }
  std::ostringstream cmd;
  cmd << "(" << command << " ";
  for (const Term_* t : terms) {
    // With the prefix ".", ids 7 and 9 under minmax give "(minmax .7 .9 )", and id 7 under
    // minimize gives "(minimize .7)".
    outlabel(t, &cmd);
    if (list) {
      cmd << " ";
    }
  }
  if (is_signed) {
    cmd << " :signed";
  }
  if (!id.empty()) {
    cmd << " :id " << id;
  }
  cmd << ")\n";
  emit(cmd);
}

void OptSmtLib2ApiTracer::trace_make_minimize(opt::OptSearch*, const Term_* term, const std::string& id,
                                              bool is_signed) {
  write_objective("minimize", {term}, false, id, is_signed);
}

void OptSmtLib2ApiTracer::trace_make_maximize(opt::OptSearch*, const Term_* term, const std::string& id,
                                              bool is_signed) {
  write_objective("maximize", {term}, false, id, is_signed);
}

void OptSmtLib2ApiTracer::trace_make_minmax(opt::OptSearch*, const std::vector<const Term_*>& terms,
                                            const std::string& id, bool is_signed) {
  write_objective("minmax", terms, true, id, is_signed);
}

void OptSmtLib2ApiTracer::trace_make_maxmin(opt::OptSearch*, const std::vector<const Term_*>& terms,
                                            const std::string& id, bool is_signed) {
  write_objective("maxmin", terms, true, id, is_signed);
}

void OptSmtLib2ApiTracer::trace_assert_soft_formula(const Term_* term, const Term_* weight, const std::string& id) {
  prepare_objective_term(term);
  if (weight) {
    prepare_objective_term(weight);
  }
  std::ostringstream cmd;
  cmd << "(assert-soft ";
  outlabel(term, &cmd);
  if (weight) {
    // The weight is a numeral: its symbol's text is its value.
    cmd << " :weight " << printer.to_smtlib(weight->get_symbol());
  }
  if (!id.empty()) {
    cmd << " :id " << id;
  }
  cmd << ")\n";
  emit(cmd);
}

void OptSmtLib2ApiTracer::trace_load_objective_model(int index) {
  std::ostringstream cmd;
  cmd << "(load-objective-model " << index << ")\n";
  emit(cmd);
}

void OptSmtLib2ApiTracer::trace_load_objective_model(opt::OptSearch*) {}

void OptSmtLib2ApiTracer::trace_get_objectives() {
  std::ostringstream cmd;
  cmd << "(get-objectives)\n";
  emit(cmd);
}

// A plain switch, not a counter: after two calls with true, one call with false turns recording on
// again.
void OptSmtLib2ApiTracer::trace_ignore(bool flag) { enabled = !flag; }

}  // namespace zolt
