// Generated problems over exp, sin and pi (exp growth, sine envelopes, zeros
// of sin near pi, exp with products) solved through the flat interface and
// by cvc5: no answer may be the opposite of cvc5's (unknowns are counted
// apart), and every satisfiable answer's constraints must hold at the model
// point of the last sat check, evaluated with MPFR intervals at 512 bits
// (exp, sin and pi at their true values there).
// TELD_NA_DIFF_SEEDS sets the number of seeds per family (default 8).

#include "mpfr_interval.h"
#include "nta_generators.h"
#include "smt/api/environment.h"
#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/dpll/theorymanager.h"
#include "smt/solver_process.h"
#include "smt/theory/na/nasolverinterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace nta_gen;

unsigned seeds() {
  const char* s = std::getenv("TELD_NA_DIFF_SEEDS");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : 8;
}

struct Deadline {
  std::chrono::steady_clock::time_point end;
  static int test(void* d) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(d)->end ? 1 : 0; }
};

// The truth of a formula with and, or, not over atoms.
na_mpfr::Truth truth(zolt::TermManager* m, na_mpfr::Evaluator& ev, const zolt::Term_* f) {
  using na_mpfr::Truth;
  const zolt::SymbolTag::tag tag = m->get_tag(f->get_symbol());
  if (tag == zolt::SymbolTag::NOT) {
    const Truth t = truth(m, ev, (*f)[0]);
    return t == Truth::Open ? t : t == Truth::True ? Truth::False : Truth::True;
  }
  if (tag == zolt::SymbolTag::AND || tag == zolt::SymbolTag::OR) {
    const bool is_and = tag == zolt::SymbolTag::AND;
    bool open = false;
    for (const zolt::Term_* c : *f) {
      const Truth t = truth(m, ev, c);
      if (t == (is_and ? Truth::False : Truth::True)) {
        return t;
      }
      open = open || t == Truth::Open;
    }
    return open ? Truth::Open : is_and ? Truth::True : Truth::False;
  }
  return ev.atom(f);
}

// A family and a group of its seeds: two seeds to a test case, so that
// each stays short (a check that finds no answer takes its whole second,
// and cvc5 as long).
struct NtaGroup {
  TransFamily family;
  uint32_t first;
  uint32_t last;
};

void PrintTo(const NtaGroup& g, std::ostream* os) { *os << g.family.name << " seeds " << g.first << " to " << g.last; }

std::vector<NtaGroup> nta_groups() {
  std::vector<NtaGroup> out;
  for (const TransFamily& fam : kFamilies) {
    for (uint32_t first = 1; first <= seeds(); first += 2) {
      out.push_back({fam, first, std::min(seeds(), first + 1)});
    }
  }
  return out;
}

class NtaDiff : public ::testing::TestWithParam<NtaGroup> {};

TEST_P(NtaDiff, AgreesWithCvc5AndSatPointsHoldUnderMpfr) {
  const TransFamily& fam = GetParam().family;
  int sat = 0, unsat = 0, unknown = 0, cvc5_answers = 0, verified = 0, unverified = 0;
  for (uint32_t seed = GetParam().first; seed <= GetParam().last; ++seed) {
    Gen g{std::mt19937(seed * 2654435761u + static_cast<uint32_t>(fam.name[0]))};
    const TransProblem p = fam.gen(g);
    const std::string id = std::string(fam.name) + " seed " + std::to_string(seed);
    zolt_config cfg = zolt_create_config();
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    Deadline d{std::chrono::steady_clock::now() + std::chrono::milliseconds(1000)};
    zolt_set_termination_test(e, &Deadline::test, &d);
    zolt_term f = zolt_from_smtlib2(e, p.script("pi").c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(f)) << zolt_last_error_message(e) << "\n" << p.script("pi");
    ASSERT_EQ(zolt_assert_formula(e, f), 0) << zolt_last_error_message(e);
    const zolt_result r = zolt_solve(e);
    sat += r == ZOLT_SAT;
    unsat += r == ZOLT_UNSAT;
    unknown += r == ZOLT_UNKNOWN;
    if (r == ZOLT_SAT) {
      // The model point of the sat check that showed the model.
      zolt::TermManager* m = zolt::flat::tmgr(e);
      zolt::TheoryManager* tm = zolt::flat::rec(e)->instance->get_theory_manager();
      auto* na = dynamic_cast<zolt::NaSolverInterface*>(tm->solver(zolt::TheoryManager::NA));
      ASSERT_NE(na, nullptr);
      const auto& point = na->get_nta().get_sat_point();
      na_mpfr::Evaluator ev(m);
      bool complete = true;
      for (int i = 0; i < p.nvars; ++i) {
        const zolt::Term_* v = zolt::flat::T(zolt_from_string(e, ("t" + std::to_string(i)).c_str()));
        auto it = point.find(v);
        zolt::QNumber q;
        if (it == point.end() || !m->is_number(it->second->get_symbol(), &q)) {
          complete = false;
          continue;
        }
        ev.set(v, na_mpfr::of(q.to_mpq()));
      }
      // A variable that the checked constraints lost (substituted away, or
      // only in atoms the search left unassigned) leaves the point open.
      unverified += !complete;
      const na_mpfr::Truth t = truth(m, ev, zolt::flat::T(f));
      EXPECT_NE(t, na_mpfr::Truth::False) << id << ": the sat point violates the problem\n" << p.script("pi");
      verified += t == na_mpfr::Truth::True;
    }
    zolt_destroy_env(e);
    if (r == ZOLT_UNKNOWN) {
      continue;
    }
    const std::string out = smt_test::run_solver_text("cvc5 --lang smt2 --tlimit=1000",
                                                      "(set-logic QF_NRAT)\n" + p.script("real.pi") + "(check-sat)\n");
    const std::string answer = out.compare(0, 5, "unsat") == 0 ? "unsat" : out.compare(0, 3, "sat") == 0 ? "sat" : "";
    if (!answer.empty()) {
      ++cvc5_answers;
      EXPECT_EQ(answer, r == ZOLT_SAT ? "sat" : "unsat") << id << "\n" << p.script("real.pi");
    }
  }
  std::printf("%s: %d sat (%d verified, %d with a variable off the point), %d unsat, %d unknown; cvc5 answered %d\n",
              fam.name, sat, verified, unverified, unsat, unknown, cvc5_answers);
}

INSTANTIATE_TEST_SUITE_P(Families, NtaDiff, ::testing::ValuesIn(nta_groups()),
                         [](const ::testing::TestParamInfo<NtaGroup>& i) {
                           std::string n = i.param.family.name;
                           for (char& c : n) {
                             c = c == '-' ? '_' : c;
                           }
                           return n + "_seeds_" + std::to_string(i.param.first) + "_to_" + std::to_string(i.param.last);
                         });

}  // namespace
