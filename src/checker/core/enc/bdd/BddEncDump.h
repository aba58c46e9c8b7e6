// Dumps of an expression's ADDs with the model's names on the variables.
#ifndef TELD_CHECKER_CORE_ENC_BDD_BDDENCDUMP_H
#define TELD_CHECKER_CORE_ENC_BDD_BDDENCDUMP_H

#include <cstdio>
#include <string>

#include "checker/core/enc/bdd/BddEnc.h"

enum {
  BDD_ENC_DUMP_DOT = 1,
  BDD_ENC_DUMP_DAVINCI = 2,
};

// Dumps the expression (the left child of parsed) under name: the ADDs of a
// word are named name[i]. 0 on success, 1 on failure (a message on the
// error stream for an ill-typed or unsupported expression).
int BddEnc_dump_expr(BddEnc_ptr self, node_ptr parsed, const char* name, int format, std::FILE* out);
// labels: one per ADD of the array. 0 on success, 1 on failure.
int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr array, const char** labels, std::FILE* out);
int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr array, const char** labels, std::FILE* out);
// "name[i]" with i zero-padded to floor(log10(count)) digits.
std::string BddEnc_dump_label(const char* name, int index, int count);

#endif
