#ifndef ZOLT_API_OPTCAPITRACER_H
#define ZOLT_API_OPTCAPITRACER_H

// The C recorder of the optimising solver instance: the plain recorder's
// program, built over the optimisation interface, with the statements that
// create, assert, release and load objectives and make soft assertions,
// and a switch that keeps the plain calls the instance makes inside its own
// operations out of the program.

#include "smt/api/capitracer.h"
#include "smt/terms/smtlibtermprinter.h"

#include <set>
#include <string>
#include <vector>

namespace zolt {

class OptCApiTracer : public CApiTracer {
 public:
  OptCApiTracer(const Configuration* config, TermManager* mgr, std::ostream& out, bool dump_config);
  ~OptCApiTracer() override;

  // The optimisation calls are written whether the plain calls are
  // recorded or not.
  ZOLT_API_TRACER_OVERRIDES

  std::string do_get_zoltrix_include() const override;
  std::string do_get_make_env() const override;

  // The C variable of an objective: its cost variable's printed name less
  // the first character when that is a fresh C identifier, else a name
  // made for it; the same for the search's whole life.
  std::string get_label(opt::OptSearch* search);

 private:
  void single_objective(const char* what, const char* make, opt::OptSearch* search, const Term_* term, bool is_signed);
  void list_objective(const char* what, const char* make, opt::OptSearch* search,
                      const std::vector<const Term_*>& terms, bool is_signed);
  // The comment of a missing input.
  void missing(const char* operation, const char* input);
  bool fresh_identifier(const std::string& name) const;

  bool enabled = true;
  SmtLib2TermPrinter label_printer;
  // Every objective variable is declared once, at the top of main, so its
  // name is never given again, not even after the search is released.
  hsh::HashMap<const opt::OptSearch*, std::string> objective_names;
  std::set<std::string> used_names;
  unsigned next_objective = 0;
};

}  // namespace zolt

#endif
