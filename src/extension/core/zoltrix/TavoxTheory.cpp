// The theory check of a model's language against a mask of theories.
#include "extension/core/zoltrix/TavoxTheory.h"

#include <cstdint>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// What the walk over the tags remembers between tags.
struct TheoryWalk {
  // Stays as the caller gave it for the whole walk; only the two flags below change between tags.
  int mask;
  bool integer_seen = false;
  bool real_seen = false;

  // The order of the tests matters: the mixed case must be caught before the mask test, which the
  // mixed bit alone would pass. With mask 8, an integer tag gives 0 and sets integer_seen, and a
  // real tag after it makes real() return 8. With mask 6 the mixed bit is absent, so both kinds
  // pass side by side.
  int integer() {
    if ((mask & TAVOX_THEORY_MIXED) != 0 && real_seen) return TAVOX_THEORY_MIXED;
    if ((mask & (TAVOX_THEORY_LIA | TAVOX_THEORY_MIXED)) == 0) return TAVOX_THEORY_LIA;
    integer_seen = true;
    return 0;
  }
  int real() {
    if ((mask & TAVOX_THEORY_MIXED) != 0 && integer_seen) return TAVOX_THEORY_MIXED;
    if ((mask & (TAVOX_THEORY_LRA | TAVOX_THEORY_MIXED)) == 0) return TAVOX_THEORY_LRA;
    real_seen = true;
    return 0;
  }
  // Gives back the missing flag itself, so a result can be handed on as the answer: with mask 17,
  // flag 16 gives 0 and flag 32 gives 32.
  int needs(int flag) const { return (mask & flag) != 0 ? 0 : flag; }
};

int theory_of_tag(MarvoEnv_ptr env, ErrorMgr_ptr errors, TheoryWalk& walk, int tag) {
  switch (tag) {
    case TAG_BOOLEAN:
    case TAG_ENUM:
    // Sets need only the boolean flag, even those of integers, and leave integer_seen untouched.
    case TAG_BOOLEAN_SET:
    case TAG_INTEGER_SET:
    case TAG_SYMBOLIC_SET:
    case TAG_INTEGER_SYMBOLIC_SET:
      return walk.needs(TAVOX_THEORY_BOOLEAN);
    case TAG_INTEGER:
      return walk.integer();
    case TAG_REAL:
    case TAG_CONTINUOUS:
      return walk.real();
    case TAG_CLOCK: {
      // A clock counts steps in discrete time and is a real in continuous
      // time.
      const int domain = MarvoEnv_has_value(env, ENV_TIME_DOMAIN_TYPE) ? MarvoEnv_get_time_domain_code(env) : 0;
      // A clock goes through the same calls as a plain integer or real, so it counts towards the
      // mixed case too. An unset time domain reads as 0 and ends in the last error below.
      if (domain == 2) return walk.integer();
      if (domain == 3) return walk.real();
      if (domain == 1) ErrorMgr_internal_error(errors, "Language should not allow clock in untimed model; %d\n", 8);
      ErrorMgr_internal_error(errors, "Unkown time domain: %d\n", domain);
    }
    case TAG_SIGNED_WORD:
    case TAG_UNSIGNED_WORD:
      return walk.needs(TAVOX_THEORY_BV);
    case TAG_FUNCTION:
      return walk.needs(TAVOX_THEORY_UF);
    case TAG_WORDARRAY:
    case TAG_INTARRAY:
      return walk.needs(TAVOX_THEORY_ARRAYS);
    // Refused under any mask, unlike the two array tags above, which the arrays bit admits.
    case TAG_ARRAY:
      return TAVOX_THEORY_ARRAYS;
    default:
      ErrorMgr_internal_error(errors, "Unhandled type tag: %d\n", tag);
  }
}

// Releases the tag set on every way out, a report's unwinding included.
struct TagSet {
  // Owned here: a copy of this struct would release the same set twice, so it is built in place
  // and not passed by value.
  Set_t set;
  ~TagSet() { Set_ReleaseSet(set); }
};

int report(MarvoEnv_ptr env, int flag) {
  if (flag == 0) return 0;
  const char* text = TavoxFlagTheoryType_to_explanation(flag);
  // The explanation may be null for a value that is no single flag, and %s must not be given a
  // null pointer.
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                        "FSM language is not compatible with expected types: found unexpected %s\n",
                        text != nullptr ? text : "");
  return 1;
}

}  // namespace

int Tavox_compile_check_theory_fsm_language(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask) {
  if (sexp_fsm == nullptr) return 0;
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  TagSet tags{SymbTable_get_type_tags(SexpFsm_get_symb_table(sexp_fsm))};
  // A fresh walk for each call, so integers seen in one check cannot make a later one mixed.
  TheoryWalk walk{allowed_mask};
  Set_Iterator_t it;
  SET_FOREACH(tags.set, it) {
    const int found = theory_of_tag(env, errors, walk, NODE_TO_INT(static_cast<node_ptr>(Set_GetMember(tags.set, it))));
    // The first refusal ends the walk and flags are not joined: with mask 0, a boolean tag
    // followed by a real one gives 1, not 5.
    if (found != 0) return found;
  }
  return 0;
}

int Tavox_compile_check_theory_fsm_language_report(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask) {
  return report(env, Tavox_compile_check_theory_fsm_language(env, sexp_fsm, allowed_mask));
}

int Tavox_compile_check_theory_fsm_constraints(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask) {
  return Tavox_compile_check_theory_fsm_language(env, sexp_fsm, allowed_mask);
}

int Tavox_compile_check_theory_fsm_constraints_report(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask) {
  return Tavox_compile_check_theory_fsm_language_report(env, sexp_fsm, allowed_mask);
}

const char* TavoxFlagTheoryType_to_explanation(int flag) {
  // Matches whole values, not bits, so a union such as 6 falls to the default. The texts are
  // literals that the caller must not free.
  switch (flag) {
    case TAVOX_THEORY_NONE:
      return "";
    case TAVOX_THEORY_BOOLEAN:
      return "Pure Boolean";
    case TAVOX_THEORY_LIA:
      return "Linear Integer Arithmetic (LIA)";
    case TAVOX_THEORY_LRA:
      return "Linear Real Arithmetic (LRA)";
    case TAVOX_THEORY_MIXED:
      return "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)";
    case TAVOX_THEORY_BV:
      return "Bit Vector (BV)";
    case TAVOX_THEORY_UF:
      return "Uninterpreted Function (UF)";
    case TAVOX_THEORY_ARRAYS:
      return "Arrays (AR)";
    default:
      return nullptr;
  }
}
