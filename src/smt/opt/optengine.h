#ifndef ZOLT_OPT_OPTENGINE_H
#define ZOLT_OPT_OPTENGINE_H

// What the optimising instance tells its listeners (every change to what
// is asserted, and every optimising check), and the base of the engines
// that optimise ranges of asserted objective searches through it.

#include "smt/opt/optsearch.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/termination.h"

namespace zolt {

class TermManager;

namespace opt {

class OptEnvironment;

class OptNotify {
 public:
  virtual ~OptNotify();
  virtual void notify_check() {}
  virtual void notify_assert_formula() {}
  virtual void notify_assert_objective() {}
  virtual void notify_assert_soft_formula() {}
  virtual void notify_push_backtrack_point() {}
  virtual void notify_pop_backtrack_point() {}
};

// An engine answers 1 (the searches hold their results), 0 (the
// assertions are unsatisfiable) or -1 (unknown).
class Engine : public OptNotify {
 public:
  explicit Engine(OptEnvironment* env);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  virtual void reset();
  // Whether this engine takes over the search at it when the box engine
  // optimises that search alone.
  virtual bool should_handle(OptSearchIterator it);
  virtual int check(OptSearchIterator first, OptSearchIterator last) = 0;
  virtual int check(OptSearchIterator it);

 protected:
  // Runs body; when an error or an interruption leaves it, the instance
  // is popped back to the backtrack points it had, restart runs, and a
  // copy goes on (an interruption also marks the instance interrupted;
  // any other error goes on as a plain Exception).
  template <class Body, class Restart>
  int popping_back(Body body, Restart restart);

  OptEnvironment* env;
  TermManager* term_manager;

 private:
  unsigned depth() const;
  void pop_to(unsigned n);
  void interrupted();
};

template <class Body, class Restart>
int Engine::popping_back(Body body, Restart restart) {
  const unsigned n = depth();
  try {
    return body();
  } catch (const TerminationTest::terminated&) {
    interrupted();
    pop_to(n);
    restart();
    throw;
  } catch (const Exception& e) {
    pop_to(n);
    restart();
    throw Exception(e.get_msg());
  }
}

}  // namespace opt
}  // namespace zolt

#endif
