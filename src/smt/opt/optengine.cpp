// The listener interface and the base of the optimisation engines.

#include "smt/opt/optengine.h"

#include "smt/opt/optenvironment.h"
#include "smt/terms/utils/exception.h"

namespace zolt::opt {

OptNotify::~OptNotify() = default;

Engine::Engine(OptEnvironment* env) : env(env), term_manager(env->get_term_manager()) {}

// Reads the term manager from the environment again, so that the cached pointer follows the one
// the environment holds now.
void Engine::reset() { term_manager = env->get_term_manager(); }

bool Engine::should_handle(OptSearchIterator) { return false; }

// Forms the one-element range [it, it + 1) for the range overload.
int Engine::check(OptSearchIterator it) { return check(it, it + 1); }

unsigned Engine::depth() const { return env->num_backtrack_points(); }

// Does nothing when the count is already n or lower; it never pushes points back.
void Engine::pop_to(unsigned n) {
  while (env->num_backtrack_points() > n) {
    env->pop_backtrack_point();
  }
}

void Engine::interrupted() { env->mark_interrupted(); }

}  // namespace zolt::opt
