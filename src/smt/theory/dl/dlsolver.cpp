// The difference-logic solver front: bounds into edges, the mirrored
// pushes and pops of the LA solver, checks, conflicts, lemmas and dumps.
#include "smt/theory/dl/dlsolver.h"

#include "kit/Assert.h"

#include <cstdlib>
#include <ostream>

namespace zolt::dl {

Solver::Solver(Configuration::Theory::La* config, la::LinearTermMapper* mapper, TermManager* mgr)
    : mgr_(mgr), graph_(config, mapper, mgr) {}

bool Solver::initialize() {
  unsat_ = false;
  return true;
}

void Solver::set_logger(Logger* l) {
  logger_ = l;
  graph_.set_logger(l);
}

Logger& Solver::log(int level) { return (*logger_)("DL") << loglevel(level) << "DL - "; }

void Solver::tell_upper_bound(int c, int var, const la::Equation* row, const la::DNumber& k) {
  do_tell_bound(c, var, row, k, UPPER);
}

void Solver::tell_lower_bound(int c, int var, const la::Equation* row, const la::DNumber& k) {
  do_tell_bound(c, var, row, k, LOWER);
}

void Solver::tell_equal_bound(int c, int var, const la::Equation* row, const la::DNumber& k) {
  do_tell_bound(c, var, row, k, EQUAL);
}

void Solver::tell_diseq_bound(int c, int var, const la::Equation* row, const la::DNumber& k) {
  do_tell_bound(c, var, row, k, DISEQ);
}

void Solver::do_tell_bound(int c, int var, const la::Equation* row, const la::DNumber& k, int kind) {
  TELD_ASSERT(kind >= LOWER && kind <= DISEQ);
  // A disequality is a disjunction of two strict bounds: as a pair of
  // edges it would always close a cycle of weight -2 delta with itself.
  // The simplex handles it alone.
  if (kind == DISEQ) {
    return;
  }
  int x = var;
  int y = 0;
  if (row) {
    // Only x - y is a difference: any other coefficient (2x - 3y, x + y)
    // or a third term would turn the bound into a different, unsound edge.
    if (row->size() != 2) {
      return;
    }
    const la::Equation::VarCoeff& a = *row->begin();
    const la::Equation::VarCoeff& b = *(row->begin() + 1);
    const QNumber one(1L);
    const QNumber minus_one(-1L);
    if (a.coeff == one && b.coeff == minus_one) {
      x = a.var;
      y = b.var;
    } else if (a.coeff == minus_one && b.coeff == one) {
      x = b.var;
      y = a.var;
    } else {
      return;
    }
  }
  if (x <= 0 || y < 0) {
    return;
  }
  // The edge from u to v of weight w states v - u <= w.
  const la::DNumber minus_k = la::DNumber::zero() - k;
  Edge first;
  Edge second;
  bool pair = false;
  if (kind == UPPER) {
    first = Edge(y, x, k, c);
    graph_.tell_edge(c, first);
  } else if (kind == LOWER) {
    first = Edge(x, y, minus_k, c);
    graph_.tell_edge(c, first);
  } else {
    first = Edge(y, x, k, c);
    second = Edge(x, y, minus_k, c);
    pair = true;
    graph_.tell_bi_edge(c, first, second);
  }
  if (logger_) {
    Logger& l = log(loglevel_) << "tell constraint: " << c << " -- " << first;
    if (pair) {
      l << ", " << second;
    }
    l << endlog;
  }
  constraints_.insert(c);
}

bool Solver::push_constraint(int c) {
  if (!has_constraint(c)) {
    return true;
  }
  graph_.push_edge(c);
  if (logger_) {
    log(loglevel_ + 2) << "push constraint: " << c << endlog;
  }
  return true;
}

int Solver::pop_constraint(int c) {
  if (!has_constraint(c)) {
    return c;
  }
  graph_.pop_edge(c);
  if (logger_) {
    log(loglevel_ + 2) << "pop constraint: " << c << endlog;
  }
  unsat_ = false;
  return c;
}

void Solver::retract_bound(int c) {
  if (!has_constraint(c)) {
    return;
  }
  graph_.retract_edge(c);
  constraints_.erase(c);
  if (logger_) {
    log(loglevel_) << "retract constraint: " << c << endlog;
  }
}

bool Solver::check(bool approx) {
  const int r = graph_.check(approx);
  unsat_ = r == 0;
  if (logger_) {
    log(loglevel_ + 1) << "check: " << (r == 0 ? "unsat" : "sat") << endlog;
  }
  return r != 0;
}

bool Solver::get_conflict_set(std::vector<int>* out) {
  graph_.get_conflict_set(out);
  if (logger_) {
    Logger& l = log(loglevel_) << "conflict set: { ";
    for (int c : *out) {
      l << c << " ";
    }
    l << "}" << endlog;
  }
  return true;
}

TheoryLemmaInfo Solver::get_lemma(std::vector<TheoryLit>& out) {
  const Graph::Lemma lemma = graph_.get_next_lemma();
  out.clear();
  for (const Term_* t : lemma.second) {
    bool negated = false;
    while (t->get_symbol() == mgr_->get_not_symbol()) {
      negated = !negated;
      t = t->get_child(0);
    }
    out.push_back(mk_tlit(t, negated));
  }
  TheoryLemmaInfo info;
  info.lemma = const_cast<Term_*>(lemma.first);
  info.flags = TLEMMA_PROBLEM | TLEMMA_NO_ITERMS | TLEMMA_CLASSIFY;
  return info;
}

void Solver::dump_debug_status(std::ostream& os) const {
  os << "DL - last status: " << (unsat_ ? "unsat" : "sat") << "\n";
  graph_.dump_debug_status(os);
}

}  // namespace zolt::dl
