// Helpers of the theory-hook tests: terms over a private term manager and a
// scriptable theory solver that records what it was asked.
#ifndef TELD_TESTS_SMT_DPLL_THEORY_TEST_UTIL_H
#define TELD_TESTS_SMT_DPLL_THEORY_TEST_UTIL_H

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace theory_test {

using zolt::Term_;
using zolt::TermManager;
using zolt::TheoryLit;
using zolt::Type;

// The message of the E that f throws, or "<no error>".
template <class E>
std::string error_of(const std::function<void()>& f) {
  // Only an exception of type E (or derived from it) is turned into text. One of an unrelated type
  // passes through to the test, so "<no error>" means that f returned normally.
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "<no error>";
}

// The term manager stands first because the initializers of the type members call it, and members
// are initialized in declaration order.
struct Terms {
  TermManager m;
  const Type* B = m.get_bool_type();
  const Type* R = m.get_real_type();
  const Type* I = m.get_int_type();
  const Type* U = m.get_type_universe()->make_type("U");

  const Term_* cnst(const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  // The list handed to make_type starts with the application type and ends with the result:
  // fn({U}, B) passes application type, U, B. args is taken by value, so the caller's list stays
  // as it was.
  const Type* fn(std::vector<const Type*> args, const Type* result) {
    args.insert(args.begin(), m.get_type_universe()->get_application_type());
    args.push_back(result);
    return m.get_type_universe()->make_type(args);
  }
  // p(c): an application of a unary predicate over U, a theory atom.
  const Term_* pred(const std::string& p, const Term_* arg) { return m.make_term(m.make_symbol(p, fn({U}, B)), {arg}); }
};

// A solver whose answers are set by the test; it logs every call it gets.
class ScriptedSolver : public zolt::TheorySolver {
 public:
  // The journal may be null. It is not owned and must outlive the solver; several solvers given
  // the same one record the order of calls across all of them.
  ScriptedSolver(TermManager* mgr, std::string name, std::vector<std::string>* journal = nullptr)
      : TheorySolver(mgr), name_(std::move(name)), journal_(journal) {}
  const char* get_name() const override { return name_.c_str(); }

  // Both halves of the answer come from owns, so a test makes a solver refuse an atom by replacing
  // that one function.
  std::pair<bool, bool> tell_atom(const Term_* atom) override {
    note("tell " + atom->to_str());
    return {owns(atom), owns(atom)};
  }
  void retract_atom(const Term_* atom) override { note("retract " + atom->to_str()); }
  void new_decision_level() override { note("level"); }
  void cancel_until(int level) override { note("cancel " + std::to_string(level)); }
  bool assume(TheoryLit l) override {
    // Logged before the throw below, so a call that fails still shows up in the log.
    note(std::string("assume ") + (zolt::tlit_negated(l) ? "~" : "") + zolt::tlit_atom(l)->to_str());
    if (throw_on_assume) {
      throw zolt::Exception("assume failed");
    }
    return assume_result;
  }
  // Keeps the text of the equality and not the pointer, since the sender's object may be gone when
  // the test looks at the log.
  bool assume(zolt::TheoryEq* eq) override {
    note("eq " + eq->to_str());
    return eq_result;
  }
  bool check(bool approx) override {
    note(approx ? "check approx" : "check complete");
    return check_result;
  }
  // Appends without clearing, and the scripted conflict stays in place for a second request.
  void get_conflict(std::vector<TheoryLit>& out) override { out.insert(out.end(), conflict.begin(), conflict.end()); }
  // Hands out the scripted literals front first and removes each one, then answers tlit_Undef once
  // the list is empty.
  TheoryLit get_next_implied() override {
    if (implied.empty()) {
      return zolt::tlit_Undef;
    }
    TheoryLit l = implied.front();
    implied.erase(implied.begin());
    return l;
  }
  // The literal asked about is ignored: the same scripted explanation serves each request.
  bool get_explanation(TheoryLit, bool, std::vector<TheoryLit>& out) override {
    out.insert(out.end(), explanation.begin(), explanation.end());
    return true;
  }

  std::function<bool(const Term_*)> owns = [](const Term_*) { return true; };
  bool assume_result = true;
  bool eq_result = true;
  bool check_result = true;
  bool throw_on_assume = false;
  std::vector<TheoryLit> conflict;
  std::vector<TheoryLit> implied;
  std::vector<TheoryLit> explanation;
  std::vector<std::string> calls;

 private:
  // calls holds the bare text, while the journal adds the solver's name, as in "b: eq Teq(= x y)".
  void note(const std::string& what) {
    calls.push_back(what);
    if (journal_) {
      journal_->push_back(name_ + ": " + what);
    }
  }
  std::string name_;
  std::vector<std::string>* journal_;
};

}  // namespace theory_test

#endif
