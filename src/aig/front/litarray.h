// The literal arrays of the flat interface: lists of AIG literals written
// as 0-ended AIGER literals, and the initial clauses read from them.
#ifndef BRENLOX_AIG_LITARRAY_H
#define BRENLOX_AIG_LITARRAY_H

#include <vector>

namespace brenlox {

typedef std::vector<std::vector<unsigned long>> LitLists;

// What an AIG literal is in AIGER terms: a constant, a variable with its
// index, or an AND node, which has no AIGER literal of its own.
struct AigerLit {
  enum Kind { CONST_FALSE, CONST_TRUE, VAR, GATE } kind;
  long long index;
  bool negated;
};
AigerLit aiger_lit_of(unsigned long lit);

// The lists one after the other, each ended by 0 and the whole by one more
// 0; a non-negative `loop` goes first. Only variables up to `maxvar` (the
// circuit's own) are written. In a trace a step leaves out the others and
// one left empty is written 1, 0; in clauses (`trace` false) a literal that
// would be left out, and an empty clause, which the array cannot say, fail
// the request. Throws `Prover::error` with "error computing witness".
std::vector<int> write_lit_lists(const LitLists& lists, int loop, long long maxvar, bool trace);

// A parameter region as a 0-ended array into `out`; throws `Prover::error`
// for a literal with no AIGER literal that fits an int.
void write_region(const std::vector<unsigned long>& region, std::vector<int>& out);

// Clauses read up to the 0 that follows a clause's 0; no clause for the
// array 0, 0. Throws `Prover::error` for a negative literal or an empty
// clause.
std::vector<std::vector<int>> read_clauses(const int* clauses);

}  // namespace brenlox

#endif
