// The AIG engines when the system fails them: TinSat running out of memory
// inside the solver layer and inside BMC reaches the caller as a standard
// exception, which the flat interface keeps as the run's error, and a statm
// file that cannot be read gives a memory figure of 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "aig/graph/aiger.h"
#include "aig/engines/bmc/bmc.h"
#include "aig/front/brenlox.h"
#include "aig/graph/miscutils.h"
#include "aig/sat/tinsatsolver.h"
#include "teld_test_alloc_limit.h"

namespace {
// A pid other than 0 is what getpid says.
pid_t g_fake_pid = 0;
}  // namespace

extern "C" pid_t __real_getpid();
extern "C" pid_t __wrap_getpid() { return g_fake_pid != 0 ? g_fake_pid : __real_getpid(); }

namespace {

// Long clauses fill TinSat's clause arena (four mebibytes at the start)
// until it must grow past the limit.
TEST(AigFaults, SolverOutOfMemoryIsAnExceptionOfTheCaller) {
  for (bool simp : {true, false}) {
    AllocationLimit limit(6 * kMiB);
    auto* s = new brenlox::TinsatSolver(simp, false);
    for (int v = 0; v < 400; ++v) s->new_var();
    std::string what;
    try {
      std::vector<brenlox::SatLit> clause;
      for (int i = 0; i < 100000; ++i) {
        clause.clear();
        for (int k = 0; k < 200; ++k) {
          const int var = (i * 7 + k * 2) % 400 + 1;
          clause.push_back((i + k) % 3 == 0 ? -var : var);
        }
        s->add_clause(clause);
      }
    } catch (const std::exception& e) {
      what = e.what();
    }
    EXPECT_EQ(what, "TinSat: out of memory") << "simp " << simp;
    delete s;
  }
}

// A wide model whose bad state is unreachable: BMC adds steps until the
// solver's memory runs out, and prove() ends with the exception.
TEST(AigFaults, BmcOutOfMemoryIsAnExceptionOfTheCaller) {
  brenlox::Model m(nullptr);
  brenlox::AigManager& g = *m.aigmgr();
  constexpr int kLatches = 3000;
  m.set_next_var(kLatches + 2);
  const brenlox::Aig in = g.aig_var(1);
  m.add_aiger_input(in);
  brenlox::Aig prev = in;
  for (int i = 0; i < kLatches; ++i) {
    const brenlox::Aig l = g.aig_var(2 + i);
    m.add_aiger_latch(l, g.aig_false(), g.aig_iff(l, prev));
    prev = l;
  }
  m.add_aiger_property(g.aig_true(), brenlox::Property::INVAR);
  brenlox::Options o;
  o.sat_preproc = false;
  AllocationLimit limit(6 * kMiB);
  auto* bmc = new brenlox::BMC(o, &m, 0);
  std::string what;
  try {
    bmc->prove();
  } catch (const std::exception& e) {
    what = e.what();
  }
  EXPECT_EQ(what, "TinSat: out of memory");
  delete bmc;
}

// The same through the flat interface: the run answers -1 with the solver's
// message, and the handle goes on serving (statistics of the engine that
// failed, a later run, deletion).
TEST(AigFaults, OutOfMemoryInARunIsTheHandlesLastError) {
  aiger* a = aiger_init();
  constexpr unsigned kLatches = 3000;
  aiger_add_input(a, 2, nullptr);
  unsigned prev = 2, gate = kLatches + 2;
  for (unsigned i = 0; i < kLatches; ++i) {
    // Latch 2(i+2) takes the value of (latch == prev).
    const unsigned l = 2 * (i + 2), x = 2 * gate++, y = 2 * gate++, eq = 2 * gate++;
    aiger_add_and(a, x, l, prev);
    aiger_add_and(a, y, l ^ 1, prev ^ 1);
    aiger_add_and(a, eq, x ^ 1, y ^ 1);
    aiger_add_latch(a, l, eq ^ 1, 0, nullptr);
    prev = l;
  }
  aiger_add_bad(a, 0, nullptr);
  brenlox_prover* h = brenlox_new();
  ASSERT_EQ(brenlox_init(h, a), 0);
  aiger_reset(a);
  ASSERT_EQ(brenlox_setopt(h, "-a", "bmc"), 0);
  ASSERT_EQ(brenlox_setopt(h, "-sat-preproc", "0"), 0);
  int result = 0;
  {
    AllocationLimit limit(6 * kMiB);
    result = brenlox_prove(h, 0);
  }
  EXPECT_EQ(result, -1);
  EXPECT_STREQ(brenlox_last_error_message(h), "TinSat: out of memory");
  char** stats = brenlox_stats(h);
  ASSERT_NE(stats, nullptr);
  for (char** s = stats; *s != nullptr; ++s) brenlox_free(*s);
  brenlox_free(stats);
  ASSERT_EQ(brenlox_setopt(h, "-k", "2"), 0);
  EXPECT_EQ(brenlox_prove(h, 0), 2);
  brenlox_delete(h);
}

TEST(AigFaults, UnreadableStatmGivesNoMemory) {
  EXPECT_GT(brenlox::get_mem_used_bytes(), 0u);
  // No process has this id: /proc has no statm for it.
  g_fake_pid = 0x7ffffff0;
  const unsigned long bytes = brenlox::get_mem_used_bytes();
  g_fake_pid = 0;
  EXPECT_EQ(bytes, 0u);
  EXPECT_GT(brenlox::get_mem_used_bytes(), 0u);
}

}  // namespace
