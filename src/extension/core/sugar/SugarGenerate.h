// Sugar automata of formulas of the Sugar dialect of PSL, given as formula
// records: the positive translation and the one of the negation, pushed
// through the operators.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARGENERATE_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARGENERATE_H

#include "checker/core/cinit/MarvoEnv.h"

struct SugarAutomaton;

// The operator numbers of formula records.
enum SugarFormulaKind {
  SUGAR_NEXT = 0,  // low repetitions (-1 counts as 1); flag 0 weak
  SUGAR_ALWAYS = 1,
  SUGAR_NEVER = 2,
  SUGAR_EVENTUALLY = 3,
  SUGAR_RELEASE = 4,
  SUGAR_UNTIL = 5,   // flag: strong
  SUGAR_UNTIL_ = 6,  // flag: strong
  SUGAR_BEFORE = 7,
  SUGAR_BEFORE_ = 8,
  SUGAR_NOT = 9,
  SUGAR_AND = 10,
  SUGAR_OR = 11,
  SUGAR_IMPLIES = 12,
  SUGAR_IFF = 13,
  SUGAR_ALWAYS_SERE = 15,
  SUGAR_NEVER_SERE = 16,
  SUGAR_EVENTUALLY_SERE = 17,
  SUGAR_SUFFIX_FORMULA = 18,  // {r}(φ)
  SUGAR_SUFFIX_OVERLAP = 19,  // {r} |-> {s}; flag 1 strong, 2 strong at dead ends, 0 weak
  SUGAR_SUFFIX_NEXT = 20,     // {r} |=> {s}; flag 1 strong, 0 weak
  SUGAR_WITHIN = 22,
  SUGAR_WITHIN_ = 23,
  SUGAR_WHILENOT = 24,
  SUGAR_WHILENOT_ = 25,
  SUGAR_CONCAT = 27,
  SUGAR_FUSION = 28,
  SUGAR_SERE_OR = 29,
  SUGAR_SERE_AND = 30,     // r & s, not length-matching
  SUGAR_SERE_LENGTH = 31,  // r && s
  SUGAR_PLUS = 32,
  SUGAR_STAR = 33,        // r[*low..high]
  SUGAR_NONCONSEC = 34,   // b[=low..high]
  SUGAR_GOTO = 35,        // b[->low..high]
  SUGAR_IDENTIFIER = 36,  // flag: anything may follow the letter
  SUGAR_TRUE = 37,
  SUGAR_FALSE = 38,
};

// One node of a formula. Counts: -1 absent, high 2147483647 (INT_MAX)
// without bound.
struct SugarFormula {
  int kind;
  void* left;  // the first operand (SugarFormula*); the name (char*) of an identifier
  SugarFormula* right;
  int low;
  int high;
  int flag;  // strength, or the open end of a letter
};

// The alternating Büchi automaton of the formula (of a SERE, its automaton
// on finite words), and of its negation (of a SERE, the complement of that);
// null for null. The caller frees the result. Operators without a
// translation (before, within, whilenot), kinds that are not operators and
// counts beyond the expansion bound are reported through the error manager;
// warnings go to env's output stream.
SugarAutomaton* Sugar_AutomatonGenerate(MarvoEnv_ptr env, const SugarFormula* formula);
SugarAutomaton* SugarAutomatonNot(MarvoEnv_ptr env, const SugarFormula* formula);

#endif
