// Cardinality circuits over AIG literals: at most / at least k of a list,
// by a counter of ripple-carry adders or by a cardinality network of
// odd-even merges, and at most a bound given in base 2 by literals.
#ifndef BRENLOX_AIG_CARD_H
#define BRENLOX_AIG_CARD_H

#include <cstdint>

#include "aig/model/model.h"

namespace brenlox {

// Sets each element of `bits` (least significant first) to the constant of
// the matching bit of `value`.
void make_number(AigManager* mgr, uint64_t value, AigList& bits);
// Bits needed to count up to the length of `lits`.
int get_atmost_num_bits(const AigList& lits);
// Holds when the count of true `lits` (modulo 2^|bits|) is at most `bits`.
Aig make_atmost(Model* model, const AigList& lits, const AigList& bits);
Aig make_atmost(Model* model, const AigList& lits, int k, bool use_counter);
Aig make_atleast(Model* model, const AigList& lits, int k, bool use_counter);

// The building blocks, open to the tests.
Aig make_adder(AigManager* mgr, const AigList& a, const AigList& b, AigList& out);
void make_merge(AigManager* mgr, const AigList& a, const AigList& b, AigList& out);
void make_sorting(AigManager* mgr, const AigList& in, AigList& out);
void make_smerge(AigManager* mgr, int c, const AigList& a, const AigList& b, AigList& out);
void make_card(AigManager* mgr, int k, const AigList& in, AigList& out);

}  // namespace brenlox

#endif
