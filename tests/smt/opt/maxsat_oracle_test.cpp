// Weighted soft formulas against z3's assert-soft: generated problems over
// Boolean atoms and a bounded integer, with soft clauses of positive and
// negative weights under one or two identifiers; each identifier's sum is
// minimised in lexicographic order through the chain of labels, for every
// sum encoding, and must reach z3's optimum, with a model that satisfies
// the hard formulas and whose sums count the violated weights.
#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "teld_test_seeds.h"
#include "tests/smt/opt/maxsat_solvers.h"
#include "tests/smt/opt/z3_oracle.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

// Generates random weighted problems as SMT-LIB text, so that the same strings can be handed to z3
// and parsed by the environment under test. A seed fixes a SoftProblem, from which z3_script and
// soft_declarations make the scripts for z3's own optimum and for an exhaustive count. The first
// test compares the optima of one or two sums and then recomputes each sum from the model. The
// second first makes z3 and the exhaustive count agree, and then holds three MaxSAT engines to
// that value. Both tests are skipped when z3 is not installed.
struct Soft {
  std::string formula;
  long weight;
  std::string id;
};

struct SoftProblem {
  std::vector<std::string> hard;
  std::vector<Soft> soft;
  // The order matters: z3 meets the identifiers in this order in its script, and the first test
  // asserts its searches in the same order, so both sides rank the objectives alike.
  std::vector<std::string> ids;  // in order of first appearance
};

const int kAtoms = 6;

// With uf, some literals are equalities over an uninterpreted f.
SoftProblem generate_soft(unsigned seed, bool uf = false, bool one_id = false) {
  std::mt19937 rng(seed);
  auto literal = [&]() -> std::string {
    if (uf && rng() % 4 == 0) {
      // Both atoms are built before one is picked, so each such literal uses up the same number of
      // draws whichever is returned. The numbers stay within 0 to 2, inside the range of x, so the
      // equalities can interact with its bounds.
      const std::string atom = "(= (f x) " + std::to_string(rng() % 3) + ")";
      const std::string other = "(= (f " + std::to_string(rng() % 3) + ") x)";
      return rng() % 2 ? atom : "(not " + other + ")";
    }
    if (rng() % 4 == 0) {
      // The bound is 0 to 5, the same range as x has. With 0 the atom is implied by the hard
      // bounds and its negation can never hold, which gives some trivially true and trivially
      // violated soft formulas.
      const std::string atom = "(<= " + std::to_string(rng() % 6) + " x)";
      return rng() % 2 ? atom : "(not " + atom + ")";
    }
    const std::string p = "p" + std::to_string(rng() % kAtoms);
    return rng() % 2 ? p : "(not " + p + ")";
  };
  auto clause = [&](int n) {
    std::string s = "(or";
    for (int i = 0; i < n; ++i) {
      s += ' ';
      s += literal();
    }
    return s + ")";
  };
  SoftProblem p;
  // The bounds keep x finite. The random clauses that follow may still contradict each other, so a
  // problem can be infeasible and the tests must allow for that.
  p.hard.push_back("(and (<= 0 x) (<= x 5))");
  const int hard = 2 + static_cast<int>(rng() % 4);
  for (int i = 0; i < hard; ++i) {
    p.hard.push_back(clause(2 + static_cast<int>(rng() % 2)));
  }
  const int ids = one_id ? 1 : 1 + static_cast<int>(rng() % 2);
  // Gives 4 to 10 soft formulas. The upper end also limits the exhaustive count below, which asks
  // z3 about 2^n assignments: 1024 for ten.
  const int soft = 4 + static_cast<int>(rng() % 7);
  for (int i = 0; i < soft; ++i) {
    // With two identifiers allowed, the draws may still all fall on one of them, so ids is filled
    // from what was really used and not from the count drawn above.
    const std::string id = ids == 1 || rng() % 2 ? "goal" : "extra";
    long w = 1 + static_cast<long>(rng() % 9);
    // About one weight in five is negative, which rewards violating the formula and lets an
    // optimum fall below zero.
    if (rng() % 5 == 0) {
      w = -w;
    }
    // Braced initialisers are evaluated from left to right, so the draws for the formula have a
    // fixed order. A third are bare literals, the rest clauses of one to three literals.
    p.soft.push_back({rng() % 3 == 0 ? literal() : clause(1 + static_cast<int>(rng() % 3)), w, id});
    bool seen = false;
    for (const std::string& known : p.ids) {
      seen = seen || known == id;
    }
    if (!seen) {
      p.ids.push_back(id);
    }
  }
  return p;
}

// The hard part only, without soft formulas or a check, so that the exhaustive count can append
// its own. f is declared whether or not a formula uses it.
std::string soft_declarations(const SoftProblem& p) {
  std::string s = "(declare-const x Int)\n(declare-fun f (Int) Int)\n";
  for (int i = 0; i < kAtoms; ++i) {
    s += "(declare-const ";
    s += numbered("p", i);
    s += " Bool)\n";
  }
  for (const std::string& h : p.hard) {
    s += "(assert " + h + ")\n";
  }
  return s;
}

std::string z3_script(const SoftProblem& p) {
  // The lexicographic priority makes z3 finish the first identifier before it turns to the next,
  // which is what the searches are compared with.
  std::string s = "(set-option :opt.priority lex)\n(declare-const x Int)\n(declare-fun f (Int) Int)\n";
  for (int i = 0; i < kAtoms; ++i) {
    s += "(declare-const ";
    s += numbered("p", i);
    s += " Bool)\n";
  }
  for (const std::string& h : p.hard) {
    s += "(assert " + h + ")\n";
  }
  for (const Soft& f : p.soft) {
    s += "(assert-soft ";
    s += f.formula;
    s += " :weight ";
    s += std::to_string(f.weight);
    s += " :id ";
    s += f.id;
    s += ")\n";
  }
  return s + "(check-sat)\n(get-objectives)\n";
}

// z3's optimum of each identifier, by name.
std::map<std::string, QNumber> z3_soft_optima(const SoftProblem& p) {
  std::map<std::string, QNumber> out;
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", z3_script(p));
  // The map stays empty for any first line other than sat, and the callers take an empty map to
  // mean that the hard formulas cannot be met.
  if (lines.empty() || lines[0] != "sat") {
    return out;
  }
  for (const std::string& line : lines) {
    // " (goal 7)" or " (goal (- 3))"
    if (line.size() < 4 || line.compare(0, 2, " (") != 0) {
      continue;
    }
    const std::size_t space = line.find(' ', 2);
    QNumber q;
    // The value runs from after the space up to the closing bracket. For " (goal 7)" the space is
    // at 6 and the length is 9, so one character, 7, is taken; for " (goal (- 3))" the length 13
    // gives the five characters of (- 3). The name is what lies between position 2 and the space.
    if (space != std::string::npos && parse_z3_value(line.substr(space + 1, line.size() - space - 2), &q)) {
      out[line.substr(2, space - 2)] = q;
    }
  }
  return out;
}

TEST(MaxSatOracleTest, MinimisedSumsAgreeWithZ3AssertSoft) {
  if (!have_z3()) {
    GTEST_SKIP() << "z3 not installed";
  }
  int agreed = 0;
  int problems = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_OPT_MAXSAT_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})) {
    const SoftProblem p = generate_soft(seed);
    // Asked once for each seed, since the encodings only change how the environment represents the
    // sum and must all reach the same optimum.
    const std::map<std::string, QNumber> expected = z3_soft_optima(p);
    for (int encoding : {0, 1, 2}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " encoding " + std::to_string(encoding) + "\n" + z3_script(p));
      Configuration cfg;
      cfg.optimization.multi_objective_mode = 1;
      cfg.optimization.lex_engine = 0;
      cfg.optimization.pb_sum_encoding = encoding;
      OptEnvironment env(&cfg);
      TermManager* m = env.get_term_manager();
      // The constants are kept for evaluating the model later. f is not declared here, because
      // this test generates its problems without uf and no formula mentions it.
      std::vector<const Term_*> constants = {m->make_constant(env.declare_function("x", m->get_int_type()))};
      for (int i = 0; i < kAtoms; ++i) {
        constants.push_back(m->make_constant(env.declare_function(numbered("p", i), m->get_bool_type())));
      }
      std::vector<const Term_*> hard;
      for (const std::string& h : p.hard) {
        hard.push_back(env.from_smt2(h));
        env.assert_formula(hard.back());
      }
      std::vector<std::pair<const Term_*, long>> soft;
      for (const Soft& f : p.soft) {
        // The parsed formulas keep the order of p.soft, so index j means the same soft formula in
        // both vectors when the violated weights are added up.
        soft.push_back({env.from_smt2(f.formula), f.weight});
        env.assert_soft_formula(soft.back().first, m->make_number(QNumber(f.weight)), f.id);
      }
      std::vector<OptSearch*> searches;
      for (const std::string& id : p.ids) {
        searches.push_back(env.make_minimize(env.get_pb_manager()->get_sum_term(id), "", false));
        env.assert_optsearch(searches.back());
      }
      const int r = env.check();
      ++problems;
      if (expected.empty()) {
        EXPECT_EQ(r, 0);
      } else {
        ASSERT_EQ(r, 1);
        bool same = true;
        for (std::size_t i = 0; i < p.ids.size(); ++i) {
          QNumber q;
          ASSERT_TRUE(
              m->is_number(searches[i]->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &q));
          ASSERT_EQ(expected.count(p.ids[i]), 1u);
          EXPECT_EQ(q, expected.at(p.ids[i])) << p.ids[i];
          // A run counts as agreed only if every identifier matches; one wrong sum is enough to
          // leave it out.
          same = same && q == expected.at(p.ids[i]);
        }
        // The model satisfies the hard formulas, by the values of the
        // constants, and each sum is the weight it violates.
        Environment::TermMap values;
        for (const Term_* c : constants) {
          values[c] = env.get_model_value(c);
        }
        for (const Term_* h : hard) {
          // Replacing the constants by their values must reduce the formula to the true term
          // itself, so the hard formulas are checked without relying on the solver's own
          // evaluation of them.
          EXPECT_EQ(env.apply_substitution(h, values), m->get_true_term()) << env.to_smt2_string(h);
        }
        for (std::size_t i = 0; i < p.ids.size(); ++i) {
          long violated = 0;
          for (std::size_t j = 0; j < soft.size(); ++j) {
            if (p.soft[j].id == p.ids[i] && env.apply_substitution(soft[j].first, values) == m->get_false_term()) {
              // Negative weights are added as they are. With weights 4 and -3 both violated, the
              // sum term must have the value 1.
              violated += soft[j].second;
            }
          }
          EXPECT_EQ(env.get_model_value(env.get_pb_manager()->get_sum_term(p.ids[i])),
                    m->make_number(QNumber(violated)));
        }
        agreed += same;
      }
      for (OptSearch* s : searches) {
        env.destroy_optsearch(s);
      }
    }
  }
  RecordProperty("agreed", agreed);
  RecordProperty("problems", problems);
}

// The least weight of violated soft formulas over the truth assignments of
// the soft formulas that z3 finds consistent with the hard ones; false
// when none is.
bool brute_force_optimum(const SoftProblem& p, long* best) {
  std::string script = soft_declarations(p);
  const std::size_t n = p.soft.size();
  // Each soft formula gets a name s0, s1 and so on that is equivalent to it, so that an assignment
  // can be given as plain assumptions and one script serves all the checks.
  for (std::size_t i = 0; i < n; ++i) {
    script += "(declare-const s" + std::to_string(i) + " Bool)\n(assert (= s" + std::to_string(i) + " " +
              p.soft[i].formula + "))\n";
  }
  for (unsigned a = 0; a < 1u << n; ++a) {
    script += "(check-sat-assuming (";
    for (std::size_t i = 0; i < n; ++i) {
      // Bit i of a says whether soft formula i holds. With four of them, a = 5 (binary 0101)
      // assumes s0 and s2 true and s1 and s3 false.
      script += (a >> i & 1) ? " s" + std::to_string(i) : " (not s" + std::to_string(i) + ")";
    }
    script += "))\n";
  }
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
  bool found = false;
  // Answer line a belongs to assignment a because the checks were written in the same order. The
  // second condition stops the loop if z3 printed fewer lines.
  for (unsigned a = 0; a < 1u << n && a < lines.size(); ++a) {
    if (lines[a] != "sat") {
      continue;
    }
    long w = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // A clear bit is a violated formula and adds its weight: for a = 5 those are the weights of
      // formulas 1 and 3. The first consistent assignment is taken without a comparison, so the
      // value passed in through best does not matter.
      w += (a >> i & 1) ? 0 : p.soft[i].weight;
    }
    *best = !found || w < *best ? w : *best;
    found = true;
  }
  return found;
}

TEST(MaxSatOracleTest, MaxResAndLemmaLiftingAgreeWithZ3AndBruteForce) {
  if (!have_z3()) {
    GTEST_SKIP() << "z3 not installed";
  }
  int agreed = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_OPT_ENGINES_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})) {
    // Even seeds bring in the uninterpreted function. A single identifier is forced because each
    // engine is compared on one sum.
    const SoftProblem p = generate_soft(seed, seed % 2 == 0, true);
    const std::map<std::string, QNumber> expected = z3_soft_optima(p);
    long brute = 0;
    const bool feasible = brute_force_optimum(p, &brute);
    // The two references must agree before either is used, so that a later mismatch points to the
    // engine under test.
    ASSERT_EQ(expected.empty(), !feasible);
    if (feasible) {
      ASSERT_EQ(expected.at("goal"), QNumber(brute)) << z3_script(p);
    }
    for (int engine : {1, 2, 3}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " engine " + std::to_string(engine) + "\n" + z3_script(p));
      Configuration cfg;
      // Engine 1 is the built-in maximum resolution; 2 and 3 share one setting and differ only in
      // the outside solver plugged in below.
      cfg.optimization.maxsat_engine = engine == 1 ? 1 : 2;
      cfg.unsat_core_generation = engine == 1 ? 3 : 2;
      cfg.dpll.store_tlemmas = true;
      // Lemma lifting takes soft formulas of labels of their own.
      cfg.optimization.pb_sum_flags = engine == 1 ? 127 : 127 & ~32;
      // Both solvers are declared before the environment and so destroyed after it, since it is
      // given only a pointer to one of them.
      BruteForceMaxSat brute_solver;
      CoreGuidedMaxSat core_solver;
      OptEnvironment env(&cfg);
      if (engine == 2) {
        env.set_maxsat_interface(&brute_solver);
      } else if (engine == 3) {
        env.set_maxsat_interface(&core_solver);
      }
      TermManager* m = env.get_term_manager();
      std::vector<const Term_*> constants = {m->make_constant(env.declare_function("x", m->get_int_type()))};
      // Declared for every seed, so that the formulas of even seeds can be parsed; those of odd
      // seeds do not use it.
      env.declare_function("f", m->get_function_type({m->get_int_type()}, m->get_int_type()));
      for (int i = 0; i < kAtoms; ++i) {
        constants.push_back(m->make_constant(env.declare_function(numbered("p", i), m->get_bool_type())));
      }
      for (const std::string& h : p.hard) {
        env.assert_formula(env.from_smt2(h));
      }
      for (const Soft& f : p.soft) {
        env.assert_soft_formula(env.from_smt2(f.formula), m->make_number(QNumber(f.weight)), "goal");
      }
      OptSearch* s = env.make_minimize(env.get_pb_manager()->get_sum_term("goal"), "", false);
      env.assert_optsearch(s);
      const int r = env.check();
      if (!feasible) {
        EXPECT_EQ(r, 0);
      } else {
        ASSERT_EQ(r, 1);
        QNumber q;
        ASSERT_TRUE(m->is_number(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &q));
        EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
        EXPECT_EQ(q, QNumber(brute));
        // Infeasible seeds never reach this line, so agreed counts matching optima and not
        // matching unsat answers.
        agreed += q == QNumber(brute);
        // The instance holds the optimum's model.
        EXPECT_EQ(env.get_model_value(env.get_pb_manager()->get_sum_term("goal")), m->make_number(QNumber(brute)));
      }
      env.destroy_optsearch(s);
    }
  }
  RecordProperty("agreed", agreed);
}

}  // namespace
}  // namespace zolt::opt::testing
