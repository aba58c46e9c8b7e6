// The checks of theory interpolants by z3, queued and sent in one run: for
// an interpolant I of A against B, "A and not I" and "B and I" must both be
// unsatisfiable. Formulas are terms of one manager, written with the
// solver's own SMT-LIB 2 printer.
#pragma once

#include "smt/solver_process.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

class ItpChecks {
 public:
  explicit ItpChecks(zolt::TermManager* m) : m_(m) {}

  // Queues the two checks of itp; where names the case in a failure.
  void add(const zolt::Term_* itp, const std::vector<const zolt::Term_*>& as, const std::vector<const zolt::Term_*>& bs,
           const std::string& where) {
    ASSERT_NE(itp, nullptr) << where;
    const zolt::Term_* a = m_->get_true_term();
    const zolt::Term_* b = m_->get_true_term();
    for (const zolt::Term_* t : as) {
      a = m_->make_and(a, t);
    }
    for (const zolt::Term_* t : bs) {
      b = m_->make_and(b, t);
    }
    queries_.push_back({m_->make_and(a, m_->make_not(itp)), where + ": A does not imply " + itp->to_str()});
    queries_.push_back({m_->make_and(b, itp), where + ": " + itp->to_str() + " and B are satisfiable"});
  }

  // Sends every queued check to z3 in one run; each must be unsat.
  void run() {
    std::string script;
    for (const auto& q : queries_) {
      std::ostringstream text;
      zolt::SmtLib2TermPrinter printer(m_, nullptr, std::string(), std::string(), true, nullptr);
      printer.print_formula(text, q.first);
      script += "(push 1)\n" + text.str() + "(check-sat)\n(pop 1)\n";
    }
    const std::vector<std::string> lines = smt_test::run_solver_lines("z3 -smt2 -t:10000", script);
    ASSERT_EQ(lines.size(), queries_.size()) << script;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], "unsat") << queries_[i].second;
    }
    queries_.clear();
  }

 private:
  zolt::TermManager* m_;
  std::vector<std::pair<const zolt::Term_*, std::string>> queries_;
};
