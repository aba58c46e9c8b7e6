// Differential harness of the non-linear solver: generated QF_NRA and QF_NIA
// problems are answered through the flat interface (each check under a
// time budget) and by z3 and cvc5. No answer may be the opposite of an
// oracle's (unknowns are counted apart); every satisfiable answer's model
// must make each assertion true when evaluated exactly with GMP rationals
// over the declared constants, and must satisfy the oracles too.
// TELD_NA_DIFF_SEEDS sets the number of seeds per family (default 8).

#include "na_generators.h"
#include "smt/solver_process.h"
#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace na_diff;

struct Outcome {
  zolt_result result = ZOLT_UNKNOWN;
  std::string reason;
  bool model_ok = true;
  std::string values;  // the model as SMT-LIB assertions
};

// Solves p in a fresh instance within the budget; a sat answer's model is
// checked exactly.
Outcome solve(const NaProblem& p, int budget_ms, const std::vector<std::pair<const char*, const char*>>& opts = {}) {
  Outcome out;
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "model_generation", "true");
  for (const auto& o : opts) {
    zolt_set_option(cfg, o.first, o.second);
  }
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  Deadline d{std::chrono::steady_clock::now() + std::chrono::milliseconds(budget_ms)};
  zolt_set_termination_test(e, &Deadline::test, &d);
  zolt_term f = zolt_from_smtlib2(e, (p.script()).c_str());
  if (ZOLT_ERROR_TERM(f) || zolt_assert_formula(e, f) != 0) {
    out.reason = std::string("not read: ") + zolt_last_error_message(e);
    out.model_ok = false;
    zolt_destroy_env(e);
    return out;
  }
  out.result = zolt_solve(e);
  if (out.result == ZOLT_UNKNOWN) {
    out.reason = zolt_last_error_message(e);
  } else if (out.result == ZOLT_SAT) {
    std::vector<mpq_class> vals(static_cast<std::size_t>(p.nvars));
    for (int i = 0; i < p.nvars; ++i) {
      zolt_term v = zolt_get_model_value(e, zolt_from_string(e, p.name(i).c_str()));
      if (ZOLT_ERROR_TERM(v) || zolt_term_to_number(e, v, vals[static_cast<std::size_t>(i)].get_mpq_t()) != 0) {
        out.model_ok = false;
        out.reason = std::string("no model value: ") + zolt_last_error_message(e);
        break;
      }
      const mpq_class& q = vals[static_cast<std::size_t>(i)];
      std::string num = q.get_num().get_str();
      std::string den = q.get_den().get_str();
      std::string lit = p.integer ? num : "(/ " + num + ".0 " + den + ".0)";
      if (p.integer && num[0] == '-') {
        lit = "(- " + num.substr(1) + ")";
      } else if (!p.integer && num[0] == '-') {
        lit = "(- (/ " + num.substr(1) + ".0 " + den + ".0))";
      }
      out.values += "(assert (= " + p.name(i) + " " + lit + "))\n";
    }
    if (out.model_ok && !p.holds(vals)) {
      out.model_ok = false;
      out.reason = "model violates an assertion";
    }
  }
  zolt_destroy_env(e);
  return out;
}

// The oracle's answer to one problem, each in a process of its own: z3
// and cvc5 answer non-linear problems far better outside incremental mode.
std::string oracle(const std::string& command, const char* logic, const std::string& body) {
  const std::string text =
      smt_test::run_solver_text(command, std::string("(set-logic ") + logic + ")\n" + body + "(check-sat)\n");
  for (const char* a : {"unsat", "sat", "unknown"}) {
    if (text.compare(0, std::string(a).size(), a) == 0) {
      return a;
    }
  }
  return "unknown";
}

const char* const kOracles[] = {"z3 -smt2 -t:2000", "cvc5 --lang smt2 --tlimit=2000"};

// A family and a group of its seeds: four seeds to a test case, so that
// each stays short (an oracle that cannot decide a query spends its whole
// limit on it).
struct NaGroup {
  NaFamily family;
  uint32_t first;
  uint32_t last;
};

void PrintTo(const NaGroup& g, std::ostream* os) { *os << g.family.name << " seeds " << g.first << " to " << g.last; }

std::vector<NaGroup> na_groups() {
  std::vector<NaGroup> out;
  for (const NaFamily& fam : na_families()) {
    for (uint32_t first = 1; first <= seeds(); first += 4) {
      out.push_back({fam, first, std::min(seeds(), first + 3)});
    }
  }
  return out;
}

class NaDiff : public ::testing::TestWithParam<NaGroup> {};

TEST_P(NaDiff, AgreesWithOraclesAndModelsHoldExactly) {
  const NaFamily& fam = GetParam().family;
  int answered = 0;
  int unknowns = 0;
  int queries = 0;
  int skipped = 0;  // the oracle said unknown or was stopped at its limit
  for (uint32_t seed = GetParam().first; seed <= GetParam().last; ++seed) {
    const NaProblem p = fam.gen(seed, 1);
    const std::string id = std::string(fam.name) + " seed " + std::to_string(seed);
    const Outcome o = solve(p, 500);
    EXPECT_TRUE(o.model_ok) << id << ": " << o.reason << "\n" << p.script() << o.values;
    if (o.result == ZOLT_UNKNOWN) {
      ++unknowns;
      continue;
    }
    ++answered;
    for (const char* cmd : kOracles) {
      const std::string truth = oracle(cmd, fam.logic, p.script());
      ++queries;
      skipped += truth == "unknown";
      if (truth != "unknown") {
        EXPECT_EQ(truth, o.result == ZOLT_SAT ? "sat" : "unsat") << cmd << " on " << id << "\n" << p.script();
      }
      if (o.result == ZOLT_SAT && o.model_ok) {
        ++queries;
        const std::string model = oracle(cmd, fam.logic, p.script() + o.values);
        skipped += model == "unknown";
        EXPECT_NE(model, "unsat") << cmd << " on the model of " << id;
      }
    }
  }
  std::printf("%s: %d answered, %d unknown, %d oracle queries (%d skipped: no answer)\n", fam.name, answered, unknowns,
              queries, skipped);
}

INSTANTIATE_TEST_SUITE_P(Families, NaDiff, ::testing::ValuesIn(na_groups()),
                         [](const ::testing::TestParamInfo<NaGroup>& i) {
                           std::string n = i.param.family.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n + "_seeds_" + std::to_string(i.param.first) + "_to_" + std::to_string(i.param.last);
                         });

}  // namespace
