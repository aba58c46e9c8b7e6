// A symbol layer of the variables the K-Zeno checks add to the model
// for one check: committed to the boolean, BDD and SMT encodings of the
// SMT encoder it is given while it lives, and taken out of all of them and
// of the symbol table when it goes, whichever way the check ends.
#ifndef TELD_EXTENSION_CORE_KERVIL_KERVILLAYER_H
#define TELD_EXTENSION_CORE_KERVIL_KERVILLAYER_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

class KervilArtifactLayer {
 public:
  KervilArtifactLayer(MarvoEnv_ptr env, ZoltEnc_ptr enc, const char* name);
  ~KervilArtifactLayer();
  KervilArtifactLayer(const KervilArtifactLayer&) = delete;
  KervilArtifactLayer& operator=(const KervilArtifactLayer&) = delete;
  // A real state variable named by a fresh symbol from the prefix.
  node_ptr declare_real(const char* prefix);
  // A frozen variable, integer or real, named by a fresh symbol from the
  // prefix.
  node_ptr declare_frozen(const char* prefix, bool integer);
  // Into the three encodings, the boolean one first (the others are its
  // clients).
  void commit();

 private:
  MarvoEnv_ptr env_;
  ZoltEnc_ptr enc_;
  const char* name_;
  SymbTable_ptr st_ = nullptr;
  SymbLayer_ptr layer_ = nullptr;
};

#endif
