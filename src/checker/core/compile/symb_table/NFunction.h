// Function signatures: the argument types, the result type, whether the
// function is uninterpreted, its body (for interpreted functions) and the
// main type, the argument type that decides how the SMT encoder encodes
// boolean arguments.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_NFUNCTION_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_NFUNCTION_H

#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/NodeList.h"

// The signature keeps copies of the given types; the caller keeps its own.
NFunction_ptr NFunction_create_uninterpreted(int count, SymbType_ptr* args, SymbType_ptr ret);
// The same, interpreted, with a body the signature does not own.
NFunction_ptr NFunction_create_interpreted(int count, SymbType_ptr* args, SymbType_ptr ret, node_ptr body);
// A new signature of copies of the types, with the same flag and body.
NFunction_ptr NFunction_copy(const NFunction_ptr self);
// Destroys the types and the record; the body is left alone.
void NFunction_destroy(NFunction_ptr self);

int NFunction_get_args_number(const NFunction_ptr self);
// The argument types in order (owned by the signature).
NodeList_ptr NFunction_get_args(const NFunction_ptr self);
SymbType_ptr NFunction_get_return_type(const NFunction_ptr self);
// Null when no argument qualifies.
SymbType_ptr NFunction_get_main_type(const NFunction_ptr self);
bool NFunction_is_uninterpreted(const NFunction_ptr self);
node_ptr NFunction_get_body(const NFunction_ptr self);

// Same number of arguments, equal result types and pairwise equal argument
// types; the flag, the body and the main type are not compared.
bool NFunction_equals(const NFunction_ptr a, const NFunction_ptr b);

#endif
