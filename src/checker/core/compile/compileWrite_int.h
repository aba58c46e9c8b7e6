// The record that the flat model writer hands to its section writers and
// to the sharing analysis: what to write, where, and the per-call tables.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEWRITE_INT_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEWRITE_INT_H

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/set/set.h"

struct CompileWriterCtx {
  MarvoEnv_ptr env = nullptr;
  SymbTable_ptr st = nullptr;
  std::FILE* out = nullptr;
  bool force_flattening = false;
  const char* fsm_name = nullptr;
  SymbLayer_ptr det_layer = nullptr;  // the boolean writer's only
  BddEnc_ptr bdd_enc = nullptr;       // the boolean writer's only
  std::vector<std::string> layer_names;
  FlatHierarchy_ptr fh = nullptr;
  hash_ptr dag_info = nullptr;  // null when sharing is off
  hash_ptr defines = nullptr;
  hash_ptr chain_cache = nullptr;
  // The restricted writer's variable set; null writes every symbol.
  Set_t restrict_to = nullptr;
};

// What the section writers write of an expression: flattened in its
// context (steps & 1), DEFINE chains resolved (steps & 2), shared
// sub-expressions named (steps & 4).
node_ptr compile_write_prepare(CompileWriterCtx* ctx, node_ptr e, int steps);
// INIT, INVAR, TRANS and URGENT: one section per conjunct; whether the
// expression held anything (TRUE counts).
bool compile_write_constraint(CompileWriterCtx* ctx, const char* keyword, node_ptr e);
// The CONSTANTS section of the table's constants; whether any was written.
bool compile_write_constants(CompileWriterCtx* ctx);
// PSL properties as comments.
void compile_write_psl_list(CompileWriterCtx* ctx, node_ptr list);

// Every DEFINE met in expr replaced by the end of its chain of
// DEFINE-to-DEFINE references (memo in the context's chain cache).
node_ptr compile_get_rid_of_define_chain(CompileWriterCtx* ctx, node_ptr expr);
// A new analysis table of the whole model held by ctx.
hash_ptr compile_create_dag_info_from_hierarchy(CompileWriterCtx* ctx);
// The statistics report of the sharing on the error stream.
void compile_print_dag_statistics(MarvoEnv_ptr env, hash_ptr defines);

#endif
