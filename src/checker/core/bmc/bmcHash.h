// Two small containers of bounded model checking: an open-addressing table
// from expression nodes (compared by identity) to ints, and a growable
// stack of expression nodes. The SBMC tableau numbers and walks the
// subformulas of a formula with them.
#ifndef TELD_CHECKER_CORE_BMC_BMCHASH_H
#define TELD_CHECKER_CORE_BMC_BMCHASH_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct Bmc_HashTable_TAG* Bmc_Hash;
typedef struct Bmc_Stack_TAG* Bmc_Stack;

// An empty table of 127 slots.
Bmc_Hash Bmc_Hash_new_htable(MarvoEnv_ptr env);
// The value stored for key, -1 when the key is absent.
int Bmc_Hash_find(Bmc_Hash table, node_ptr key);
// Stores key with value; a key already present keeps its first value.
void Bmc_Hash_insert(Bmc_Hash table, node_ptr key, int value);
// The number of stored keys.
int Bmc_Hash_size(Bmc_Hash table);
// The number of slots (doubled before the table gets more than half full).
int Bmc_Hash_capacity(Bmc_Hash table);
void Bmc_Hash_delete_table(Bmc_Hash table);

// An empty stack of capacity 127.
Bmc_Stack Bmc_Stack_new_stack(MarvoEnv_ptr env);
void Bmc_Stack_push(Bmc_Stack stack, node_ptr node);
// The stack must not be empty (callers check Bmc_Stack_size first).
node_ptr Bmc_Stack_pop(Bmc_Stack stack);
node_ptr Bmc_Stack_top(Bmc_Stack stack);
int Bmc_Stack_size(Bmc_Stack stack);
int Bmc_Stack_capacity(Bmc_Stack stack);
void Bmc_Stack_delete(Bmc_Stack stack);

#endif
