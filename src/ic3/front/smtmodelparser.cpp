// The VMT model reader: the script is read into a private term manager,
// each annotated term is copied into the caller's, and its annotations
// file it as a part of the transition system.

#include "ic3/front/smtmodelparser.h"

#include "ic3/horn/hornclauses.h"
#include "ic3/horn/hornmanager.h"
#include "smt/rewriting/stdtermsimplifier.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace zolt::ic3 {

namespace {

int read_index(const std::string& value) {
  std::istringstream in(value);
  int index = 0;
  if (!(in >> index)) {
    throw Exception("bad index value: " + value);
  }
  return index;
}

}  // namespace

bool statevars_lt(const SmtModelParser::StateVar& a, const SmtModelParser::StateVar& b) {
  if (a.first != b.first) {
    return a.first->get_id() < b.first->get_id();
  }
  return a.second->get_id() < b.second->get_id();
}

bool props_lt(const std::pair<Property, int>& a, const std::pair<Property, int>& b) {
  if (a.second != b.second) {
    return a.second < b.second;
  }
  return a.first.formula->get_id() < b.first.formula->get_id();
}

SmtModelParser::SmtModelParser(Logger* logger, TermManager* tm, OptionsManager* options)
    : logger(logger), term_manager(tm), options(options), init(tm->get_true_term()), trans(tm->get_true_term()) {}

Logger& SmtModelParser::warn() { return (*logger)("IC3") << loglevel(2) << "WARNING: "; }

bool SmtModelParser::check_true_val(const std::string& name, const std::string& value) {
  if (value.empty() || value == "true") {
    return true;
  }
  warn() << "ignoring " << name << " annotation with value " << value << endlog;
  return false;
}

void SmtModelParser::parse(std::istream& in) {
  // Terms are simplified as they are read, and functions may take Boolean
  // arguments: the script's own vocabulary stays in the private manager.
  TermManager priv;
  StdTermSimplifier simplifier(&priv);
  TermManager::SimplifierSwitch use(priv, &simplifier);
  priv.set_simplify_enabled(true);
  priv.set_forbid_bool_arguments(false);
  Smt2HornParser reader(&priv);
  reader.parse(in);
  if (reader.horn_mode) {
    // The clauses become a transition system with one invariant property;
    // the k-zeno data stays as it was.
    check_horn_constraints(reader);
    ModelManager mm(term_manager);
    HornManager(logger, &mm, options).init(&priv, reader.clauses, reader.variable_names);
    std::vector<StateVar> new_statevars;
    for (std::size_t i = 0; i < mm.statevars().size(); ++i) {
      new_statevars.emplace_back(mm.statevars()[i], mm.nextstatevars()[i]);
    }
    std::vector<Property> new_properties;
    for (const Property& p : mm.properties()) {
      new_properties.emplace_back(p.formula, p.kind);
    }
    init = mm.init_formula();
    trans = mm.trans_formula();
    statevars = std::move(new_statevars);
    params = mm.params();
    predicates = mm.predicates();
    properties = std::move(new_properties);
    return;
  }

  TermManager* tm = term_manager;
  const Term_* new_init = tm->get_true_term();
  const Term_* new_trans = tm->get_true_term();
  std::vector<StateVar> new_statevars;
  std::vector<std::pair<Property, int>> new_properties;
  std::vector<const Term_*> new_params;
  std::vector<const Term_*> new_predicates;
  const Term_* new_time_var = nullptr;
  std::vector<std::pair<const Term_*, int>> new_bounds;

  std::vector<const Term_*> annotated;
  reader.get_annotated_terms(annotated);
  for (const Term_* t : annotated) {
    const Term_* c = tm->copy_term(&priv, t);
    for (const auto& [name, value] : *reader.get_annotations(t)) {
      if (name == ":init") {
        if (check_true_val(name, value)) {
          new_init = tm->make_and(new_init, c);
        }
      } else if (name == ":trans") {
        if (check_true_val(name, value)) {
          new_trans = tm->make_and(new_trans, c);
        }
      } else if (name == ":invar-property") {
        new_properties.emplace_back(Property(c, Property::KIND_INVAR), read_index(value));
      } else if (name == ":live-property") {
        new_properties.emplace_back(Property(c, Property::KIND_LIVE), read_index(value));
      } else if (name == ":predicate") {
        if (check_true_val(name, value)) {
          new_predicates.push_back(c);
        }
      } else if (name == ":param") {
        if (check_true_val(name, value)) {
          new_params.push_back(c);
        }
      } else if (name == ":next") {
        if (!priv.is_constant(t->get_symbol())) {
          // A next-state copy belongs to a variable; any other term would
          // pass for a state of its own in the working model.
          throw Exception("annotation :next on a term that is not a variable: " + t->to_shallow_str());
        }
        std::string next_name = value;
        if (!next_name.empty() && next_name[0] == '|') {
          next_name = next_name.size() < 2 ? std::string() : next_name.substr(1, next_name.size() - 2);
        }
        // The next-state copy need not be declared: it takes the sort of
        // its state variable.
        const Type* sort = t->get_symbol()->get_output_type();
        const Symbol* s = priv.get_signature()->get_symbol(next_name.c_str());
        if (s == nullptr) {
          s = priv.make_symbol(next_name, sort);
        } else if (s->get_arity() != 0 || s->get_type() != sort) {
          // Every next-state formula would mix the two sorts.
          throw Exception("next-state variable of another sort than its state variable: " + next_name);
        }
        new_statevars.emplace_back(c, tm->copy_term(&priv, priv.make_constant(s)));
      } else if (name == ":kzeno-time-var") {
        if (check_true_val(name, value)) {
          if (new_time_var != nullptr) {
            throw Exception("model can contain at most one time var");
          }
          new_time_var = c;
        }
      } else if (name == ":kzeno-bound") {
        new_bounds.emplace_back(c, read_index(value));
      } else {
        warn() << "ignoring annotation " << name << " with value " << value << endlog;
      }
    }
  }
  std::sort(new_statevars.begin(), new_statevars.end(), statevars_lt);
  // A variable has one next-state copy and a copy one variable: a second
  // one would give the transition formulas two meanings of the step,
  // which the engines read differently (a verdict on another model).
  for (std::size_t i = 1; i < new_statevars.size(); ++i) {
    if (new_statevars[i].first == new_statevars[i - 1].first) {
      throw Exception("state variable with more than one :next annotation: " +
                      new_statevars[i].first->to_shallow_str());
    }
  }
  {
    std::vector<const Term_*> nexts;
    for (const auto& [state, next] : new_statevars) {
      nexts.push_back(next);
    }
    std::sort(nexts.begin(), nexts.end());
    const auto twice = std::adjacent_find(nexts.begin(), nexts.end());
    if (twice != nexts.end()) {
      throw Exception("next-state variable of more than one state variable: " + (*twice)->to_shallow_str());
    }
  }
  std::sort(new_properties.begin(), new_properties.end(), props_lt);
  // A bound names a property by its place among those read: one beyond
  // them would be met only when the bound is used.
  for (const auto& [bound, index] : new_bounds) {
    if (index < 0 || static_cast<std::size_t>(index) >= new_properties.size()) {
      throw Exception("kzeno bound for a missing property: " + std::to_string(index));
    }
  }

  init = new_init;
  trans = new_trans;
  kzeno_time_var = new_time_var;
  statevars = std::move(new_statevars);
  params = std::move(new_params);
  predicates = std::move(new_predicates);
  properties.clear();
  for (const auto& [p, index] : new_properties) {
    properties.push_back(p);
  }
  kzeno_bounds.insert(kzeno_bounds.end(), new_bounds.begin(), new_bounds.end());
}

}  // namespace zolt::ic3
