// What the failure-mode-and-effects files share among themselves: the
// value of a variable in a state and the example-trace file writer.
#ifndef TELD_SAFETY_CORE_SA_SAFMEA_PRIVATE_H
#define TELD_SAFETY_CORE_SA_SAFMEA_PRIVATE_H

#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/OStream.h"

// The printed value of var in the state; false, with *value untouched,
// when the state does not fix it.
bool sa_fmea_value_in_state(BddEnc_ptr enc, bdd_handle state, node_ptr var, std::string* value);

// The bounded search for a run the property (LTL) forbids, over the SMT
// solver with an encoder of its own or over the SAT solver: all
// loopbacks, every length up to bound. A found run is registered with the
// trace manager. Reports of the engine pass to the caller.
void sa_fmea_bmc_search(MarvoEnv_ptr env, Prop_ptr prop, bool smt, int bound, int loop);
// The configured bound of those searches ("bmc_length"): a run longer than
// that is reported as not found rather than searched for ever.
int sa_fmea_bmc_bound(MarvoEnv_ptr env);

// Writes trace number trace (1-based) with the default plugin into the
// file named by prefix and index, created exclusively: an existing file, a
// link or a directory that cannot take it is reported on the error stream
// and skipped.
void sa_fmea_write_trace_file(MarvoEnv_ptr env, const char* prefix, int index, int trace);

// The stream of a printer: the output stream, or the given file wrapped
// for the printer's time (the file stays open).
class SaFmeaStream {
 public:
  SaFmeaStream(MarvoEnv_ptr env, std::FILE* file);
  ~SaFmeaStream();
  SaFmeaStream(const SaFmeaStream&) = delete;
  SaFmeaStream& operator=(const SaFmeaStream&) = delete;
  OStream_ptr get() const { return stream_; }

 private:
  OStream_ptr stream_;
  bool owned_;
};

#endif
