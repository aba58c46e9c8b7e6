// The oracles' side of the differential harnesses: one SMT-LIB 2 script of
// blocks between push and pop, each ending in a check whose answer is
// expected (sat, unsat, or zolt's own), and its run by z3 or cvc5 with every
// disagreement reported.
#ifndef TELD_TESTS_SMT_DIFF_ORACLE_SCRIPT_H
#define TELD_TESTS_SMT_DIFF_ORACLE_SCRIPT_H

#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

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

// An oracle's "unknown" passes; any other answer must be the one expected
// (for Compare, zolt's, unless zolt said unknown).
inline void run_oracle(const std::string& command, const Script& script) {
  std::vector<std::string> answers;
  for (const std::string& line : smt_test::run_solver_lines(command, script.text)) {
    if (line == "sat" || line == "unsat" || line == "unknown") {
      answers.push_back(line);
    }
  }
  ASSERT_EQ(answers.size(), script.queries.size())
      << command << " gave " << smt_test::run_solver_text(command, script.text).substr(0, 600);
  int wrong = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const Query& q = script.queries[i];
    if (answers[i] == "unknown") {
      continue;
    }
    const bool ok = q.expect == Expect::Sat     ? answers[i] == "sat"
                    : q.expect == Expect::Unsat ? answers[i] == "unsat"
                                                : q.zolt == ZOLT_UNKNOWN || answers[i] == result_text(q.zolt);
    if (!ok) {
      ++wrong;
      ADD_FAILURE() << command << " on " << q.what << ": oracle " << answers[i] << ", zolt " << result_text(q.zolt);
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace smt_diff

#endif
