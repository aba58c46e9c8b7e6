// Fault-mode predicate records.
#include "safety/core/fault_ext/FMPredicate.h"

#include <cstdlib>
#include <optional>
#include <string>

struct FMPredicate_TAG {
  node_ptr pred;                           // true while the fault mode is active (normally a DEFINE's name)
  std::string prob;                        // the probability text
  double prob_val;                         // the number read from prob; -1.0 while not read
  node_ptr hvar;                           // the history variable, Nil when none
  bool can_be_latent;                      // made with latent data
  FeLibElem_ptr latent_elem;               // the "latent" element, not owned
  bool latent;                             // the mode is latent
  std::optional<std::string> latent_prob;  // the latent probability text, when given
};

FMPredicate_ptr FMPredicate_create(node_ptr pred, const char* prob, node_ptr hvar, const FeLatentData* latent) {
  auto* self = new FMPredicate_TAG{pred, prob != nullptr ? prob : "", -1.0, hvar, false, nullptr, false, std::nullopt};
  if (latent != nullptr) {
    self->can_be_latent = true;
    self->latent_elem = latent->elem;
    self->latent = latent->is_latent != 0;
    if (latent->prob != nullptr) self->latent_prob = latent->prob;
  }
  return self;
}

FMPredicate_ptr FMPredicate_copy(FMPredicate_ptr self) { return new FMPredicate_TAG(*self); }

void FMPredicate_destroy(FMPredicate_ptr self) { delete self; }

node_ptr FMPredicate_get_pred(FMPredicate_ptr self) { return self->pred; }
void FMPredicate_set_pred(FMPredicate_ptr self, node_ptr pred) { self->pred = pred; }
node_ptr FMPredicate_get_hvar(FMPredicate_ptr self) { return self->hvar; }
void FMPredicate_set_hvar(FMPredicate_ptr self, node_ptr hvar) { self->hvar = hvar; }
const char* FMPredicate_get_prob_str(FMPredicate_ptr self) { return self->prob.c_str(); }

double FMPredicate_get_prob_val(FMPredicate_ptr self) {
  if (self->prob_val != -1.0) return self->prob_val;
  self->prob_val = std::strtod(self->prob.c_str(), nullptr);
  return self->prob_val;
}

void FMPredicate_set_prob_str(FMPredicate_ptr self, const char* prob) {
  self->prob = prob != nullptr ? prob : "";
  self->prob_val = -1.0;
}

bool FMPredicate_can_be_latent(FMPredicate_ptr self) { return self->can_be_latent; }
bool FMPredicate_is_latent(FMPredicate_ptr self) { return self->latent; }
const char* FMPredicate_get_latent_prob_str(FMPredicate_ptr self) {
  return self->latent_prob ? self->latent_prob->c_str() : nullptr;
}
FeLibElem_ptr FMPredicate_get_latent_elem(FMPredicate_ptr self) { return self->latent_elem; }
