// Differential harness for bit-vectors: the QF_BV, QF_UFBV and QF_ABV
// families of bv_generators.h, read from their SMT-LIB 2 text and solved in
// each bit-blast mode (0 the word clausifier, 1 and 2 the AIG one with
// Tseitin and cut-based clauses), plainly, under assumptions and under a
// backtrack point with one more assertion; z3 and cvc5 answer the same
// texts. The modes must agree with each other and with the oracles; every
// model must make each assertion true under zolt_model_eval, and the
// oracles must find the assertions satisfiable with the model's values of
// every word constant, function application and array read.
// TELD_DIFF_SEEDS sets the number of seeds per family (run_many.sh),
// TELD_BV_DIFF_SEEDS lists chosen ones;
// TELD_BV_DIFF_OPTIONS ("key=value,key=value") adds solver options, to run
// the families under other settings by hand.

#include "bv_generators.h"
#include "mode_diff.h"
#include "oracle_script.h"
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace smt_diff;

// Seeds 1 to TELD_DIFF_SEEDS (12 by default), or the seeds that
// TELD_BV_DIFF_SEEDS lists ("425,562"), to replay chosen ones; four seeds
// of a family to a test case.
std::vector<SeedGroup> bv_groups() {
  return seed_groups(bv_families().size(), family_seeds("TELD_BV_DIFF_SEEDS", 12), 4);
}

class SmtBvDiff : public ::testing::TestWithParam<SeedGroup> {};

TEST_P(SmtBvDiff, AgreesWithOraclesInEveryBitBlastMode) {
  const BvFamily fam = bv_families()[GetParam().family];
  diff_family(fam.name, fam.gen, GetParam().seeds, "theory.bv.bit_blast_mode", "TELD_BV_DIFF_OPTIONS");
}

INSTANTIATE_TEST_SUITE_P(Families, SmtBvDiff, ::testing::ValuesIn(bv_groups()),
                         [](const ::testing::TestParamInfo<SeedGroup>& info) {
                           return seed_group_name(bv_families()[info.param.family].name, info.param);
                         });

}  // namespace
