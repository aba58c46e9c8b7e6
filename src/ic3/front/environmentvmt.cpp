// The model exchange of the IC3 engine: the caller's model written as VMT
// text (annotated SMT-LIB 2 defines) and read back from it, and written as
// constrained Horn clauses over one invariant relation.

#include "ic3/front/environment.h"

#include "ic3/horn/hornprinter.h"
#include "ic3/front/smtmodelparser.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termvisitor.h"

#include <sstream>

namespace zolt::ic3 {

namespace {

// Whether every variable of t is one of the state variables.
bool over_statevars(TermManager* tm, const Term_* t, const hsh::HashSet<const Term_*>& statevars) {
  std::vector<const Term_*> vars;
  VarsCollector<TrueVarsClassifier> collect(tm, &vars);
  TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&collect, true, &tm->get_visit_marks());
  walk.visit(t, true);
  for (const Term_* v : vars) {
    if (statevars.count(v) == 0) {
      return false;
    }
  }
  return true;
}

template <class F>
void as_engine_error(F&& f) {
  try {
    f();
  } catch (const Prover::error&) {
    throw;
  } catch (const Exception& e) {
    throw Prover::error(e.get_msg(), -1);
  }
}

}  // namespace

void Environment::to_vmt(std::ostream& out) {
  ProverState* s = checked_state();
  as_engine_error([&] {
    const TransitionSystem& m = s->model;
    TermManager* tm = m.term_manager();
    SmtLib2TermPrinter::Annotations notes;
    SmtLib2TermPrinter printer(tm, nullptr, std::string(), std::string(), true, &notes);
    std::vector<const Term_*> terms;
    auto collect = [&](const Term_* t, const char* name, const std::string& value) {
      terms.push_back(t);
      notes[t].emplace_back(name, value);
    };
    hsh::HashSet<const Term_*> statevars;
    collect(m.init(), "init", "");
    collect(m.trans(), "trans", "");
    for (const auto& [cur, next] : m.statevars()) {
      collect(cur, "next", printer.to_smtlib(next->get_symbol()));
      statevars.insert(cur);
    }
    for (std::size_t i = 0; i < m.properties().size(); ++i) {
      const Property& p = m.properties()[i];
      collect(p.formula, p.kind == Property::KIND_LIVE ? "live-property" : "invar-property", std::to_string(i));
    }
    for (const Term_* p : m.params()) {
      collect(p, "param", "");
    }
    for (const Term_* p : m.predicates()) {
      collect(p, "predicate", "");
    }
    // The time variable and the bounds are written where the printer meets
    // them, as state variables or inside the formulas.
    if (m.kzeno_time_var() != nullptr) {
      notes[m.kzeno_time_var()].emplace_back("kzeno-time-var", "");
    }
    for (const auto& [index, bound] : m.kzeno_bounds()) {
      notes[bound].emplace_back("kzeno-bound", std::to_string(index));
    }
    // A reader takes the model's states from the state variables alone:
    // the initial states and the properties may speak of nothing else.
    if (!over_statevars(tm, m.init(), statevars)) {
      throw Exception("init formula can't contain inputs");
    }
    for (std::size_t i = 0; i < m.properties().size(); ++i) {
      if (!over_statevars(tm, m.properties()[i].formula, statevars)) {
        throw Exception("invar property " + std::to_string(i) + " can't contain inputs");
      }
    }
    std::ostringstream text;
    printer.print_terms(text, terms);
    out << text.str();
  });
}

void Environment::from_vmt(std::istream& in) {
  ProverState* s = checked_state();
  as_engine_error([&] {
    TermManager* tm = s->model.term_manager();
    s->options.update_options(0);
    SmtModelParser parser(&s->logger, tm, &s->options);
    parser.parse(in);
    s->model = TransitionSystem(tm);
    for (const auto& [cur, next] : parser.statevars) {
      add_state_var(cur, next);
    }
    set_init(parser.init);
    set_trans(parser.trans);
    for (const Property& p : parser.properties) {
      add_property(p.formula, p.kind == Property::KIND_INVAR  ? PROP_INVAR
                              : p.kind == Property::KIND_LIVE ? PROP_LIVE
                                                              : PROP_INVALID);
    }
    for (const Term_* p : parser.params) {
      add_param(p);
    }
    for (const Term_* p : parser.predicates) {
      add_predicate(p);
    }
    if (parser.kzeno_time_var != nullptr) {
      set_kzeno_time_var(parser.kzeno_time_var);
    }
    for (const auto& [bound, index] : parser.kzeno_bounds) {
      set_kzeno_bound(static_cast<uint64_t>(index), bound);
    }
  });
}

void Environment::to_horn(std::ostream& out) {
  ProverState* s = checked_state();
  as_engine_error([&] {
    const TransitionSystem& m = s->model;
    TermManager* tm = m.term_manager();
    // Everything is copied into a manager of its own, so that the caller's
    // terms are left alone; it takes Boolean arguments, for the relation
    // over a model with Boolean state variables.
    TermManager h;
    h.set_forbid_bool_arguments(false);
    std::vector<const Type*> types;
    {
      std::vector<const Type*> own;
      for (const auto& sv : m.statevars()) {
        own.push_back(sv.first->get_symbol()->get_output_type());
      }
      h.copy_types(tm, own, types);
    }
    const Term_* init = h.copy_term(tm, m.init());
    const Term_* trans = h.copy_term(tm, m.trans());
    if (m.properties().size() != 1 || m.properties()[0].kind != Property::KIND_INVAR) {
      throw Exception("Horn conversion supports only 1 invar property");
    }
    const Term_* prop = h.copy_term(tm, m.properties()[0].formula);
    // The variables are copied before the relation is named, so that it
    // avoids the name of a state variable no formula mentions.
    std::vector<const Term_*> cur;
    std::vector<const Term_*> next;
    for (const auto& [c, n] : m.statevars()) {
      cur.push_back(h.copy_term(tm, c));
      next.push_back(h.copy_term(tm, n));
    }
    const Type* inv_type = types.empty() ? h.get_bool_type() : h.get_function_type(types, h.get_bool_type());
    const Symbol* inv = h.make_unique_symbol(".inv", inv_type);
    const Term_* inv_cur = h.make_term(inv, cur);
    const Term_* inv_next = h.make_term(inv, next);
    std::vector<HornClause> clauses(3);
    clauses[0].constraint = init;
    clauses[0].head = inv_cur;
    clauses[1].constraint = trans;
    clauses[1].head = inv_next;
    clauses[1].body.push_back(inv_cur);
    clauses[2].constraint = h.make_not(prop);
    clauses[2].body.push_back(inv_cur);
    std::ostringstream text;
    HornPrinter(&h).print(text, clauses);
    out << text.str();
  });
}

}  // namespace zolt::ic3
