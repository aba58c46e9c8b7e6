// The anonymised model writer: a flattened model written like the flat
// model writer, with every identifier replaced through an anonymizer.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEWRITEOBFUSCATED_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEWRITEOBFUSCATED_H
#include <cstdio>

#include "checker/core/compile/compile.h"
#include "checker/core/node/NodeAnonymizer.h"

// layer_names is a null-terminated array. Names of symbols, property names,
// enumeration values, DEFINE and array-define bodies and the shared
// sub-expression definitions are all anonymised; the header names no input
// file. When map_file is not null and the map is not empty, the map is
// written to that file alone (created owner-only, see
// NodeAnonymizerBase_print_map_to_file); nothing goes to the standard
// output. Returns 0, or 1 when the map file could not be written.
int Compile_WriteObfuscatedFlattenModel(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                                        const char* fsm_name, FlatHierarchy_ptr fh, const char* map_file,
                                        bool force_flattening, NodeAnonymizerBase_ptr anonymizer);

#endif
