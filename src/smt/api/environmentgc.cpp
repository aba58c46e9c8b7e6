// The remaining services of a solver instance: garbage collection of its
// term manager, substitution and simplification outside the assertion
// stack, the list of asserted formulas, and statistics as name/value pairs.

#include "smt/api/environment.h"

#include "smt/dpll/dpllclausesink.h"
#include "smt/dpll/theorymanager.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/rewriting/termnormalizer.h"
#include "smt/terms/termmanager.h"

#include <cctype>
#include <iostream>

namespace zolt {

Environment::gc_hook::~gc_hook() = default;

void Environment::gc_hook::operator()(std::vector<const Term_*>&, std::vector<const Symbol*>&,
                                      std::vector<const Type*>&) {}

void Environment::gc(const hsh::HashSet<const Term_*>& keep) {
  gc_hook none;
  gc(keep, none);
}

void Environment::gc(const hsh::HashSet<const Term_*>& keep, gc_hook& hook) {
  logger << loglevel(2) << "gc" << endlog;
  // A tracer names terms, symbols and types by pointer for its whole life
  // (declared, defined, labelled): none may go while one is attached.
  if (terms_pinned_by_tracer()) {
    return;
  }
  std::vector<const Term_*> stack;
  std::vector<int32_t> groups;
  stack.swap(assertion_stack);
  groups.swap(group_stack);
  // The labels are made again when the stack is replayed; the old ones
  // only have to stay valid until then.
  std::vector<const Term_*> labels = label_stack;
  bool collecting = false;
  try {
    // No component may hold a term while the term manager collects.
    do_reset();
    if (own_term_manager) {
      std::vector<const Term_*> terms(keep.begin(), keep.end());
      for (const Term_* t : stack) {
        if (t) {
          terms.push_back(t);
        }
      }
      terms.insert(terms.end(), labels.begin(), labels.end());
      std::vector<const Symbol*> symbols;
      std::vector<const Type*> types;
      hook(terms, symbols, types);
      collecting = true;
      term_manager->gc(terms, symbols, types);
    }
  } catch (...) {
    // Whatever failed, the instance keeps its stack and gets fresh
    // components: the next check replays the stack into them.
    if (collecting) {
      auto fresh = std::make_unique<StdTermSimplifier>(term_manager);
      term_manager->set_simplifier(fresh.get());
      fresh->set_logger(&logger);
      own_simplifier = std::move(fresh);
    }
    if (!dpll) {
      init();
    }
    assertion_stack.swap(stack);
    group_stack.swap(groups);
    throw;
  }
  if (own_term_manager) {
    // The old simplifier's caches may name collected terms.
    auto fresh = std::make_unique<StdTermSimplifier>(term_manager);
    term_manager->set_simplifier(fresh.get());
    fresh->set_logger(&logger);
    own_simplifier = std::move(fresh);
  }
  init();
  assertion_stack.swap(stack);
  group_stack.swap(groups);
}

const Term_* Environment::apply_substitution(const Term_* term, TermMap& map, std::vector<bool>& flags) {
  return term_manager->substitute(term, map, flags, true);
}

const Term_* Environment::apply_substitution(const Term_* term, const TermMap& map) {
  TermMap copy;
  for (const auto& entry : map) {
    copy[entry.first] = entry.second;
  }
  std::vector<bool> flags;
  return apply_substitution(term, copy, flags);
}

const Term_* Environment::simplify(const Term_* term, const std::vector<const Term_*>& protect, bool toplevel) {
  if (normalizer) {
    term = (*normalizer)(term);
  }
  if (!toplevel || term->get_symbol()->get_output_type() != term_manager->get_bool_type() || term->get_arity() == 0) {
    return term;
  }
  // A private propagator: the instance's own, its rewrite stack and its
  // engine are left alone.
  ToplevelPropagator propagator(term_manager, nullptr, false, true, true);
  for (const Term_* t : protect) {
    propagator.set_protected(t);
  }
  return propagator(term, -1);
}

void Environment::get_asserted_formulas(std::vector<const Term_*>& out) const {
  out.clear();
  std::size_t n = 0;
  for (const Term_* t : assertion_stack) {
    n += t != nullptr;
  }
  out.reserve(n);
  for (const Term_* t : assertion_stack) {
    if (t) {
      out.push_back(t);
    }
  }
}

Environment::stats Environment::get_raw_stats() const {
  stats s;
  if (clause_sink) {
    s.cnf_vars = static_cast<uint32_t>(clause_sink->num_vars());
    s.cnf_lits = static_cast<uint32_t>(clause_sink->num_literals());
    s.cnf_clauses = static_cast<uint32_t>(clause_sink->num_clauses());
  }
  if (dpll) {
    s.dpll_stats = dpll->get_stats();
  }
  if (theory_manager) {
    for (auto& entry : theory_manager->get_stats()) {
      s.theory_stats.emplace_back(entry.first, entry.second);
    }
  }
  return s;
}

Environment::StatPairs Environment::get_stats(const stats& s) {
  StatPairs out;
  auto put = [&](const char* prefix, const char* name, uint64_t value) {
    out.emplace_back(std::string(prefix).append(name), std::to_string(value));
  };
  put(":cnf-", "variables", s.cnf_vars);
  put(":cnf-", "literals", s.cnf_lits);
  put(":cnf-", "clauses", s.cnf_clauses);
  const DpllSolver::Stats& d = s.dpll_stats;
  put(":sat-", "checks", d.checks);
  put(":sat-", "restarts", d.restarts);
  put(":sat-", "decisions", d.decisions);
  put(":sat-", "random-decisions", d.random_decisions);
  put(":sat-", "propagations", d.propagations);
  put(":sat-", "theory-propagations", d.theory_propagations);
  put(":sat-", "watched-clauses-visited", d.watched_clauses_visited);
  put(":sat-", "binary-watched-clauses-visited", d.binary_watched_clauses_visited);
  put(":sat-", "conflicts", d.conflicts);
  put(":sat-", "theory-conflicts", d.theory_conflicts);
  for (const auto& theory : s.theory_stats) {
    if (theory.second.empty()) {
      continue;
    }
    std::string prefix = std::string(":").append(theory.first.empty() ? "theory" : theory.first).append("-");
    for (const auto& kv : theory.second) {
      std::string name = prefix;
      for (char c : kv.first) {
        name.push_back(c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      }
      out.emplace_back(name, kv.second);
    }
  }
  return out;
}

Environment::StatPairs Environment::get_stats() const { return get_stats(get_raw_stats()); }

void Environment::print_stats(const StatPairs& pairs, std::ostream& out, const std::string& prefix) {
  for (const auto& p : pairs) {
    out << prefix << p.first << ' ' << p.second << '\n';
  }
  out.flush();
}

void Environment::print_stats(std::ostream& out, const std::string& prefix) const {
  print_stats(get_stats(), out, prefix);
}

void print_list(const std::vector<const Term_*>& terms) {
  for (const Term_* t : terms) {
    std::cout << "  " << t->to_shallow_str();
  }
  std::cout << '\n';
  std::cout.flush();
}

}  // namespace zolt
