// Incremental differential tests: random problems asserted step by step
// between random pushes and pops, checked after many of the steps, in
// bounded QF_LIA under every setting of the integer solver's unit cube test
// and equality elimination (z3 the oracle), and with arrays over
// uninterpreted sorts (QF_AX) and over small words (QF_ABV) in every mode
// of the array solver, lemmas eager and lazy (z3 and cvc5). The settings
// must agree; answers and models go to the oracles (incremental.h).
// TELD_INC_DIFF_SEEDS sets the number of problems per family (30 of
// QF_LIA and 8 of each array family by default),
// TELD_INC_DIFF_ONLY lists chosen seeds to replay, TELD_INC_DIFF_DUMP
// prints each problem as a script.

#include "incremental.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace smt_diff;

std::string num(long k) { return k < 0 ? "(- " + std::to_string(-k) + ")" : std::to_string(k); }

class IncGen {
 public:
  explicit IncGen(uint32_t seed) : rng(seed) {}
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  long range(long lo, long hi) { return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1)); }
  std::string any(const std::vector<std::string>& v) { return v[pick(static_cast<unsigned>(v.size()))]; }

  // Steps around the formulas that make(): pushes, pops and checks at
  // random, a check at the end.
  template <class Make>
  void steps(IncProblem& p, int n, Make make) {
    int depth = 0;
    for (int s = 0; s < n; ++s) {
      const unsigned r = pick(100);
      if (r < 14 && depth < 3) {
        p.steps.push_back({IncStep::Push, ""});
        ++depth;
      } else if (r < 26 && depth > 0) {
        p.steps.push_back({IncStep::Pop, ""});
        --depth;
      } else if (r < 50) {
        p.steps.push_back({IncStep::Check, ""});
      } else {
        p.steps.push_back({IncStep::Assert, make()});
      }
    }
    p.steps.push_back({IncStep::Check, ""});
  }

  std::mt19937 rng;
};

// Bounded QF_LIA: 3 to 5 variables within a box, clauses of one to three
// linear atoms with small coefficients, equalities among them with common
// factors (for equality elimination and its rewritings), disequalities and
// strict inequalities.
IncProblem lia_problem(uint32_t seed) {
  IncGen g(seed);
  IncProblem p;
  const int n = 3 + static_cast<int>(g.pick(3));
  std::vector<std::string> x;
  for (int i = 0; i < n; ++i) {
    x.push_back("x" + std::to_string(i));
    p.decls.append("(declare-fun ").append(x.back()).append(" () Int)\n");
    p.observables.push_back({x.back(), false, "Int"});
  }
  const long bound = g.range(3, 12);
  for (const std::string& v : x) {
    p.steps.push_back({IncStep::Assert, "(<= " + num(-bound) + " " + v + " " + num(bound) + ")"});
  }
  auto sum = [&](long factor) {
    std::string s = "(+";
    const int terms = 1 + static_cast<int>(g.pick(3));
    for (int t = 0; t < terms; ++t) {
      long c = g.range(-5, 5);
      c = (c == 0 ? 1 : c) * factor;
      s.append(" (* ").append(num(c)).append(" ").append(g.any(x)).append(")");
    }
    return s + " 0)";
  };
  auto atom = [&]() {
    const unsigned r = g.pick(10);
    const long k = g.range(-15, 15);
    if (r < 3) {
      return "(= " + sum(g.range(1, 3)) + " " + num(k) + ")";
    }
    if (r == 3) {
      return "(not (= " + sum(1) + " " + num(k) + "))";
    }
    if (r == 4) {
      return "(< " + sum(1) + " " + num(k) + ")";
    }
    return std::string(r < 7 ? "(<= " : "(>= ") + sum(1) + " " + num(k) + ")";
  };
  g.steps(p, 18 + static_cast<int>(g.pick(12)), [&] {
    const unsigned lits = g.pick(4) == 0 ? 2 + g.pick(2) : 1;
    if (lits == 1) {
      return atom();
    }
    std::string c = "(or";
    for (unsigned l = 0; l < lits; ++l) {
      c.append(" ").append(atom());
    }
    return c + ")";
  });
  return p;
}

// Arrays: 3 to 5 array constants, store chains and swaps, reads, array
// equalities and disequalities, distinct over several arrays, over an
// uninterpreted sort or over words of 1 to 3 bits (where a few distinct
// arrays exhaust the sort).
IncProblem array_problem(uint32_t seed, bool words) {
  IncGen g(seed);
  IncProblem p;
  std::string isort = "U";
  std::string esort = "U";
  if (words) {
    isort = "(_ BitVec " + std::to_string(1 + g.pick(2)) + ")";
    esort = "(_ BitVec " + std::to_string(1 + g.pick(2)) + ")";
  } else {
    p.decls.append("(declare-sort U 0)\n");
  }
  const std::string asort = "(Array " + isort + " " + esort + ")";
  std::vector<std::string> arrs, idx, elems;
  auto declare = [&](const std::string& name, const std::string& sort, std::vector<std::string>& into, bool observe) {
    p.decls.append("(declare-fun ").append(name).append(" () ").append(sort).append(")\n");
    into.push_back(name);
    if (observe) {
      p.observables.push_back({name, !words, sort});
    }
  };
  const int narr = 3 + static_cast<int>(g.pick(3));
  for (int k = 0; k < narr; ++k) {
    declare("a" + std::to_string(k), asort, arrs, false);
  }
  for (int k = 0; k < 3; ++k) {
    declare("i" + std::to_string(k), isort, idx, true);
    declare("e" + std::to_string(k), esort, elems, true);
  }
  std::vector<std::string> reads;
  auto read = [&](const std::string& a) {
    const std::string r = "(select " + a + " " + g.any(idx) + ")";
    bool known = false;
    for (const std::string& s : reads) {
      known = known || s == r;
    }
    if (!known) {
      reads.push_back(r);
      p.observables.push_back({r, !words, esort});
    }
    return r;
  };
  // Stores on the constants and on one store of them, swaps on the
  // constants: terms stay a few levels deep.
  std::vector<std::string> pool = arrs;
  const int nw = 2 + static_cast<int>(g.pick(4));
  for (int k = 0; k < nw; ++k) {
    const std::string base = g.pick(3) == 0 && pool.size() > arrs.size()
                                 ? pool[arrs.size() + g.pick(static_cast<unsigned>(pool.size() - arrs.size()))]
                                 : g.any(arrs);
    if (g.pick(4) == 0 && base.front() == 'a') {
      const std::string x = g.any(idx);
      const std::string y = g.any(idx);
      pool.push_back("(store (store " + base + " " + x + " (select " + base + " " + y + ")) " + y + " (select " + base +
                     " " + x + "))");
    } else {
      // One draw per statement: the operands of a string sum are evaluated
      // in an order the compiler chooses, and a seed must give the same
      // problem under every compiler.
      const std::string at = g.any(idx);
      pool.push_back("(store " + base + " " + at + " " + (g.pick(2) ? g.any(elems) : read(g.any(arrs))) + ")");
    }
  }
  for (int k = 0; k < 4; ++k) {
    read(g.any(pool));
  }
  auto elem = [&]() { return g.pick(2) ? g.any(elems) : read(g.any(pool)); };
  auto atom = [&]() -> std::string {
    switch (g.pick(7)) {
      case 0:
      case 1: {
        const std::string lhs = g.any(pool);
        return "(= " + lhs + " " + g.any(pool) + ")";
      }
      case 2: {
        std::string d = "(distinct";
        const unsigned m = 2 + g.pick(static_cast<unsigned>(narr) - 1);
        for (unsigned k = 0; k < m; ++k) {
          d.append(" ").append(arrs[k % arrs.size()]);
        }
        return d + ")";
      }
      case 3: {
        const std::string lhs = g.any(idx);
        return "(= " + lhs + " " + g.any(idx) + ")";
      }
      default: {
        const std::string lhs = elem();
        return "(= " + lhs + " " + elem() + ")";
      }
    }
  };
  g.steps(p, 16 + static_cast<int>(g.pick(12)), [&] {
    const unsigned lits = g.pick(2) ? 1 : 2 + g.pick(2);
    std::string c = lits > 1 ? "(or" : "";
    for (unsigned l = 0; l < lits; ++l) {
      const std::string a = g.pick(3) == 0 ? "(not " + atom() + ")" : atom();
      c.append(lits > 1 ? " " : "").append(a);
    }
    return lits > 1 ? c + ")" : c;
  });
  return p;
}

std::vector<std::pair<std::string, IncProblem>> family(const char* name, IncProblem (*gen)(uint32_t),
                                                       const std::vector<uint32_t>& seeds) {
  std::vector<std::pair<std::string, IncProblem>> out;
  for (uint32_t seed : seeds) {
    out.push_back({std::string(name) + " seed " + std::to_string(seed), gen(seed)});
  }
  return out;
}

void report(const char* name, const IncCounts& c) {
  std::printf("%s: %d checks (%d sat, %d unsat), %d models to the oracles\n", name, c.checks, c.sat, c.unsat, c.models);
}

// The seeds of a family in groups, one test case each, so that each stays
// short: TELD_INC_DIFF_SEEDS (or the default) seeds in all, or those that
// TELD_INC_DIFF_ONLY lists.
struct IncGroup {
  std::vector<uint32_t> seeds;
};

void PrintTo(const IncGroup& g, std::ostream* os) {
  *os << "seeds";
  for (uint32_t s : g.seeds) {
    *os << " " << s;
  }
}

std::vector<IncGroup> inc_groups(unsigned dflt, std::size_t per_test) {
  const std::vector<uint32_t> seeds = seed_list("TELD_INC_DIFF_ONLY", "TELD_INC_DIFF_SEEDS", dflt);
  std::vector<IncGroup> out;
  for (std::size_t i = 0; i < seeds.size(); i += per_test) {
    out.push_back(
        {std::vector<uint32_t>(seeds.begin() + static_cast<std::ptrdiff_t>(i),
                               seeds.begin() + static_cast<std::ptrdiff_t>(std::min(seeds.size(), i + per_test)))});
  }
  return out;
}

std::string inc_group_name(const ::testing::TestParamInfo<IncGroup>& info) {
  const std::vector<uint32_t>& s = info.param.seeds;
  return "seeds_" + std::to_string(s.front()) + "_to_" + std::to_string(s.back());
}

class BoundedLia : public ::testing::TestWithParam<IncGroup> {};

TEST_P(BoundedLia, AgreesWithZ3UnderEveryCubeAndEliminationSetting) {
  std::vector<IncSetting> settings;
  for (const char* cube : {"true", "false"}) {
    for (const char* elim : {"true", "false"}) {
      settings.push_back({{{"theory.la.laz_unit_cube_test", cube}, {"theory.la.laz_equality_elimination", elim}}});
    }
  }
  const IncCounts c =
      run_incremental_family(family("qf_lia", lia_problem, GetParam().seeds), settings, "QF_LIA", {"z3 -smt2"});
  report("qf_lia", c);
  EXPECT_GT(c.sat, 0);
  EXPECT_GT(c.unsat, 0);
}

INSTANTIATE_TEST_SUITE_P(IncrementalDiff, BoundedLia, ::testing::ValuesIn(inc_groups(30, 10)), inc_group_name);

std::vector<IncSetting> array_settings() {
  std::vector<IncSetting> settings;
  for (const char* mode : {"0", "1", "2"}) {
    for (const char* lazy : {"false", "true"}) {
      settings.push_back({{{"theory.arr.mode", mode}, {"theory.arr.lazy_lemmas", lazy}}});
    }
  }
  return settings;
}

class ArraysOverAnUninterpretedSort : public ::testing::TestWithParam<IncGroup> {};

TEST_P(ArraysOverAnUninterpretedSort, AgreeWithOraclesInEveryMode) {
  const IncCounts c =
      run_incremental_family(family(
                                 "qf_ax", [](uint32_t s) { return array_problem(s, false); }, GetParam().seeds),
                             array_settings(), "QF_AX", {"z3 -smt2", "cvc5 --lang smt2 --incremental"});
  report("qf_ax", c);
  EXPECT_GT(c.sat, 0);
  EXPECT_GT(c.unsat, 0);
}

INSTANTIATE_TEST_SUITE_P(IncrementalDiff, ArraysOverAnUninterpretedSort, ::testing::ValuesIn(inc_groups(8, 4)),
                         inc_group_name);

class ArraysOverWords : public ::testing::TestWithParam<IncGroup> {};

TEST_P(ArraysOverWords, AgreeWithOraclesInEveryMode) {
  const IncCounts c =
      run_incremental_family(family(
                                 "qf_abv", [](uint32_t s) { return array_problem(s, true); }, GetParam().seeds),
                             array_settings(), "QF_ABV", {"z3 -smt2", "cvc5 --lang smt2 --incremental"});
  report("qf_abv", c);
  EXPECT_GT(c.sat, 0);
  EXPECT_GT(c.unsat, 0);
}

INSTANTIATE_TEST_SUITE_P(IncrementalDiff, ArraysOverWords, ::testing::ValuesIn(inc_groups(8, 4)), inc_group_name);

// Small scripts of faults found by the families, each with the terms whose
// values go to the oracles: a declaration per line, then one command per
// line.
IncProblem script_problem(const std::string& text, const std::vector<IncObservable>& observables) {
  IncProblem p;
  p.observables = observables;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("(declare", 0) == 0) {
      p.decls.append(line).append("\n");
    } else if (line == "(push 1)") {
      p.steps.push_back({IncStep::Push, ""});
    } else if (line == "(pop 1)") {
      p.steps.push_back({IncStep::Pop, ""});
    } else if (line == "(check-sat)") {
      p.steps.push_back({IncStep::Check, ""});
    } else if (line.rfind("(assert ", 0) == 0) {
      p.steps.push_back({IncStep::Assert, line.substr(8, line.size() - 9)});
    }
  }
  return p;
}

std::vector<IncObservable> observe(const std::vector<std::string>& terms, bool abstract, const std::string& sort) {
  std::vector<IncObservable> out;
  for (const std::string& t : terms) {
    out.push_back({t, abstract, sort});
  }
  return out;
}

TEST(IncrementalDiff, ArrayReproducers) {
  const std::string bv1 = "(Array (_ BitVec 1) (_ BitVec 1))";
  std::string five;
  for (int k = 0; k < 5; ++k) {
    five.append("(declare-fun a").append(std::to_string(k)).append(" () ").append(bv1).append(")\n");
  }
  const std::string uax =
      "(declare-sort U 0)\n(declare-fun a0 () (Array U U))\n(declare-fun a1 () (Array U U))\n"
      "(declare-fun a2 () (Array U U))\n(declare-fun a3 () (Array U U))\n(declare-fun i0 () U)\n"
      "(declare-fun i1 () U)\n(declare-fun i2 () U)\n(declare-fun e0 () U)\n(declare-fun e2 () U)\n";
  const std::vector<std::pair<std::string, IncProblem>> cases = {
      // No interface terms: the axiom solver of modes 0 and 2 took no
      // lemma, and five distinct arrays over four values were sat.
      {"five distinct arrays of bits", script_problem(five + "(assert (distinct a0 a1 a2 a3 a4))\n(check-sat)", {})},
      // Four of them are sat: the frugal mode's model gave every array
      // the default base without its reads.
      {"four distinct arrays of bits",
       script_problem(
           five + "(declare-fun i () (_ BitVec 1))\n(assert (distinct a0 a1 a2 a3))\n(check-sat)\n"
                  "(assert (= (select a0 i) (select a1 i)))\n(check-sat)",
           observe({"i", "(select a0 i)", "(select a1 i)", "(select a2 #b0)", "(select a3 #b1)"}, false, ""))},
      // e1 defined by a read of a0 and e2 by e1: the store gave e1 a
      // default while replaying e2's definition, before a0 had a value.
      {"definition through a read's definition",
       script_problem(five + "(declare-fun i0 () (_ BitVec 1))\n(declare-fun i1 () (_ BitVec 1))\n"
                             "(declare-fun e1 () (_ BitVec 1))\n(declare-fun e2 () (_ BitVec 1))\n"
                             "(assert (= e1 e2))\n(assert (= e1 (select (store (store a3 i1 (select a3 i1)) i0 "
                             "(select a0 i1)) i0)))\n(check-sat)",
                      observe({"e1", "e2", "i0", "i1", "(select a0 i1)", "(select a3 i0)"}, false, ""))},
      // Arrays over an uninterpreted sort: the store gave them fresh
      // constant arrays regardless of their reads, defaults to reads of
      // stores before the arrays had values, and folded no read at an
      // abstract index.
      {"reads over an uninterpreted sort",
       script_problem(uax + "(assert (distinct a0 a1 a2))\n(assert (= (select a0 i0) (select a1 i0)))\n(check-sat)\n"
                            "(push 1)\n(assert (= a0 (store a1 i0 (select a0 i0))))\n(check-sat)\n(pop 1)\n"
                            "(assert (= i0 i2))\n(assert (= (select (store a1 i2 (select a3 i1)) i0) e2))\n"
                            "(assert (= a3 a1))\n(assert (not (= (store a1 i2 (select a3 i1)) a0)))\n(check-sat)",
                      observe({"i0", "i1", "i2", "e0", "e2", "(select a0 i0)", "(select a1 i0)", "(select a0 i1)",
                               "(select a3 i1)", "(select (store a1 i2 (select a3 i1)) i0)",
                               "(select (store (store a3 i2 (select a3 i1)) i1 (select a3 i2)) i2)"},
                              true, "U"))},
      // e2 defined through arrays (by the second check's last assertion)
      // and part of a1's and a2's write chains (through a1[i1] and
      // a2[i2]): the store gave the chains' parts their values first but
      // held e2 back for its definition, which reads a1, so a1 and a2 took
      // defaults that contradict their reads (qf_ax seed 93). The terms
      // observed are made before the problem's, as the order matters.
      {"defined element of a write chain",
       script_problem(uax + "(assert (or (= (select a2 i2) e2) (= (store a2 i0 e0) (store a0 i0 e2))))\n(check-sat)\n"
                            "(assert (or (= e0 (select (store (store a1 i0 (select a1 i1)) i1 (select a1 i0)) i1)) "
                            "(not (= (store a0 i2 e0) (store a0 i0 (select a1 i1)))) "
                            "(= (store a0 i0 (select a1 i1)) a2)))\n"
                            "(assert (= (select (store a0 i0 (select a1 i1)) i0) e2))\n(check-sat)",
                      observe({"(select a1 i2)", "(select (store a0 i0 (select a1 i1)) i0)",
                               "(select (store (store a1 i0 (select a1 i1)) i1 (select a1 i0)) i2)"},
                              true, "U"))},
      // Three index words of one bit met only in equalities with each
      // other: the congruence closure kept all three apart, the model
      // store could not give three classes two values, and the model had
      // no values (lemmas on demand; the other modes got the words' values
      // through classes holding numerals). They come from the bit-blaster.
      {"words in equalities only",
       script_problem("(declare-fun a0 () (Array (_ BitVec 1) (_ BitVec 2)))\n"
                      "(declare-fun a1 () (Array (_ BitVec 1) (_ BitVec 2)))\n"
                      "(declare-fun a2 () (Array (_ BitVec 1) (_ BitVec 2)))\n(declare-fun i0 () (_ BitVec 1))\n"
                      "(declare-fun i1 () (_ BitVec 1))\n(declare-fun i2 () (_ BitVec 1))\n"
                      "(assert (or (not (= i0 i2)) (not (= i1 i2)) (distinct a0 a1 a2)))\n(check-sat)",
                      observe({"i0", "i1", "i2"}, false, ""))},
  };
  const IncCounts c =
      run_incremental_family(cases, array_settings(), "ALL", {"z3 -smt2", "cvc5 --lang smt2 --incremental"});
  EXPECT_EQ(c.checks, 10 * 6);
  // Lemmas handed out under a backtrack point go at its pop. Lemmas on
  // demand never handed them out again (sat); the axiom solver did, but
  // the witness index the array solver had made an interface term during
  // the check stayed one after the pop while the bit-blaster forgot its
  // word, so no interface equality came of it (sat in modes 0 and 2).
  const std::string ab = "(declare-fun a () " + bv1 + ")\n(declare-fun b () " + bv1 + ")\n";
  const std::vector<std::pair<std::string, IncProblem>> popped = {
      {"extensionality lemma retracted at a pop",
       script_problem(five + "(assert (not (= a3 a0)))\n(push 1)\n(check-sat)\n(pop 1)\n"
                             "(assert (distinct a0 a1 a2 a3 a4))\n(check-sat)",
                      {})},
      {"witness index after a pop",
       script_problem(ab + "(assert (not (= a b)))\n(push 1)\n(check-sat)\n(pop 1)\n"
                           "(assert (= (select a #b0) (select b #b0)))\n(assert (= (select a #b1) (select b #b1)))\n"
                           "(check-sat)",
                      {})}};
  EXPECT_EQ(run_incremental_family(popped, array_settings(), "QF_ABV", {"z3 -smt2"}).unsat, 2 * 6);
}

TEST(IncrementalDiff, LiaReproducers) {
  const std::string xs =
      "(declare-fun x0 () Int)\n(declare-fun x1 () Int)\n(declare-fun x2 () Int)\n"
      "(declare-fun x3 () Int)\n(declare-fun x4 () Int)\n";
  const std::vector<IncObservable> values = observe({"x0", "x1", "x2", "x3", "x4"}, false, "Int");
  const std::vector<std::pair<std::string, IncProblem>> cases = {
      // The slack of the retracted constraint left the basis by a pivot
      // on x1's row, leaving x1 nonbasic at -14/3, outside its bounds (a
      // fault of the rational simplex, under every integer setting).
      {"row retracted at a pop",
       script_problem(xs + "(assert (<= (- 3) x1 3))\n(assert (<= (- 3) x3 3))\n(check-sat)\n(push 1)\n"
                           "(assert (< (+ (* 3 x1) (* (- 1) x3)) (- 14)))\n(check-sat)\n(pop 1)\n(check-sat)",
                      values)},
      // A failed unit cube test popped its bounds, which moves no value,
      // and the search took the point it left (4 x3 = 8 > 4) as a model.
      {"failed unit cube test",
       script_problem(xs + "(assert (<= (- 7) x0 7))\n(assert (<= (- 7) x2 7))\n"
                           "(assert (>= (+ (* 4 x1) (* 2 x2)) 5))\n(assert (<= (* 4 x3) 4))\n"
                           "(assert (= (+ (* (- 5) x1) (* 3 x3) (* (- 1) x2)) (- 7)))\n(push 1)\n"
                           "(assert (or (= (+ (* 6 x3) (* 15 x1)) 7) (>= (+ (* (- 5) x0) (* (- 3) x4)) 6)))\n"
                           "(check-sat)",
                      values)},
  };
  std::vector<IncSetting> settings;
  for (const char* cube : {"true", "false"}) {
    for (const char* elim : {"true", "false"}) {
      settings.push_back({{{"theory.la.laz_unit_cube_test", cube}, {"theory.la.laz_equality_elimination", elim}}});
    }
  }
  const IncCounts c = run_incremental_family(cases, settings, "QF_LIA", {"z3 -smt2"});
  EXPECT_EQ(c.checks, 4 * 4);
  // From the optimisation engines, without top-level propagation: a model
  // with x1 - 2 x2 = 22 where x1 - 2 x2 <= 10 is asserted.
  const std::vector<std::pair<std::string, IncProblem>> opt = {
      {"optimisation's model outside the box",
       script_problem("(declare-fun x0 () Int)\n(declare-fun x1 () Int)\n(declare-fun x2 () Int)\n"
                      "(declare-fun p2 () Bool)\n(declare-fun c0 () Int)\n(declare-fun c1 () Int)\n"
                      "(declare-fun a () Bool)\n(declare-fun b () Bool)\n"
                      "(assert (and (<= (- 6) x0) (<= x0 7)))\n(assert (<= (+ x1 (* (- 2) x2)) 10))\n"
                      "(assert (<= (- 3) (+ (* 3 x0) (+ (* 2 x1) x2))))\n(assert (or (<= 3 x0) (not p2)))\n"
                      "(assert (= (+ (* 3 x0) (+ (* (- 2) x1) (+ (* (- 2) x2) c0))) 0))\n"
                      "(assert (= (+ x0 (+ (* (- 3) x1) (+ (* 2 x2) (* (- 1) c1)))) 2))\n(assert a)\n"
                      "(assert (or (and (or b (not (<= (- 25) c0))) (<= c0 (- 25))) (not a)))\n(check-sat)",
                      observe({"x0", "x1", "x2", "c0", "c1"}, false, "Int"))}};
  for (IncSetting& st : settings) {
    st.options.push_back({"preprocessor.toplevel_propagation", "false"});
  }
  EXPECT_EQ(run_incremental_family(opt, settings, "QF_LIA", {"z3 -smt2"}).sat, 4);
}

}  // namespace

namespace {

// Faults of lemmas on demand (mode 1): a WRONG ANSWER, sat where the
// equality i1 = i0 that the clause forces makes a1 equal to a2; and a model
// that kept a2 apart from a store of its own read at an equal index. The
// solver's values of the reads were built again from their arguments, so
// that a read of a write came out as the read below it (the very axiom
// being checked) and two reads the congruence closure keeps apart, one
// each side of the witness of a1 != a2, compared equal.
TEST(IncrementalDiff, LemmasOnDemandReproducers) {
  const std::string decls =
      "(declare-sort U 0)\n(declare-fun a0 () (Array U U))\n(declare-fun a1 () (Array U U))\n"
      "(declare-fun a2 () (Array U U))\n(declare-fun a3 () (Array U U))\n(declare-fun i0 () U)\n"
      "(declare-fun i1 () U)\n(declare-fun e0 () U)\n(declare-fun e1 () U)\n";
  const std::vector<std::pair<std::string, IncProblem>> cases = {
      {"forced index equality",
       script_problem(decls +
                          "(assert (distinct a0 a1 a2))\n(assert (= a1 (store (store a2 i0 e1) i0 (select a2 i1))))\n"
                          "(assert (or (= i1 i0) (not (distinct a0 a1))))\n(check-sat)",
                      {})},
      {"store of an own read",
       script_problem(decls + "(assert (or (distinct a0 a1 a2 a3) (= (select a3 i0) e0)))\n"
                              "(assert (= a1 (store (store a2 i0 e1) i0 (select a2 i1))))\n"
                              "(assert (or (= i1 i0) (not (distinct a0 a1))))\n(check-sat)",
                      observe({"i0", "i1", "e0", "e1", "(select a3 i0)", "(select a2 i1)"}, true, "U"))},
  };
  std::vector<IncSetting> mode1;
  for (const IncSetting& st : array_settings()) {
    if (st.options[0].second == "1") {
      mode1.push_back(st);
    }
  }
  const IncCounts c = run_incremental_family(cases, mode1, "QF_AX", {"z3 -smt2"});
  EXPECT_EQ(c.unsat, 2);
  EXPECT_EQ(c.sat, 2);
}

}  // namespace
