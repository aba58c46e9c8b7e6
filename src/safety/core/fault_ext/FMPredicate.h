// Fault-mode predicates: what the fault extension hands to the rest of the
// system for every fault mode of an extended instance (and every common
// cause): the condition that the mode is active, its probability and its
// latency data.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FMPREDICATE_H
#define TELD_SAFETY_CORE_FAULT_EXT_FMPREDICATE_H

#include <cstdint>

#include "checker/core/node/node.h"
#include "safety/core/fault_ext/FeLibDoc.h"

// The latency data of a fault mode, as the maps keep it.
struct FeLatentData {
  FeLibElem_ptr elem;  // the "latent" element, NULL when the mode has none
  std::uint8_t is_latent;
  const char* prob;  // the latent probability text, NULL when there is no "latent" element
};

typedef struct FMPredicate_TAG* FMPredicate_ptr;

// The probability text is copied; with latent data the predicate can be
// latent and takes over element, flag and (a copy of) the probability.
FMPredicate_ptr FMPredicate_create(node_ptr pred, const char* prob, node_ptr hvar, const FeLatentData* latent);
FMPredicate_ptr FMPredicate_copy(FMPredicate_ptr self);
void FMPredicate_destroy(FMPredicate_ptr self);

node_ptr FMPredicate_get_pred(FMPredicate_ptr self);
void FMPredicate_set_pred(FMPredicate_ptr self, node_ptr pred);
node_ptr FMPredicate_get_hvar(FMPredicate_ptr self);
void FMPredicate_set_hvar(FMPredicate_ptr self, node_ptr hvar);
const char* FMPredicate_get_prob_str(FMPredicate_ptr self);
// The probability as a number, converted from the text once (a text that
// is not a number gives 0).
double FMPredicate_get_prob_val(FMPredicate_ptr self);
void FMPredicate_set_prob_str(FMPredicate_ptr self, const char* prob);
bool FMPredicate_can_be_latent(FMPredicate_ptr self);
bool FMPredicate_is_latent(FMPredicate_ptr self);
const char* FMPredicate_get_latent_prob_str(FMPredicate_ptr self);
FeLibElem_ptr FMPredicate_get_latent_elem(FMPredicate_ptr self);

#endif
