// The discrete steps of the checks a command hands an engine that expands
// a tableau: what each check hands it is counted from the formulas it
// conjoins and refused, before the engine runs, at the line of the one that
// takes most (or nests at next and at last too deep).
#include "tool/core/compile/TeldSyntacticCheck.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/compile/TeldSyntacticCheck_private.h"

namespace {

// A formula one check conjoins, the component type that wrote it and the
// instance of it the check reads it in (Nil for the component checked).
struct TscFormula {
  TeldComponent_ptr comp;
  node_ptr formula;
  node_ptr instance = Nil;
};
using TscFormulas = std::vector<TscFormula>;

// A check of formulas is refused at the line of the first that nests at
// next and at last deeper than one check may, or, when they take more steps
// than one check may, at the line of the formula that takes most on its
// own (given on the command line when it is command_line); what names the
// check, with args, and engine the engine it was handed to.
template <typename... Args>
void tsc_check_steps(MarvoEnv_ptr env, const TscFormulas& formulas, node_ptr command_line, const char* engine,
                     const char* what, Args... args) {
  std::vector<Compile_CheckFormula> read;
  for (const auto& f : formulas) {
    if (f.formula != Nil) read.push_back({f.formula, tsc_steps_reader(f.comp), f.instance});
  }
  const char* given = get_input_file(OptsHandler_get_instance(env));
  // The first formula that nests at next and at last too deep.
  for (const auto& f : formulas) {
    if (f.formula == Nil) continue;
    const int depth = Compile_at_time_depth(f.formula, tsc_steps_reader(f.comp));
    if (depth <= Compile_kMaxAtTimeDepth) continue;
    const bool typed = f.formula == command_line;
    const std::string format = std::string("\nfile %s: line %d: ") + what +
                               " nests at next and at last %d deep, more than the %d allowed to %s\n";
    tsc_error(env, format.c_str(),
              typed              ? "<command-line>"
              : given != nullptr ? given
                                 : "stdin",
              typed ? 1 : tsc_report_line(env, tsc_steps_line(f.comp, f.formula)), args..., depth,
              Compile_kMaxAtTimeDepth, engine);
  }
  const long long steps = Compile_check_steps(read);
  if (steps <= Compile_kMaxObligationSteps) return;
  const TscFormula* most = nullptr;
  long long most_steps = -1;
  for (const auto& f : formulas) {
    if (f.formula == Nil) continue;
    const long long own = Compile_discrete_steps(f.formula, tsc_steps_reader(f.comp));
    if (own > most_steps) {
      most_steps = own;
      most = &f;
    }
  }
  const bool typed = most->formula == command_line;
  const char* file = typed ? "<command-line>" : given != nullptr ? given : "stdin";
  const std::string format = std::string("\nfile %s: line %d: ") + what +
                             " takes %s steps in discrete time, more than the %lld allowed to %s\n";
  tsc_error(env, format.c_str(), file, typed ? 1 : tsc_report_line(env, tsc_steps_line(most->comp, most->formula)),
            args..., Compile_steps_text(steps).c_str(), Compile_kMaxObligationSteps, engine);
}

void tsc_check_property_steps(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldValidationProp_ptr property,
                              node_ptr command_line, const char* engine) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  node_ptr id = TeldValidationProp_get_prop_id(property);
  // The component's constraint is a premise of each of its properties.
  TscFormulas all{{comp, TeldComponent_get_constraint(comp)}};
  const auto add = [&](node_ptr formula, bool accept_declared) {
    for (const auto& [owner, named] : tsc_property_formulas(spec, comp, formula, id, accept_declared)) {
      all.push_back({owner, named, owner != comp ? TeldComponent_get_name(owner) : Nil});
    }
  };
  for (node_ptr f : tsc_olist<node_ptr>(TeldValidationProp_get_props(property))) add(f, false);
  if (TeldValidationProp_get_validation_type(property) != VALIDATION_CONSISTENCY) {
    add(TeldValidationProp_get_assertion(property), true);
  }
  tsc_check_steps(env, all, command_line, engine, "the check of validation property %N of component %N", id,
                  TeldComponent_get_name(comp));
}

// The checks of comp's contracts that checks asks for.
void tsc_check_component_steps(TeldSpec_ptr spec, TeldComponent_ptr comp, const TeldStepsChecks& checks,
                               const char* engine) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  node_ptr name = TeldComponent_get_name(comp);
  for (TeldContract_ptr c : tsc_olist<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    if (checks.contract != nullptr && comp == checks.comp && c != checks.contract) continue;
    node_ptr id = TeldContract_get_id(c);
    // The consistency of each of its assumption and guarantee alone.
    if ((checks.kinds & TELD_STEPS_FORMULAS) != 0U) {
      tsc_check_steps(env, TscFormulas{{comp, TeldContract_get_assumption(c)}}, Nil, engine,
                      "the consistency check of the assumption of contract %N of component %N", id, name);
      tsc_check_steps(env, TscFormulas{{comp, TeldContract_get_guarantee(c)}}, Nil, engine,
                      "the consistency check of the guarantee of contract %N of component %N", id, name);
    }
    // The contract's consistency (-j) and implementation checks conjoin
    // its assumption and guarantee.
    if ((checks.kinds & TELD_STEPS_CONTRACTS) != 0U) {
      tsc_check_steps(env, TscFormulas{{comp, TeldContract_get_assumption(c)}, {comp, TeldContract_get_guarantee(c)}},
                      Nil, engine, "the check of contract %N of component %N", id, name);
    }
    // The composite consistency conjoins the assumption, the component's
    // constraint and what each member assumes and guarantees; the
    // implementation step of the refinement the guarantee too, and each
    // environment step part of that.
    if ((checks.kinds & (TELD_STEPS_COMPOSITES | TELD_STEPS_REFINEMENTS)) == 0U) continue;
    Set_t refining = TeldComponent_get_contract_refinement(comp, c);
    if (refining == nullptr || Set_IsEmpty(refining)) continue;
    TscFormulas all{{comp, TeldContract_get_assumption(c)}, {comp, TeldComponent_get_constraint(comp)}};
    Set_Iterator_t it;
    SET_FOREACH(refining, it) {
      node_ptr reference = static_cast<node_ptr>(Set_GetMember(refining, it));
      TeldComponent_ptr sub = nullptr;
      TeldContract_ptr member = TeldSpec_get_refinement_member(spec, comp, reference, &sub);
      if (member == nullptr) continue;
      node_ptr path;
      node_ptr contract;
      TeldSpec_split_refinement_member(spec, reference, &path, &contract);
      all.push_back({sub, TeldContract_get_assumption(member), path});
      all.push_back({sub, TeldContract_get_guarantee(member), path});
    }
    if ((checks.kinds & TELD_STEPS_COMPOSITES) != 0U) {
      tsc_check_steps(env, all, Nil, engine, "the composite consistency check of contract %N of component %N", id,
                      name);
    }
    if ((checks.kinds & TELD_STEPS_REFINEMENTS) != 0U) {
      all.insert(all.begin() + 1, {comp, TeldContract_get_guarantee(c)});
      tsc_check_steps(env, all, Nil, engine, "the refinement check of contract %N of component %N", id, name);
    }
  }
  if ((checks.kinds & TELD_STEPS_PROPERTIES) == 0U) return;
  for (const auto& [prop_name, value] : tsc_entries(TeldComponent_get_validation_props_assoc(comp))) {
    tsc_check_property_steps(spec, comp, reinterpret_cast<TeldValidationProp_ptr>(value), Nil, engine);
  }
}

}  // namespace

void TeldSyntacticCheck_check_tableau_steps(TeldSpec_ptr spec, const TeldStepsChecks& checks, const char* engine) {
  if (!tsc_option(TeldSpec_get_environment(spec), TELD_OPT_DISCRETE_TIME)) return;
  if (checks.comp == nullptr) {
    for (TeldComponent_ptr comp : tsc_list_components(spec)) tsc_check_component_steps(spec, comp, checks, engine);
    return;
  }
  // The component and, below it, each component type once.
  std::vector<TeldComponent_ptr> todo{checks.comp};
  std::unordered_set<TeldComponent_ptr> seen{checks.comp};
  while (!todo.empty()) {
    TeldComponent_ptr comp = todo.back();
    todo.pop_back();
    tsc_check_component_steps(spec, comp, checks, engine);
    if (!checks.below) continue;
    for (node_ptr sub : tsc_olist<node_ptr>(TeldComponent_get_sub_list(comp))) {
      TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(sub));
      if (type != nullptr && seen.insert(type).second) todo.push_back(type);
    }
  }
}

void TeldSyntacticCheck_check_validation_steps(TeldSpec_ptr spec, TeldComponent_ptr comp,
                                               TeldValidationProp_ptr property, node_ptr command_line,
                                               const char* engine) {
  if (!tsc_option(TeldSpec_get_environment(spec), TELD_OPT_DISCRETE_TIME)) return;
  tsc_check_property_steps(spec, comp, property, command_line, engine);
}
