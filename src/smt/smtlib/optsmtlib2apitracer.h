#ifndef ZOLT_SMTLIB_OPTSMTLIB2APITRACER_H
#define ZOLT_SMTLIB_OPTSMTLIB2APITRACER_H

// The SMT-LIB 2 recorder of the optimising solver instance: the plain
// recorder's script with the objective commands, soft assertions and
// objective queries added, and a switch that keeps the plain calls the
// instance makes inside its own operations out of the script.

#include "smt/smtlib/smtlib2apitracer.h"

namespace zolt {

class OptSmtLib2ApiTracer : public SmtLib2ApiTracer {
 public:
  OptSmtLib2ApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, bool global_declarations,
                      bool dump_settings);
  ~OptSmtLib2ApiTracer() override;

  // Written whether the plain calls are recorded or not.
  void trace_make_minimize(opt::OptSearch* search, const Term_* term, const std::string& id, bool is_signed) override;
  void trace_make_maximize(opt::OptSearch* search, const Term_* term, const std::string& id, bool is_signed) override;
  void trace_make_minmax(opt::OptSearch* search, const std::vector<const Term_*>& terms, const std::string& id,
                         bool is_signed) override;
  void trace_make_maxmin(opt::OptSearch* search, const std::vector<const Term_*>& terms, const std::string& id,
                         bool is_signed) override;
  void trace_assert_soft_formula(const Term_* term, const Term_* weight, const std::string& id) override;
  void trace_load_objective_model(int index) override;
  void trace_load_objective_model(opt::OptSearch* search) override;
  void trace_get_objectives() override;
  void trace_ignore(bool flag) override;

 protected:
  bool records_calls() const override { return enabled; }
  // An objective written while the plain calls are not still needs its
  // symbols declared before it, or the script would not read back.
  bool records_declarations() const override { return enabled || preparing; }

 private:
  // Declarations, then definitions, of t, in both modes: objective
  // commands always name their terms by labels.
  void prepare_objective_term(const Term_* t);
  void write_objective(const char* command, const std::vector<const Term_*>& terms, bool list, const std::string& id,
                       bool is_signed);

  bool enabled = true;
  bool preparing = false;
};

}  // namespace zolt

#endif
