// Lexicographic optima against z3: generated integer problems with one to
// three objectives go to z3 with lexicographic priority; the optima must
// agree, every objective's model must satisfy the assertions, and all-SMT
// at the optimum must find exactly the assignments of the important atoms
// that z3 finds satisfiable with the optima fixed. Real problems are
// refused by the chain of labels, which would only approach their optima.
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "teld_test_seeds.h"
#include "tests/smt/opt/z3_oracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

struct Problem {
  bool real = false;
  std::vector<std::string> vars;
  std::vector<std::string> atoms;  // Boolean constants
  std::vector<std::string> assertions;
  std::vector<std::pair<bool, std::string>> objectives;  // (minimise, term)
};

std::string num(long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); }

// Bounded boxes keep every optimum finite; real problems use non-strict
// constraints only, so that every optimum is attained.
Problem generate(unsigned seed, bool real) {
  std::mt19937 rng(seed);
  auto pick = [&](long lo, long hi) { return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1)); };
  Problem p;
  p.real = real;
  const int n = 3 + static_cast<int>(rng() % 2);
  for (int i = 0; i < n; ++i) {
    p.vars.push_back("x" + std::to_string(i));
    // One draw per statement: the operands of a string sum are evaluated
    // in an order the compiler chooses, and a seed must give the same
    // problem under every compiler.
    const std::string lo = num(pick(-8, -1));
    p.assertions.push_back("(<= " + lo + " x" + std::to_string(i) + " " + num(pick(1, 8)) + ")");
  }
  auto linear = [&] {
    std::string s = "(+";
    for (int i = 0; i < n; ++i) {
      const long a = pick(-3, 3);
      if (a != 0 || (i == n - 1 && s.size() == 2)) {
        s += " (* " + num(a != 0 ? a : 1) + " x" + std::to_string(i) + ")";
      }
    }
    return s + " " + num(pick(-2, 2)) + ")";
  };
  const int constraints = 2 + static_cast<int>(rng() % 3);
  for (int c = 0; c < constraints; ++c) {
    const std::string lhs = linear();
    p.assertions.push_back("(<= " + lhs + " " + num(pick(0, 12)) + ")");
  }
  for (int j = 0; j < 3; ++j) {
    p.atoms.push_back("p" + std::to_string(j));
    const std::string bound = num(pick(-3, 3));
    const std::string atom = "(<= " + bound + " x" + std::to_string(rng() % n) + ")";
    p.assertions.push_back(rng() % 2 ? "(=> p" + std::to_string(j) + " " + atom + ")"
                                     : "(or p" + std::to_string(j) + " " + atom + ")");
  }
  const int k = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < k; ++i) {
    p.objectives.push_back({rng() % 2 == 0, rng() % 3 == 0 ? "x" + std::to_string(rng() % n) : linear()});
  }
  return p;
}

std::string declarations(const Problem& p) {
  std::string s;
  for (const std::string& v : p.vars) {
    s += "(declare-const " + v + (p.real ? " Real)\n" : " Int)\n");
  }
  for (const std::string& a : p.atoms) {
    s += "(declare-const " + a + " Bool)\n";
  }
  for (const std::string& a : p.assertions) {
    s += "(assert " + a + ")\n";
  }
  return s;
}

// z3's lexicographic optima, one per objective; empty when it finds the
// problem unsatisfiable, or on any other answer.
std::vector<QNumber> z3_optima(const Problem& p, bool* unsat) {
  std::string script = "(set-option :opt.priority lex)\n" + declarations(p);
  for (const auto& [minimise, term] : p.objectives) {
    script += std::string(minimise ? "(minimize " : "(maximize ") + term + ")\n";
  }
  script += "(check-sat)\n";
  for (const auto& o : p.objectives) {
    script += "(eval " + o.second + ")\n";
  }
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
  *unsat = !lines.empty() && lines[0] == "unsat";
  std::vector<QNumber> values;
  if (lines.empty() || lines[0] != "sat") {
    return values;
  }
  for (std::size_t i = 1; i < lines.size() && values.size() < p.objectives.size(); ++i) {
    QNumber q;
    if (!parse_z3_value(lines[i], &q)) {
      ADD_FAILURE() << "z3 said " << lines[i];
      return {};
    }
    values.push_back(q);
  }
  return values;
}

// The assignments of the atoms (bit j: atom j true) that z3 finds
// satisfiable together with the objectives at the given values.
std::set<unsigned> z3_assignments(const Problem& p, const std::vector<QNumber>& optima) {
  std::string script = declarations(p);
  for (std::size_t i = 0; i < optima.size(); ++i) {
    std::string v = optima[i].to_str();
    const bool negative = !v.empty() && v[0] == '-';
    if (negative) {
      v = v.substr(1);
    }
    const std::size_t slash = v.find('/');
    if (slash != std::string::npos) {
      v = "(/ " + v.substr(0, slash) + " " + v.substr(slash + 1) + ")";
    }
    script += "(assert (= " + p.objectives[i].second + " " + (negative ? "(- " + v + ")" : v) + "))\n";
  }
  const unsigned all = 1u << p.atoms.size();
  for (unsigned a = 0; a < all; ++a) {
    script += "(check-sat-assuming (";
    for (std::size_t j = 0; j < p.atoms.size(); ++j) {
      script += (a >> j & 1) ? " " + p.atoms[j] : " (not " + p.atoms[j] + ")";
    }
    script += "))\n";
  }
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
  std::set<unsigned> sat;
  for (unsigned a = 0; a < all && a < lines.size(); ++a) {
    if (lines[a] == "sat") {
      sat.insert(a);
    }
  }
  return sat;
}

// Collects the assignments each model of the enumeration covers: an atom
// the model leaves out takes both values.
struct Cover : AllSatModelFoundHook {
  explicit Cover(const std::vector<const Term_*>& atoms) : atoms(atoms) {}
  bool operator()(const std::vector<TheoryLit>& model) const override {
    unsigned fixed = 0;
    unsigned value = 0;
    for (TheoryLit l : model) {
      const Term_* t = reinterpret_cast<const Term_*>(l & ~TheoryLit(1));
      for (std::size_t j = 0; j < atoms.size(); ++j) {
        if (atoms[j] == t) {
          fixed |= 1u << j;
          value |= (l & 1) ? 0u : 1u << j;
        }
      }
    }
    for (unsigned a = 0; a < 1u << atoms.size(); ++a) {
      if ((a & fixed) == value) {
        covered.insert(a);
      }
    }
    return true;
  }
  const std::vector<const Term_*>& atoms;
  mutable std::set<unsigned> covered;
};

// The problem in a lexicographic instance whose chain of labels optimises.
struct Ours {
  explicit Ours(const Problem& p) : env(settings()) {
    TermManager* m = env.get_term_manager();
    for (const std::string& v : p.vars) {
      constants.push_back(m->make_constant(env.declare_function(v, p.real ? m->get_real_type() : m->get_int_type())));
    }
    for (const std::string& a : p.atoms) {
      atoms.push_back(m->make_constant(env.declare_function(a, m->get_bool_type())));
      constants.push_back(atoms.back());
    }
    for (const std::string& a : p.assertions) {
      assertions.push_back(env.from_smt2(a));
      env.assert_formula(assertions.back());
    }
    for (const auto& [minimise, term] : p.objectives) {
      const Term_* t = env.from_smt2(term);
      searches.push_back(minimise ? env.make_minimize(t, "", false) : env.make_maximize(t, "", false));
      env.assert_optsearch(searches.back());
    }
  }
  ~Ours() {
    for (OptSearch* s : searches) {
      env.destroy_optsearch(s);
    }
  }
  static Configuration* settings() {
    static Configuration cfg;
    cfg.optimization.multi_objective_mode = 1;
    cfg.optimization.lex_engine = 0;
    return &cfg;
  }

  // The assertions that the instance's model falsifies, found by putting
  // the model's values of the constants into them (the model's own
  // evaluation reads the atoms' truth values and would not see a wrong
  // theory value).
  std::vector<const Term_*> falsified() {
    Environment::TermMap values;
    for (const Term_* c : constants) {
      values[c] = env.get_model_value(c);
    }
    std::vector<const Term_*> out;
    for (const Term_* a : assertions) {
      if (env.apply_substitution(a, values) != env.get_term_manager()->get_true_term()) {
        out.push_back(a);
      }
    }
    return out;
  }

  OptEnvironment env;
  std::vector<const Term_*> constants;
  std::vector<const Term_*> atoms;
  std::vector<const Term_*> assertions;
  std::vector<OptSearch*> searches;
};

TEST(LexOracleTest, OptimaModelsAndAllsatAgreeWithZ3) {
  if (!have_z3()) {
    GTEST_SKIP() << "z3 not installed";
  }
  int agreed = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_OPT_LEX_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Problem p = generate(seed, false);
    bool unsat = false;
    const std::vector<QNumber> expected = z3_optima(p, &unsat);
    ASSERT_TRUE(unsat || expected.size() == p.objectives.size()) << declarations(p);
    Ours ours(p);
    OptEnvironment& env = ours.env;
    TermManager* m = env.get_term_manager();
    const int r = env.check();
    if (unsat) {
      EXPECT_EQ(r, 0);
      continue;
    }
    ASSERT_EQ(r, 1) << declarations(p);
    bool same = true;
    std::vector<QNumber> optima;
    for (std::size_t i = 0; i < ours.searches.size(); ++i) {
      const OptSearch* s = ours.searches[i];
      QNumber q;
      EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
      ASSERT_TRUE(m->is_number(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &q));
      EXPECT_EQ(q, expected[i]) << "objective " << i << " " << p.objectives[i].second << "\n" << declarations(p);
      same = same && q == expected[i];
      optima.push_back(q);
    }
    // The model the check leaves, and every objective's, satisfies the
    // assertions.
    EXPECT_TRUE(ours.falsified().empty()) << env.to_smt2_string(ours.falsified()[0]);
    for (std::size_t i = 0; i < ours.searches.size(); ++i) {
      EXPECT_NO_THROW(env.load_objective_model(static_cast<int>(i)));
      EXPECT_TRUE(ours.falsified().empty()) << "objective " << i;
    }
    if (same) {
      Cover cover(ours.atoms);
      env.allsat(&cover, ours.atoms);
      const std::set<unsigned> expected_cover = z3_assignments(p, optima);
      EXPECT_EQ(cover.covered, expected_cover) << declarations(p);
      agreed += cover.covered == expected_cover;
    }
  }
  RecordProperty("agreed", agreed);
}

TEST(LexOracleTest, RealObjectivesAreRefusedRatherThanApproached) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Ours ours(generate(seed, true));
    const unsigned depth = ours.env.num_backtrack_points();
    try {
      ours.env.check();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.get_msg(),
                "lexicographic optimization by the chain of labels (lex_engine 0) takes integer and pseudo-Boolean "
                "objectives only: on a real objective the chain may not end; use lex_engine 1");
    }
    EXPECT_EQ(ours.env.num_backtrack_points(), depth);
    EXPECT_EQ(ours.searches[0]->get_status(), OptSearch::STATUS_UNKNOWN);
  }
}

}  // namespace
}  // namespace zolt::opt::testing
