// Process figures and the text of literal lists of the AIG engines.
#include <gtest/gtest.h>

#include <stdexcept>

#include "aig/graph/miscutils.h"
#include "aig/model/model.h"
#include "aig_helpers.h"

namespace {

using brenlox::aiglist2str;
using brenlox::AigManager;
using Aig = brenlox::Aig;

TEST(AigMiscUtils, LiteralListText) {
  AigManager m;
  const Aig a = m.aig_var(3), b = m.aig_var(12);
  const Aig g = m.aig_and(a, AigManager::aig_not(b));
  const std::string id = std::to_string(AigManager::get_id(g));
  EXPECT_EQ(aiglist2str({}), "[ ]");
  EXPECT_EQ(aiglist2str({0}), "[ <ERR>]");
  EXPECT_EQ(aiglist2str({a, AigManager::aig_not(b), g, AigManager::aig_not(g)}),
            "[ v3 ~v12 {" + id + "} ~{" + id + "} ]");
  EXPECT_EQ(aiglist2str({m.aig_true(), 0, m.aig_false()}), "[ v0 <ERR>~v0 ]");
}

// Burns CPU time until the process clock has moved.
void burn_cpu() {
  const double t0 = brenlox::get_cpu_time_sec();
  volatile unsigned x = 0;
  while (brenlox::get_cpu_time_sec() <= t0) x = x + 1;
}

TEST(AigMiscUtils, CpuTimeAndScopeTimer) {
  double last = brenlox::get_cpu_time_sec();
  EXPECT_GE(last, 0.0);
  for (int i = 0; i < 1000; ++i) {
    const double now = brenlox::get_cpu_time_sec();
    ASSERT_GE(now, last);
    last = now;
  }
  double counter = 1.5;
  const double before = brenlox::get_cpu_time_sec();
  {
    brenlox::TimeKeeper t(&counter);
    burn_cpu();
  }
  const double elapsed = brenlox::get_cpu_time_sec() - before;
  EXPECT_GT(counter, 1.5);
  EXPECT_LE(counter, 1.5 + elapsed);
  // The time counts when an exception leaves the scope; a sum below 0
  // gives 0.
  double negative = -1e6, thrown = 0;
  try {
    brenlox::TimeKeeper t1(&negative);
    brenlox::TimeKeeper t2(&thrown);
    burn_cpu();
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(negative, 0.0);
  EXPECT_GT(thrown, 0.0);
}

TEST(AigMiscUtils, MemoryInUse) {
  // The process reads its own statm: some pages are resident.
  EXPECT_GT(brenlox::get_mem_used_bytes(), 0u);
}

}  // namespace
