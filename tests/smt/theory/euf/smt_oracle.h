// Test oracle shared by the SMT theory tests: conjunctions of literals
// written as one SMT-LIB 2 script (each in its own push/pop scope, printed
// with the solver's own term printer) and answered by z3 or cvc5 in one
// process.
#ifndef TELD_TESTS_SMT_EUF_SMT_ORACLE_H
#define TELD_TESTS_SMT_EUF_SMT_ORACLE_H

#include "smt/smtlib/smtlibtermprinter.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"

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
  std::string script_;
  std::size_t count_ = 0;
};

}  // namespace smt_oracle

#endif
