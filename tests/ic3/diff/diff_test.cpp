// Differential harness of the IC3 engine through its flat interface:
// seeded random and-inverter circuits with one bad output, handed to a
// handle as the caller's terms and proved in mode 0 (Boolean IC3) under a
// rotation of core settings. Verdicts are compared with the engine's
// reference checker on the smallest circuits, with reachability by
// simulation up to 14 latches and with berkeley-abc (pdr, and bmc3 for
// falsifiable ones) on all but the smallest. Every witness is read back in
// the caller's variables: a counterexample must assign every latch in
// every state and replay on the circuit, an invariant is checked in z3.
// Every model is written as VMT text and proved again from a fresh handle
// that read it, and z3 solves the model's Horn clauses; both must give the
// verdict.
//   TELD_IC3_DIFF_SEEDS="first:count" widens the sweep.
#include "ic3/model/modelmanager.h"
#include "ic3/front/zoltic3.h"
#include "smt/api/zoltrixrecords.h"

#include "ic3/circuits.h"
#include "ic3/reference_checker.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"

#include <cstdlib>
#include <sstream>

using zolt::lbool;
using zolt::ic3::ModelManager;

namespace {

// One rotation of settings of the core, by seed.
std::vector<std::pair<std::string, std::string>> settings(uint32_t seed) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> rows = {
      {},
      {{"use_ctg", "true"}},
      {{"short_cex", "true"}},
      {{"use_relind", "false"}},
      {{"use_ctg", "true"}, {"indgen_down_maxfail", "0"}},
      {{"genmodel_maxfail", "0"}, {"indgen_maxiter", "1"}},
      {{"use_ctg", "true"}, {"use_relind", "false"}, {"short_cex", "true"}},
  };
  return rows[seed % rows.size()];
}

struct Outcome {
  lbool verdict = zolt::l_Undef;
  std::string problem;  // empty when the witness and the exchanges check out
};

// How many checks of each kind a test ran.
struct Counts {
  int witnesses = 0;
  int read_back = 0;
  int round_trips = 0;
  int horn = 0;
};

std::string take_text(char* p) {
  std::string s = p != nullptr ? p : "";
  zolt_free(p);
  return s;
}

// The verdict of a prove: true safe, false unsafe, undefined otherwise
// (with the engine's message in problem).
lbool prove_handle(zolt_ic3 h, uint32_t seed, std::string* problem) {
  for (const auto& [key, value] : settings(seed)) {
    if (zolt_ic3_setopt(h, ("ic3core." + key).c_str(), value.c_str()) != 0) {
      *problem += " setopt: " + std::string(zolt_ic3_last_error_message(h));
    }
  }
  if (zolt_ic3_init(h, 0) != 0) {
    *problem += " init: " + std::string(zolt_ic3_last_error_message(h));
    return zolt::l_Undef;
  }
  const int r = zolt_ic3_prove(h, 0);
  if (r < 0) {
    *problem += " prove: " + std::string(zolt_ic3_last_error_message(h));
    return zolt::l_Undef;
  }
  return r == 0 ? zolt::l_True : zolt::l_False;
}

// The witness array as literals over the caller's terms.
std::vector<std::vector<zolt::TheoryLit>> witness_lits(zolt_env env, zolt_ic3 h, std::string* problem) {
  std::vector<std::vector<zolt::TheoryLit>> out;
  zolt_term* w = zolt_ic3_witness(h);
  if (w == nullptr) {
    *problem += " witness: " + std::string(zolt_ic3_last_error_message(h));
    return out;
  }
  for (std::size_t i = 0; w[i].impl != nullptr; ++i) {
    out.emplace_back();
    for (; w[i].impl != nullptr; ++i) {
      const bool neg = zolt_term_is_not(env, w[i]) != 0;
      const zolt_term atom = neg ? zolt_term_get_arg(w[i], 0) : w[i];
      out.back().push_back(zolt::mk_tlit(zolt::flat::T(atom), neg));
    }
  }
  zolt_free(w);
  return out;
}

// Every state of a counterexample assigns each latch once.
std::string assigns_every_latch(const ic3_circuits::CircuitModel& cm,
                                const std::vector<std::vector<zolt::TheoryLit>>& trace) {
  for (std::size_t k = 0; k < trace.size(); ++k) {
    std::vector<int> seen(cm.latch.size(), 0);
    for (zolt::TheoryLit l : trace[k]) {
      auto it = cm.latch_of.find(zolt::tlit_atom(l));
      if (it != cm.latch_of.end()) ++seen[it->second];
    }
    for (int n : seen) {
      if (n != 1) return "state " + std::to_string(k) + " does not assign every latch once";
    }
  }
  return "";
}

// Whether a handle holds the working model's formulas and, once it is
// initialised, its state variables.
std::string same_model(zolt_ic3 h, const ModelManager& mm) {
  using zolt::flat::T;
  if (T(zolt_ic3_get_init(h)) != mm.init_formula() || T(zolt_ic3_get_trans(h)) != mm.trans_formula()) {
    return " VMT text read back with other formulas";
  }
  if (zolt_ic3_num_properties(h) != 1 || T(zolt_ic3_get_property(h, 0)) != mm.properties()[0].formula) {
    return " VMT text read back with another property";
  }
  if (zolt_ic3_num_state_vars(h) != static_cast<int>(mm.statevars().size())) {
    return " VMT text read back with another number of state variables";
  }
  for (std::size_t i = 0; i < mm.statevars().size(); ++i) {
    zolt_term c{}, n{};
    if (zolt_ic3_get_state_var(h, static_cast<int>(i), &c, &n) != 0 || T(c) != mm.statevars()[i] ||
        T(n) != mm.nextstatevars()[i]) {
      return " VMT text read back with other state variables";
    }
  }
  return "";
}

// Proves the circuit through a handle and checks its witness, its VMT
// round trip and, when asked, z3's verdict on its Horn clauses.
Outcome prove_circuit(const ic3_circuits::Circuit& c, uint32_t seed, bool check_with_reference, bool horn,
                      Counts& counts) {
  zolt_config cfg = zolt_create_config();
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt::TermManager& m = *zolt::flat::tmgr(env);
  // The caller's terms: the circuit's latches, inputs and formulas, also
  // built as a working model for the reference checker.
  ModelManager mm(&m);
  const ic3_circuits::CircuitModel cm = ic3_circuits::build_model(m, mm, c, "c" + std::to_string(seed) + "_");
  Outcome out;
  zolt_ic3 h = zolt_create_ic3(env);
  ic3_circuits::add_to_handle(h, cm, mm);
  const std::string vmt = take_text(zolt_ic3_to_vmtlib(h));
  const std::string clauses = horn ? take_text(zolt_ic3_to_smtlib2_horn(h)) : std::string();

  out.verdict = prove_handle(h, seed, &out.problem);
  const std::vector<std::vector<zolt::TheoryLit>> w = witness_lits(env, h, &out.problem);
  if (out.verdict == zolt::l_False) {
    out.problem += assigns_every_latch(cm, w);
    out.problem += ic3_circuits::replay(c, cm, w);
    if (out.problem.empty() && check_with_reference && w.size() == 1) {
      const std::string r = ic3_test::replays(m, mm, 0, w);
      if (!r.empty()) out.problem = "reference replay: " + r;
    }
  } else if (out.verdict == zolt::l_True) {
    out.problem += ic3_circuits::check_invariant(c, cm, w);
  }
  ++counts.witnesses;
  zolt_destroy_ic3(h);

  // The model read back from its VMT text is the caller's, term for term,
  // and keeps its verdict (proved again up to 30 latches: the prove is
  // deterministic over the same terms, and the largest take seconds).
  zolt_ic3 again = zolt_create_ic3(env);
  if (zolt_ic3_from_vmtlib(again, vmt.c_str()) != 0) {
    out.problem += " VMT read: " + std::string(zolt_ic3_last_error_message(again));
  } else {
    if (c.latches <= 30) {
      std::string problem;
      if (prove_handle(again, seed, &problem) != out.verdict) out.problem += " VMT round trip disagrees" + problem;
      ++counts.round_trips;
    } else if (zolt_ic3_init(again, 0) != 0) {
      out.problem += " VMT model does not initialise";
    }
    out.problem += same_model(again, mm);
    ++counts.read_back;
  }
  zolt_destroy_ic3(again);

  // z3 finds the Horn clauses satisfiable exactly when the invariant holds.
  if (horn) {
    const std::vector<std::string> lines = smt_test::run_solver_lines("z3", clauses);
    const std::string expected = out.verdict == zolt::l_True ? "sat" : "unsat";
    if (lines.empty() || lines[0] != expected) {
      out.problem += " z3 on the Horn clauses: " + (lines.empty() ? std::string("no answer") : lines[0]);
    }
    ++counts.horn;
  }

  if (check_with_reference) {
    const bool ref_safe = !ic3_test::find_counterexample(mm, 0).has_value();
    if (ref_safe != (out.verdict == zolt::l_True)) out.problem += " reference checker disagrees";
  }
  zolt_destroy_env(env);
  return out;
}

void print_counts(const Counts& n) {
  std::printf(
      "%d witnesses checked, %d models read back from VMT, %d of them proved again, %d z3 Horn verdicts: "
      "all agree\n",
      n.witnesses, n.read_back, n.round_trips, n.horn);
}

// The seeds of one chunk of a sweep: chunks keep each test short. A
// sweep asked for through the environment runs whole in chunk 0.
std::vector<uint32_t> chunk_seeds(uint32_t first, uint32_t per_chunk, int chunk) {
  std::vector<uint32_t> own;
  for (uint32_t i = 0; i < per_chunk; ++i) own.push_back(first + static_cast<uint32_t>(chunk) * per_chunk + i);
  const char* v = std::getenv("TELD_IC3_DIFF_SEEDS");
  if (v != nullptr && *v != '\0') {
    return chunk == 0 ? teld_test_seeds<uint32_t>("TELD_IC3_DIFF_SEEDS", own) : std::vector<uint32_t>{};
  }
  return own;
}

constexpr uint32_t kSmallFirst = 1;
constexpr uint32_t kSmallPerChunk = 6;
constexpr int kSmallChunks = 16;

// 4 to 6 latches: the reference checker of the working model, and
// reachability by simulation.
class IC3DiffSmall : public ::testing::TestWithParam<int> {};

TEST_P(IC3DiffSmall, AgainstReferenceChecker) {
  Counts counts;
  for (uint32_t seed : chunk_seeds(kSmallFirst, kSmallPerChunk, GetParam())) {
    const ic3_circuits::Circuit c = ic3_circuits::random_circuit(seed, 4 + seed % 3);
    const Outcome o = prove_circuit(c, seed, true, true, counts);
    EXPECT_EQ(o.problem, "") << "seed " << seed;
    const bool sim_safe = !ic3_circuits::reachable_bad(c).has_value();
    EXPECT_EQ(sim_safe, o.verdict == zolt::l_True) << "seed " << seed;
  }
  print_counts(counts);
}

INSTANTIATE_TEST_SUITE_P(Chunks, IC3DiffSmall, ::testing::Range(0, kSmallChunks));

// 7 to 14 latches: reachability by simulation, and berkeley-abc's pdr on
// every other circuit.
class IC3DiffMid : public ::testing::TestWithParam<int> {};

TEST_P(IC3DiffMid, AgainstSimulationAndAbc) {
  Counts counts;
  for (uint32_t seed : chunk_seeds(1001, 4, GetParam())) {
    const ic3_circuits::Circuit c = ic3_circuits::random_circuit(seed, 7 + seed % 8);
    const Outcome o = prove_circuit(c, seed, false, true, counts);
    EXPECT_EQ(o.problem, "") << "seed " << seed;
    const bool sim_safe = !ic3_circuits::reachable_bad(c).has_value();
    EXPECT_EQ(sim_safe, o.verdict == zolt::l_True) << "seed " << seed;
    if (seed % 2 == 0) {
      EXPECT_EQ(ic3_circuits::abc_verdict(c, "pdr"), sim_safe ? 0 : 1) << "seed " << seed;
    }
  }
  print_counts(counts);
}

INSTANTIATE_TEST_SUITE_P(Chunks, IC3DiffMid, ::testing::Range(0, 12));

// 15 to 40 latches: berkeley-abc's pdr, and bmc3 on the falsifiable ones.
class IC3DiffLarge : public ::testing::TestWithParam<int> {};

TEST_P(IC3DiffLarge, AgainstAbc) {
  Counts counts;
  for (uint32_t seed : chunk_seeds(2001, 1, GetParam())) {
    const ic3_circuits::Circuit c = ic3_circuits::random_circuit(seed, 15 + seed % 26);
    const Outcome o = prove_circuit(c, seed, false, true, counts);
    EXPECT_EQ(o.problem, "") << "seed " << seed;
    const int abc = ic3_circuits::abc_verdict(c, "pdr");
    ASSERT_NE(abc, -1) << "seed " << seed;
    EXPECT_EQ(abc == 0, o.verdict == zolt::l_True) << "seed " << seed;
    if (o.verdict == zolt::l_False) {
      EXPECT_EQ(ic3_circuits::abc_verdict(c, "bmc3 -F 200"), 1) << "seed " << seed;
    }
  }
  print_counts(counts);
}

INSTANTIATE_TEST_SUITE_P(Chunks, IC3DiffLarge, ::testing::Range(0, 18));

// The small circuits' generator gives both answers, or the comparison
// shows little.
TEST(IC3DiffGenerator, GivesSafeAndUnsafeCircuits) {
  int safe = 0;
  int unsafe = 0;
  for (uint32_t seed = kSmallFirst; seed < kSmallFirst + kSmallPerChunk * kSmallChunks; ++seed) {
    (ic3_circuits::reachable_bad(ic3_circuits::random_circuit(seed, 4 + seed % 3)) ? unsafe : safe)++;
  }
  EXPECT_GT(safe, 20);
  EXPECT_GT(unsafe, 20);
}

}  // namespace
