// The generated bit-vector rewrite rules: their texts and class names in
// registration order, their soundness on instances of every left side
// (exhaustively evaluated at widths 1 to 4, proved by an SMT solver at widths
// 8, 16 and 64), and the documented rewrites through the simplifier.

#include "bv_test_util.h"
#include "rule_instances.h"
#include "simplifier_test_util.h"

#include "smt/rewriting/generatedrules.h"

#include <cxxabi.h>

#include <fstream>
#include <memory>
#include <random>
#include <typeinfo>

namespace zolt::testutil {
namespace {

using Rule = std::unique_ptr<TermNormalizer::norm_fun>;

// Rule numbers start at 1, and each call hands the caller a fresh rule object to own. Outside 1 to
// 177 the pointer is null, so check the range before dereferencing it.
Rule rule(std::size_t n) { return Rule(make_standard_generated_rule(n)); }

std::string demangled(const std::type_info& t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  // On failure `d` is null, and building a string from it would be undefined, so the mangled name
  // is used instead.
  std::string r = status == 0 ? d : t.name();
  // `__cxa_demangle` was given no buffer and allocates one with malloc, hence free and not delete.
  // Freeing null after a failure does nothing.
  std::free(d);
  return r;
}

class GeneratedRulesTest : public SimplifierTest {
 protected:
  // Value first, then width: `bv(4095, 12)` is twelve ones.
  const Term_* bv(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }
  const Term_* var(const char* name, unsigned long w) { return cnst(name, m.get_bv_type(w)); }

  // Tries rule n on random instances of its left side; calls fired with
  // each instance it rewrites, until it has rewritten enough of them.
  // A declining rule must leave the term bank as it was.
  int try_instances(std::size_t n, bool wide, int enough, int attempts,
                    const std::function<void(const Term_*, const Term_*)>& fired) {
    Rule r = rule(n);
    Pattern left;
    std::map<std::string, std::string> same;
    // The instances are built from the rule's own signature text, so a rule is tested against the
    // left side it declares.
    read_rule(r->get_signature(), left, same);
    InstanceMaker maker(m, rng, wide);
    // With simplification on, an instance could be rewritten while it is being built and lose the
    // shape of the left side. The switch also covers the calls to the rule and to `fired`.
    TermManager::SimplifySwitch off(m, false);
    int count = 0;
    for (int i = 0; i < attempts && count < enough; ++i) {
      const Term_* lhs;
      try {
        lhs = maker.make(left, same);
      } catch (const TermManager::error&) {
        // A combination the term manager rejects still uses up one attempt, so the loop ends even
        // if no instance can be built.
        continue;
      }
      // Measured after the instance is built, so that only terms made by the rule itself count.
      std::size_t before = m.get_term_bank()->size();
      const Term_* out = lhs;
      // A rule that returns true but leaves `out` at `lhs` counts as declining, and must then have
      // made no terms.
      if ((*r)(&m, lhs, &out) && out != lhs) {
        ++count;
        fired(lhs, out);
      } else {
        EXPECT_EQ(m.get_term_bank()->size(), before) << "rule " << n << " declined but made terms";
        EXPECT_EQ(out, lhs);
      }
    }
    return count;
  }

  // A fixed seed, and gtest builds a new fixture for each test, so a failure does not depend on
  // which tests ran before.
  std::mt19937 rng{177};
};

TEST_F(GeneratedRulesTest, TextsAndClassNamesInRegistrationOrder) {
  std::ifstream golden(std::string(TELD_TEST_DATA_DIR) + "/stdrules_golden.txt");
  ASSERT_TRUE(golden) << "golden table missing";
  std::string line;
  std::size_t n = 0;
  while (std::getline(golden, line)) {
    ++n;
    // Only the first two bars split the line, so the rule text may itself contain bars. For
    // `7|Foo|x`, a is 1 and b is 5, which gives `7`, `Foo` and `x`.
    std::size_t a = line.find('|'), b = line.find('|', a + 1);
    // Must stop the test here: a golden table longer than the array would make the next line read
    // past its end.
    ASSERT_LE(n, standard_generated_rule_count);
    const GeneratedRuleInfo& info = standard_generated_rules[n - 1];
    EXPECT_EQ(std::to_string(info.number), line.substr(0, a));
    EXPECT_EQ(info.class_name, line.substr(a + 1, b - a - 1)) << "rule " << n;
    EXPECT_EQ(info.text, line.substr(b + 1)) << "rule " << n;
    Rule r = rule(n);
    EXPECT_EQ(r->get_signature(), info.text);
    EXPECT_EQ(demangled(typeid(*r)), std::string("zolt::") + info.class_name);
    EXPECT_EQ(r->get_group(), TermNormalizer::GROUP_BV);
  }
  // The loop checks only the lines it finds, so this catches a golden table that is too short.
  EXPECT_EQ(n, 177u);
  EXPECT_EQ(standard_generated_rule_count, 177u);
  EXPECT_EQ(make_standard_generated_rule(0), nullptr);
  EXPECT_EQ(make_standard_generated_rule(178), nullptr);
  EXPECT_EQ(demangled(typeid(*rule(16))), "zolt::GeneratedRewriteRule_bvadd_t1_t2__WITH___TO_bvadd_t2_t1_");
  EXPECT_EQ(rule(32)->get_signature(), "rewrite(bvsub(t1, t2), ) >> bvadd(t1, bvneg(t2))");
}

TEST_F(GeneratedRulesTest, ApplicantsInBlocks) {
  struct Block {
    std::size_t from, to;
    SymbolTag::tag tag;
  };
  // Both ends are inclusive and the blocks cover 1 to 177 without gaps. BV_EXTRACT appears twice
  // because rule 109, an equality, sits between its rules.
  const Block blocks[] = {
      {1, 1, SymbolTag::BV_NEG},        {2, 2, SymbolTag::BV_NOT},      {3, 8, SymbolTag::BV_ULT},
      {9, 10, SymbolTag::BV_ULE},       {11, 12, SymbolTag::BV_SLT},    {13, 14, SymbolTag::BV_SLE},
      {15, 30, SymbolTag::BV_ADD},      {31, 32, SymbolTag::BV_SUB},    {33, 42, SymbolTag::BV_MUL},
      {43, 44, SymbolTag::BV_UDIV},     {45, 45, SymbolTag::BV_SDIV},   {46, 46, SymbolTag::BV_UREM},
      {47, 47, SymbolTag::BV_SREM},     {48, 52, SymbolTag::BV_LSHL},   {53, 58, SymbolTag::BV_LSHR},
      {59, 62, SymbolTag::BV_ASHR},     {63, 66, SymbolTag::BV_ROL},    {67, 70, SymbolTag::BV_ROR},
      {71, 81, SymbolTag::BV_AND},      {82, 91, SymbolTag::BV_OR},     {92, 98, SymbolTag::BV_XOR},
      {99, 108, SymbolTag::BV_EXTRACT}, {109, 109, SymbolTag::EQ},      {110, 113, SymbolTag::BV_EXTRACT},
      {114, 116, SymbolTag::BV_CONCAT}, {117, 119, SymbolTag::BV_SEXT}, {120, 122, SymbolTag::BV_ZEXT},
      {123, 177, SymbolTag::EQ},
  };
  for (const Block& b : blocks) {
    for (std::size_t n = b.from; n <= b.to; ++n) {
      EXPECT_EQ(rule(n)->get_applicant(), b.tag) << "rule " << n;
    }
  }
}

// Every rule, on random instances of its left side at widths 1 to 4, gives a
// right side equal to the left side under every assignment of its variables.
TEST_F(GeneratedRulesTest, SoundByExhaustiveEvaluation) {
  BvEval eval(m);
  for (std::size_t n = 1; n <= standard_generated_rule_count; ++n) {
    int fired = try_instances(n, false, 6, 3000, [&](const Term_* lhs, const Term_* rhs) {
      std::set<const Term_*> vars;
      variables_of(m, lhs, vars);
      std::vector<const Term_*> vs(vars.begin(), vars.end());
      unsigned bits = 0;
      for (const Term_* v : vs) {
        bits += width_of(m, v);
      }
      std::set<const Term_*> rvars;
      variables_of(m, rhs, rvars);
      for (const Term_* v : rvars) {
        // Only variables of the left side are given values below, so the right side may not bring
        // in others. A failed ASSERT leaves just this lambda; the remaining instances still run.
        ASSERT_TRUE(vars.count(v)) << "rule " << n << " made up a variable";
      }
      // Up to 14 bits, every assignment is tried (at most 16384); above that, 4096 random ones
      // are.
      const uint64_t total = bits <= 14 ? uint64_t(1) << bits : 4096;
      for (uint64_t a = 0; a < total; ++a) {
        uint64_t code = bits <= 14 ? a : rng();
        // Cuts `code` into one value per variable, lowest bits first. With widths 4 and 3, code 90
        // (binary 1011010) gives 10 to the first and 5 to the second.
        for (const Term_* v : vs) {
          unsigned w = width_of(m, v);
          eval.env[v] = code & mask(w);
          code >>= w;
        }
        if (eval(lhs) != eval(rhs)) {
          ADD_FAILURE() << "rule " << n << " unsound: " << lhs->to_str() << " became " << rhs->to_str();
          // One counterexample per instance is enough; going on could report thousands.
          return;
        }
      }
    });
    // Without this, a rule that declined every instance would pass unchecked.
    EXPECT_GT(fired, 0) << "rule " << n << " never fired on an instance";
  }
}

// The same at widths 8, 16 and 64, each rewrite proved by an SMT solver; the
// checks go to one solver run.
TEST_F(GeneratedRulesTest, SoundByOracleAtWideWidths) {
  std::string solver = oracle_solver();
  if (solver.empty()) {
    GTEST_SKIP() << "neither z3 nor cvc5 installed";
  }
  // Gathered over all rules, because the declarations are written once, ahead of every check.
  std::set<const Term_*> vars;
  std::string checks;
  std::vector<std::string> what;
  for (std::size_t n = 1; n <= standard_generated_rule_count; ++n) {
    try_instances(n, true, 3, 1500, [&](const Term_* lhs, const Term_* rhs) {
      variables_of(m, lhs, vars);
      // Asserts that the two sides differ, so `unsat` means they are equal for all values. Without
      // push and pop, one unsatisfiable assertion would make every later check `unsat` too.
      checks += "(push 1)\n(assert (not (= " + smt2(m, lhs) + " " + smt2(m, rhs) + ")))\n(check-sat)\n(pop 1)\n";
      // Pushed in step with the checks, so that answer i belongs to `what[i]`.
      what.push_back("rule " + std::to_string(n) + ": " + lhs->to_str() + " -> " + rhs->to_str());
    });
  }
  // At most 3 * 177 = 531 rewrites can be gathered; the floor keeps the proof from passing on a
  // handful.
  ASSERT_GT(what.size(), 300u);
  std::vector<std::string> answers = run_oracle(solver, "(set-logic QF_BV)\n" + smt2_declarations(m, vars) + checks);
  // A differing count would pair answers with the wrong rewrites. The first answer is printed as a
  // hint, if there is one.
  ASSERT_EQ(answers.size(), what.size()) << (answers.empty() ? "" : answers[0]);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << what[i];
  }
}

TEST_F(GeneratedRulesTest, DocumentedRewritesThroughTheSimplifier) {
  const Term_* t = var("t", 8);
  const Term_* x = var("x", 8);
  const Term_* y = var("y", 8);
  // These comparisons are between pointers, so they rely on equal terms being one shared object.
  // Here 8 is 2^3, hence a shift by 3.
  EXPECT_EQ(m.make_bv_mul(bv(8, 8), t), m.make_bv_lshl(t, bv(3, 8)));
  EXPECT_EQ(m.make_bv_mul(bv(1, 8), t), t);
  // Rotation counts wrap at the width: 10 mod 8 is 2, and 8 mod 8 is 0.
  EXPECT_EQ(m.make_bv_rotate_left(10, t), m.make_bv_rotate_left(2, t));
  EXPECT_EQ(m.make_bv_rotate_left(8, t), t);
  EXPECT_EQ(m.make_bv_udiv(t, bv(4, 8)), m.make_bv_lshr(t, bv(2, 8)));
  EXPECT_EQ(m.make_bv_ashr(m.make_bv_ashr(t, bv(3, 8)), bv(4, 8)), m.make_bv_ashr(t, bv(7, 8)));
  // Operand order: a numeral first, else the older term first.
  const Term_* sum = m.make_bv_add(y, x);
  // `x` was created before `y`, so it comes first although it was passed second.
  EXPECT_EQ(sum->get_child(0), x);
  EXPECT_EQ(m.make_bv_add(x, bv(5, 8))->get_child(0), bv(5, 8));
  // Equalities.
  EXPECT_EQ(m.make_equal(m.make_bv_add(x, y), x), m.make_equal(y, bv(0, 8)));
  // 4095 is twelve ones, but the four bits added by zero extension are 0. Sign extension copies
  // the top bit of `x`, so there 255 is the one solution.
  EXPECT_EQ(m.make_equal(m.make_bv_zero_extend(4, x), bv(4095, 12)), m.get_false_term());
  EXPECT_EQ(m.make_equal(m.make_bv_sign_extend(4, x), bv(4095, 12)), m.make_equal(x, bv(255, 8)));
  EXPECT_EQ(m.make_equal(m.make_bv_not(x), x), m.get_false_term());
  // Extraction through a concatenation.
  const Term_* t1 = var("t1", 4);
  const Term_* t2 = var("t2", 8);
  const Term_* c = m.make_bv_concat(t1, t2);
  // `t1` holds bits 11 to 8 and `t2` bits 7 to 0, so 11 to 4 straddles the seam, while the next
  // two extractions each return one part whole.
  EXPECT_EQ(m.make_bv_extract(11, 4, c), m.make_bv_concat(t1, m.make_bv_extract(7, 4, t2)));
  EXPECT_EQ(m.make_bv_extract(7, 0, c), t2);
  EXPECT_EQ(m.make_bv_extract(11, 8, c), t1);
}

TEST_F(GeneratedRulesTest, AllOnesOfAZeroExtensionByNothingIsNotRefuted) {
  // Built with simplification off, zext(0, x) is x itself in value, so it
  // equals all ones when x does.
  const Term_* x = var("x", 8);
  const Term_* eq;
  {
    TermManager::SimplifySwitch off(m, false);
    eq = m.make_equal(m.make_bv_zero_extend(0, x), bv(255, 8));
  }
  for (std::size_t n : {172, 173}) {
    const Term_* out = eq;
    const Term_* probe = eq;
    // Rule 173 is probed with the numeral on the left, rule 172 with the extension on the left.
    if (n == 173) {
      TermManager::SimplifySwitch off(m, false);
      probe = m.make_equal(bv(255, 8), m.make_bv_zero_extend(0, x));
    }
    EXPECT_FALSE((*rule(n))(&m, probe, &out)) << "rule " << n;
  }
  const Term_* out = nullptr;
  {
    TermManager::SimplifySwitch off(m, false);
    // The counterpart: extending by 4 puts real zeros on top, so the rule must fire and give
    // false.
    EXPECT_TRUE((*rule(172))(&m, m.make_equal(m.make_bv_zero_extend(4, x), bv(4095, 12)), &out));
  }
  EXPECT_EQ(out, m.get_false_term());
}

TEST_F(GeneratedRulesTest, RuleOnItsOwnAndADecliningRule) {
  const Term_* x = var("x", 8);
  const Term_* y = var("y", 8);
  TermManager::SimplifySwitch off(m, false);
  // Rule 150 never decides through the simplifier, but is sound alone.
  const Term_* eq = m.make_equal(m.make_bv_add(m.make_bv_mul(bv(255, 8), x), y), bv(0, 8));
  const Term_* out = nullptr;
  // 255 is -1 modulo 256, so the equation reads -x + y = 0, that is x = y.
  EXPECT_TRUE((*rule(150))(&m, eq, &out));
  EXPECT_EQ(out, m.make_equal(x, y));
  // bvmul(6, t) is no shift, and trying it makes no term.
  const Term_* mul = m.make_bv_mul(bv(6, 8), x);
  // Taken once `mul` exists, so the check at the end sees only terms made by rule 37.
  std::size_t before = m.get_term_bank()->size();
  out = mul;
  EXPECT_FALSE((*rule(37))(&m, mul, &out));
  EXPECT_EQ(out, mul);
  EXPECT_EQ(m.get_term_bank()->size(), before);
}

}  // namespace
}  // namespace zolt::testutil
