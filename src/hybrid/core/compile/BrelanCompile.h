// The hybrid compiler: a parsed Pexa model becomes a hierarchy of
// BrelanHrcNode instances, declarations in the symbol table, a type-checked
// model under the hybrid rules (placement of the hybrid sections, flows,
// derivatives, convex invariants, urgency, events, synchronisations), a
// network of processes and the hybrid properties. BrelanCompileStruct
// records which steps of the hybrid pipeline are done; the compile package
// registers the hybrid walkers.
#ifndef TELD_HYBRID_CORE_COMPILE_BRELANCOMPILE_H
#define TELD_HYBRID_CORE_COMPILE_BRELANCOMPILE_H

#include <functional>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "hybrid/core/network/BrelanNetwork.h"

#define ENV_BRELAN_COMPILE_STRUCT "env_brelan_compile_struct"
#define ENV_BRELAN_PARSE_TREE "BRELAN_PARSE_TREE"
#define ENV_BRELAN_MODEL_TYPE "env_brelan_model_type"

// The most variables a hybrid model may have, each element of an array
// and each bit of a word counted: the discretisation writes a frame over
// all of them as one chain, which the SMT engines refuse past 3,000
// levels of nesting, and the bits of a word are variables of every
// solver call of the engines.
constexpr int kBrelanMaxVariables = 2950;
// The most values of a range type: the encodings of the hybrid engines
// write one term per value at every copy of the model (100,000 values
// cost seconds and hundreds of megabytes, a million more memory than
// there is).
constexpr long kBrelanMaxRangeValues = 16384;
// The variables that count against kBrelanMaxVariables in the table: each
// one, its bits for a word.
int BrelanCompile_count_variables(SymbTable_ptr table);

// Steps of the hybrid pipeline (bit 8 is unused).
enum {
  BRELAN_STATUS_READ = 1,
  BRELAN_STATUS_HYBRID_NETWORK = 2,
  BRELAN_STATUS_DISC_ASYNC_NETWORK = 4,
  BRELAN_STATUS_DISC_SYNC_NETWORK = 16,
  BRELAN_STATUS_MONOLITHIC = 32,
};
// The model types of "env_brelan_model_type".
enum { BRELAN_MODEL_HYBRID = 1, BRELAN_MODEL_DISCRETE = 2 };

typedef struct BrelanCompileStruct_TAG* BrelanCompileStruct_ptr;
BrelanCompileStruct_ptr BrelanCompileStruct_create();
void BrelanCompileStruct_destroy(BrelanCompileStruct_ptr self);
int BrelanCompileStruct_get_status(const BrelanCompileStruct_ptr self);
// Replaces the whole mask (callers or-in their bit).
void BrelanCompileStruct_set_status(BrelanCompileStruct_ptr self, int bits);

typedef struct BrelanCompiler_TAG* BrelanCompiler_ptr;
// tree: the reader's module list.
BrelanCompiler_ptr BrelanCompiler_create(MarvoEnv_ptr env, bool discrete, node_ptr tree);
// Over a hierarchy made elsewhere (which the compiler then owns);
// construct_hierarchy must not be called.
BrelanCompiler_ptr BrelanCompiler_create_from_hierarchy(MarvoEnv_ptr env, bool discrete, BrelanHrcNode_ptr root);
// Destroys the hierarchy and the flattener, not the network.
void BrelanCompiler_destroy(BrelanCompiler_ptr self);
void BrelanCompiler_construct_hierarchy(BrelanCompiler_ptr self);
bool BrelanCompiler_populate_symbol_table(BrelanCompiler_ptr self);
bool BrelanCompiler_type_check(BrelanCompiler_ptr self);
BrelanHrcNode_ptr BrelanCompiler_get_hrc_node(BrelanCompiler_ptr self);
void BrelanCompiler_create_network(BrelanCompiler_ptr self);
BrelanNetworkAsync_ptr BrelanCompiler_get_network(BrelanCompiler_ptr self);
void BrelanCompiler_fill_prop_db(BrelanCompiler_ptr self);

// 0 when the file was read (its tree under "BRELAN_PARSE_TREE"), 1
// otherwise (also when a model was read before: nothing is printed then).
int BrelanParseFile(MarvoEnv_ptr env, BrelanCompileStruct_ptr status, const char* file);
// What a compilation declares in the environment's table (the model layer
// and the layer of the reserved symbols), as it is when made; restore
// takes back what came since: a layer that was there gets its symbols
// back, a new one goes.
class BrelanDeclarationsHeld {
 public:
  explicit BrelanDeclarationsHeld(MarvoEnv_ptr env);
  void restore();

 private:
  struct Layer {
    const char* name;
    bool had;
    std::unordered_set<node_ptr> before;
  };
  SymbTable_ptr st_;
  std::vector<Layer> layers_;
};

// 0 when the read model was compiled (the network under
// "env_brelan_model"), 1 otherwise. A failed compilation takes back what
// it built (declarations, network, properties) and nothing else.
// declared, when given, runs once the model's symbols are declared and
// before its expressions are type checked, on the model's hierarchy; a
// fatal report there fails the compilation.
int BrelanCompileModel(MarvoEnv_ptr env, BrelanCompileStruct_ptr status, bool discrete,
                       const std::function<void(BrelanHrcNode_ptr)>& declared = nullptr);
// The int under "env_brelan_model_type", 0 without a model.
int BrelanGetModelType(MarvoEnv_ptr env);
// The status under "env_brelan_compile_struct".
BrelanCompileStruct_ptr BrelanCompile_get_status(MarvoEnv_ptr env);

// Registers the hybrid walkers (each once) and creates the status.
void BrelanCompile_init(MarvoEnv_ptr env);
void BrelanCompile_quit(MarvoEnv_ptr env);

#endif
