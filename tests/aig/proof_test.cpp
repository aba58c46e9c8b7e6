// Proof certificates of the AIG engines: the invariant and k-liveness
// checkers with their messages and refusals, their SMT-LIB 2 scripts
// confirmed by z3 and cvc5, mutated certificates refused by both, and the
// certificate requests of the flat interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "aig/brenlox.h"
#include "aig/ic3.h"
#include "aig/invreduce.h"
#include "aig/proof.h"
#include "aig/seqsimpl.h"
#include "aig_models.h"
#include "smt/solver_process.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Certificate;
using brenlox::InvarProofChecker;
using brenlox::KLiveProofChecker;
using brenlox::Model;
using brenlox::Options;
using brenlox::ProofChecker;
using brenlox::Prover;

// The certificate literal of AIGER literal l in the model.
Aig lit_of(Model& m, int l) {
  const Aig v = m.aigmgr()->aig_var(l / 2);
  return (l & 1) != 0 ? AigManager::aig_not(v) : v;
}

Certificate certificate(Model& m, const std::vector<std::vector<int>>& clauses) {
  Certificate c;
  for (const auto& cl : clauses) {
    c.emplace_back();
    for (const int l : cl) c.back().push_back(lit_of(m, l));
  }
  return c;
}

// Whether the check passed, with what it printed.
bool checks(ProofChecker& pc, Model& m, const Certificate& c, int verb, std::string* out = nullptr, int prop = 0) {
  Options o;
  o.verb = verb;
  testing::internal::CaptureStdout();
  bool ok = true;
  try {
    pc.check(o, &m, prop, c);
  } catch (const ProofChecker::invalid&) {
    ok = false;
  }
  const std::string text = testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = text;
  return ok;
}

std::string script(ProofChecker& pc, Model& m, const Certificate& c, int prop = 0) {
  std::ostringstream s;
  pc.dump_smt2(s, Options(), &m, prop, c);
  return s.str();
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What an outside solver says of a script: true when every obligation is
// unsat, false when one is sat; the test fails on any other answer.
bool oracle_valid(const char* command, const std::string& text) {
  const int obligations = count(text, "(check-sat-assuming");
  const std::vector<std::string> lines = smt_test::run_solver_lines(command, text);
  int unsat = 0, sat = 0;
  for (const std::string& l : lines) {
    if (l == "unsat") {
      ++unsat;
    } else if (l == "sat") {
      ++sat;
    } else {
      ADD_FAILURE() << command << ": " << l;
    }
  }
  EXPECT_EQ(unsat + sat, obligations) << command;
  return sat == 0 && unsat == obligations;
}

const char* const kOracles[] = {"z3 -smt2", "cvc5 --lang smt2 --incremental"};

bool oracles_installed() { return access("/usr/bin/z3", X_OK) == 0 && access("/usr/bin/cvc5", X_OK) == 0; }

// Latch 2 stays 0 (next itself), latch 4 follows it; property 0: latch 4
// never holds; property 1: the constant true.
std::unique_ptr<Model> stuck_model() {
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, 2, 0, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_bad(a, 4, nullptr);
  aiger_add_bad(a, 0, nullptr);
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

TEST(InvarProofCheckerTest, ObligationsStopAtTheFirstFailure) {
  auto m = stuck_model();
  InvarProofChecker pc(nullptr);
  const int32_t next_var = m->next_var();
  // Each row: certificate, property, whether it passes, what is printed.
  const std::string head = "checking invariant proof\n", o1 = "checking init -> inv\n",
                    o2 = "checking inv & trans -> X inv\n", o3 = "checking inv -> prop\n";
  const struct {
    std::vector<std::vector<int>> clauses;
    int prop;
    bool valid;
    std::string printed;
  } cases[] = {
      {{{3}, {5}}, 0, true, head + o1 + o2 + o3},
      // No clause: true holds initially and is inductive; it implies only
      // a property that holds everywhere.
      {{}, 0, false, head + o1 + o2 + o3},
      {{}, 1, true, head + o1 + o2 + o3},
      // An empty clause is false: the initial states fall outside.
      {{{}}, 0, false, head + o1},
      // Not inductive: from latch 2 set, latch 4 follows.
      {{{5}}, 0, false, head + o1 + o2},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(checks(pc, *m, certificate(*m, c.clauses), 1, &out, c.prop), c.valid);
    EXPECT_EQ(out, c.printed);
    EXPECT_EQ(m->next_var(), next_var);
  }
  std::string quiet;
  EXPECT_TRUE(checks(pc, *m, certificate(*m, {{3}, {5}}), 0, &quiet));
  EXPECT_EQ(quiet, "");
  ASSERT_EQ(pc.get_stats().size(), 1u);
  EXPECT_EQ(pc.get_stats()[0].first, "proof_check_time");
  // A literal that names a gate is no certificate literal.
  Certificate gate{{m->aigmgr()->aig_and(lit_of(*m, 2), lit_of(*m, 4))}};
  EXPECT_THROW(pc.check(Options(), m.get(), 0, gate), Prover::error);
}

TEST(InvarProofCheckerTest, ScriptsOfTheSmallestModels) {
  // No input, no latch, a bad output that never holds.
  aiger* a = aiger_init();
  aiger_add_bad(a, 0, nullptr);
  auto empty = load_model(a);
  aiger_reset(a);
  InvarProofChecker pc(nullptr);
  const std::string s = script(pc, *empty, {});
  EXPECT_EQ(s.rfind("(set-logic ALL)\n;; initial states\n", 0), 0u) << s;
  EXPECT_NE(s.find("(define-fun prop () Bool true)\n"), std::string::npos) << s;
  EXPECT_NE(s.find("(define-fun simpl-inv () Bool true)\n"), std::string::npos) << s;
  EXPECT_EQ(count(s, "(check-sat-assuming"), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(s.find("(check-sat-assuming (proof-obligation-" + std::to_string(i) + "))"), std::string::npos);
  }
  EXPECT_EQ(s.find("proof-obligation-3"), std::string::npos);

  auto m = stuck_model();
  const Certificate c = certificate(*m, {{3}, {5}});
  const std::string t = script(pc, *m, c);
  // Latches by their names, the invariant over them; a constant-false
  // property as the negation of true.
  EXPECT_NE(t.find("(declare-const l1 Bool)\n(declare-const l1.next Bool)\n(declare-const l2 Bool)\n"),
            std::string::npos)
      << t;
  EXPECT_NE(script(pc, *m, certificate(*m, {{3}})).find("(define-fun inv () Bool (not l1))\n"), std::string::npos);
  EXPECT_EQ(t, script(pc, *m, c));
  if (!oracles_installed()) GTEST_SKIP() << "z3 or cvc5 missing";
  for (const char* o : kOracles) {
    EXPECT_TRUE(oracle_valid(o, t)) << o;
    EXPECT_FALSE(oracle_valid(o, script(pc, *m, certificate(*m, {{5}})))) << o;
    EXPECT_TRUE(oracle_valid(o, s)) << o;
  }
}

// The invariant of a proved safety property read back through the flat
// interface, over the loaded model.
struct SafetyRun {
  int result = -1;
  std::vector<std::vector<int>> clauses;
  int check = -1;
  std::string script;
  std::string printed;
};

SafetyRun run_flat(aiger* a, const std::vector<std::pair<const char*, const char*>>& opts, const TeldTempDir& dir,
                   int verb = 0) {
  SafetyRun run;
  brenlox_prover* h = brenlox_new();
  EXPECT_EQ(brenlox_init(h, a), 0);
  for (const auto& [n, v] : opts) EXPECT_EQ(brenlox_setopt(h, n, v), 0) << n;
  run.result = brenlox_prove(h, 0);
  if (run.result == 0) {
    if (int* w = brenlox_witness(h)) {
      for (std::size_t i = 0; w[i] != 0; ++i) {
        run.clauses.emplace_back();
        for (; w[i] != 0; ++i) run.clauses.back().push_back(w[i]);
      }
      brenlox_free(w);
    }
    const std::string path = dir.file("cert.smt2");
    EXPECT_EQ(brenlox_dump_check_witness(h, path.c_str()), 0) << brenlox_last_error_message(h);
    std::ifstream in(path);
    run.script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    brenlox_setopt(h, "-verb", std::to_string(verb).c_str());
    testing::internal::CaptureStdout();
    run.check = brenlox_check_witness(h);
    run.printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(run.check, -1) << brenlox_last_error_message(h);
  }
  brenlox_delete(h);
  return run;
}

// One random safety model: its certificate passes the check and both
// oracles; mutations (a clause dropped, a literal flipped) give the same
// verdict from the checker and from both oracles. Returns the number of
// mutations refused.
int check_mutations(aiger* a, const std::vector<std::vector<int>>& clauses, int& agreed) {
  auto m = load_model(a);
  InvarProofChecker pc(nullptr);
  int refused = 0;
  std::vector<std::vector<std::vector<int>>> mutants;
  if (!clauses.empty()) {
    auto dropped = clauses;
    dropped.erase(dropped.begin() + long(clauses.size() / 2));
    mutants.push_back(dropped);
    auto flipped = clauses;
    flipped.back().back() ^= 1;
    mutants.push_back(flipped);
  }
  for (const auto& mu : mutants) {
    const Certificate c = certificate(*m, mu);
    const bool sat_check = checks(pc, *m, c, 0);
    const std::string s = script(pc, *m, c);
    for (const char* o : kOracles) {
      const bool v = oracle_valid(o, s);
      EXPECT_EQ(v, sat_check) << o << "\n" << s;
      agreed += v == sat_check ? 1 : 0;
    }
    refused += sat_check ? 0 : 1;
  }
  return refused;
}

TEST(CertificateTest, SafetyProofsPassTheCheckerAndBothOracles) {
  if (!oracles_installed()) GTEST_SKIP() << "z3 or cvc5 missing";
  TeldTempDir dir("teld_aig_cert");
  int proofs = 0, refused = 0, agreed = 0, scripts = 0;
  // Plain runs, and runs whose simplification and temporal decomposition
  // add their obligations.
  const std::vector<std::vector<std::pair<const char*, const char*>>> variants = {
      {{"-a", "ic3"}},
      {{"-a", "ic3"}, {"-simpl", "1"}, {"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}},
  };
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 30; ++i) {
      aiger* a = aig_test::random_model_circuit(rng);
      for (std::size_t v = 0; v < variants.size(); ++v) {
        const SafetyRun run = run_flat(a, variants[v], dir);
        if (run.result != 0) continue;
        ++proofs;
        EXPECT_EQ(run.check, 1) << "seed " << seed << " circuit " << i << " variant " << v;
        for (const char* o : kOracles) {
          EXPECT_TRUE(oracle_valid(o, run.script)) << o << "\n" << run.script;
          ++scripts;
        }
        if (v == 0) refused += check_mutations(a, run.clauses, agreed);
      }
      aiger_reset(a);
    }
  }
  std::printf("%d safety proofs checked, %d scripts unsat for every obligation, %d mutants refused, %d oracle "
              "verdicts on mutants agreed\n",
              proofs, scripts, refused, agreed);
  EXPECT_GT(proofs, 10);
  EXPECT_GT(refused, 0);
}

TEST(CertificateTest, DecompositionObligationsAreNamedByTheirDepth) {
  TeldTempDir dir("teld_aig_cert");
  // A 3-bit counter that counts always and never reaches 7 within a wrap
  // at 5: the first two steps are cut off and checked by the chain.
  aiger* a = aig_test::counter_circuit(3, 7, false, 5);
  const SafetyRun run = run_flat(a, {{"-a", "ic3"}, {"-simpl", "1"}, {"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}}, dir, 1);
  aiger_reset(a);
  ASSERT_EQ(run.result, 0);
  EXPECT_EQ(run.check, 1);
  EXPECT_NE(run.printed.find("checking init & /\\_{k=0}^1 X^k trans -> /\\_{k=0}^2 X^k prop\n"), std::string::npos)
      << run.printed;
  EXPECT_NE(run.printed.find("checking init & /\\_{k=0}^1 X^k trans -> X^2 inv\n"), std::string::npos);
  EXPECT_NE(run.printed.find("checking simpl_ind_invar & trans -> X simpl_ind_invar\n"), std::string::npos);
}

}  // namespace
