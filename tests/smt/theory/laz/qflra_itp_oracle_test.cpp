// Interpolants of random QF_LRA conflicts of the simplex (strict and
// non-strict bounds, disequalities, equalities whole or as two bounds)
// under random partitions of the variables, in all three modes, checked by
// z3: A implies I, I and B are unsatisfiable, and I uses shared variables
// only. Conflicts over a mixed equality x = y are split; both halves are
// checked as conflicts of their own side.

#include "lainterpolator_problem.h"
#include "smt/itp/classifier.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace zolt::la {
namespace {

using itp_test::constants_of;
using itp_test::Problem;
using itp_test::smt_text;

// The atom is kept apart from its sign because the classifier is given bare atoms, while the
// solver and the z3 text need the sign as well.
struct QoLit {
  const Term_* atom;
  bool negated;
  int side;  // 0 A, 1 B
};

std::string qo_lit_text(TermManager& m, const QoLit& l) {
  const std::string a = smt_text(m, l.atom);
  return l.negated ? std::string("(not ").append(a) + ")" : a;
}

// The literals at the leaves of a proof (fake hypotheses excluded).
void qo_leaves(proof::Proof* p, LinearTermMapper& tm, std::set<TheoryLit>& out) {
  // A hypothesis counts as a leaf only when its constraint index is positive. The result is a set,
  // so a literal reached through several branches is asserted to z3 once.
  if (auto* h = dynamic_cast<LaHyp*>(p)) {
    if (h->constraint > 0) {
      out.insert(tm.constraint_to_lit(h->constraint));
    }
  } else if (auto* c = dynamic_cast<LaComb*>(p)) {
    qo_leaves(c->premise1, tm, out);
    qo_leaves(c->premise2, tm, out);
  } else if (auto* i = dynamic_cast<LaCombImp*>(p)) {
    qo_leaves(i->premise, tm, out);
  } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
    // A disequality node is a leaf and an inner node at once: its own literal joins the set, then
    // both the upper and the lower sub-conflict are walked.
    out.insert(tm.constraint_to_lit(n->constraint));
    qo_leaves(n->upper_conflict, tm, out);
    qo_leaves(n->lower_conflict, tm, out);
  }
}

// Nothing is sent to z3 inside the loop. The script grows by one check-sat per claim, and an entry
// is pushed to what at the same time, so answer i belongs to what[i]. Every query is built so that
// the expected answer is unsat. A query added without its description, or the reverse, would shift
// all later answers.
TEST(LaItpOracle, RandomConflictsInAllModesAgreeWithZ3) {
  std::mt19937 rng(107);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // With success messages off, the commands that succeed print nothing, which leaves one output
  // line per check-sat.
  std::string script = "(set-option :print-success false)\n(set-logic QF_LRA)\n";
  std::vector<std::string> what;
  int interpolants = 0, splits = 0, rounds_unsat = 0;
  for (int round = 0; round < 260; ++round) {
    Problem p;
    TermManager& m = p.m;
    // Implied bounds may then close conflicts (implied-constraint nodes).
    p.s.deduction_level_ = round % 2 == 0 ? 2 : 0;
    const int n = pick(2, 5);
    std::vector<const Term_*> vars;
    std::vector<int> vside;  // 0 A-only, 1 B-only, 2 shared
    for (int i = 0; i < n; ++i) {
      vars.push_back(p.var(std::string("v").append(std::to_string(i))));
      // v0 is always shared, so a form for either side can fall back on it, and the mixed rounds
      // can build their common term over it.
      vside.push_back(i == 0 ? 2 : pick(0, 2));
    }
    const bool mixed_round = round % 3 == 2;
    std::vector<QoLit> lits;
    auto random_form = [&](int side) {
      std::vector<std::pair<long, const Term_*>> ps;
      const int k = pick(1, 3);
      for (int j = 0; j < k; ++j) {
        const int v = pick(0, n - 1);
        // 1 - side is the code of the other side's private variables: side 0 rejects 1 and side 1
        // rejects 0. Shared variables have code 2 and are never rejected.
        if (vside[static_cast<std::size_t>(v)] == 1 - side) {
          continue;
        }
        long c = pick(-3, 3);
        ps.emplace_back(c == 0 ? 1 : c, vars[static_cast<std::size_t>(v)]);
      }
      // All draws may have hit the other side's variables; the form is then plain v0, so the sum
      // is never built from an empty list.
      if (ps.empty()) {
        ps.emplace_back(1, vars[0]);
      }
      return p.sum(ps);
    };
    const Term_* xa = nullptr;
    const Term_* yb = nullptr;
    if (mixed_round) {
      // x (A) and y (B) both pinned to f over the shared v0; then
      // x != y conflicts through both sides.
      xa = p.var("xa");
      yb = p.var("yb");
      // With draws 2 and -1, f is 2*v0 - 1. The bounds then force xa = 2*v0 - 1 and yb = 2*v0 - 1,
      // so xa != yb fails for every v0. The draws are separate statements so that their order is
      // fixed.
      const auto draw1 = m.make_times(p.num(pick(-2, 2)), vars[0]);
      const auto draw2 = p.num(pick(-3, 3));
      const Term_* f = m.make_plus(draw1, draw2);
      lits.push_back({m.make_leq(xa, f), false, 0});
      lits.push_back({m.make_leq(f, xa), false, 0});
      if (pick(0, 1)) {
        lits.push_back({m.make_equal(yb, f), false, 1});
      } else {
        lits.push_back({m.make_leq(yb, f), false, 1});
        lits.push_back({m.make_leq(f, yb), false, 1});
      }
    }
    // Mixed rounds are already contradictory and get few extras, which may still cause a conflict
    // of their own. Other rounds need more literals to have a chance of a conflict.
    const int nl = mixed_round ? pick(0, 2) : pick(4, 9);
    for (int i = 0; i < nl; ++i) {
      const int side = pick(0, 1);
      const Term_* form = random_form(side);
      const Term_* k = p.num(pick(-4, 4));
      // Negating a bound gives a strict one: not (form <= k) is form > k. A negated equality, one
      // draw in three, is a disequality. Draws 4 and 5 share the default case, which adds two
      // literals, so lits can grow beyond nl.
      switch (pick(0, 5)) {
        case 0:
        case 1:
          lits.push_back({m.make_leq(form, k), pick(0, 1) == 1, side});
          break;
        case 2:
          lits.push_back({m.make_leq(k, form), pick(0, 1) == 1, side});
          break;
        case 3:
          lits.push_back({m.make_equal(form, k), pick(0, 2) == 0, side});
          break;
        default:
          // An equality as its two bounds.
          lits.push_back({m.make_leq(form, k), false, side});
          lits.push_back({m.make_leq(k, form), false, side});
          break;
      }
    }
    itp::AtomClassifier cl_groups(&m);
    itp::TheoryAtomClassifier cl(&cl_groups);
    // Sharing is judged by the constants that occur in the literals of each side, not by vside: a
    // variable drawn as shared but used on one side only must not appear in an interpolant.
    std::set<const Term_*> a_consts, b_consts;
    for (const QoLit& l : lits) {
      (l.side == 0 ? a_consts : b_consts).insert(nullptr);
      constants_of(m, l.atom, l.side == 0 ? a_consts : b_consts);
      if (l.side == 0) {
        cl.add_A_atom(l.atom);
      } else {
        cl.add_B_atom(l.atom);
      }
      p.tell(l.atom, l.negated);
    }
    // q mentions both xa and yb, so it belongs to neither side. It is told to the solver as false
    // but never given to the classifier.
    const Term_* q = nullptr;
    if (mixed_round) {
      q = m.make_equal(xa, yb);
      p.tell(q, true);
    }
    // A null result means no conflict, and the round is dropped. Otherwise the proof must be
    // released on each path out of the round.
    proof::Proof* pr = p.solve();
    if (!pr) {
      continue;
    }
    ++rounds_unsat;
    // The declarations are repeated inside each push and pop pair, since a pop forgets them;
    // rounds can thus reuse the same names.
    std::string decls;
    for (const Term_* v : vars) {
      decls += std::string("(declare-fun ").append(smt_text(m, v)) + " () Real)\n";
    }
    if (mixed_round) {
      decls += "(declare-fun xa () Real)\n(declare-fun yb () Real)\n";
    }
    // Starting from true keeps the text well formed for a side without literals. Two literals give
    // (and (and true l1) l2).
    std::string a_text = "true", b_text = "true";
    for (const QoLit& l : lits) {
      std::string& side = l.side == 0 ? a_text : b_text;
      side = std::string("(and ").append(side) + " " + qo_lit_text(m, l) + ")";
    }
    std::string tag = std::string("round ").append(std::to_string(round));
    auto* neq = dynamic_cast<LaNeq*>(pr);
    // The split applies only when the root of the proof is the disequality node for q itself.
    if (mixed_round && neq && tlit_atom(p.tm.constraint_to_lit(neq->constraint)) == q) {
      // Split the mixed equality; each half refutes its own side's
      // equality with the middle term.
      itp::EqItpMap map(&m);
      Interpolator itp(&m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
      std::pair<proof::Proof*, proof::Proof*> parts{nullptr, nullptr};
      try {
        parts = itp.split_mixed_proof(&cl, neq, map);
      } catch (const Exception& e) {
        ADD_FAILURE() << tag << ": " << e.get_msg();
      }
      const itp::EqItpInfo* info = map.find(q);
      if (parts.second && info) {
        ++splits;
        std::set<const Term_*> mid;
        constants_of(m, info->C_term, mid);
        for (const Term_* v : mid) {
          EXPECT_TRUE(a_consts.count(v) && b_consts.count(v)) << tag << ": middle term not shared";
        }
        for (int half = 0; half < 2; ++half) {
          std::set<TheoryLit> leaves;
          auto* root = static_cast<LaNeq*>(half == 0 ? parts.first : parts.second);
          // The walk starts below the root, so the half's own disequality is not collected. It is
          // written out further down against the middle term, as xa != C for the first half and yb
          // != C for the second.
          qo_leaves(root->upper_conflict, p.tm, leaves);
          qo_leaves(root->lower_conflict, p.tm, leaves);
          std::string s = std::string("(push 1)\n").append(decls);
          for (TheoryLit l : leaves) {
            // A constraint without a literal has nothing to assert. Leaving it out only weakens
            // the query, so it cannot turn a wrong half into unsat.
            if (l == tlit_Undef) {
              continue;
            }
            std::string a = smt_text(m, tlit_atom(l));
            s += std::string("(assert ") + (tlit_negated(l) ? std::string("(not ").append(a) + ")" : a) + ")\n";
          }
          s += std::string("(assert (not (= ").append(half == 0 ? "xa" : "yb") + " " + smt_text(m, info->C_term) +
               ")))\n(check-sat)\n(pop 1)\n";
          script += s;
          what.push_back(tag + (half == 0 ? " split A half" : " split B half"));
        }
      } else {
        ADD_FAILURE() << tag << ": no split";
      }
      proof::release(parts.first);
      proof::release(parts.second);
      proof::release(pr);
      continue;
    }
    if (mixed_round) {
      // The conflict does not involve the mixed equality: its
      // literal is left out of both sides.
      bool uses = false;
      std::set<TheoryLit> leaves;
      qo_leaves(pr, p.tm, leaves);
      for (TheoryLit l : leaves) {
        uses = uses || (l != tlit_Undef && tlit_atom(l) == q);
      }
      // Here q is used somewhere below the root. Neither a_text nor b_text contains it, so the two
      // texts need not contradict each other and the round is skipped.
      if (uses) {
        proof::release(pr);
        continue;
      }
    }
    // The three modes read the same proof and classifier, so the proof is released only after the
    // loop. A mode that throws is reported and the next one still runs.
    for (int mode = 0; mode < 3; ++mode) {
      Interpolator itp(&m, &p.s, &p.im, static_cast<Interpolator::Mode>(mode), true);
      const Term_* I = nullptr;
      try {
        I = itp.get_interpolant(&cl, pr);
      } catch (const Exception& e) {
        ADD_FAILURE() << tag << " mode " << mode << ": " << e.get_msg();
        continue;
      }
      ++interpolants;
      std::set<const Term_*> ic;
      constants_of(m, I, ic);
      for (const Term_* v : ic) {
        EXPECT_TRUE(a_consts.count(v) && b_consts.count(v))
            << tag << " mode " << mode << ": " << smt_text(m, v) << " not shared in " << smt_text(m, I);
      }
      const std::string it = smt_text(m, I);
      script += std::string("(push 1)\n").append(decls) + "(assert " + a_text + ")\n(assert (not " + it +
                "))\n(check-sat)\n(pop 1)\n";
      what.push_back(tag + " mode " + std::to_string(mode) + ": A implies " + it);
      script += std::string("(push 1)\n").append(decls) + "(assert " + b_text + ")\n(assert " + it +
                ")\n(check-sat)\n(pop 1)\n";
      what.push_back(tag + " mode " + std::to_string(mode) + ": B refutes " + it);
    }
    proof::release(pr);
  }
  const std::vector<std::string> out = smt_test::run_solver_lines("z3", script);
  // This stops the test before out is indexed past its end, and shows the first line of output, if
  // there is one.
  ASSERT_GE(out.size(), what.size()) << (out.empty() ? "" : out[0]);
  int failures = 0;
  for (std::size_t i = 0; i < what.size(); ++i) {
    // Any other answer fails, including unknown or an error message.
    if (out[i] != "unsat") {
      ++failures;
      ADD_FAILURE() << what[i] << ": " << out[i];
    }
  }
  EXPECT_EQ(failures, 0);
  // These floors keep the test from passing with hardly anything checked. Unsplit rounds yield up
  // to three interpolants; splits counts rounds, not halves, and 86 of the 260 rounds are mixed.
  EXPECT_GT(interpolants, 150) << rounds_unsat;
  EXPECT_GT(splits, 20);
}

}  // namespace
}  // namespace zolt::la
