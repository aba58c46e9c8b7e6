// Variable-ordering names and bit interleaving.
#include "checker/core/enc/enc.h"

#include <cstring>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/fatal.h"

namespace {

// Translates the codes of the two ordering options to their names and back, and keeps a list of
// variables sorted by bit position while it grows. The name table is indexed by the VarsOrdType
// code, so its order must follow the enum; both directions of the translation read it. The sorted
// insertion shares no state with them: what it remembers between calls lives in the caller's
// marker list.
const char* const kVarsOrdNames[] = {"inputs_before",    "inputs_after",    "topological",
                                     "inputs_before_bi", "inputs_after_bi", "topological_bi"};

// Key of a variable in the interleaved list: non-bits stand above every bit.
constexpr int kNonBitKey = 32767;

int bit_key(node_ptr var) { return node_get_type(var) == BIT ? NODE_TO_INT(cdr(var)) : kNonBitKey; }

}  // namespace

const char* Enc_vars_ord_to_string(int type) {
  // VARS_ORD_UNKNOWN is 6, one past the last of the six names, so it is refused here and does not
  // index the table.
  if (type < VARS_ORD_INPUTS_BEFORE || type > VARS_ORD_TOPOLOGICAL_BI) error_unreachable_code();
  return kVarsOrdNames[type];
}

int Enc_string_to_vars_ord(const char* name, StreamMgr_ptr streams) {
  for (int i = VARS_ORD_INPUTS_BEFORE; i <= VARS_ORD_TOPOLOGICAL_BI; ++i) {
    if (std::strcmp(name, kVarsOrdNames[i]) == 0) return i;
  }
  if (std::strcmp(name, "lexicographic") == 0) {
    // Without a stream manager the old name is still accepted, just without the warning.
    if (streams != nullptr) {
      StreamMgr_print_error(streams,
                            "Warning: value \"lexicographic\" is a deprecated feature. "
                            "Use \"topological\" instead.\n");
    }
    return VARS_ORD_TOPOLOGICAL;
  }
  return VARS_ORD_UNKNOWN;
}

const char* Enc_get_valid_vars_ord_types() {
  return "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, "
         "topological_bi";
}

const char* Enc_bdd_static_order_heuristics_to_string(int value) {
  switch (value) {
    case BDD_STATIC_ORDER_HEURISTICS_NONE:
      return "none";
    case BDD_STATIC_ORDER_HEURISTICS_BASIC:
      return "basic";
    default:
      error_unreachable_code();
  }
}

int Enc_string_to_bdd_static_order_heuristics(const char* name) {
  if (std::strcmp(name, "none") == 0) return BDD_STATIC_ORDER_HEURISTICS_NONE;
  if (std::strcmp(name, "basic") == 0) return BDD_STATIC_ORDER_HEURISTICS_BASIC;
  return BDD_STATIC_ORDER_HEURISTICS_ERROR;
}

const char* Enc_get_valid_bdd_static_order_heuristics() { return "none, basic"; }

// The markers are kept flat, two cells each: the key, then the list cell
// of the last element with that key. Keys strictly decrease along the list,
// so the insertion point of a key is found by one walk.
void Enc_append_bit_to_sorted_list(SymbTable_ptr symb_table, NodeList_ptr result, node_ptr var, node_ptr* markers) {
  auto* nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(symb_table));
  const int key = bit_key(var);

  // With marker keys 32767, 2, 0 and a new key 1, the walk stops at 2 because the next key is
  // smaller; the variable goes after the last element with key 2.
  if (*markers != Nil && NODE_TO_INT(car(*markers)) >= key) {
    node_ptr m = *markers;
    while (cdr(cdr(m)) != Nil && NODE_TO_INT(car(cdr(cdr(m)))) >= key) m = cdr(cdr(m));
    node_ptr pos_cell = cdr(m);
    ListIter pos = reinterpret_cast<ListIter>(car(pos_cell));
    NodeList_insert_after(result, pos, var);
    ListIter added = ListIter_get_next(pos);
    // For a key already present, the marker moves to the new cell, so the next equal key lands
    // behind this one and arrival order holds.
    if (NODE_TO_INT(car(m)) == key) {
      setcar(pos_cell, reinterpret_cast<node_ptr>(added));
    } else {
      node_ptr rest = cdr(pos_cell);
      node_ptr new_pos = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(added), rest);
      setcdr(pos_cell, NodeMgr_cons(nodes, NODE_FROM_INT(key), new_pos));
    }
    return;
  }

  // Reached for an empty list or a key above the first marker's. The prepend comes first because
  // the new marker takes the iterator of the new first cell.
  NodeList_prepend(result, var);
  node_ptr first = reinterpret_cast<node_ptr>(NodeList_get_first_iter(result));
  *markers = NodeMgr_cons(nodes, NODE_FROM_INT(key), NodeMgr_cons(nodes, first, *markers));
}
