// Random sessions on solver instances, replayed in z3: assertions of random
// formulas over Boolean and integer atoms, pushes, pops, checks and checks
// under assumptions, in several configurations. Every answer must be z3's;
// every model, pinned in z3 beside the live assertions and assumptions, must
// be consistent; every unsat core must be unsatisfiable alone, and every set
// of failed assumptions with the assertions. One z3 run covers the test.
#include "smt/api/environment.h"

#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// The z3 script of the whole test, with the expected answers in order. Commands that print nothing
// are appended to the script directly, while those with an answer go through check so that the
// three members stay aligned.
struct OracleSession {
  std::string script;
  std::vector<std::string> expected;
  std::vector<std::string> what;
  // The text may hold several commands, but exactly one of them may produce an answer.
  void check(const std::string& cmd, const std::string& answer, const std::string& label) {
    script.append(cmd).append("\n");
    expected.push_back(answer);
    what.push_back(label);
  }
};

// Writes a term as SMT-LIB text by recursion. True, false and numbers are leaves as well, so they
// are handled before the arity test, which prints a bare symbol name.
std::string smt_text(TermManager& m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  QNumber q;
  if (t == m.get_true_term()) {
    return "true";
  }
  if (t == m.get_false_term()) {
    return "false";
  }
  if (m.is_number(s, &q)) {
    const std::string v = q.to_str();
    // A numeral has no sign in SMT-LIB, so -2 becomes (- 2).
    return v[0] == '-' ? std::string("(- ").append(v.substr(1)).append(")") : v;
  }
  if (t->get_arity() == 0) {
    return s->get_name();
  }
  std::string op;
  if (s == m.get_and_symbol()) {
    op = "and";
  } else if (s == m.get_or_symbol()) {
    op = "or";
  } else if (s == m.get_not_symbol()) {
    op = "not";
  } else if (s == m.get_iff_symbol() || m.get_equality_symbols().count(s)) {
    op = "=";
  } else if (m.get_tag(s) == SymbolTag::LEQ) {
    op = "<=";
  } else {
    op = s->get_name();
    // The symbols for sums and products are known by a fragment of their names. Other names pass
    // through unchanged.
    if (op.find("+_") != std::string::npos) {
      op = "+";
    } else if (op.find("*_") != std::string::npos) {
      op = "*";
    }
  }
  std::string out = "(" + op;
  for (const Term_* c : *t) {
    out.append(" ").append(smt_text(m, c));
  }
  return out.append(")");
}

// A named change to a default Configuration. The name labels failures, and the test also compares
// it to find the configuration without integers, so renaming that entry changes which atoms are
// drawn.
struct OracleConfig {
  const char* name;
  std::function<void(Configuration&)> set;
};

TEST(EnvironmentOracleTest, RandomSessionsAgreeWithZ3) {
  const OracleConfig configs[] = {
      {"default, lemmas stored", [](Configuration& c) { c.dpll.store_tlemmas = true; }},
      {"models", [](Configuration& c) { c.model_generation = true; }},
      {"bool models",
       [](Configuration& c) {
         c.bool_model_generation = true;
         c.preprocessor.toplevel_propagation = false;
       }},
      {"label cores",
       [](Configuration& c) {
         // With cores on, the test later looks up each core formula among those it asserted.
         c.unsat_core_generation = 3;
         c.model_generation = true;
         c.preprocessor.toplevel_propagation = false;
       }},
      {"proof cores",
       [](Configuration& c) {
         c.unsat_core_generation = 1;
         c.proof_generation = true;
         c.preprocessor.toplevel_propagation = false;
       }},
      {"shallow",
       [](Configuration& c) {
         c.shallow_incrementality = true;
         c.model_generation = true;
       }},
      {"interpolation",
       [](Configuration& c) {
         c.interpolation = true;
         c.model_generation = true;
       }},
      {"full cnf, nnf, free inputs",
       [](Configuration& c) {
         c.preprocessor.full_cnf_conversion = true;
         c.preprocessor.partial_nnf_conversion = true;
         c.preprocessor.free_input_propagation = true;
       }},
  };
  // One generator runs through all configurations and sessions, so an added or removed draw
  // changes every session after it.
  std::mt19937 rng(9301);
  OracleSession o;
  int checks = 0, unsat = 0, cores = 0, failed_sets = 0, models = 0, lemmas = 0;
  for (const OracleConfig& oc : configs) {
    const bool bool_only = std::string(oc.name) == "bool models";
    for (int session = 0; session < 10; ++session) {
      Configuration cfg;
      oc.set(cfg);
      Environment env(&cfg, false);
      TermManager& m = *env.get_term_manager();
      const std::string tag = std::string(oc.name).append(" #").append(std::to_string(session));
      // Each session starts from an empty z3 context, which lets the same names be declared again.
      // With print-success off, the output holds answers and no acknowledgements.
      o.script.append("; ").append(tag).append("\n(reset)\n(set-option :print-success false)\n");
      std::string decls;
      std::vector<const Term_*> bools, ints;
      for (int i = 0; i < 7; ++i) {
        const std::string n = std::string("p").append(std::to_string(i));
        bools.push_back(m.make_constant(env.declare_function(n, m.get_bool_type())));
        decls.append("(declare-fun ").append(n).append(" () Bool)\n");
      }
      // Leaves ints empty for the purely Boolean configuration, and random_atom then falls back to
      // Boolean atoms.
      for (int i = 0; i < (bool_only ? 0 : 2); ++i) {
        const std::string n = std::string("x").append(std::to_string(i));
        ints.push_back(m.make_constant(env.declare_function(n, m.get_int_type())));
        decls.append("(declare-fun ").append(n).append(" () Int)\n");
      }
      o.script.append(decls);
      if (cfg.interpolation) {
        // Both groups have to exist before the session starts, since the assertions below choose
        // between 0 and 1.
        env.new_interpolation_group();
        env.new_interpolation_group();
        env.set_interpolation_group(0);
      }
      auto random_atom = [&]() -> const Term_* {
        // p5 and p6 only ever occur in assumptions.
        if (ints.empty() || rng() % 3) {
          return bools[rng() % 5];
        }
        // Reached in one draw out of three when there are integers. The constant next to it lies
        // between -2 and 2, so bounds and equalities often conflict.
        const Term_* x = ints[rng() % ints.size()];
        const Term_* k = m.make_number(static_cast<int>(rng() % 5) - 2);
        switch (rng() % 3) {
          case 0:
            return m.make_equal(x, k);
          case 1:
            return m.make_leq(x, k);
          default:
            // The second variable may be x again, which gives a bound on x + x.
            return m.make_leq(m.make_plus(x, ints[rng() % ints.size()]), k);
        }
      };
      // Held in a std::function because the lambda calls itself. The depth bounds the recursion,
      // and one call in four stops early with a literal.
      std::function<const Term_*(int)> formula = [&](int depth) -> const Term_* {
        if (depth == 0 || rng() % 4 == 0) {
          // A rare false, in about one literal out of forty, reaches the handling of constants;
          // the next line negates it half the time.
          const Term_* a = rng() % 40 == 0 ? m.get_false_term() : random_atom();
          return rng() % 2 ? m.make_not(a) : a;
        }
        // The two sides are built in separate statements so that the order of the draws does not
        // depend on how the compiler evaluates arguments.
        const Term_* l = formula(depth - 1);
        const Term_* r = formula(depth - 1);
        switch (rng() % 4) {
          case 0:
            return m.make_and(l, r);
          case 1:
            return m.make_or(l, r);
          case 2:
            return m.make_iff(l, r);
          default:
            return m.make_not(m.make_or(l, r));
        }
      };
      // The live user formulas per open point, for cores.
      std::vector<std::vector<const Term_*>> live{{}};
      std::vector<std::string> core_checks;
      for (int step = 0; step < 28; ++step) {
        // Of ten values, 0 to 3 assert, 4 pushes, 5 pops, 6 and 7 check, and 8 and 9 check under
        // assumptions. A 5 with no open point falls through to the last branch and becomes a plain
        // check.
        const unsigned op = rng() % 10;
        if (op < 4) {
          if (cfg.interpolation) {
            env.set_interpolation_group(static_cast<int>(rng() % 2));
          }
          const Term_* f = formula(1 + static_cast<int>(rng() % 3));
          // The instance, live and the script have to record the same assertion. If one missed it,
          // later answers and cores would be compared against a different problem.
          env.assert_formula(f);
          live.back().push_back(f);
          o.script.append("(assert ").append(smt_text(m, f)).append(")\n");
        } else if (op == 4) {
          env.push_backtrack_point();
          live.emplace_back();
          o.script.append("(push 1)\n");
        } else if (op == 5 && live.size() > 1) {
          env.pop_backtrack_point();
          live.pop_back();
          o.script.append("(pop 1)\n");
        } else {
          std::vector<TheoryLit> lits;
          std::string assumed;
          if (op >= 8) {
            const int n = 1 + static_cast<int>(rng() % 3);
            for (int i = 0; i < n; ++i) {
              // One assumption in three is p5 or p6, atoms the instance has not met in any
              // assertion.
              const Term_* a = rng() % 3 == 0 ? bools[5 + rng() % 2] : random_atom();
              const bool neg = rng() % 2;
              // A literal is the term's address with the lowest bit as the sign, 1 for negated.
              // This needs terms at even addresses, and the bit has to be cleared before the value
              // is used as a pointer again.
              lits.push_back(reinterpret_cast<TheoryLit>(a) | (neg ? 1 : 0));
              const std::string text = smt_text(m, a);
              assumed.append(" ").append(neg ? std::string("(not ").append(text).append(")") : text);
            }
          }
          const int r = lits.empty() ? env.check() : env.check_with_assumptions(lits);
          // An answer of -1 is neither sat nor unsat and stops the test. From here on r is taken
          // as 0 for unsat, and other values count as sat.
          ASSERT_NE(r, -1) << tag;
          ++checks;
          const std::string at = tag + " step " + std::to_string(step);
          o.check(lits.empty() ? "(check-sat)" : std::string("(check-sat-assuming (").append(assumed).append("))"),
                  r ? "sat" : "unsat", at + " answer");
          if (r == 1 && (cfg.model_generation || cfg.bool_model_generation)) {
            // The model pinned beside the assertions and assumptions.
            std::string pin = "(and true" + assumed;
            for (const auto& group : {bools, ints}) {
              for (const Term_* v : group) {
                const Term_* val = nullptr;
                try {
                  val = env.get_model_value(v);
                } catch (const Exception& e) {
                  ADD_FAILURE() << at << ": " << e.get_msg() << " for " << v->to_str();
                  continue;
                }
                QNumber q;
                // Values that are neither a truth value nor a number are left out of the pin. A
                // model with p3 true and x0 = -2 adds (= p3 true) and (= x0 (- 2)).
                if (val == m.get_true_term() || val == m.get_false_term() || m.is_number(val->get_symbol(), &q)) {
                  pin.append(" (= ").append(smt_text(m, v)).append(" ").append(smt_text(m, val)).append(")");
                }
              }
            }
            ++models;
            // Fixing the variables to the model's values has to leave the live assertions
            // satisfiable. The pop then returns z3 to the session's state.
            o.check(std::string("(push 1)\n(assert ").append(pin).append("))\n(check-sat)\n(pop 1)"), "sat",
                    at + " model");
          }
          if (r == 0) {
            ++unsat;
            if (!lits.empty()) {
              // The failed assumptions with the assertions.
              std::string failed = "(and true";
              for (auto it = env.unsat_assumptions_begin(); it != env.unsat_assumptions_end(); ++it) {
                const Term_* a = reinterpret_cast<const Term_*>(*it & ~TheoryLit(1));
                // Compares terms without their signs, so a reported literal counts as one of the
                // assumptions when its atom was assumed with either sign. The text below uses the
                // sign the instance reported.
                if (std::find_if(lits.begin(), lits.end(), [&](TheoryLit l) {
                      return reinterpret_cast<const Term_*>(l & ~TheoryLit(1)) == a;
                    }) == lits.end()) {
                  continue;  // a label of the instance's own
                }
                const std::string text = smt_text(m, a);
                failed.append(" ").append(*it & 1 ? std::string("(not ").append(text).append(")") : text);
              }
              ++failed_sets;
              // Asked with the live assertions still in place. If no assumption was reported, the
              // query is just true, and the assertions have to be unsatisfiable by themselves.
              o.check(std::string("(push 1)\n(assert ").append(failed).append("))\n(check-sat)\n(pop 1)"), "unsat",
                      at + " failed assumptions");
            } else if (cfg.unsat_core_generation) {
              std::string core = "(and true";
              for (auto it = env.unsat_core_begin(); it != env.unsat_core_end(); ++it) {
                // Searches all open levels by pointer, so a formula from a popped level, or one
                // the instance made itself, is reported.
                bool is_live = false;
                for (const auto& level : live) {
                  is_live = is_live || std::find(level.begin(), level.end(), *it) != level.end();
                }
                EXPECT_TRUE(is_live) << at << ": a core formula that is not asserted";
                core.append(" ").append(smt_text(m, *it));
              }
              ++cores;
              // Put off until the session is over: in the present context the live assertions
              // would make the query unsat whatever the core holds.
              core_checks.push_back(core.append(")"));
            }
          }
        }
      }
      // Every stored theory lemma is valid: its negation is unsatisfiable.
      for (auto it = env.theory_lemmas_begin(); it != env.theory_lemmas_end(); ++it) {
        core_checks.push_back(std::string("(not ").append(smt_text(m, *it)).append(")"));
        ++lemmas;
      }
      // Cores and lemmas alone, in an empty context.
      if (!core_checks.empty()) {
        // The reset drops the declarations together with the assertions, so they have to be
        // written again before the cores and lemmas can name their symbols.
        o.script.append("(reset)\n(set-option :print-success false)\n").append(decls);
        for (const std::string& c : core_checks) {
          o.check(std::string("(push 1)\n(assert ").append(c).append(")\n(check-sat)\n(pop 1)"), "unsat",
                  tag + " core or lemma");
        }
      }
    }
  }
  const std::vector<std::string> got = smt_test::run_solver_lines("z3", o.script);
  // Answers are matched by position, so the counts have to agree first. The second z3 run in the
  // message takes place only on failure and shows the start of the raw output.
  ASSERT_EQ(got.size(), o.expected.size()) << smt_test::run_solver_text("z3", o.script).substr(0, 2000);
  int wrong = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != o.expected[i]) {
      ++wrong;
      ADD_FAILURE() << o.what[i] << ": z3 says " << got[i] << ", expected " << o.expected[i];
    }
  }
  EXPECT_EQ(wrong, 0);
  // These floors keep the test from passing on sessions that exercise too little. Since -1 has
  // already stopped the test, checks minus unsat is the number of sat answers.
  EXPECT_GT(unsat, 20);
  EXPECT_GT(checks - unsat, 20);
  EXPECT_GT(lemmas, 0);
  std::printf("%d checks (%d unsat), %d models, %d cores, %d failed-assumption sets, %d theory lemmas checked by z3\n",
              checks, unsat, models, cores, failed_sets, lemmas);
}

}  // namespace
}  // namespace zolt::testutil
