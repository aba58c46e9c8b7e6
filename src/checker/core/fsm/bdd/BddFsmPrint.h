// Reports on a BDD machine: statistics, reachable and fair states, fair
// state-input pairs, and the fair transitions listed as "duz" (the model's
// language), "csv" (tab-separated) or "dot" (a graph with a legend).
#ifndef TELD_CHECKER_CORE_FSM_BDD_BDDFSMPRINT_H
#define TELD_CHECKER_CORE_FSM_BDD_BDDFSMPRINT_H

#include <cstdio>

#include "checker/core/fsm/bdd/BddFsm.h"

enum BddFsmTransPrinterFormat {
  BDD_FSM_TRANS_PRINTER_NONE = 0,  // counts only
  BDD_FSM_TRANS_PRINTER_DUZ = 1,
  BDD_FSM_TRANS_PRINTER_CSV = 2,
  BDD_FSM_TRANS_PRINTER_DOT = 3,
};

typedef struct BddFsmTransIterator_TAG* BddFsmTransIterator_ptr;

// One transition as a printer sees it.
struct BddFsmTransition {
  BddEnc_ptr enc;
  bdd_handle source_pair;
  bdd_handle source_state;
  int source_id;
  bdd_handle dest_next;  // over next-state variables
  bdd_handle dest_state;
  int dest_id;
};

// Called with section 0 before the first transition (t null), 1 for each
// transition and 2 after the last (t null).
typedef void (*BddFsmTransPrinter)(MarvoEnv_ptr env, BddFsmTransIterator_ptr it, const BddFsmTransition* t, int section,
                                   std::FILE* out);
void BddFsmTrans_print_duz(MarvoEnv_ptr env, BddFsmTransIterator_ptr it, const BddFsmTransition* t, int section,
                           std::FILE* out);
void BddFsmTrans_print_csv(MarvoEnv_ptr env, BddFsmTransIterator_ptr it, const BddFsmTransition* t, int section,
                           std::FILE* out);
void BddFsmTrans_print_dot(MarvoEnv_ptr env, BddFsmTransIterator_ptr it, const BddFsmTransition* t, int section,
                           std::FILE* out);

// "duz", "csv", "dot" and back; -1 and null for anything else.
int BddFsm_trans_printer_format_from_string(const char* name);
const char* BddFsm_trans_printer_format_to_string(int format);
// A new array (delete[]) of the three formats.
int* BddFsm_trans_printer_get_avail_formats(int* count);

void BddFsm_print_info(BddFsm_ptr self, std::FILE* file);
void BddFsm_print_reachable_states_info(BddFsm_ptr self, bool print_states, bool print_defines, bool print_formula,
                                        std::FILE* out);
void BddFsm_print_fair_states_info(BddFsm_ptr self, bool print_states, std::FILE* out);
void BddFsm_print_fair_state_input_pairs_info(BddFsm_ptr self, bool print_pairs, std::FILE* out);
// The count of fair transitions and, for a format other than 0, at most
// 2^16 of them.
void BddFsm_print_fair_transitions_info(BddFsm_ptr self, int format, std::FILE* out);

// The same, framed by rules of 70 '#'. The reachable states are those of
// the environment's machine, with "forward_search" and "print_reachable"
// turned on.
void BddFsm_print_reachable_states(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, bool print_states,
                                   bool print_defines, bool print_formula);
void BddFsm_print_fair_states(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, bool print_states);
void BddFsm_print_fair_transitions(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, int format);
void BddFsm_print_fair_state_input_pairs(BddFsm_ptr self, MarvoEnv_ptr env, std::FILE* out, bool print_pairs);

// Dumps the environment's machine as a dot graph: the sets asked for
// ("Init", "Invar", "Trans", "Fair", "Reachables") and the ADDs of expr
// (may be null) labelled label[i]. 0 on success.
int BddFsm_dump_fsm(BddFsm_ptr self, MarvoEnv_ptr env, node_ptr expr, const char* label, bool init, bool invar,
                    bool trans, bool fair, bool reachable, std::FILE* out);

#endif
