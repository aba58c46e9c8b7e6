// Flat interface: the literal-consistency checker.

#include "smt/api/tccenvironment.h"
#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"

using namespace zolt;
using namespace zolt::flat;

namespace {

// The opaque handle is the checker's own address under another type, without a record around it,
// so this cast and the one in zolt_create_tcc_env must mirror each other.
TCCEnvironment* tcc_of(zolt_tcc_env t) { return reinterpret_cast<TCCEnvironment*>(t); }

// Shared entry of the checker functions: a null handle gives -1 before f runs, and a failure
// inside f gives -1 as well.
template <class F>
int tcc_call(zolt_tcc_env t, F&& f) {
  if (!t) {
    return -1;
  }
  return guarded_silent(-1, [&] { return f(tcc_of(t)); });
}

}  // namespace

extern "C" {

zolt_tcc_env zolt_create_tcc_env(zolt_env e) {
  // A checker that cannot be built is the null checker, which every other
  // function refuses.
  return guarded(e, static_cast<zolt_tcc_env>(nullptr),
                 [&] { return reinterpret_cast<zolt_tcc_env>(new TCCEnvironment(rec(e)->instance.get())); });
}

// Deleting the null checker does nothing, so the result of a failed creation may be passed here.
void zolt_destroy_tcc_env(zolt_tcc_env tcc) { delete tcc_of(tcc); }

int zolt_tcc_add_constraint(zolt_tcc_env tcc, zolt_term lit) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    c->add_constraint(T(lit));
    return 0;
  });
}

int zolt_tcc_assert_formula(zolt_tcc_env tcc, zolt_term f) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    c->assert_formula(T(f));
    return 0;
  });
}

int zolt_tcc_assume(zolt_tcc_env tcc, zolt_term lit, int value) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    // Any nonzero value assumes the literal true, and 0 assumes it false.
    c->assume(T(lit), value != 0);
    return 0;
  });
}

int zolt_tcc_undo(zolt_tcc_env tcc, zolt_term lit) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    c->undo(T(lit));
    return 0;
  });
}

int zolt_tcc_undo_all(zolt_tcc_env tcc) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    c->undo_all();
    return 0;
  });
}

// The unnamed integer parameter is ignored. The culprit is written only when the result is 0 and
// the caller gave a place for it; otherwise the caller's variable keeps its old content.
int zolt_tcc_check(zolt_tcc_env tcc, int, zolt_term* out_culprit) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    const Term_* culprit = nullptr;
    int r = c->check(&culprit);
    if (r == 0 && out_culprit) {
      *out_culprit = H(culprit);
    }
    return r;
  });
}

// Gives 1 for true and 0 for false. An undefined literal gives -1, the same number as a null
// checker or a failed call, so the caller cannot tell these apart.
int zolt_tcc_get_value(zolt_tcc_env tcc, zolt_term lit) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    lbool v = c->get_value(T(lit));
    return v == l_True ? 1 : v == l_False ? 0 : -1;
  });
}

// Reports its culprit by the same rule as zolt_tcc_check: only with result 0, and only through a
// non-null pointer.
int zolt_tcc_solve(zolt_tcc_env tcc, zolt_term* out_culprit) {
  return tcc_call(tcc, [&](TCCEnvironment* c) {
    const Term_* culprit = nullptr;
    int r = c->solve(&culprit);
    if (r == 0 && out_culprit) {
      *out_culprit = H(culprit);
    }
    return r;
  });
}

}  // extern "C"
