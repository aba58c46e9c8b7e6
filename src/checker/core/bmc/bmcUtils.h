// The shared vocabulary of bounded model checking: the loopback value
// with its two reserved values and text forms, the check of a bound
// against a loopback, the successor of a time on a path, file-name
// templates, constraints read from text and the variables that tell the
// states of a path apart.
#ifndef TELD_CHECKER_CORE_BMC_BMCUTILS_H
#define TELD_CHECKER_CORE_BMC_BMCUTILS_H

#include <cstddef>
#include <string>

#include "checker/core/be/be.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/utils.h"

typedef struct BeEnc_TAG* BeEnc_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;
typedef struct BoolSexpFsm_TAG* BoolSexpFsm_ptr;
typedef struct Prop_TAG* Prop_ptr;

// One macro of a file-name template: its symbol (such as "@k"), the kind
// of its value (1 int, 2 double, 4 unusable, anything else text), the
// value and the printf format that prints it.
typedef StringMacro StringMacroSubst;

// Outcome codes of the loop parser and of the bound check.
#define BMC_UTILS_OUTCOME_SUCCESS 5
#define BMC_UTILS_OUTCOME_ERROR 0

// A loopback l >= 0 is an absolute loop start (state k equals state l), a
// negative one other than the reserved values is relative to the bound.
int Bmc_Utils_GetNoLoopback();    // INT_MIN + 2, written "X"
int Bmc_Utils_GetAllLoopbacks();  // INT_MIN + 3, written "*"
bool Bmc_Utils_IsNoLoopback(int l);
bool Bmc_Utils_IsAllLoopbacks(int l);
bool Bmc_Utils_IsSingleLoopback(int l);
bool Bmc_Utils_IsNoLoopbackString(const char* s);
bool Bmc_Utils_IsAllLoopbacksString(const char* s);
const char* Bmc_Utils_GetAllLoopbacksString();

// The loop value of a text ("*", "X" or a decimal int); *outcome (when not
// null) is the outcome code. A reserved value written as a number, a
// number out of range and trailing characters other than a blank or a tab
// and what follows it fail.
int Bmc_Utils_ConvertLoopFromString(const char* s, int* outcome);
// The text of l ("*", "X" or the number).
std::string Bmc_Utils_ConvertLoopFromInteger(int l);
// Writes the text of l into buf (size bytes, terminator included); a text
// that does not fit leaves buf empty and answers false.
bool Bmc_Utils_ConvertLoopFromInteger(int l, char* buf, int size);
// l + k for a relative loopback, l otherwise.
int Bmc_Utils_RelLoop2AbsLoop(int l, int k);
// Success when k >= 0 and l is reserved or 0 <= l < k (l absolute).
int Bmc_Utils_Check_k_l(int k, int l);

// The successor of time t on a path of bound k with loopback l: t+1, and
// at the end l (which is the no-loopback value for a path without loop).
int Bmc_Utils_GetSuccTime(int t, int k, int l);

// The template with every entry's symbol replaced by its printed value,
// entries in table order; an entry never expands its own output, later
// entries see what earlier ones wrote. Entries of kind 4 are not applied.
std::string Bmc_Utils_ExpandMacrosInFilename(const char* templ, const StringMacroSubst* table, size_t table_len);
// The same into out (out_size bytes, terminator included); a name that
// does not fit leaves out empty and answers false.
bool Bmc_Utils_ExpandMacrosInFilename(const char* templ, const StringMacroSubst* table, size_t table_len, char* out,
                                      size_t out_size);

// The BE of a constraint written as a simple expression, or as one that
// may use next(); *expr_out (when not null) gets the parsed expression. A
// text that does not parse, is ill-typed or does not convert is reported
// with "Conversion from expression to BE (aka RBC) failed.".
be_ptr Bmc_Utils_simple_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str,
                                              node_ptr* expr_out);
be_ptr Bmc_Utils_next_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str, node_ptr* expr_out);

// The untimed BE variables of the machine's state variables (the bits of
// scalars), in the machine's order; frozen and input variables are left
// out. A new list of be_ptr, the caller's.
NodeList_ptr Bmc_Utils_get_vars_list_for_uniqueness_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr fsm);
NodeList_ptr Bmc_Utils_get_vars_list_for_uniqueness(BeEnc_ptr be_enc, Prop_ptr prop);

#endif
