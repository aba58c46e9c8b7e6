// Test oracle shared by the SMT theory tests: conjunctions of literals
// written as one SMT-LIB 2 script (each in its own push/pop scope, printed
// with the solver's own term printer) and answered by z3 or cvc5 in one
// process, each answer compared with the one expected of it.
#ifndef TELD_TESTS_SMT_EUF_SMT_ORACLE_H
#define TELD_TESTS_SMT_EUF_SMT_ORACLE_H

#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace smt_oracle {

using zolt::Term_;
using zolt::TermManager;

// A literal: an atom and its polarity.
typedef std::pair<const Term_*, bool> Lit;

class Oracle {
 public:
  // Queues the question "is the conjunction of lits satisfiable?" and
  // returns its index in the answers of run(). Each question declares its
  // own symbols in its scope, so questions over different term managers
  // share one script.
  std::size_t add(TermManager& m, const std::vector<Lit>& lits) {
    const Term_* f = m.get_true_term();
    for (const Lit& l : lits) {
      const Term_* a = l.second ? l.first : m.make_not(l.first);
      f = f == m.get_true_term() ? a : m.make_and(f, a);
    }
    std::ostringstream text;
    // Without definitions: cvc5 refuses the printer's ".def_" names.
    zolt::SmtLib2TermPrinter printer(&m, nullptr, std::string(), std::string(), false);
    printer.print_formula(text, f);
    script_ += "(push 1)\n" + text.str() + "(check-sat)\n(pop 1)\n";
    return count_++;
  }

  // The answer question must get from check(), "sat" or "unsat"; label
  // names it in a failure.
  void expect(std::size_t question, bool sat, std::string label) {
    expected_.push_back({question, sat ? "sat" : "unsat", std::move(label)});
  }

  // Runs the solver (see run()) and expects every expected answer of it;
  // the number of questions answered as expected.
  std::size_t check(const std::string& solver = "z3") const {
    const std::vector<std::string> out = run(solver);
    if (out.size() != size()) {
      ADD_FAILURE() << solver << " answered " << out.size() << " of " << size()
                    << " questions: " << (out.empty() ? std::string() : out.back());
      return 0;
    }
    std::size_t agree = 0;
    for (const Expected& e : expected_) {
      EXPECT_EQ(out[e.question], e.answer) << solver << ", " << e.label;
      agree += out[e.question] == e.answer ? 1 : 0;
    }
    return agree;
  }

  std::size_t size() const { return count_; }
  const std::string& script() const { return script_; }

  // Runs "z3" or "cvc5" on the queued questions: one answer per question
  // ("sat", "unsat", "unknown"), or fewer lines and the error text when
  // the solver failed.
  std::vector<std::string> run(const std::string& solver = "z3") const {
    std::string cmd = solver == "cvc5" ? "/usr/bin/cvc5 --incremental --lang smt2" : "/usr/bin/z3 -smt2 -T:60";
    return smt_test::run_solver_lines(cmd,
                                      "(set-option :print-success false)\n(set-logic ALL)\n" + script_ + "(exit)\n");
  }

 private:
  struct Expected {
    std::size_t question;
    std::string answer;
    std::string label;
  };
  std::string script_;
  std::vector<Expected> expected_;
  std::size_t count_ = 0;
};

}  // namespace smt_oracle

#endif
