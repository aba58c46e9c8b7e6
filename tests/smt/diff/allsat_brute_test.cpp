// All-SAT enumeration and diversification against brute force: on small
// generated problems the models they report, counted over every variable,
// are exactly the satisfying assignments.

#include "generators.h"
#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace smt_diff;

// Evaluates a formula of and, or, not and iff over the variables' values.
bool eval_formula(zolt_env e, zolt_term t, const std::unordered_map<size_t, bool>& values) {
  auto it = values.find(zolt_term_id(t));
  if (it != values.end()) {
    return it->second;
  }
  if (zolt_term_is_true(e, t)) {
    return true;
  }
  if (zolt_term_is_false(e, t)) {
    return false;
  }
  zolt_symbol_tag tag = zolt_decl_get_tag(e, zolt_term_get_decl(t));
  size_t n = zolt_term_arity(t);
  switch (tag) {
    case ZOLT_TAG_NOT:
      return !eval_formula(e, zolt_term_get_arg(t, 0), values);
    case ZOLT_TAG_AND:
      for (size_t i = 0; i < n; ++i) {
        if (!eval_formula(e, zolt_term_get_arg(t, i), values)) {
          return false;
        }
      }
      return true;
    case ZOLT_TAG_OR:
      for (size_t i = 0; i < n; ++i) {
        if (eval_formula(e, zolt_term_get_arg(t, i), values)) {
          return true;
        }
      }
      return false;
    case ZOLT_TAG_IFF:
      return eval_formula(e, zolt_term_get_arg(t, 0), values) == eval_formula(e, zolt_term_get_arg(t, 1), values);
    default:
      ADD_FAILURE() << "unexpected connective " << tag;
      return false;
  }
}

// Each model as a cube: the variables it fixes and their values, as bits
// over the problem's variable order.
struct Enumerated {
  zolt_env env;
  const Problem* p;
  std::vector<std::pair<uint64_t, uint64_t>> cubes;
};

int count_model(zolt_term* model, int size, void* data) {
  auto* en = static_cast<Enumerated*>(data);
  uint64_t mask = 0;
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    bool neg = zolt_decl_get_tag(en->env, zolt_term_get_decl(model[i])) == ZOLT_TAG_NOT;
    zolt_term atom = neg ? zolt_term_get_arg(model[i], 0) : model[i];
    for (size_t v = 0; v < en->p->vars.size(); ++v) {
      if (en->p->vars[v].impl == atom.impl) {
        mask |= 1ULL << v;
        value |= neg ? 0 : 1ULL << v;
      }
    }
  }
  en->cubes.emplace_back(mask, value);
  return 1;
}

int count_diversified(zolt_model_iterator, void* data) {
  ++*static_cast<int*>(data);
  return 1;
}

void check_against_brute_force(const Family& fam, uint32_t first, bool toplevel) {
  {
    for (uint32_t seed = first; seed < first + 5; ++seed) {
      zolt_config cfg = zolt_create_config();
      zolt_set_option(cfg, "model_generation", "true");
      zolt_set_option(cfg, "preprocessor.toplevel_propagation", toplevel ? "true" : "false");
      zolt_env e = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      Problem p = fam.gen(e, seed, "", 1);
      if (p.vars.size() > 12) {
        zolt_destroy_env(e);
        continue;
      }
      std::string id = std::string(fam.name).append(" seed ").append(std::to_string(seed));
      uint64_t brute = 0;
      std::vector<bool> sat(1ULL << p.vars.size());
      for (uint64_t bits = 0; bits < (1ULL << p.vars.size()); ++bits) {
        std::unordered_map<size_t, bool> values;
        for (size_t i = 0; i < p.vars.size(); ++i) {
          values[zolt_term_id(p.vars[i])] = (bits >> i) & 1;
        }
        bool all = true;
        for (zolt_term a : p.assertions) {
          all = all && eval_formula(e, a, values);
        }
        brute += all;
        sat[bits] = all;
      }
      for (zolt_term a : p.assertions) {
        zolt_assert_formula(e, a);
      }
      Enumerated en{e, &p, {}};
      int r = zolt_all_sat(e, p.vars.data(), p.vars.size(), count_model, &en);
      EXPECT_GE(r, 0) << id << ": " << zolt_last_error_message(e);
      // The cubes cover exactly the satisfying assignments (a model the
      // engine shortened may overlap an earlier one).
      std::vector<bool> covered(sat.size());
      for (uint64_t bits = 0; bits < sat.size(); ++bits) {
        for (const auto& [mask, value] : en.cubes) {
          covered[bits] = covered[bits] || (bits & mask) == value;
        }
      }
      int extra = 0;
      int missing = 0;
      for (uint64_t bits = 0; bits < sat.size(); ++bits) {
        extra += covered[bits] && !sat[bits];
        missing += !covered[bits] && sat[bits];
      }
      EXPECT_TRUE(covered == sat) << id << ": " << extra << " assignments reported that falsify the assertions, "
                                  << missing << " satisfying ones missed, " << en.cubes.size() << " models, "
                                  << p.vars.size() << " variables";
      int diversified = 0;
      EXPECT_EQ(zolt_solve_diversify(e, p.vars.data(), p.vars.size(), count_diversified, &diversified),
                static_cast<int>(brute))
          << id << ": " << zolt_last_error_message(e);
      EXPECT_EQ(zolt_solve(e), brute ? ZOLT_SAT : ZOLT_UNSAT) << id;
      zolt_destroy_env(e);
    }
  }
}

// Seeds 1 to 15 of every family, five seeds to a test case, so that each
// stays short (all-SAT and diversification go through up to 4,096 models
// of a problem). The parameter: the family's index and the first seed.
using AllSatGroup = std::pair<std::size_t, uint32_t>;

std::vector<AllSatGroup> allsat_groups() {
  std::vector<AllSatGroup> out;
  for (std::size_t f = 0; f < families().size(); ++f) {
    for (uint32_t first = 1; first <= 15; first += 5) {
      out.emplace_back(f, first);
    }
  }
  return out;
}

class SmtAllSatBrute : public ::testing::TestWithParam<AllSatGroup> {};

TEST_P(SmtAllSatBrute, ModelsMatchBruteForce) {
  check_against_brute_force(families()[GetParam().first], GetParam().second, false);
}

// With top-level propagation on, all-SAT restores the atoms the
// propagation substituted away (circuit seed 9 once reported 32 of 256
// assignments that falsify an assertion).
TEST_P(SmtAllSatBrute, ModelsMatchBruteForceWithToplevelPropagation) {
  check_against_brute_force(families()[GetParam().first], GetParam().second, true);
}

INSTANTIATE_TEST_SUITE_P(Families, SmtAllSatBrute, ::testing::ValuesIn(allsat_groups()),
                         [](const ::testing::TestParamInfo<AllSatGroup>& info) {
                           return std::string(families()[info.param.first].name) + "_seeds_" +
                                  std::to_string(info.param.second) + "_to_" + std::to_string(info.param.second + 4);
                         });

}  // namespace
