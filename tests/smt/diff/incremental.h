// Incremental differential runs: a problem is a list of declarations and
// of steps (assert, push, pop, check) that zolt runs through the flat
// interface under each of several option settings and the oracles run as
// one incremental script. The settings must give the same answers; every
// model must make each live assertion true under zolt_model_eval, and the
// oracles must find the live assertions satisfiable together with the
// model's values of the problem's observable terms.
#ifndef TELD_TESTS_SMT_DIFF_INCREMENTAL_H
#define TELD_TESTS_SMT_DIFF_INCREMENTAL_H

#include "generators.h"
#include "oracle_script.h"
#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace smt_diff {

struct IncStep {
  enum Kind { Assert, Push, Pop, Check } kind;
  std::string text;
};

struct IncObservable {
  std::string term;
  // A value of an uninterpreted sort means nothing to the oracles: such
  // terms are compared with each other instead (equal values or not).
  bool abstract = false;
  std::string sort;
};

struct IncProblem {
  std::string decls;
  std::vector<IncObservable> observables;
  std::vector<IncStep> steps;
};

struct IncSetting {
  std::vector<std::pair<std::string, std::string>> options;
  // Whether its models go to the oracles (its answers always do).
  bool models = true;
};

inline std::string setting_text(const IncSetting& s) {
  std::string t;
  for (const auto& kv : s.options) {
    t.append(t.empty() ? "" : ",").append(kv.first).append("=").append(kv.second);
  }
  return t;
}

// The seeds to run: those listed by only_var ("3,17"), or 1 to the number
// that count_var gives (the default without it).
inline std::vector<uint32_t> seed_list(const char* only_var, const char* count_var, unsigned dflt) {
  std::vector<uint32_t> seeds;
  if (const char* list = std::getenv(only_var)) {
    for (const char* p = list; *p;) {
      char* end = nullptr;
      seeds.push_back(static_cast<uint32_t>(std::strtoul(p, &end, 10)));
      if (end == p) {
        break;
      }
      p = *end ? end + 1 : end;
    }
    return seeds;
  }
  const char* s = std::getenv(count_var);
  const unsigned n = s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : dflt;
  for (uint32_t seed = 1; seed <= n; ++seed) {
    seeds.push_back(seed);
  }
  return seeds;
}

// The oracle's model queries that follow one check.
struct IncBlock {
  std::string text;
  std::vector<Query> queries;
};

struct IncCounts {
  int checks = 0;
  int sat = 0;
  int unsat = 0;
  int models = 0;
};

class IncRunner {
 public:
  IncRunner(const IncProblem& p, const std::string& id) : p_(p), id_(id) {}

  // zolt's answers under one setting, the model queries of its sat answers
  // placed in blocks[k] after the k-th check.
  std::vector<zolt_result> run(const IncSetting& setting, std::vector<IncBlock>& blocks, IncCounts& counts) {
    std::vector<zolt_result> answers;
    const std::string what = id_ + " [" + setting_text(setting) + "]";
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "model_generation", "true");
    for (const auto& kv : setting.options) {
      EXPECT_EQ(zolt_set_option(cfg, kv.first.c_str(), kv.second.c_str()), 0) << kv.first;
    }
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    struct Destroy {
      zolt_env e;
      ~Destroy() { zolt_destroy_env(e); }
    } destroy{e};
    if (ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p_.decls.c_str()))) {
      ADD_FAILURE() << what << ": " << zolt_last_error_message(e);
      return answers;
    }
    std::vector<zolt_term> obs;
    for (const IncObservable& o : p_.observables) {
      obs.push_back(zolt_from_string(e, o.term.c_str()));
      if (ZOLT_ERROR_TERM(obs.back())) {
        ADD_FAILURE() << what << ": " << o.term << ": " << zolt_last_error_message(e);
        return answers;
      }
    }
    // The live assertions per backtrack point, as terms and as text.
    std::vector<std::vector<std::pair<zolt_term, std::string>>> frames(1);
    const zolt_term tt = zolt_make_true(e);
    std::size_t k = 0;
    for (const IncStep& s : p_.steps) {
      switch (s.kind) {
        case IncStep::Assert: {
          const zolt_term t = zolt_from_string(e, s.text.c_str());
          if (ZOLT_ERROR_TERM(t) || zolt_assert_formula(e, t) != 0) {
            ADD_FAILURE() << what << ": " << s.text << ": " << zolt_last_error_message(e);
            return answers;
          }
          frames.back().push_back({t, s.text});
          break;
        }
        case IncStep::Push:
          EXPECT_EQ(zolt_push_backtrack_point(e), 0) << what;
          frames.emplace_back();
          break;
        case IncStep::Pop:
          EXPECT_EQ(zolt_pop_backtrack_point(e), 0) << what;
          frames.pop_back();
          break;
        case IncStep::Check: {
          const zolt_result r = zolt_solve(e);
          EXPECT_NE(r, ZOLT_UNKNOWN) << what << " check " << k << ": " << zolt_last_error_message(e);
          answers.push_back(r);
          ++counts.checks;
          counts.sat += r == ZOLT_SAT;
          counts.unsat += r == ZOLT_UNSAT;
          if (r == ZOLT_SAT && k < blocks.size() && setting.models) {
            model_block(e, frames, obs, what + " check " + std::to_string(k), tt, blocks[k]);
            ++counts.models;
          }
          ++k;
          break;
        }
      }
    }
    return answers;
  }

 private:
  void model_block(zolt_env e, const std::vector<std::vector<std::pair<zolt_term, std::string>>>& frames,
                   const std::vector<zolt_term>& obs, const std::string& what, zolt_term tt, IncBlock& out) {
    zolt_model m = zolt_get_model(e);
    if (ZOLT_ERROR_MODEL(m)) {
      ADD_FAILURE() << what << ": no model: " << zolt_last_error_message(e);
      return;
    }
    for (const auto& f : frames) {
      for (const auto& a : f) {
        EXPECT_EQ(zolt_model_eval(m, a.first).impl, tt.impl) << what << ": false in the model: " << a.second;
      }
    }
    std::string values;
    std::vector<zolt_term> v(obs.size());
    for (std::size_t i = 0; i < obs.size(); ++i) {
      v[i] = zolt_model_eval(m, obs[i]);
      if (ZOLT_ERROR_TERM(v[i])) {
        ADD_FAILURE() << what << ": no value for " << p_.observables[i].term << ": " << zolt_last_error_message(e);
        continue;
      }
      const IncObservable& o = p_.observables[i];
      if (!o.abstract) {
        values.append("(assert (= ").append(o.term).append(" ").append(smtlib(e, v[i])).append("))\n");
        continue;
      }
      for (std::size_t j = 0; j < i; ++j) {
        const IncObservable& q = p_.observables[j];
        if (q.abstract && q.sort == o.sort && !ZOLT_ERROR_TERM(v[j])) {
          const bool same = v[i].impl == v[j].impl;
          values.append(same ? "(assert (= " : "(assert (not (= ")
              .append(o.term)
              .append(" ")
              .append(q.term)
              .append(same ? "))\n" : ")))\n");
        }
      }
    }
    zolt_destroy_model(m);
    out.queries.push_back({what + " model", Expect::Sat});
    out.text.append("(push 1)\n").append(values).append("(check-sat)\n(pop 1)\n");
    if (std::getenv("TELD_INC_DIFF_DUMP")) {
      std::printf("; model of %s\n%s", what.c_str(), values.c_str());
    }
  }

  const IncProblem& p_;
  std::string id_;
};

// The problem as a script of its own, to replay by hand.
inline std::string problem_text(const IncProblem& p) {
  std::string t = p.decls;
  for (const IncStep& s : p.steps) {
    t.append(s.kind == IncStep::Assert ? "(assert " + s.text + ")\n"
             : s.kind == IncStep::Push ? "(push 1)\n"
             : s.kind == IncStep::Pop  ? "(pop 1)\n"
                                       : "(check-sat)\n");
  }
  return t;
}

// Runs every problem under every setting and the oracles on one script of
// all of them; returns the counts over all settings.
inline IncCounts run_incremental_family(const std::vector<std::pair<std::string, IncProblem>>& problems,
                                        const std::vector<IncSetting>& settings, const char* logic,
                                        const std::vector<std::string>& oracles) {
  Script script(logic);
  IncCounts counts;
  for (const auto& [id, p] : problems) {
    std::size_t nchecks = 0;
    for (const IncStep& s : p.steps) {
      nchecks += s.kind == IncStep::Check;
    }
    std::vector<IncBlock> blocks(nchecks);
    IncRunner runner(p, id);
    std::vector<zolt_result> first;
    for (std::size_t k = 0; k < settings.size(); ++k) {
      std::vector<zolt_result> a = runner.run(settings[k], blocks, counts);
      if (k == 0) {
        first = a;
      } else {
        EXPECT_EQ(a, first) << id << ": [" << setting_text(settings[k]) << "] disagrees with ["
                            << setting_text(settings[0]) << "]";
      }
    }
    if (first.size() != nchecks) {
      continue;
    }
    // The problem as one incremental block: the checks compared with the
    // first setting's answers, each followed by the model queries.
    script.text.append("(push 1)\n").append(p.decls);
    int depth = 0;
    std::size_t k = 0;
    for (const IncStep& s : p.steps) {
      switch (s.kind) {
        case IncStep::Assert:
          script.text.append("(assert ").append(s.text).append(")\n");
          break;
        case IncStep::Push:
          script.text.append("(push 1)\n");
          ++depth;
          break;
        case IncStep::Pop:
          script.text.append("(pop 1)\n");
          --depth;
          break;
        case IncStep::Check:
          script.text.append("(check-sat)\n");
          script.queries.push_back({id + " check " + std::to_string(k), Expect::Compare, first[k]});
          script.text.append(blocks[k].text);
          script.queries.insert(script.queries.end(), blocks[k].queries.begin(), blocks[k].queries.end());
          ++k;
          break;
      }
    }
    script.text.append("(pop ").append(std::to_string(depth + 1)).append(")\n");
    if (std::getenv("TELD_INC_DIFF_DUMP")) {
      std::printf("; %s\n%s", id.c_str(), problem_text(p).c_str());
    }
  }
  for (const std::string& o : oracles) {
    run_oracle(o, script);
  }
  return counts;
}

}  // namespace smt_diff

#endif
