// Failure-mode-and-effects outputs: the property texts whose
// counterexamples are runs to the top-level event under one failure
// configuration, the names of the example-trace files, the printers of
// prime implicants and failure states (with their order statistics and
// example traces), and the two-level fault trees built from implicant sets
// and failure-state arrays.
//
// Texts are growing strings: a name of any length is kept whole. Example
// traces go to files created exclusively: a file that exists, or one that
// cannot be made, is reported and skipped while the listing goes on.
#ifndef TELD_SAFETY_CORE_SA_SAFMEA_H
#define TELD_SAFETY_CORE_SA_SAFMEA_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/list.h"
#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/vestrel/vestrel.h"

// Orders counted by the histograms; a larger order is warned about and
// left out.
#define SA_FMEA_MAX_ORDER 1000

// One literal of an implicant or cut set as text: variable and value as
// the expression printer gives them, each at most 1023 characters. Lists
// made with fmea_lsNewEnd own copies of these records.
struct ImplicantLiteral {
  char name[1024];
  char value[1024];
};
static_assert(sizeof(ImplicantLiteral) == 2048, "an implicant literal is a record of 2048 bytes");

// Counts per order 0 .. SA_FMEA_MAX_ORDER.
typedef std::int32_t SaOrderHistogram[SA_FMEA_MAX_ORDER + 1];

// ---- Property texts and file names ------------------------------------------

// prefix, "fault_cfg" (kind 0) or "fmea_trace" (kind 1), "_index" when the
// index is not negative, ".trc". Another kind is invalid code.
void generate_file_name(const char* prefix, int kind, int index, std::string* out);

// Appends "v = x" for every listed variable (a cons list) with its value
// in the state, FALSE values included, joined by " & ".
void Minterm2String(BddEnc_ptr enc, bdd_handle state, node_ptr vars, std::string* out);
// AG ! ((tle) & literals), G ! ((tle) & literals) and ((tle) & literals)
// over the state's values of vars; without variables the literal part and
// its " & " are left out.
void GenerateFmeaString(BddEnc_ptr enc, node_ptr tle, bdd_handle state, node_ptr vars, std::string* out);
void GenerateFmeaStringBmc(BddEnc_ptr enc, node_ptr tle, bdd_handle state, node_ptr vars, std::string* out);
void GenerateFmeaStringProp(BddEnc_ptr enc, node_ptr tle, bdd_handle state, node_ptr vars, std::string* out);
// The CTL (or with ltl the LTL) text of an implicant: each listed variable
// with the value the implicant gives it, FALSE when it gives none.
void GenerateNmFmeaString(BddEnc_ptr enc, node_ptr tle, node_ptr implicant, node_ptr vars, std::string* out, bool ltl);
// The literals of the state, the FALSE ones only with with_false.
void bdd2string(BddEnc_ptr enc, bdd_handle state, node_ptr vars, std::string* out, bool with_false);

// ---- Prime implicants -----------------------------------------------------------

// Prints the literals of an implicant (AND of EQUAL leaves and TRUE) and
// appends the ones whose value is not FALSE to list as ImplicantLiterals.
void print_implicant_leaf(MarvoEnv_ptr env, OStream_ptr out, node_ptr implicant, lsList list);

// Prints the implicants of spec in set order, numbered from 1, with their
// orders counted in hist; each implicant's literal list goes into
// *out_set. With mode 1 (BDD, CTL), 2 (SAT BMC, LTL) or 3 (SMT BMC, LTL)
// each also gets an example trace in the file named by prefix and its
// number. 1 when an example-trace property cannot be added, else 0. A null
// file is the environment's output stream.
int print_prime_implicants(MarvoEnv_ptr env, node_ptr spec, Set_t set, node_ptr vars, std::FILE* file, int mode,
                           const char* prefix, Set_t* out_set, SaOrderHistogram hist);
// The table of counts and running sums up to the highest order counted.
void print_pi_order(MarvoEnv_ptr env, std::FILE* file, const SaOrderHistogram hist);

// ---- Failure states ----------------------------------------------------------------

// Prints the minterms of states over the n BDD variables as numbered cut
// sets (the literals of vars not FALSE) with their orders in hist and, by
// mode (0 none, 1 .. 6 as the safety layer's table of example-trace
// searches), an example trace per cut set into a file named by prefix.
// With lists, out_lists[i - 1] receives the literal list of cut set i when
// its order is at least 2. 0, or 1 after a refused count or property or a
// counterexample that was not found.
int show_failure_states(MarvoEnv_ptr env, Prop_ptr prop, node_ptr tle, bdd_handle states, bdd_handle* bdd_vars, int n,
                        node_ptr vars, const char* title, std::FILE* file, int mode, int bmc_bound, int bmc_loopback,
                        int first_trace, bool lists, lsList* out_lists, const char* prefix, SaOrderHistogram hist);
// The 1-based number of the first step of the trace whose state and frozen
// values lie inside pred, with that step's BDD in *out; -1 and null when
// none does.
int find_bdd_mcs(BddEnc_ptr enc, Trace_ptr trace, bdd_handle pred, bdd_handle* out);
// *out: the conjunction of v = its value in the last step, for v in vars.
void find_bdd_mcs_zolt(BddEnc_ptr enc, Trace_ptr trace, node_ptr vars, bdd_handle* out);

// ---- Fault trees -------------------------------------------------------------------

// "Top_Level_Event" over one gate per configuration ("fault_cfg_%d": AND
// of two or more events, NULL over one) whose events are named after the
// task's fault modes. A configuration with no event makes the event hold
// with no failure: the top is then a NULL gate ending in the true leaf.
void PrimesSet2FaultTree(VestrelTask_ptr task, BddEnc_ptr enc, Set_t primes, node_ptr vars, FaultTree_ptr* out,
                         node_ptr tle);
// The same from n failure states; failures of a common cause become gates
// of their own and latent faults carry their latent probability.
void ArrayOfStates2FaultTree(VestrelTask_ptr task, BddEnc_ptr enc, bdd_handle* states, int n, node_ptr vars,
                             FaultTree_ptr* out, node_ptr tle);

#endif
