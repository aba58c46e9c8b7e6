#ifndef ZOLT_IC3_SMTMODELPARSER_H
#define ZOLT_IC3_SMTMODELPARSER_H

// The reader of VMT models: an SMT-LIB 2 script whose annotated terms say
// what each term of a transition system is for (initial and transition
// formulas, next-state copies, properties, parameters, predicates and the
// k-zeno data). The results are public fields that the caller copies.

#include "ic3/model/modelmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/logger.h"

#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace zolt::ic3 {

class OptionsManager;

class SmtModelParser {
 public:
  using StateVar = std::pair<const Term_*, const Term_*>;

  SmtModelParser(Logger* logger, TermManager* tm, OptionsManager* options);

  // Reads the whole script. A failure leaves every result as it was.
  void parse(std::istream& in);

  // Starts a warning at message level 2; the caller ends it.
  Logger& warn();
  // Whether a Boolean annotation's value says true (empty or "true"); any
  // other value is warned about.
  bool check_true_val(const std::string& name, const std::string& value);

  Logger* logger;
  TermManager* term_manager;
  OptionsManager* options;
  const Term_* init;
  const Term_* trans;
  std::vector<StateVar> statevars;
  std::vector<Property> properties;
  std::vector<const Term_*> params;
  std::vector<const Term_*> predicates;
  const Term_* kzeno_time_var = nullptr;
  // (bound term, position of the property after sorting), in reading order.
  std::vector<std::pair<const Term_*, int>> kzeno_bounds;
};

// State variables by the identifiers of their current, then next terms.
bool statevars_lt(const SmtModelParser::StateVar& a, const SmtModelParser::StateVar& b);
// Properties by their annotation index, then by formula identifier.
bool props_lt(const std::pair<Property, int>& a, const std::pair<Property, int>& b);

}  // namespace zolt::ic3

#endif
