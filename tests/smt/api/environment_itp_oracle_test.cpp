// Interpolants of solver instances checked by z3: random propositional
// problems split into two to four groups, and small linear real problems;
// for every A prefix and every Boolean system, A implies I, I and B are
// unsatisfiable, I uses only symbols that A and B share, and on the
// propositional problems McMillan's interpolant implies the symmetric one,
// which implies inverse McMillan's.
#include "smt/api/environment.h"

#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// Recurses over the term and writes it as SMT-LIB text for z3. The order of the tests matters:
// true, false and numbers are leaves too, so they have to be caught before the arity test, which
// would print the bare symbol name. A subterm reached along two paths is written out twice.
std::string itp_smt(TermManager& m, const Term_* t) {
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
    // SMT-LIB numerals carry no sign, so a value such as -3 is written as the application (- 3).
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
    // The connective for equivalence and the typed equalities share one spelling, because = on
    // Bool is equivalence in SMT-LIB.
    op = "not";
  } else if (s == m.get_iff_symbol() || m.get_equality_symbols().count(s)) {
    op = "=";
  } else if (m.get_tag(s) == SymbolTag::LEQ) {
    // Sums and products are recognised by a fragment of the symbol's name; a symbol matching
    // nothing above is printed under its own name.
    op = "<=";
  } else if (std::string(s->get_name()).find("+_") != std::string::npos) {
    op = "+";
  } else if (std::string(s->get_name()).find("*_") != std::string::npos) {
    op = "*";
  } else {
    op = s->get_name();
  }
  std::string out = "(" + op;
  for (const Term_* c : *t) {
    out.append(" ").append(itp_smt(m, c));
  }
  return out.append(")");
}

// Gathers the names of uninterpreted leaves. Names rather than symbol pointers are kept because
// the caller compares sets taken from different instances, and each instance has its own term
// manager.
void itp_symbols(const Term_* t, std::set<std::string>& out, TermManager& m) {
  if (t->get_arity() == 0 && !m.is_interpreted(t->get_symbol())) {
    out.insert(t->get_symbol()->get_name());
  }
  for (const Term_* c : *t) {
    itp_symbols(c, out, m);
  }
}

std::unique_ptr<Environment> itp_env(int mode) {
  Configuration cfg;
  cfg.interpolation = true;
  cfg.proof_generation = true;
  cfg.preprocessor.toplevel_propagation = false;
  // The caller passes 0, 1 and 2. The chain check in itp_check_problem relies on their order: the
  // interpolant of a lower mode has to imply that of the next.
  cfg.dpll.interpolation_mode = mode;
  return std::make_unique<Environment>(&cfg, false);
}

// One problem: the formulas of each group, built again in each instance by
// the function given.
struct ItpProblem {
  // Has to equal the number of groups that build returns, since the checker indexes the result up
  // to this count.
  int groups = 0;
  std::string decls;
  // Called once for each of the three instances, because terms belong to the manager that made
  // them. It has to give the same formulas on every call, so random draws are made before it and
  // captured.
  std::function<std::vector<std::vector<const Term_*>>(Environment&)> build;
};

// Checks every prefix and system of one problem; the z3 queries go into
// script, with one expected "unsat" each. Answers whether it was unsat.
bool itp_check_problem(const ItpProblem& p, std::string& script, int& queries, int& refusals, bool chain_systems) {
  // One instance per Boolean system, so that the index into envs is also the interpolation mode.
  std::vector<std::unique_ptr<Environment>> envs;
  for (int mode = 0; mode < 3; ++mode) {
    envs.push_back(itp_env(mode));
  }
  // Indexed by mode, then group, then formula.
  std::vector<std::vector<std::vector<const Term_*>>> formulas;
  for (auto& env : envs) {
    formulas.push_back(p.build(*env));
    // Groups are created before anything is asserted and have to be numbered 0, 1, 2 and so on,
    // since g serves as the group's identifier from here on.
    for (int g = 0; g < p.groups; ++g) {
      EXPECT_EQ(env->new_interpolation_group(), g);
    }
    for (int g = 0; g < p.groups; ++g) {
      // Assertions go to the group set last, so this has to precede the inner loop.
      env->set_interpolation_group(g);
      for (const Term_* f : formulas.back()[static_cast<std::size_t>(g)]) {
        env->assert_formula(f);
      }
    }
    // An answer of 0 means unsatisfiable. Any other answer ends the problem here, before script or
    // queries has been touched, so such a problem leaves no trace in the z3 run.
    if (env->check() != 0) {
      return false;
    }
  }
  TermManager& m0 = *envs[0]->get_term_manager();
  // Starts at 1 and stops before groups, so neither part is without a group. With three groups the
  // A parts are {0} and {0, 1}.
  for (int k = 1; k < p.groups; ++k) {
    std::vector<int> A;
    // Starting from true keeps the conjunction well formed when a part adds no formula.
    std::string a_text = "(and true", b_text = "(and true";
    std::set<std::string> a_syms, b_syms;
    for (int g = 0; g < p.groups; ++g) {
      if (g < k) {
        A.push_back(g);
      }
      // The text is taken from instance 0 and reused for all three modes. That works because the
      // instances declare the same names and z3 sees nothing but names.
      for (const Term_* f : formulas[0][static_cast<std::size_t>(g)]) {
        (g < k ? a_text : b_text).append(" ").append(itp_smt(m0, f));
        itp_symbols(f, g < k ? a_syms : b_syms, m0);
      }
    }
    a_text += ")";
    b_text += ")";
    std::vector<std::string> itps;
    for (int mode = 0; mode < 3; ++mode) {
      Environment& env = *envs[static_cast<std::size_t>(mode)];
      TermManager& m = *env.get_term_manager();
      const Term_* I = nullptr;
      try {
        // Only the refusal with exactly this message is accepted; another message fails the test.
        // A refusal also skips the remaining modes and prefixes, while queries already written
        // stay in script and stay counted.
        I = env.get_interpolant(A);
      } catch (const Environment::error& e) {
        EXPECT_EQ(e.get_msg(), "interpolation of proofs that resolve on mixed atoms is not available yet");
        ++refusals;
        return true;
      }
      std::set<std::string> syms;
      itp_symbols(I, syms, m);
      for (const std::string& s : syms) {
        EXPECT_TRUE(a_syms.count(s) && b_syms.count(s)) << s << " is not shared; mode " << mode;
      }
      itps.push_back(itp_smt(m, I));
      script += "(push)(assert " + a_text + ")(assert (not " + itps.back() + "))(check-sat)(pop)\n";
      script += "(push)(assert " + b_text + ")(assert " + itps.back() + ")(check-sat)(pop)\n";
      // Has to grow by one per check-sat written, because the tests compare this count with the
      // number of answers.
      queries += 2;
    }
    if (chain_systems) {
      // Asks whether system 0 implies system 1 and system 1 implies system 2. All three entries
      // exist here, since a refusal would have returned earlier.
      for (int i = 0; i < 2; ++i) {
        script += "(push)(assert " + itps[static_cast<std::size_t>(i)] + ")(assert (not " +
                  itps[static_cast<std::size_t>(i) + 1] + "))(check-sat)(pop)\n";
        ++queries;
      }
    }
  }
  return true;
}

TEST(EnvironmentInterpolation, RandomPropositionalProblemsGiveInterpolantsZ3Confirms) {
  std::string script;
  int queries = 0, refusals = 0, unsat = 0;
  // The fixed seed makes each run draw the same problems.
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    ItpProblem p;
    // Gives 2, 3 or 4 groups; the declarations for z3 further down cover four for this reason.
    p.groups = 2 + static_cast<int>(rng() % 3);
    // Shared atoms s0..s3 and two local atoms per group.
    std::vector<std::vector<std::string>> vocab(static_cast<std::size_t>(p.groups));
    for (int g = 0; g < p.groups; ++g) {
      for (int i = 0; i < 4; ++i) {
        vocab[static_cast<std::size_t>(g)].push_back(std::string("s").append(std::to_string(i)));
      }
      for (int i = 0; i < 2; ++i) {
        // The group number in the name keeps these atoms apart: group 2 owns l2_0 and l2_1, while
        // s0 to s3 are spelled alike in all groups.
        vocab[static_cast<std::size_t>(g)].push_back(
            std::string("l").append(std::to_string(g)).append("_").append(std::to_string(i)));
      }
    }
    // Clauses are drawn as names and signs, not as terms, so that the three instances can be given
    // the same problem without drawing again.
    std::vector<std::vector<std::vector<std::pair<std::string, bool>>>> clauses(static_cast<std::size_t>(p.groups));
    for (int g = 0; g < p.groups; ++g) {
      const int n = 3 + static_cast<int>(rng() % 4);
      for (int c = 0; c < n; ++c) {
        std::vector<std::pair<std::string, bool>> cl;
        // One or two literals; the draw sits in the loop's initialiser and so happens once per
        // clause.
        for (int l = 1 + static_cast<int>(rng() % 2); l > 0; --l) {
          const auto& v = vocab[static_cast<std::size_t>(g)];
          // The braces fix the order of the two draws from left to right. The second member is
          // true when the literal is negated.
          cl.push_back({v[rng() % v.size()], rng() % 2 == 0});
        }
        clauses[static_cast<std::size_t>(g)].push_back(cl);
      }
    }
    p.build = [clauses](Environment& env) {
      TermManager* m = env.get_term_manager();
      std::vector<std::vector<const Term_*>> out;
      for (const auto& group : clauses) {
        out.emplace_back();
        for (const auto& cl : group) {
          // False is the neutral start of a disjunction, so the first literal is not weakened by
          // it.
          const Term_* f = m->get_false_term();
          for (const auto& [name, neg] : cl) {
            const Symbol* s = env.get_symbol(name);
            // The first use of a name in an instance declares it and later uses find the same
            // symbol, which is what makes the s atoms shared between groups.
            const Term_* a = m->make_constant(s ? s : env.declare_function(name, m->get_bool_type()));
            f = m->make_or(f, neg ? m->make_not(a) : a);
          }
          out.back().push_back(f);
        }
      }
      return out;
    };
    if (itp_check_problem(p, script, queries, refusals, true)) {
      ++unsat;
    }
  }
  // Satisfiable rounds test nothing, so more than 5 of the 40 have to be unsatisfiable. The
  // assertion stops the test before z3 is started.
  ASSERT_GT(unsat, 5) << "too few unsatisfiable problems to say anything";
  EXPECT_EQ(refusals, 0) << "propositional proofs resolve on no mixed atom";
  std::string decls;
  // Declares every name the generator can produce, used or not. Standing ahead of the first push,
  // the declarations stay visible to all queries.
  for (int i = 0; i < 4; ++i) {
    decls.append("(declare-fun s").append(std::to_string(i)).append(" () Bool)\n");
  }
  for (int g = 0; g < 4; ++g) {
    for (int i = 0; i < 2; ++i) {
      decls.append("(declare-fun l")
          .append(std::to_string(g))
          .append("_")
          .append(std::to_string(i))
          .append(" () Bool)\n");
    }
  }
  const std::vector<std::string> got = smt_test::run_solver_lines("z3", decls + script);
  // Checked before the loop because answers are matched by position: one missing or extra line
  // would shift all that follow.
  ASSERT_EQ(got.size(), static_cast<std::size_t>(queries)) << decls + script;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], "unsat") << "query " << i;
  }
}

TEST(EnvironmentInterpolation, LinearRealGroupsGiveInterpolantsOverSharedVariables) {
  std::string script;
  int queries = 0, refusals = 0, unsat = 0;
  auto real = [](Environment& env, const std::string& n) {
    TermManager* m = env.get_term_manager();
    const Symbol* s = env.get_symbol(n);
    return m->make_constant(s ? s : env.declare_function(n, m->get_real_type()));
  };
  {
    // {x <= 0} and {x >= 1}.
    ItpProblem p;
    p.groups = 2;
    // An A part of x <= 0 and a B part of 1 <= x, so the interpolant can speak of x alone.
    p.build = [&](Environment& env) {
      TermManager* m = env.get_term_manager();
      const Term_* x = real(env, "x");
      return std::vector<std::vector<const Term_*>>{{m->make_leq(x, m->make_number(0))},
                                                    {m->make_leq(m->make_number(1), x)}};
    };
    EXPECT_TRUE(itp_check_problem(p, script, queries, refusals, false));
  }
  std::mt19937 rng(5);
  for (int round = 0; round < 12; ++round) {
    // Chains of bounds x_i + c <= x_j through shared variables.
    ItpProblem p;
    p.groups = 2 + static_cast<int>(rng() % 2);
    std::vector<std::vector<std::tuple<int, int, int>>> cons(static_cast<std::size_t>(p.groups));
    for (int g = 0; g < p.groups; ++g) {
      for (int c = 0; c < 3; ++c) {
        // Draws i, j and c, with c from -1 to 3. The indices come from the same four variables in
        // every group, so any variable may turn out shared.
        cons[static_cast<std::size_t>(g)].push_back(
            {static_cast<int>(rng() % 4), static_cast<int>(rng() % 4), static_cast<int>(rng() % 5) - 1});
      }
    }
    p.build = [cons, &real](Environment& env) {
      TermManager* m = env.get_term_manager();
      std::vector<std::vector<const Term_*>> out;
      for (const auto& group : cons) {
        out.emplace_back();
        for (const auto& [i, j, c] : group) {
          const Term_* xi = real(env, std::string("x").append(std::to_string(i)));
          const Term_* xj = real(env, std::string("x").append(std::to_string(j)));
          // A cycle whose constants sum to more than zero is contradictory: x0 + 1 <= x1 with x1 +
          // 0 <= x0 gives 1 <= 0. With i equal to j one bound is enough, as in x2 + 3 <= x2.
          out.back().push_back(m->make_leq(m->make_plus(xi, m->make_number(c)), xj));
        }
      }
      return out;
    };
    if (itp_check_problem(p, script, queries, refusals, false)) {
      ++unsat;
    }
  }
  std::string decls = "(declare-fun x () Real)\n";
  for (int i = 0; i < 4; ++i) {
    decls.append("(declare-fun x").append(std::to_string(i)).append(" () Real)\n");
  }
  const std::vector<std::string> got = smt_test::run_solver_lines("z3", decls + script);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(queries)) << decls + script;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], "unsat") << "query " << i << "\n" << decls + script;
  }
  // These counts are reported with the test result and not bounded, so refusals are tolerated
  // here, unlike in the propositional test.
  RecordProperty("unsat", unsat);
  RecordProperty("refusals", refusals);
}

}  // namespace
}  // namespace zolt::testutil
