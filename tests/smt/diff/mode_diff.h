// The differential run of one problem in one bit-blast mode, shared by the
// bit-vector and floating-point harnesses: the problem read from its
// SMT-LIB 2 text and solved plainly, under assumptions and under a
// backtrack point with one more assertion; every model must make each
// assertion true under zolt_model_eval, and the oracles must find the
// assertions satisfiable with the model's values of every observable term.
#ifndef TELD_TESTS_SMT_DIFF_MODE_DIFF_H
#define TELD_TESTS_SMT_DIFF_MODE_DIFF_H

#include "bv_generators.h"
#include "generators.h"
#include "oracle_script.h"
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace smt_diff {

inline std::string asserted(const std::vector<std::string>& fs) {
  std::string s;
  for (const std::string& f : fs) {
    s.append("(assert ").append(f).append(")\n");
  }
  return s;
}

// One problem in one bit-blast mode: its answers, in the order plain,
// under the assumptions, with the extra assertion.
struct ModeRun {
  std::vector<zolt_result> answers;
};

class ModeDiff {
 public:
  // mode_key: the option that takes the mode; options_variable: the
  // environment variable of further "key=value,key=value" options.
  ModeDiff(const BvProblem& p, const std::string& id, Script& script, const char* mode_key,
           const char* options_variable)
      : p_(p), id_(id), script_(script), mode_key_(mode_key), options_variable_(options_variable) {}

  // Further options of every run, set after the mode.
  ModeDiff& with(const std::vector<std::pair<std::string, std::string>>& options) {
    fixed_ = options;
    return *this;
  }

  ModeRun run(int mode) {
    ModeRun out;
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "model_generation", "true");
    zolt_set_option(cfg, mode_key_, std::to_string(mode).c_str());
    std::string label;
    for (const auto& kv : fixed_) {
      EXPECT_EQ(zolt_set_option(cfg, kv.first.c_str(), kv.second.c_str()), 0) << kv.first;
      label.append(" ").append(kv.first).append("=").append(kv.second);
    }
    if (const char* extra = std::getenv(options_variable_)) {
      std::string opts = extra;
      while (!opts.empty()) {
        const std::size_t comma = opts.find(',');
        const std::string kv = opts.substr(0, comma);
        const std::size_t eq = kv.find('=');
        EXPECT_EQ(zolt_set_option(cfg, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str()), 0) << kv;
        opts = comma == std::string::npos ? "" : opts.substr(comma + 1);
      }
    }
    e_ = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    what_ = id_ + " mode " + std::to_string(mode) + label;
    const bool ok = load();
    if (ok) {
      solve_all(out);
    }
    zolt_destroy_env(e_);
    return out;
  }

 private:
  zolt_term parse(const std::string& text) {
    zolt_term t = zolt_from_string(e_, text.c_str());
    EXPECT_FALSE(ZOLT_ERROR_TERM(t)) << what_ << ": " << text << ": " << zolt_last_error_message(e_);
    parsed_ = parsed_ && !ZOLT_ERROR_TERM(t);
    return t;
  }

  bool load() {
    parsed_ = true;
    zolt_term d = zolt_from_smtlib2(e_, p_.decls.c_str());
    if (ZOLT_ERROR_TERM(d)) {
      ADD_FAILURE() << what_ << ": " << zolt_last_error_message(e_) << "\n" << p_.decls;
      return false;
    }
    assertions_.clear();
    for (const std::string& f : p_.assertions) {
      assertions_.push_back(parse(f));
      if (ZOLT_ERROR_TERM(assertions_.back()) || zolt_assert_formula(e_, assertions_.back()) != 0) {
        return false;
      }
    }
    observables_.clear();
    for (const std::string& o : p_.observables) {
      observables_.push_back(parse(o));
    }
    assumptions_.clear();
    for (const std::string& a : p_.assumptions) {
      assumptions_.push_back(parse(a));
    }
    return parsed_;
  }

  zolt_result checked(zolt_result r) {
    EXPECT_NE(r, ZOLT_UNKNOWN) << what_ << ": " << zolt_last_error_message(e_);
    return r;
  }

  // Every assertion true in the model by the solver's own evaluation, and
  // the oracle's query of the assertions with the model's values.
  void check_model(const std::vector<zolt_term>& also, const std::vector<std::string>& also_text,
                   const std::string& what) {
    zolt_model m = zolt_get_model(e_);
    ASSERT_FALSE(ZOLT_ERROR_MODEL(m)) << what_ << ": " << zolt_last_error_message(e_);
    const zolt_term tt = zolt_make_true(e_);
    std::vector<zolt_term> all = assertions_;
    all.insert(all.end(), also.begin(), also.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(zolt_model_eval(m, all[i]).impl, tt.impl)
          << what_ << " " << what << ": formula " << i << " is not true in the model";
    }
    std::string values;
    for (std::size_t i = 0; i < observables_.size(); ++i) {
      zolt_term v = zolt_model_eval(m, observables_[i]);
      if (ZOLT_ERROR_TERM(v)) {
        ADD_FAILURE() << what_ << " " << what << ": no value for " << p_.observables[i];
        continue;
      }
      values.append("(assert (= ").append(p_.observables[i]).append(" ").append(smtlib(e_, v)).append("))\n");
    }
    zolt_destroy_model(m);
    std::vector<std::string> fs = p_.assertions;
    fs.insert(fs.end(), also_text.begin(), also_text.end());
    script_.block(p_.decls + asserted(fs) + values, "(check-sat)", what_ + " " + what + " model", Expect::Sat);
  }

  void solve_all(ModeRun& out) {
    const zolt_result plain = checked(zolt_solve(e_));
    out.answers.push_back(plain);
    if (plain == ZOLT_SAT) {
      check_model({}, {}, "plain");
    }

    const zolt_result assumed = checked(zolt_solve_with_assumptions(e_, assumptions_.data(), assumptions_.size()));
    out.answers.push_back(assumed);
    if (assumed == ZOLT_SAT) {
      check_model(assumptions_, p_.assumptions, "assuming");
    }

    // One more assertion under a backtrack point, then the plain answer
    // again once it is popped.
    zolt_push_backtrack_point(e_);
    const zolt_term extra = parse(p_.extra);
    ASSERT_EQ(zolt_assert_formula(e_, extra), 0) << what_;
    const zolt_result more = checked(zolt_solve(e_));
    out.answers.push_back(more);
    if (more == ZOLT_SAT) {
      check_model({extra}, {p_.extra}, "extra");
    }
    ASSERT_EQ(zolt_pop_backtrack_point(e_), 0) << what_;
    EXPECT_EQ(checked(zolt_solve(e_)), plain) << what_ << ": popped";
  }

  const BvProblem& p_;
  std::string id_;
  Script& script_;
  const char* mode_key_;
  const char* options_variable_;
  std::vector<std::pair<std::string, std::string>> fixed_;
  zolt_env e_{};
  std::string what_;
  std::vector<zolt_term> assertions_;
  std::vector<zolt_term> observables_;
  std::vector<zolt_term> assumptions_;
  bool parsed_ = true;
};

// The seeds of a family's run: 1 to the count TELD_DIFF_SEEDS gives
// (default_count when unset), or the seeds listed in list_variable
// ("425,562"), to replay chosen ones.
inline std::vector<uint32_t> family_seeds(const char* list_variable, unsigned default_count) {
  std::vector<uint32_t> seeds;
  if (const char* list = std::getenv(list_variable)) {
    for (const char* p = list; *p;) {
      char* end = nullptr;
      seeds.push_back(static_cast<uint32_t>(std::strtoul(p, &end, 10)));
      p = *end ? end + 1 : end;
    }
    return seeds;
  }
  const char* s = std::getenv("TELD_DIFF_SEEDS");
  const unsigned n = s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : default_count;
  for (uint32_t seed = 1; seed <= n; ++seed) {
    seeds.push_back(seed);
  }
  return seeds;
}

// The seeds of one test case: a family (its index) and some of its seeds.
// A family's seeds go out in groups, one test case each, so that every case
// stays short and the cases run side by side; the groups together hold
// every seed of the family.
struct SeedGroup {
  std::size_t family;
  std::vector<uint32_t> seeds;
};

inline std::vector<SeedGroup> seed_groups(std::size_t families, const std::vector<uint32_t>& seeds,
                                          std::size_t per_test) {
  std::vector<SeedGroup> groups;
  for (std::size_t f = 0; f < families; ++f) {
    for (std::size_t i = 0; i < seeds.size(); i += per_test) {
      const std::size_t end = std::min(seeds.size(), i + per_test);
      groups.push_back({f, std::vector<uint32_t>(seeds.begin() + static_cast<std::ptrdiff_t>(i),
                                                 seeds.begin() + static_cast<std::ptrdiff_t>(end))});
    }
  }
  return groups;
}

// How gtest shows a group: its seeds (the family is in the test's name).
inline void PrintTo(const SeedGroup& g, std::ostream* os) {
  *os << "seeds";
  for (uint32_t s : g.seeds) {
    *os << " " << s;
  }
}

// A test name for a group of a family: "qf_bv_seeds_1_to_4", "qf_fp_seed_3".
inline std::string seed_group_name(std::string family, const SeedGroup& g) {
  std::replace(family.begin(), family.end(), '-', '_');
  if (g.seeds.size() == 1) {
    return family + "_seed_" + std::to_string(g.seeds[0]);
  }
  return family + "_seeds_" + std::to_string(g.seeds.front()) + "_to_" + std::to_string(g.seeds.back());
}

// Every seed of a family in the three bit-blast modes: the modes agree,
// z3 and cvc5 agree with their answers and accept their models.
inline void diff_family(const char* name, const std::function<BvProblem(uint32_t, unsigned)>& gen,
                        const std::vector<uint32_t>& seeds, const char* mode_key, const char* options_variable,
                        const char* cvc5 = "cvc5 --lang smt2 --incremental") {
  Script script("ALL");
  int sat = 0;
  int unsat = 0;
  for (uint32_t seed : seeds) {
    const std::string id = std::string(name) + " seed " + std::to_string(seed);
    const BvProblem p = gen(seed, 1);
    std::vector<ModeRun> runs;
    for (int mode : {0, 1, 2}) {
      runs.push_back(ModeDiff(p, id, script, mode_key, options_variable).run(mode));
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
    ASSERT_EQ(runs[0].answers.size(), 3u) << id;
    for (const ModeRun& r : runs) {
      EXPECT_EQ(r.answers, runs[0].answers) << id << ": the bit-blast modes disagree";
    }
    const std::vector<zolt_result>& a = runs[0].answers;
    sat += a[0] == ZOLT_SAT;
    unsat += a[0] == ZOLT_UNSAT;
    std::string lits;
    for (const std::string& l : p.assumptions) {
      lits.append(l).append(" ");
    }
    script.block(p.decls + asserted(p.assertions), "(check-sat)", id, Expect::Compare, a[0]);
    script.block(p.decls + asserted(p.assertions), "(check-sat-assuming (" + lits + "))", id + " assuming",
                 Expect::Compare, a[1]);
    std::vector<std::string> more = p.assertions;
    more.push_back(p.extra);
    script.block(p.decls + asserted(more), "(check-sat)", id + " extra", Expect::Compare, a[2]);
  }
  std::printf("%s: %zu oracle queries; zolt: %d sat, %d unsat\n", name, script.queries.size(), sat, unsat);
  run_oracle("z3 -smt2", script);
  run_oracle(cvc5, script);
}

}  // namespace smt_diff

#endif
