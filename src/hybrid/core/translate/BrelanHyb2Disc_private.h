// The record of the hybrid-to-discrete translation, shared by its two
// sources (the record and properties, and the translation of the network).
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANHYB2DISC_PRIVATE_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANHYB2DISC_PRIVATE_H

#include <map>
#include <vector>

#include "hybrid/core/translate/BrelanHyb2Disc.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"

struct BrelanHyb2Disc_TAG {
  BrelanTranslateBase_TAG parent;
  ZoltEnc_ptr menc;  // encodings of the source symbol table, owned
  // While translate runs: for every named process (its destination name),
  // the variables declared for it alone (clock, delta, event-is-timed).
  std::map<node_ptr, std::vector<node_ptr>> process_new_vars;
  // Some mode's flow was written by its polynomial solution (the rate of
  // one variable another variable): the model has products of variables.
  bool polynomial = false;
};

// The translate slot: the destination network of discrete processes.
void brelan_hyb2disc_translate(BrelanTranslateBase_ptr self);

#endif
