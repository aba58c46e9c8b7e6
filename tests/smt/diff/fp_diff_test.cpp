// Differential harness for floating point: the QF_FP, QF_BVFP and QF_UFFP
// families of fp_generators.h (formats (3, 4) to (4, 6), and Float16,
// Float32 and Float64 in a QF_FP family of their own), solved
// by the eager floating-point solver in each of its bit-blast modes
// (theory.fp.bit_blast_mode 0, 1, 2), plainly, under assumptions and under
// a backtrack point with one more assertion; z3 and cvc5 answer the same
// texts. The modes must agree with each other and with the oracles; every
// model must make each assertion true under zolt_model_eval, and the
// oracles must accept the model's values of every float, rounding mode,
// word and function application. TELD_DIFF_SEEDS sets the number of seeds
// per family, TELD_FP_DIFF_SEEDS ("86,136") lists seeds to replay;
// TELD_FP_DIFF_OPTIONS ("key=value,...") adds solver options.

#include "fp_generators.h"
#include "mode_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace smt_diff;

// One seed of a family to a test case: a seed takes up to a few seconds.
std::vector<SeedGroup> fp_groups() {
  return seed_groups(fp_families().size(), family_seeds("TELD_FP_DIFF_SEEDS", 4), 1);
}

class SmtFpDiff : public ::testing::TestWithParam<SeedGroup> {};

TEST_P(SmtFpDiff, AgreesWithOraclesInEveryBitBlastMode) {
  const FpFamily fam = fp_families()[GetParam().family];
  // cvc5 takes formats other than Float32 and Float64 with --fp-exp only.
  diff_family(fam.name, fam.gen, GetParam().seeds, "theory.fp.bit_blast_mode", "TELD_FP_DIFF_OPTIONS",
              "cvc5 --lang smt2 --incremental --fp-exp");
}

INSTANTIATE_TEST_SUITE_P(Families, SmtFpDiff, ::testing::ValuesIn(fp_groups()),
                         [](const ::testing::TestParamInfo<SeedGroup>& info) {
                           return seed_group_name(fp_families()[info.param.family].name, info.param);
                         });

}  // namespace
