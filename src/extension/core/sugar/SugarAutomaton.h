// The alternating automata of the PSL translation: records, creation and
// freeing of automata, nodes and edges, moving one automaton into another,
// the text and DOT printers, and the string and memo-table utilities that
// the whole PSL pipeline shares.
//
// Reading: the initial condition is the disjunction of the initial terms,
// each the conjunction of its nodes; an edge is one choice of its source,
// taken on a letter that satisfies its label (a conjunction of literals),
// and continues in all of its destinations at once.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARAUTOMATON_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARAUTOMATON_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"

struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
typedef struct node* node_ptr;

struct SugarAutomaton;

// An atomic proposition (name set; negated 1 for its negation) or a
// constant (name null; negated 0 is TRUE, 1 is FALSE). The name is a string
// of the owning automaton's symbol list, not owned by the literal.
struct SugarLiteral {
  char* name;
  int negated;
};

struct SugarNode {
  int id;
  lsList incoming;  // edges having this node among their destinations
  lsList outgoing;  // edges leaving this node
  lsHandle handle;  // entry in the automaton's node list
  // Work words of the algorithms: no meaning between two operations.
  void* counterpart;
  void* work;
  void* mark;
  // The automaton whose node list holds the node; lets the debug build check
  // that a freed node is no longer referenced by its automaton.
  SugarAutomaton* owner;
};

struct SugarEdge {
  array_t* label;  // SugarLiteral*, never empty; owns the records
  SugarNode* source;
  lsList destinations;  // SugarNode*, read as a conjunction
  lsHandle handle;      // entry in the automaton's edge list
};

struct SugarAutomaton {
  char* name;              // owned, may be null
  lsList nodes;            // SugarNode*, creation order; owns them
  lsList symbols;          // char*, the proposition names; owns them
  lsList edges;            // SugarEdge*, creation order; owns them
  array_t* initial_terms;  // array_t* of SugarNode*; owns the arrays
  array_t* accepting;      // SugarNode*; owns the array only
  int node_counter;        // identifier of the next new node
};

SugarAutomaton* Sugar_AutomatonCreate();
void Sugar_AutomatonFree(SugarAutomaton* automaton);

SugarNode* SugarAutomatonNewNode(SugarAutomaton* automaton);

// Adds the edge source -> destinations (array of SugarNode*) labelled with a
// copy of label (array of SugarLiteral*; empty gives [TRUE]); the caller
// keeps both arrays. Mode 0 (or negative) adds it as is; mode 1 returns null
// when an equal edge exists; mode 2 or more also drops repeated destinations.
SugarEdge* SugarAutomatonNewEdge(SugarAutomaton* automaton, SugarNode* source, array_t* destinations, array_t* label,
                                 int mode);
// A [TRUE] self-loop on node, null when one exists already.
SugarEdge* SugarAutomatonNewEdgeLoop(SugarAutomaton* automaton, SugarNode* node);

void SugarAutomatonFreeEdge(SugarEdge* edge);
// Frees a node without incoming edges, with its outgoing edges; a node that
// still has an incoming edge is left as it is. The caller takes the node out
// of the initial terms and the accepting array first.
void SugarAutomatonFreeNode(SugarNode* node);

// Moves every node, new symbol and edge of right into left and frees right's
// record; right's name, initial terms and accepting array are the caller's
// to move or free beforehand.
void SugarAutomatonMoveRightToLeft(SugarAutomaton* left, SugarAutomaton* right);

// Text rendering on the output stream: level 0 the header only, 1 adds the
// summary, 2 the arcs, 3 the states.
void Sugar_AutomatonPrint(SugarAutomaton* automaton, StreamMgr_ptr streams, int level);
void Sugar_AutomatonPrintDot(SugarAutomaton* automaton, std::FILE* file);

// Newly allocated strings (MMalloc): n in decimal, and concatenations.
char* util_inttostr(int n);
char* util_strcat3(const char* a, const char* b, const char* c);
char* util_strcat4(const char* a, const char* b, const char* c, const char* d);

// Memo tables: pointer-keyed tables kept in the environment under key,
// owning neither keys nor values. Without a table under key, a lookup
// misses and a store is dropped.
void sugar_memoize_init(MarvoEnv_ptr env, const char* key);
void sugar_memoize_quit(MarvoEnv_ptr env, const char* key);
// The quit of a table that owns its values: each is freed by free_value.
void sugar_memoize_quit_owning(MarvoEnv_ptr env, const char* key, void (*free_value)(MarvoEnv_ptr env, void* value));
void sugar_memoize(MarvoEnv_ptr env, node_ptr formula, void* value, const char* key);
void* sugar_memoized(MarvoEnv_ptr env, node_ptr formula, const char* key);

#endif
