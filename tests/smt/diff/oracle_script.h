// The oracles' side of the differential harnesses: one SMT-LIB 2 script of
// blocks between push and pop, each ending in a check whose answer is
// expected (sat, unsat, or zolt's own), and its run by z3 or cvc5 with every
// disagreement reported.
#ifndef TELD_TESTS_SMT_DIFF_ORACLE_SCRIPT_H
#define TELD_TESTS_SMT_DIFF_ORACLE_SCRIPT_H

#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace smt_diff {

enum class Expect { Compare, Sat, Unsat };

struct Query {
  std::string what;
  Expect expect;
  zolt_result zolt = ZOLT_UNKNOWN;
};

inline std::string result_text(zolt_result r) { return r == ZOLT_SAT ? "sat" : r == ZOLT_UNSAT ? "unsat" : "unknown"; }

struct Script {
  explicit Script(const char* logic = "QF_UF") : text(std::string("(set-logic ").append(logic).append(")\n")) {}
  void block(const std::string& body, const std::string& check, const std::string& what, Expect e,
             zolt_result z = ZOLT_UNKNOWN) {
    text.append("(push 1)\n").append(body).append(check).append("\n(pop 1)\n");
    queries.push_back({what, e, z});
  }

  std::string text;
  std::vector<Query> queries;
};

// The command with a limit on each query (z3 -t, cvc5 --tlimit-per): a
// query the oracle cannot answer in time comes out unknown and the script
// goes on with the next one.
inline std::string with_query_limit(const std::string& command, int milliseconds = 10000) {
  const std::string ms = std::to_string(milliseconds);
  if (command.compare(0, 2, "z3") == 0) {
    return command + " -t:" + ms;
  }
  if (command.compare(0, 4, "cvc5") == 0) {
    return command + " --tlimit-per=" + ms;
  }
  return command;
}

// The oracle's answers (sat, unsat or unknown) to a script of `queries`
// checks, one for each. A run stopped at its time or memory limit answers
// unknown to every check it did not reach; a run that ends short of
// answers without being stopped (an error, a crash) fails, as does one
// that gives too many. skipped counts the unknown answers, the oracle's
// own (a query over its limit among them) and those of a stop.
struct OracleAnswers {
  std::vector<std::string> answers;
  std::string text;
  int skipped = 0;
};

inline OracleAnswers oracle_answers(const std::string& command, const std::string& text, std::size_t queries,
                                    const smt_test::SolverLimits& limits = smt_test::SolverLimits::defaults()) {
  OracleAnswers out;
  const smt_test::SolverRun run = smt_test::run_solver(command, text, limits);
  out.text = run.text;
  for (const std::string& line : smt_test::split_lines(run.text)) {
    if (line == "sat" || line == "unsat" || line == "unknown") {
      out.answers.push_back(line);
    }
  }
  if (run.stopped) {
    EXPECT_LE(out.answers.size(), queries) << command << " gave " << run.text.substr(0, 600);
  } else {
    EXPECT_EQ(out.answers.size(), queries) << command << " gave " << run.text.substr(0, 600);
  }
  out.answers.resize(queries, "unknown");
  for (const std::string& a : out.answers) {
    out.skipped += a == "unknown";
  }
  if (out.skipped > 0) {
    std::printf("%s: %d of %zu queries skipped (no answer%s%s)\n", command.c_str(), out.skipped, queries,
                run.stopped ? ", stopped: " : "", run.why.c_str());
    ::testing::Test::RecordProperty("oracle_skipped_" + command.substr(0, command.find(' ')), out.skipped);
  }
  return out;
}

// The script's run by an oracle, every query with its own time limit:
// the answers it skipped (see oracle_answers) are counted, never taken for
// agreement; any other answer must be the one expected (for Compare,
// zolt's, unless zolt said unknown). Returns the number skipped.
inline int run_oracle(const std::string& command, const Script& script,
                      const smt_test::SolverLimits& limits = smt_test::SolverLimits::defaults()) {
  const OracleAnswers got = oracle_answers(with_query_limit(command), script.text, script.queries.size(), limits);
  int wrong = 0;
  for (std::size_t i = 0; i < script.queries.size(); ++i) {
    const Query& q = script.queries[i];
    const std::string& a = got.answers[i];
    if (a == "unknown") {
      continue;
    }
    const bool ok = q.expect == Expect::Sat     ? a == "sat"
                    : q.expect == Expect::Unsat ? a == "unsat"
                                                : q.zolt == ZOLT_UNKNOWN || a == result_text(q.zolt);
    if (!ok) {
      ++wrong;
      ADD_FAILURE() << command << " on " << q.what << ": oracle " << a << ", zolt " << result_text(q.zolt);
    }
  }
  EXPECT_EQ(wrong, 0);
  return got.skipped;
}

// The tokens of an SMT-LIB text split at parentheses and white space: the
// names an interpolant uses, to compare with the names of its two sides.
inline std::set<std::string> smt_tokens(const std::string& text) {
  std::set<std::string> out;
  std::string cur;
  for (char c : text + " ") {
    if (c == '(' || c == ')' || c == ' ' || c == '\n' || c == '\t') {
      if (!cur.empty()) out.insert(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

}  // namespace smt_diff

#endif
