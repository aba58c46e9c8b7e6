// Random PSL formulas and SEREs over the propositions p0, p1, ..., for
// exercising the PSL-to-automaton translation, drawn from a seeded
// generator of their own.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARRANDOM_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARRANDOM_H

typedef struct SugarRandom_TAG* SugarRandom_ptr;

// A generator seeded with seed: one seed gives one sequence of draws.
SugarRandom_ptr SugarRandom_create(unsigned seed);
void SugarRandom_destroy(SugarRandom_ptr self);

// A draw in 0 .. n - 1 (0 for n of 1 or less).
long SugarRand(SugarRandom_ptr self, long n);
// A fresh string (MMalloc): a SERE for kind 0, a temporal formula for any
// other kind, an atom neither negated nor FALSE for a negative kind at size
// 1 or less.
char* Sugar_FormulaRandom(SugarRandom_ptr self, int size, int propositions, int kind);

#endif
