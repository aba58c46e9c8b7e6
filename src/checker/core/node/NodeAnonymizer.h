// Anonymizers: replace the identifiers of expressions by meaningless names,
// consistently and reversibly, and keep the pairs in a map that can be
// written to a map file and read back, so that several files share names.
// NodeAnonymizerAtom takes ATOMs as identifiers, NodeAnonymizerDot ATOMs and
// DOTs, NodeAnonymizerST asks a symbol table what a name is and builds names
// that tell its kind and type.
#ifndef TELD_CHECKER_CORE_NODE_NODEANONYMIZER_H
#define TELD_CHECKER_CORE_NODE_NODEANONYMIZER_H
#include <cstdint>
#include <cstdio>
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/BiMap.h"

typedef struct NodeAnonymizerBase_TAG* NodeAnonymizerBase_ptr;
typedef struct NodeAnonymizerBase_TAG* NodeAnonymizerAtom_ptr;
typedef struct NodeAnonymizerBase_TAG* NodeAnonymizerDot_ptr;
typedef struct NodeAnonymizerST_TAG* NodeAnonymizerST_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;

#define NODE_ANONYMIZER_BASE(x) (reinterpret_cast<NodeAnonymizerBase_ptr>(x))
#define NODE_ANONYMIZER_ST(x) (reinterpret_cast<NodeAnonymizerST_ptr>(x))

// default_prefix null or empty gives "x"; it is not copied.
NodeAnonymizerAtom_ptr NodeAnonymizerAtom_create(MarvoEnv_ptr env, const char* default_prefix,
                                                 std::uint64_t memoization_size);
NodeAnonymizerDot_ptr NodeAnonymizerDot_create(MarvoEnv_ptr env, const char* default_prefix,
                                               std::uint64_t memoization_size);
// The table is not owned.
NodeAnonymizerST_ptr NodeAnonymizerST_create(MarvoEnv_ptr env, const char* default_prefix,
                                             std::uint64_t memoization_size, SymbTable_ptr symbol_table);
void NodeAnonymizerAtom_destroy(NodeAnonymizerAtom_ptr self);
void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self);
void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self);
void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self);

// Makes sure id has an anonymous name.
void NodeAnonymizerBase_map(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix);
node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr);
// The original of an anonymised expression, or null when it holds an
// identifier that is not an anonymous name of the map. expr is not null.
node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr);
// Puts the pair into the map without any check.
void NodeAnonymizerBase_force_map(NodeAnonymizerBase_ptr self, node_ptr original, node_ptr anonymous);
bool NodeAnonymizerBase_is_id_original(NodeAnonymizerBase_ptr self, node_ptr id);
bool NodeAnonymizerBase_is_id_anonymous(NodeAnonymizerBase_ptr self, node_ptr id);
std::uint64_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self);
bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self);

// Writes the map file on file and flushes it: the header line
// "ORIGINAL ID : ANONYMOUS ID", then "original:anonymous" per pair in the
// order the pairs were made. Names that would not read back as themselves
// (integer suffixes, numbers inside dotted names, ":", ",", ".", "%", line
// ends) are written in an escaped form that the reader undoes. Returns the
// result of printing the last anonymous name (false for an empty map).
bool NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, std::FILE* file);
// Writes the map file to path: the file is created with mode 0600, a
// symbolic link at path is not followed and anything but a regular file is
// refused. 0 on success; otherwise an error line is written on the error
// stream and 1 returned.
int NodeAnonymizerBase_print_map_to_file(NodeAnonymizerBase_ptr self, const char* path);
// Reads a map file and merges it into the map: 0 on success, non-zero for a
// malformed file or a pair that conflicts with the map.
int NodeAnonymizerBase_read_map_from_stream(NodeAnonymizerBase_ptr self, std::FILE* file);
// Merges the pairs of bimap in order: 1 at the first pair whose original has
// another name or whose anonymous name belongs to another original (the
// pairs before it stay), else 0.
int NodeAnonymizer_read_map_from_bimap(NodeAnonymizerBase_ptr self, BiMap_ptr bimap);

// The printer of map-file identifiers (ATOM to DOT and null); name is ignored.
PrinterBase_ptr PrinterNonAmbiguousDot_create(MarvoEnv_ptr env, const char* name);

#endif
