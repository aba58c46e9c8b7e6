// Replay of API call traces: random call sequences over the generated
// problems (assertions, backtrack points, checks with and without
// assumptions, model values) run through the flat interface with tracing
// on, in both declaration modes and without settings; z3 and cvc5 replay
// the traces, and their sat/unsat answers must equal the traced run's, in
// order. cvc5 refuses names that begin with a dot, so its traces take
// another define prefix.

#include "generators.h"
#include "oracle_script.h"
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace smt_diff;

struct Trace {
  std::string text;
  std::vector<zolt_result> answers;
};

// Runs one random call sequence on the problem of fam and seed, traced to
// file; the calls depend on the seed alone, so every mode and prefix
// traces the same sequence.
Trace run_sequence(const Family& fam, uint32_t seed, int mode, const std::string& prefix, const std::string& file) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "model_generation", "true");
  zolt_set_option(cfg, "debug.api_call_trace", std::to_string(mode).c_str());
  zolt_set_option(cfg, "debug.api_call_trace_filename", file.c_str());
  zolt_set_option(cfg, "debug.api_call_trace_dump_config", "false");
  if (!prefix.empty()) {
    zolt_set_option(cfg, "printer.defines_prefix", prefix.c_str());
  }
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  Trace out;
  EXPECT_FALSE(ZOLT_ERROR_ENV(e));
  if (ZOLT_ERROR_ENV(e)) {
    return out;
  }
  Problem p = fam.gen(e, seed, "", 1);
  std::mt19937 rng(seed);
  const std::size_t chunk = (p.assertions.size() + 3) / 4;
  std::size_t next = 0;
  unsigned depth = 0;
  bool sat = false;
  auto check = [&](zolt_result r) {
    out.answers.push_back(r);
    sat = r == ZOLT_SAT;
  };
  for (int step = 0; step < 14; ++step) {
    const unsigned op = rng() % 10;
    if (op < 4 && next < p.assertions.size()) {
      for (std::size_t k = 0; k < chunk && next < p.assertions.size(); ++k) {
        EXPECT_EQ(zolt_assert_formula(e, p.assertions[next++]), 0);
      }
      sat = false;
    } else if (op == 4 && depth < 3) {
      EXPECT_EQ(zolt_push_backtrack_point(e), 0);
      ++depth;
    } else if (op == 5 && depth > 0) {
      EXPECT_EQ(zolt_pop_backtrack_point(e), 0);
      --depth;
      sat = false;
    } else if (op == 6 || op == 7) {
      check(zolt_solve(e));
    } else if (op == 8) {
      const std::size_t n = 1 + rng() % p.assumptions.size();
      check(zolt_solve_with_assumptions(e, p.assumptions.data(), n));
    } else if (sat) {
      const unsigned v = rng() % static_cast<unsigned>(p.vars.size());
      EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_get_model_value(e, p.vars[v])));
    }
  }
  check(zolt_solve(e));
  zolt_destroy_env(e);
  out.text = teld_read_file(file);
  return out;
}

std::string answer_text(zolt_result r) { return r == ZOLT_SAT ? "sat" : r == ZOLT_UNSAT ? "unsat" : "unknown"; }

// The traces of one mode as one script, each after a reset, replayed by
// command; every answer must equal the traced run's.
void replay(const std::string& command, const std::vector<Trace>& traces) {
  std::string script;
  std::vector<zolt_result> expected;
  for (const Trace& t : traces) {
    script += "(reset)\n" + t.text;
    expected.insert(expected.end(), t.answers.begin(), t.answers.end());
  }
  const smt_diff::OracleAnswers got =
      smt_diff::oracle_answers(smt_diff::with_query_limit(command), script, expected.size());
  for (const std::string& line : smt_test::split_lines(got.text)) {
    ASSERT_EQ(line.find("(error"), std::string::npos) << command << ": " << line;
  }
  const std::vector<std::string>& answers = got.answers;
  int wrong = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (expected[i] != ZOLT_UNKNOWN && answers[i] != "unknown" && answers[i] != answer_text(expected[i])) {
      ++wrong;
      ADD_FAILURE() << command << ": answer " << i << " is " << answers[i] << ", the traced run's "
                    << answer_text(expected[i]);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(TraceReplay, OraclesRepeatTheTracedAnswers) {
  TeldTempDir dir("teld_trace_replay");
  int files = 0;
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    std::vector<Trace> dotted;
    std::vector<Trace> prefixed;
    std::size_t checks = 0;
    std::size_t unsat = 0;
    for (const Family& fam : families()) {
      for (uint32_t seed = 1; seed <= 6; ++seed) {
        dotted.push_back(run_sequence(fam, seed, mode, "", dir.file(std::to_string(++files) + ".smt2")));
        prefixed.push_back(run_sequence(fam, seed, mode, "t", dir.file(std::to_string(++files) + ".smt2")));
        EXPECT_EQ(dotted.back().answers, prefixed.back().answers);
        EXPECT_NE(dotted.back().text, prefixed.back().text);
        checks += dotted.back().answers.size();
        for (zolt_result r : dotted.back().answers) {
          unsat += r == ZOLT_UNSAT;
        }
      }
    }
    std::printf("mode %d: %zu traced checks, %zu unsat\n", mode, checks, unsat);
    // Both answers must be there to compare.
    EXPECT_GT(unsat, 0u);
    EXPECT_LT(unsat, checks);
    replay("z3 -smt2", dotted);
    replay("cvc5 --lang smt2 --incremental --produce-models", prefixed);
  }
}

}  // namespace
