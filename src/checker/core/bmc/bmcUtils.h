// The loopback vocabulary of bounded model checking: the loopback value
// with its two reserved values and text forms, and the check of a bound
// against a loopback.
#ifndef TELD_CHECKER_CORE_BMC_BMCUTILS_H
#define TELD_CHECKER_CORE_BMC_BMCUTILS_H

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
// Writes the text of l into buf; a text that does not fit ends the
// program with the buffer-overflow report (status 5). Callers pass 16
// bytes.
void Bmc_Utils_ConvertLoopFromInteger(int l, char* buf, int size);
// l + k for a relative loopback, l otherwise.
int Bmc_Utils_RelLoop2AbsLoop(int l, int k);
// Success when k >= 0 and l is reserved or 0 <= l < k (l absolute).
int Bmc_Utils_Check_k_l(int k, int l);

#endif
