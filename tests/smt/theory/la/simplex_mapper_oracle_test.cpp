// Random linear constraints (all six relations) told through the
// constraint mapper and pushed and popped at random, checked against z3:
// every answer, every conflict set alone, every implied constraint with its
// reason, every model evaluated exactly over the original constraints, and
// a solver after pops answering like a fresh one given the survivors; with
// proofs on, every conflict proof is re-added and must give 0 < 0.

#include "smt/theory/la/constraintmapper.h"
#include "smt/theory/la/simplex.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <map>
#include <random>
#include <sstream>

namespace zolt::la {
namespace {

// A linear constraint in the form sum(a * x_v) op k. Each pair in lhs holds a variable number,
// counted from 1, and its integer coefficient.
struct MoCons {
  std::vector<std::pair<int, long>> lhs;
  LinearTerm::op op;
  long k;
};

// Renders a constraint as an SMT-LIB term. The leading 0 gives + at least two operands even for a
// one-term sum, and negative numbers become (- n) because SMT-LIB has no signed literals. For
// instance -2*x1 <= 3 comes out as (<= (+ 0 (* (- 2) x1)) 3).
std::string mo_smt(const MoCons& c) {
  std::ostringstream s;
  s << "(+ 0";
  for (auto& [v, a] : c.lhs) {
    s << " (* " << (a < 0 ? std::string("(- ").append(std::to_string(-a)) + ")" : std::to_string(a)) << " x" << v
      << ")";
  }
  s << ")";
  std::string k = c.k < 0 ? std::string("(- ").append(std::to_string(-c.k)) + ")" : std::to_string(c.k);
  // Indexed by the numeric value of the relation, so the order here must match the enumerators of
  // LinearTerm::op.
  static const char* ops[] = {"<", "<=", "=", "distinct", ">=", ">"};
  return std::string("(") + ops[c.op] + " " + s.str() + " " + k + ")";
}

// Evaluates the constraint exactly under x, which is indexed by variable number; slot 0 is unused.
bool mo_holds(const MoCons& c, const std::vector<QNumber>& x) {
  QNumber sum;
  for (auto& [v, a] : c.lhs) {
    sum.self_addmul(QNumber(a), x[static_cast<std::size_t>(v)]);
  }
  const QNumber k(c.k);
  switch (c.op) {
    case LinearTerm::LT:
      return sum < k;
    case LinearTerm::LE:
      return sum <= k;
    case LinearTerm::EQ:
      return sum == k;
    case LinearTerm::NEQ:
      return sum != k;
    case LinearTerm::GE:
      return sum >= k;
    default:
      return sum > k;
  }
}

// What a proof node states, as sum(coef * x) + c + k*delta <= 0 over the
// solver's variables (slacks included).
struct MoForm {
  // Entries may cancel to zero and stay in the map, so readers must test the value and not just
  // the presence of a key.
  std::map<int, mpq_class> coef;
  mpq_class c = 0, k = 0;
  // Adds m times another form. The result still follows from the two inequalities only if m is not
  // negative; callers check that.
  void add(const MoForm& o, const mpq_class& m) {
    for (const auto& [v, a] : o.coef) {
      coef[v] += m * a;
    }
    c += m * o.c;
    k += m * o.k;
  }
};

bool mo_refutes(const proof::Proof* p, Solver& s, const ConstraintMapper& cm);

// Rebuilds the inequality a proof node stands for by recursion: hypotheses become bounds,
// combinations become weighted sums. ok is only ever cleared, so one bad node anywhere spoils the
// whole proof even though the walk goes on.
MoForm mo_form(const proof::Proof* p, Solver& s, const ConstraintMapper& cm, bool& ok) {
  MoForm f;
  if (auto* h = dynamic_cast<const LaHyp*>(p)) {
    auto it = s.constraints_.find(h->constraint);
    if (it == s.constraints_.end()) {
      ok = false;
      return f;
    }
    const RangeConstraint& r = it->second;
    const int kind = r.kind();
    // Equalities and disequalities must say which side they are used as (eq_side nonzero), while
    // plain bounds must not (eq_side zero). The two tests being equal means that rule is broken.
    if ((kind == RangeConstraint::EQUAL || kind == RangeConstraint::DISEQ) == (h->eq_side == 0)) {
      ok = false;
    }
    const bool lower = kind == RangeConstraint::LOWER || h->eq_side > 0;
    mpq_class bc = r.bound.get_c().to_mpq(), bk = r.bound.get_k().to_mpq();
    if (kind == RangeConstraint::DISEQ) {
      bk += lower ? 1 : -1;  // the trial halves x >= v + delta, x <= v - delta
    }
    // A lower bound x >= b is stored as -x + b <= 0 and an upper bound x <= b as x - b <= 0. An
    // upper bound of 3 - delta therefore gives coef 1, c = -3, k = 1.
    const mpq_class sg = lower ? 1 : -1;
    f.coef[r.var] = -sg;
    f.c = sg * bc;
    f.k = sg * bk;
    return f;
  }
  if (auto* comb = dynamic_cast<const LaComb*>(p)) {
    // A null coefficient counts as 1.
    const mpq_class m1 = comb->coeff1 ? comb->coeff1->to_mpq() : mpq_class(1);
    const mpq_class m2 = comb->coeff2 ? comb->coeff2->to_mpq() : mpq_class(1);
    if (m1 < 0 || m2 < 0) {
      ok = false;
    }
    // For example, x - 3 + delta <= 0 plus -x + 3 <= 0 leaves c = 0, k = 1, which is delta <= 0
    // and impossible.
    f.add(mo_form(comb->premise1, s, cm, ok), m1);
    f.add(mo_form(comb->premise2, s, cm, ok), m2);
    return f;
  }
  ok = false;
  return f;
}

// A disequality's proof refutes when both trials do; any other when its
// combination, with every slack replaced by its form, leaves 0 < 0 or
// 0 <= c < 0.
bool mo_refutes(const proof::Proof* p, Solver& s, const ConstraintMapper& cm) {
  // The split on a disequality is accepted only here, above the combinations; mo_form rejects such
  // a node if it meets one further down.
  if (auto* n = dynamic_cast<const LaNeq*>(p)) {
    return mo_refutes(n->upper_conflict, s, cm) && mo_refutes(n->lower_conflict, s, cm);
  }
  bool ok = true;
  MoForm f = mo_form(p, s, cm, ok);
  if (!ok) {
    return false;
  }
  // Replaces slack variables by their rows until none with a nonzero coefficient is left. With
  // slack 5 = x1 - x2, a term 2*x5 turns into 2*x1 - 2*x2. Erasing and inserting change the map
  // under the loop, so the scan starts over after each replacement.
  for (bool again = true; again;) {
    again = false;
    for (auto it = f.coef.begin(); it != f.coef.end(); ++it) {
      if (it->second != 0 && cm.is_equation_var(it->first)) {
        const mpq_class a = it->second;
        const int v = it->first;
        f.coef.erase(it);
        for (const Equation::VarCoeff& e : *cm.get_equation(v)) {
          f.coef[e.var] += a * e.coeff.to_mpq();
        }
        again = true;
        break;
      }
    }
  }
  for (const auto& [v, a] : f.coef) {
    if (a != 0) {
      return false;
    }
  }
  // Delta is a positive infinitesimal, so c + k*delta <= 0 is contradictory exactly when c > 0, or
  // c is 0 and k > 0. A leftover 0 <= 0 refutes nothing.
  return f.c > 0 || (f.c == 0 && f.k > 0);
}

// One problem: told constraints, the solver and its mapper.
struct MoProblem {
  MoProblem(const std::vector<MoCons>& cons, int nvars, bool proofs, long threshold)
      : terms(&mgr), cm(&terms), s(proofs, 0) {
    // Numbers from nvars + 1 upwards are left for slacks, so they cannot collide with the
    // problem's own variables.
    terms.next_var = nvars + 1;
    cm.set_proof_logging(proofs);
    s.deduction_level_ = 2;
    s.set_greedy_threshold(threshold);
    for (std::size_t i = 0; i < cons.size(); ++i) {
      LinearTerm t;
      for (auto& [v, a] : cons[i].lhs) {
        t.lhs.add_var(QNumber(a), v);
      }
      t.relation = cons[i].op;
      t.rhs = QNumber(cons[i].k);
      // Constraint ids are the vector index plus one, and telling does not assert: a constraint
      // takes effect only once it is pushed.
      cm.tell_constraint(&s, static_cast<int>(i) + 1, t, false);
    }
  }
  // Declaration order matters: terms is built from the address of mgr and cm from that of terms,
  // so each must be constructed before its user and destroyed after it.
  TermManager mgr;
  LinearTermMapper terms;
  ConstraintMapper cm;
  Solver s;
};

TEST(SimplexMapperRandom, ModelsConflictsImplicationsAndPopsAgreeWithZ3) {
  std::mt19937 rng(86);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string script = "(set-option :print-success false)\n(set-logic QF_LRA)\n";
  // Entry i belongs to the i-th check-sat in the script; both are appended together in question.
  std::vector<std::pair<bool, std::string>> expected;  // (sat, what)
  int models = 0, conflicts = 0, implications = 0, fresh = 0, proofs_checked = 0;
  for (int round = 0; round < 120; ++round) {
    const int n = pick(2, 4);
    std::vector<MoCons> cons;
    const int m = pick(4, 10);
    for (int i = 0; i < m; ++i) {
      MoCons c;
      if (!cons.empty() && pick(0, 3) == 0) {
        // The same form or its opposite: shared slacks.
        c.lhs = cons[static_cast<std::size_t>(pick(0, static_cast<int>(cons.size()) - 1))].lhs;
        if (pick(0, 1)) {
          for (auto& e : c.lhs) {
            e.second = -e.second;
          }
        }
      } else {
        for (int v = 1; v <= n; ++v) {
          if (pick(0, 2) == 0) {
            int a = pick(-2, 2);
            if (a != 0) {
              c.lhs.emplace_back(v, a);
            }
          }
        }
        if (c.lhs.empty()) {
          // One draw per statement: the same seed whatever order the
          // compiler evaluates arguments in.
          const int v = pick(1, n);
          c.lhs.emplace_back(v, pick(0, 1) ? 1 : -1);
        }
      }
      c.op = static_cast<LinearTerm::op>(pick(0, 5));
      c.k = pick(-3, 3);
      cons.push_back(c);
    }
    const bool proofs = pick(0, 1) != 0;
    MoProblem p(cons, n, proofs, pick(-1, 4));
    Solver& s = p.s;
    // Queues one z3 query: the conjunction of ids, plus the negation of one constraint unless
    // negated is 0, which is free because ids start at 1. The push and pop keep the declarations
    // local, so every query can declare x1 and so on afresh.
    auto question = [&](const std::vector<int>& ids, int negated, bool sat, const std::string& what) {
      script += "(push 1)\n";
      for (int v = 1; v <= n; ++v) {
        script += std::string("(declare-fun x").append(std::to_string(v)) + " () Real)\n";
      }
      for (int id : ids) {
        script += "(assert " + mo_smt(cons[static_cast<std::size_t>(id - 1)]) + ")\n";
      }
      if (negated > 0) {
        script += "(assert (not " + mo_smt(cons[static_cast<std::size_t>(negated - 1)]) + "))\n";
      }
      script += "(check-sat)\n(pop 1)\n";
      expected.emplace_back(sat, std::string("round ").append(std::to_string(round)) + " " + what);
    };
    std::vector<int> stack;
    std::vector<char> on(static_cast<std::size_t>(m) + 1, 0);
    // Number of recorded implications already put to z3. It must be lowered after a pop that drops
    // implications, or new ones reusing those indices would be skipped.
    std::size_t checked_impls = 0;
    for (int step = 0; step < 14; ++step) {
      const bool can_push = static_cast<int>(stack.size()) < m;
      // An empty stack forces a push, so the pop branch always has a top. can_push guarantees that
      // the loop below finds an id that is still off.
      if (can_push && (stack.empty() || pick(0, 2) != 0)) {
        int c;
        do {
          c = pick(1, m);
        } while (on[static_cast<std::size_t>(c)]);
        on[static_cast<std::size_t>(c)] = 1;
        stack.push_back(c);
        // A refused constraint still sits on the solver's stack, so it is popped before the next
        // step. The conflict and its proof are read before that pop.
        if (!s.push_constraint(c)) {
          ++conflicts;
          question(s.conflict_, 0, false, "push conflict");
          if (proofs) {
            ++proofs_checked;
            EXPECT_TRUE(s.conflict_proof_ && mo_refutes(s.conflict_proof_, s, p.cm)) << "round " << round;
          }
          on[static_cast<std::size_t>(s.pop_constraint())] = 0;
          stack.pop_back();
          continue;
        }
      } else {
        const int top = stack.back();
        EXPECT_EQ(s.pop_constraint(), top);
        on[static_cast<std::size_t>(top)] = 0;
        stack.pop_back();
        checked_impls = std::min(checked_impls, s.num_implications_);
      }
      const bool complete = pick(0, 2) != 0;
      // The argument is true for a partial check. Its failure is held to the same standard as a
      // complete one, but its success is not taken as proof of satisfiability.
      const bool ok = s.check(!complete);
      // Every implication recorded since the last look: the reason
      // alone must exclude the negation of the implied constraint.
      for (; checked_impls < s.num_implications_; ++checked_impls) {
        const auto& [b, info] = s.implications_[checked_impls];
        ++implications;
        // The reason together with the negated constraint must be unsat. If x1 >= 3 is the reason
        // for x1 > 1, then x1 >= 3 and not x1 > 1 has no solution.
        question(info.reason, b, false, std::string("implication of ").append(std::to_string(b)));
      }
      if (!ok) {
        ++conflicts;
        question(s.conflict_, 0, false, "check conflict");
        if (proofs) {
          ++proofs_checked;
          EXPECT_TRUE(s.conflict_proof_ && mo_refutes(s.conflict_proof_, s, p.cm)) << "round " << round;
        }
        if (complete && pick(0, 1)) {
          MoProblem q(cons, n, proofs, 0);
          bool qok = true;
          for (int id : stack) {
            qok = q.s.push_constraint(id) && qok;
          }
          // The fresh solver may find the contradiction during a push or in the final check;
          // either counts.
          EXPECT_FALSE(qok && q.s.check(false)) << "round " << round;
          ++fresh;
        }
        // The owner pops back below the conflict.
        const int top = stack.back();
        EXPECT_EQ(s.pop_constraint(), top);
        on[static_cast<std::size_t>(top)] = 0;
        stack.pop_back();
        checked_impls = std::min(checked_impls, s.num_implications_);
        continue;
      }
      if (!complete) {
        continue;
      }
      question(stack, 0, true, "satisfiable");
      s.build_model({});
      ++models;
      std::vector<QNumber> x(static_cast<std::size_t>(n) + 1);
      for (int v = 1; v <= n; ++v) {
        s.get_value(v, &x[static_cast<std::size_t>(v)]);
      }
      for (int id : stack) {
        EXPECT_TRUE(mo_holds(cons[static_cast<std::size_t>(id - 1)], x))
            << "round " << round << " constraint " << id << " " << mo_smt(cons[static_cast<std::size_t>(id - 1)]);
      }
      // The slacks' model values follow their rows.
      for (int v = n + 1; v < p.terms.next_var; ++v) {
        if (!p.cm.is_equation_var(v)) {
          continue;
        }
        QNumber sum, sv;
        for (const Equation::VarCoeff& e : *p.cm.get_equation(v)) {
          sum.self_addmul(e.coeff, x[static_cast<std::size_t>(e.var)]);
        }
        // A slack is compared only when the solver reports a value for it. With row x1 - 2*x2, x1
        // = 3 and x2 = 1, that value must be 1.
        if (s.get_value(v, &sv)) {
          EXPECT_TRUE(sum == sv) << "round " << round << " slack " << v;
        }
      }
      // A fresh solver given the same stack answers alike.
      if (pick(0, 1)) {
        MoProblem q(cons, n, proofs, 0);
        bool qok = true;
        for (int id : stack) {
          qok = q.s.push_constraint(id) && qok;
        }
        qok = qok && q.s.check(false);
        EXPECT_TRUE(qok) << "round " << round;
        ++fresh;
      }
    }
    while (!s.constraint_stack_.empty()) {
      s.pop_constraint();
    }
    // Constraints are retracted in the reverse of the order they were told, after the solver's
    // stack is empty. The checks below then require that no equation remains and that the slack
    // numbers have been given back.
    for (int c = m; c >= 1; --c) {
      p.cm.retract_constraint(&s, c);
    }
    EXPECT_TRUE(s.equation_ids_.empty());
    EXPECT_EQ(p.terms.next_var, n + 1);
  }
  // Floors on the totals over all rounds, so that the test cannot pass merely because the random
  // draws stopped reaching a case.
  EXPECT_GT(models, 50);
  EXPECT_GT(conflicts, 50);
  EXPECT_GT(implications, 20);
  EXPECT_GT(fresh, 20);
  EXPECT_GT(proofs_checked, 20);
  script += "(exit)\n";
  std::vector<std::string> answers = smt_test::run_solver_lines("/usr/bin/z3 -smt2 -T:60", script);
  // Fatal on purpose: the loop below pairs answers with expectations by index. The first output
  // line is shown because a z3 error message may be there.
  ASSERT_EQ(answers.size(), expected.size()) << (answers.empty() ? "" : answers[0]);
  int disagreements = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Anything but the exact expected word counts as a disagreement, including unknown.
    if (answers[i] != (expected[i].first ? "sat" : "unsat")) {
      ++disagreements;
      ADD_FAILURE() << expected[i].second << ": z3 says " << answers[i];
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace zolt::la
