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

#include "aig/front/brenlox.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/front/invreduce.h"
#include "aig/front/proof.h"
#include "aig/simplification/seqsimpl.h"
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

// Negates the last literal of the last clause that has one.
template <class Clauses>
bool flip_a_literal(Clauses& clauses) {
  for (auto it = clauses.rbegin(); it != clauses.rend(); ++it) {
    if (it->empty()) continue;
    it->back() ^= 1;
    return true;
  }
  return false;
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
    if (flip_a_literal(flipped)) mutants.push_back(flipped);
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
    for (int i = 0; i < 12; ++i) {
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
  std::printf(
      "%d safety proofs checked, %d scripts unsat for every obligation, %d mutants refused, %d oracle "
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
  const SafetyRun run =
      run_flat(a, {{"-a", "ic3"}, {"-simpl", "1"}, {"-simpl-td-min", "2"}, {"-simpl-td-factor", "101"}}, dir, 1);
  aiger_reset(a);
  ASSERT_EQ(run.result, 0);
  EXPECT_EQ(run.check, 1);
  EXPECT_NE(run.printed.find("checking init & /\\_{k=0}^1 X^k trans -> /\\_{k=0}^2 X^k prop\n"), std::string::npos)
      << run.printed;
  EXPECT_NE(run.printed.find("checking init & /\\_{k=0}^1 X^k trans -> X^2 inv\n"), std::string::npos);
  EXPECT_NE(run.printed.find("checking simpl_ind_invar & trans -> X simpl_ind_invar\n"), std::string::npos);
}

}  // namespace

namespace {

// A liveness proof of IC3 with k-liveness on a copy of the loaded model,
// as the flat interface makes it: the counter and the invariant imported
// into the loaded model's manager.
struct LiveProof {
  // The counter's latches are literals of the engine's model.
  std::unique_ptr<Model> engine = std::make_unique<Model>(nullptr);
  int answer = -1;
  brenlox::KLivenessCounter counter;
  Certificate invariant;
};

LiveProof prove_live(Model& loaded, const Options& o) {
  LiveProof p;
  Model& engine = *p.engine;
  loaded.copy_to(engine);
  brenlox::IC3 e(o, &engine, 0);
  p.answer = e.prove();
  if (p.answer != 1) return p;
  p.counter = e.get_klive_counter();
  EXPECT_TRUE(e.get_final_invariant(&p.invariant));
  AigManager::AigMap map;
  for (auto& c : p.invariant) {
    for (auto& l : c) l = loaded.aigmgr()->import(l, *engine.aigmgr(), map);
  }
  return p;
}

// The model of a circuit, its fairness constraints folded by the given
// encoding.
std::unique_ptr<Model> load_live(aiger* a, const Options& o) {
  auto m = std::make_unique<Model>(&o);
  EXPECT_TRUE(m->init_from_aiger(a));
  return m;
}

TEST(KLiveProofCheckerTest, LivenessProofsPassAndMutantsFailAlike) {
  const bool oracles = oracles_installed();
  int proofs = 0, passed = 0, mutants = 0, refused = 0, agreed = 0, unordered = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 14; ++i) {
      aiger* a = aig_test::random_live_circuit(rng);
      // The ordered folding of several fairness constraints, whose seen
      // latches fill up in the order the checker counts them, and the
      // default one, whose certificates the checker may refuse but must
      // judge as the oracles do.
      for (const int encoding : {2, 0}) {
        Options lo;
        lo.live_single_fairness_encoding = encoding;
        auto m = load_live(a, lo);
        Options o;
        o.ic3_klive_max = 8;
        const LiveProof p = prove_live(*m, o);
        if (p.answer != 1) continue;
        const std::size_t nf = m->properties()[0].get_fairness()->size();
        KLiveProofChecker pc(p.counter, nullptr, nullptr);
        std::string printed;
        const bool ok = checks(pc, *m, p.invariant, 1, &printed);
        if (encoding == 2 || nf == 1) {
          ++proofs;
          passed += ok ? 1 : 0;
          EXPECT_TRUE(ok) << "seed " << seed << " circuit " << i << " K " << p.counter.count << "\n" << printed;
        } else {
          unordered += ok ? 0 : 1;
        }
        if (oracles) {
          for (const char* or_ : kOracles) EXPECT_EQ(oracle_valid(or_, script(pc, *m, p.invariant)), ok) << or_;
        }
        if (encoding != 2) continue;
        // K lowered, a clause dropped, a literal flipped.
        std::vector<std::pair<brenlox::KLivenessCounter, Certificate>> mu;
        if (p.counter.count > 0) {
          brenlox::KLivenessCounter lower = p.counter;
          --lower.count;
          mu.emplace_back(lower, p.invariant);
        }
        if (!p.invariant.empty()) {
          Certificate dropped = p.invariant;
          dropped.erase(dropped.begin());
          mu.emplace_back(p.counter, dropped);
          Certificate flipped = p.invariant;
          if (flip_a_literal(flipped)) mu.emplace_back(p.counter, flipped);
        }
        for (const auto& [counter, inv] : mu) {
          KLiveProofChecker mc(counter, nullptr, nullptr);
          const bool v = checks(mc, *m, inv, 0);
          ++mutants;
          refused += v ? 0 : 1;
          if (!oracles) continue;
          const std::string s = script(mc, *m, inv);
          for (const char* or_ : kOracles) {
            const bool ov = oracle_valid(or_, s);
            EXPECT_EQ(ov, v) << or_;
            agreed += ov == v ? 1 : 0;
          }
        }
      }
      aiger_reset(a);
    }
  }
  std::printf(
      "%d of %d k-liveness proofs checked (%d more of the unordered folding refused), %d of %d mutants "
      "refused, %d oracle verdicts on mutants agreed\n",
      passed, proofs, unordered, refused, mutants, agreed);
  EXPECT_GT(proofs, 5);
  EXPECT_GT(refused, 0);
}

// A latch that toggles, fair once low and once high: a fair lasso exists.
// The certificate below follows the two constraints round by round but
// lets the state in which both were seen go anywhere: the step after it
// must count the event whatever holds there, so the certificate fails.
TEST(KLiveProofCheckerTest, TheRoundClosesWhateverHoldsAfterIt) {
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, 3, 0, nullptr);
  const unsigned js[] = {3, 2};
  aiger_add_justice(a, 2, js, nullptr);
  auto m = load_model(a);
  aiger_reset(a);
  const brenlox::FairnessList& f = *m->properties()[0].get_fairness();
  ASSERT_EQ(f.size(), 2u);
  const Aig y = lit_of(*m, 2), s0 = f[0].second, s1 = f[1].second;
  ASSERT_EQ(f[0].first, AigManager::aig_not(y));
  // inv[0][0] = !y, inv[0][1] = y, inv[0][2] = !y.
  const Certificate c = {{s0, AigManager::aig_not(y)},
                         {AigManager::aig_not(s0), s1, y},
                         {AigManager::aig_not(s0), AigManager::aig_not(s1), AigManager::aig_not(y)}};
  KLiveProofChecker pc(brenlox::KLivenessCounter{}, nullptr, nullptr);
  std::string printed;
  EXPECT_FALSE(checks(pc, *m, c, 1, &printed));
  EXPECT_EQ(printed,
            "checking k-liveness proof with bound 0 and 2 fairness constraints\n"
            "checking init -> inv[0][0]\n"
            "checking inv[0][0] & trans & !fair[1] -> X inv[0][0]\n"
            "checking inv[0][0] & trans & fair[1] -> X inv[0][1]\n"
            "checking inv[0][1] & trans & !fair[2] -> X inv[0][1]\n"
            "checking inv[0][1] & trans & fair[2] -> X inv[0][2]\n"
            "checking inv[0][2] & trans -> false\n");
  if (!oracles_installed()) return;
  for (const char* o : kOracles) EXPECT_FALSE(oracle_valid(o, script(pc, *m, c))) << o;
}

}  // namespace

namespace {

// A handle with a circuit loaded and options set, proving property 0.
struct FlatRun {
  FlatRun(aiger* a, const std::vector<std::pair<const char*, const char*>>& opts) : h(brenlox_new()) {
    EXPECT_EQ(brenlox_init(h, a), 0);
    for (const auto& [n, v] : opts) EXPECT_EQ(brenlox_setopt(h, n, v), 0) << n;
    result = brenlox_prove(h, 0);
  }
  ~FlatRun() { brenlox_delete(h); }
  FlatRun(const FlatRun&) = delete;
  FlatRun& operator=(const FlatRun&) = delete;
  std::string error() const { return brenlox_last_error_message(h); }
  std::vector<std::string> stat_names() const {
    std::vector<std::string> names;
    char** st = brenlox_stats(h);
    for (std::size_t i = 0; st != nullptr && st[i] != nullptr; i += 2) {
      names.push_back(st[i]);
      brenlox_free(st[i]);
      brenlox_free(st[i + 1]);
    }
    brenlox_free(st);
    return names;
  }
  brenlox_prover* h;
  int result;
};

int count_of(const std::vector<std::string>& v, const std::string& s) { return int(std::count(v.begin(), v.end(), s)); }

TEST(CertificateRequestTest, RequestsRefusedWithTheirReasons) {
  EXPECT_EQ(brenlox_check_witness(nullptr), -1);
  EXPECT_EQ(brenlox_dump_check_witness(nullptr, "x"), -1);
  // Latch 2 stays 0, latch 4 follows it, bad is latch 4: holds.
  aiger* holds = aiger_init();
  aiger_add_latch(holds, 2, 2, 0, nullptr);
  aiger_add_latch(holds, 4, 2, 0, nullptr);
  aiger_add_bad(holds, 4, nullptr);
  const unsigned j = 4;
  aiger_add_justice(holds, 1, &j, nullptr);
  aiger* fails = aig_test::counter_circuit(3, 5, false);
  const struct {
    aiger* circuit;
    std::vector<std::pair<const char*, const char*>> opts;
    unsigned prop;
    int result;
    const char* error;
  } cases[] = {
      {fails, {{"-a", "ic3"}}, 0, 1, "counterexample checking has not been implemented yet"},
      {holds, {{"-a", "bmc"}, {"-k", "3"}}, 0, 2, "invalid prover state"},
      {holds, {{"-a", "ind"}}, 0, 0, "error computing witness"},
      // Liveness to safety gives no invariant of the liveness property.
      {holds, {{"-a", "l2s-ic3"}}, 1, 0, "error computing witness"},
  };
  for (const auto& c : cases) {
    brenlox_prover* h = brenlox_new();
    ASSERT_EQ(brenlox_init(h, c.circuit), 0);
    for (const auto& [n, v] : c.opts) ASSERT_EQ(brenlox_setopt(h, n, v), 0);
    ASSERT_EQ(brenlox_prove(h, c.prop), c.result) << c.error;
    EXPECT_EQ(brenlox_check_witness(h), -1);
    EXPECT_EQ(std::string(brenlox_last_error_message(h)), c.error);
    EXPECT_EQ(brenlox_dump_check_witness(h, "/nonexistent/never-written.smt2"), -1);
    EXPECT_EQ(std::string(brenlox_last_error_message(h)), c.error);
    brenlox_delete(h);
  }
  aiger_reset(holds);
  aiger_reset(fails);
}

TEST(CertificateRequestTest, ChecksScriptsAndTheFilesTheyGoTo) {
  TeldTempDir dir("teld_aig_cert");
  aiger* a = aig_test::counter_circuit(3, 7, false, 5);
  {
    FlatRun r(a, {{"-a", "ic3"}});
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(brenlox_dump_check_witness(r.h, nullptr), -1);
    EXPECT_EQ(brenlox_check_witness(r.h), 1);
    EXPECT_EQ(count_of(r.stat_names(), "proof_check_time"), 1);
    const std::string path = dir.file("cert.smt2");
    EXPECT_EQ(brenlox_dump_check_witness(r.h, path.c_str()), 0);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("(set-logic ALL)\n", 0), 0u);
    // The second request's checker replaces the first one.
    EXPECT_EQ(count_of(r.stat_names(), "proof_check_time"), 1);
    // A symbolic link is not followed: its target keeps its text.
    const std::string target = dir.file("target.txt"), link = dir.file("link.smt2");
    std::ofstream(target) << "keep\n";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(brenlox_dump_check_witness(r.h, link.c_str()), -1);
    EXPECT_NE(r.error().find("cannot write the certificate file"), std::string::npos) << r.error();
    std::ifstream kept(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // A directory that does not exist: an error, never the 0 of a file.
    EXPECT_EQ(brenlox_dump_check_witness(r.h, dir.file("none/cert.smt2").c_str()), -1);
    EXPECT_NE(r.error().find("cannot write the certificate file"), std::string::npos);
    // Nothing is left beside the target.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().empty() ? 0 : 1;
    EXPECT_EQ(entries, 3);
  }
  {
    // Invariant reduction runs on the witness and on the certificate.
    FlatRun r(a, {{"-a", "ic3"}, {"-reduce-inv", "1"}});
    ASSERT_EQ(r.result, 0) << r.error();
    int* w = brenlox_witness(r.h);
    EXPECT_NE(w, nullptr);
    brenlox_free(w);
    EXPECT_EQ(count_of(r.stat_names(), "invariant_reduced_size"), 1);
    EXPECT_EQ(brenlox_check_witness(r.h), 1) << r.error();
  }
  aiger_reset(a);
}

TEST(KLiveProofCheckerTest, RefusalsAndStatistics) {
  // A liveness property without fairness constraint: refused before any
  // obligation, nothing printed.
  auto m = stuck_model();
  m->add_aiger_property(lit_of(*m, 4), brenlox::Property::LIVE);
  KLiveProofChecker pc(brenlox::KLivenessCounter{}, nullptr, nullptr);
  EXPECT_TRUE(pc.get_stats().empty());
  Options o;
  o.verb = 1;
  testing::internal::CaptureStdout();
  EXPECT_THROW(pc.check(o, m.get(), 2, {}), Prover::error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::ostringstream s;
  EXPECT_THROW(pc.dump_smt2(s, o, m.get(), 2, {}), Prover::error);
  EXPECT_EQ(s.str(), "");
  // Only a script written: only its time.
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, 2, 0, nullptr);
  const unsigned j = 2;
  aiger_add_justice(a, 1, &j, nullptr);
  auto live = load_model(a);
  aiger_reset(a);
  KLiveProofChecker dumped(brenlox::KLivenessCounter{}, nullptr, nullptr);
  const std::string text = script(dumped, *live, {{lit_of(*live, 3)}});
  ASSERT_EQ(dumped.get_stats().size(), 1u);
  EXPECT_EQ(dumped.get_stats()[0].first, "proof_dump_time");
  // Bound 0, one fairness constraint: start, stay, advance, closing.
  EXPECT_EQ(count(text, "(check-sat-assuming"), 4);
  EXPECT_NE(text.find("(define-fun |fair[0]| () Bool l1)\n"), std::string::npos) << text;
  EXPECT_TRUE(checks(dumped, *live, {{lit_of(*live, 3)}}, 0));
  ASSERT_EQ(dumped.get_stats().size(), 2u);
  EXPECT_EQ(dumped.get_stats()[0].first, "proof_check_time");
}

}  // namespace

namespace {

// Input 2; latch 4 from 0, set by the input and never cleared; fair when
// the input holds while the latch is low, so at most once: the liveness
// property holds, and the latch is a stabilising constraint.
TEST(KLiveProofCheckerTest, StabilisingConstraintsAreProvedWithTheCertificate) {
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_and(a, 6, 3, 5);
  aiger_add_and(a, 8, 2, 5);
  aiger_add_latch(a, 4, 7, 0, nullptr);
  const unsigned j = 8;
  aiger_add_justice(a, 1, &j, nullptr);
  brenlox_prover* h = brenlox_new();
  ASSERT_EQ(brenlox_init(h, a), 0);
  aiger_reset(a);
  for (const auto& [n, v] : std::vector<std::pair<const char*, const char*>>{
           {"-a", "ic3"}, {"-simpl-live-extract", "1"}, {"-live-extract-encoding", "2"}}) {
    ASSERT_EQ(brenlox_setopt(h, n, v), 0);
  }
  ASSERT_EQ(brenlox_prove(h, 0), 0) << brenlox_last_error_message(h);
  brenlox_setopt(h, "-verb", "1");
  testing::internal::CaptureStdout();
  EXPECT_EQ(brenlox_check_witness(h), 1) << brenlox_last_error_message(h);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("checking stabilizing constraint 0 (monotonic)\n"), std::string::npos) << out;
  TeldTempDir dir("teld_aig_cert");
  const std::string path = dir.file("live.smt2");
  EXPECT_EQ(brenlox_dump_check_witness(h, path.c_str()), 0) << brenlox_last_error_message(h);
  brenlox_delete(h);
  if (!oracles_installed()) return;
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(";; fairness constraints\n"), std::string::npos);
  for (const char* o : kOracles) EXPECT_TRUE(oracle_valid(o, text)) << o;
}

}  // namespace
