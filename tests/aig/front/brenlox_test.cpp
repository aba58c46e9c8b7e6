// The proving pipeline behind the flat interface: the options whose passes
// are not built yet refuse a run where they would act, refused algorithm
// and solver names end the run with their error instead of a call through
// null, and initial clauses given before the model are checked by the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aig/graph/aiger.h"
#include "aig/front/brenlox.h"

namespace {

// A two-bit counter that counts while its input is true. Property 0: the
// counter never reaches 3; property 1: its high bit holds infinitely often.
const char* const kCounter =
    "aag 11 1 2 0 8 1 0 1 0\n2\n4 13\n6 21\n22\n1\n6\n"
    "8 4 3\n10 5 2\n12 9 11\n14 4 2\n16 6 15\n18 7 14\n20 17 19\n22 4 6\n";

struct Handle {
  Handle() : h(brenlox_new()) {}
  ~Handle() { brenlox_delete(h); }
  void load() {
    aiger* a = aiger_init();
    ASSERT_EQ(aiger_read_from_string(a, kCounter), nullptr);
    ASSERT_EQ(brenlox_init(h, a), 0);
    aiger_reset(a);
  }
  void set(const char* name, const char* value) { ASSERT_EQ(brenlox_setopt(h, name, value), 0) << name; }
  std::string error() const { return brenlox_last_error_message(h); }
  // Up to the 0 that follows a list's 0; a lasso's loop index goes first.
  std::vector<int> witness(bool lasso = false) const {
    int* w = brenlox_witness(h);
    std::vector<int> out;
    if (w == nullptr) return out;
    std::size_t i = 0;
    if (lasso) out.push_back(w[i++]);
    while (!(w[i] == 0 && (i == std::size_t(lasso) || w[i - 1] == 0))) out.push_back(w[i++]);
    brenlox_free(w);
    return out;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  brenlox_prover* h;
};

TEST(BrenloxPipelineTest, PreprocessingOptionsChangeOnlyTheRunsTheyConcern) {
  struct Case {
    const char* name;
    const char* value;
    unsigned property;  // 0 safety, 1 liveness
    // "" marks a run that preprocesses: it answers, with a witness of its
    // own; null a run the option leaves alone.
    const char* refusal;
  };
  const Case cases[] = {
      {"-simpl", "1", 0, ""},
      {"-p", "2", 1, ""},
      {"-t", "2", 0, ""},
      {"-d", "1", 1, ""},
      {"-e", "3", 1, ""},
      {"-e", "3", 0, nullptr},
      {"-reduce-inv", "1", 0, nullptr},
      {"-reduce-inv", "1", 1, nullptr},
      {"-t", "-1", 0, nullptr},
  };
  Handle plain;
  plain.load();
  plain.set("-a", "bmc");
  for (unsigned p : {0u, 1u}) {
    ASSERT_EQ(brenlox_prove(plain.h, p), 1);
    const std::vector<int> expected = plain.witness(p == 1);
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
      if (c.property != p) continue;
      Handle h;
      h.load();
      h.set("-a", "bmc");
      h.set(c.name, c.value);
      if (c.refusal != nullptr && *c.refusal == 0) {
        EXPECT_EQ(brenlox_prove(h.h, p), 1) << c.name << " " << h.error();
        EXPECT_FALSE(h.witness(p == 1).empty()) << c.name;
      } else {
        EXPECT_EQ(brenlox_prove(h.h, p), 1) << c.name;
        EXPECT_EQ(h.witness(p == 1), expected) << c.name;
      }
    }
  }
  // Without complete traces asked for, the engine's own trace is the same:
  // nothing simplified it.
  Handle h;
  h.load();
  h.set("-a", "bmc");
  h.set("-f", "0");
  ASSERT_EQ(brenlox_prove(h.h, 0), 1);
  brenlox_prove(plain.h, 0);
  EXPECT_EQ(h.witness(), plain.witness());
}

TEST(BrenloxPipelineTest, RefusedNamesStayStoredAndEndTheRunWithTheirError) {
  Handle h;
  h.load();
  EXPECT_EQ(brenlox_setopt(h.h, "-a", "l2s-bmc"), -1);
  EXPECT_EQ(brenlox_prove(h.h, 0), -1);
  EXPECT_EQ(h.error(), "unknown algorithm `l2s-bmc'");
  EXPECT_EQ(brenlox_stats(h.h), nullptr);
  EXPECT_EQ(h.error(), "no prover available");
  h.set("-a", "bmc");
  EXPECT_EQ(brenlox_setopt(h.h, "-s", "minisat"), -1);
  EXPECT_EQ(brenlox_prove(h.h, 0), -1);
  EXPECT_EQ(h.error(), "unknown solver `minisat'");
  h.set("-s", "tinsat-core");
  EXPECT_EQ(brenlox_prove(h.h, 0), 1);
}

TEST(BrenloxPipelineTest, InitialClausesBeforeTheModelAreCheckedByTheRun) {
  const std::vector<int> latch{5, 0, 7, 4, 0, 0};
  const std::vector<int> gate{5, 0, 20, 0, 0};
  Handle good;
  ASSERT_EQ(brenlox_set_initial_clauses(good.h, latch.data()), 0);
  good.load();
  good.set("-a", "bmc");
  EXPECT_EQ(brenlox_prove(good.h, 0), 1);
  Handle bad;
  ASSERT_EQ(brenlox_set_initial_clauses(bad.h, gate.data()), 0);
  bad.load();
  bad.set("-a", "bmc");
  EXPECT_EQ(brenlox_prove(bad.h, 0), -1);
  EXPECT_EQ(bad.error(), "initial clause literal 20 names no input or latch of the model");
  // Refused clauses are not kept: the next run goes ahead without them.
  EXPECT_EQ(brenlox_set_initial_clauses(bad.h, gate.data()), -1);
  EXPECT_EQ(brenlox_prove(bad.h, 0), 1);
}

}  // namespace
