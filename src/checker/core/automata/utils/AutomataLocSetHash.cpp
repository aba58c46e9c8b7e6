// The hash from sets of locations to locations, keyed by the reduced
// characteristic function of a set over a variable's bits.
#include "checker/core/automata/utils/AutomataLocSetHash.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/utils/AutomataLocSet.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

struct AutomataLocSetHash_TAG {
  int range_max;          // the highest identifier represented
  node_ptr var_encoding;  // the variable's if-then-else tree over its bits
  SymbLayer_ptr layer;    // holds the variable
  hash_ptr table;         // key node -> location
  BoolEnc_ptr bool_enc;   // borrowed
  node_ptr var;           // the variable's name
};

namespace {

MarvoEnv_ptr env_of(AutomataLocSetHash_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self->bool_enc)); }

node_ptr key_of(AutomataLocSetHash_ptr self, NodeMgr_ptr nodes, node_ptr enc, AutomataLocSet_ptr set) {
  switch (node_get_type(enc)) {
    case IFTHENELSE: {
      node_ptr cond = car(car(enc));
      node_ptr then_key = key_of(self, nodes, cdr(car(enc)), set);
      node_ptr else_key = key_of(self, nodes, cdr(enc), set);
      if (then_key == else_key) return then_key;
      return NodeMgr_find_node(nodes, IFTHENELSE, NodeMgr_find_node(nodes, COLON, cond, then_key), else_key);
    }
    case NUMBER: {
      const bool member = AutomataLocSet_is_member_from_id_node(set, NodeMgr_find_atom(nodes, enc));
      return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(member ? 1 : 0), Nil);
    }
    case BOOLEAN:
      return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(AutomataLocSet_is_member_from_id(set, 1) ? 1 : 0), Nil);
    default:
      error_unreachable_code();
  }
}

}  // namespace

AutomataLocSetHash_ptr AutomataLocSetHash_create(BoolEnc_ptr bool_enc, int range_max) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bool_enc));
  if (range_max < 0)
    automata_error_location_out_of_range(MarvoEnv_get_error_mgr(env), "AutomataLocSetHash", range_max, 0);
  auto self = static_cast<AutomataLocSetHash_ptr>(MMalloc(sizeof(AutomataLocSetHash_TAG)));
  self->table = new_assoc();
  self->bool_enc = bool_enc;
  self->range_max = range_max;

  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  self->layer = SymbTable_get_layer(st, AUTOMATA_LOC_HASH_LAYER);
  if (self->layer == nullptr) self->layer = SymbTable_create_layer(st, AUTOMATA_LOC_HASH_LAYER, SYMB_LAYER_POS_BOTTOM);

  SymbType_ptr type = SymbType_create(env, TAG_ENUM, CompileFlatten_expand_range(env, 0, range_max));
  // The first name no live hash (nor anything else) has taken. The name is
  // hash-consed: the table tells names apart by node.
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  for (int k = 0;; ++k) {
    const std::string name = std::string(AUTOMATA_LOC_HASH_VAR) + "_" + std::to_string(k);
    self->var =
        NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name.c_str())), Nil);
    if (SymbLayer_can_declare_var(self->layer, self->var)) break;
  }
  SymbLayer_declare_state_var(self->layer, self->var, type);
  BaseEnc_commit_layer(BASE_ENC(bool_enc), AUTOMATA_LOC_HASH_LAYER);
  self->var_encoding = BoolEnc_get_var_encoding(bool_enc, self->var);
  return self;
}

void AutomataLocSetHash_destroy(AutomataLocSetHash_ptr self) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->bool_enc));
  // Every hash commits the layer once and removes it once; the layer leaves
  // the table with its last variable, so that a series of hashes (one per
  // determinisation) leaves the table as it found it.
  BaseEnc_remove_layer(BASE_ENC(self->bool_enc), AUTOMATA_LOC_HASH_LAYER);
  SymbLayer_remove_var(self->layer, self->var);
  if (SymbLayer_get_vars_num(self->layer) == 0 && SymbLayer_get_committed_encodings_num(self->layer) == 0) {
    SymbTable_remove_layer(st, self->layer);
  }
  free_assoc(self->table);
  std::free(self);
}

node_ptr AutomataLocSetHash_get_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set) {
  MarvoEnv_ptr env = env_of(self);
  const int max_id = AutomataLocSet_get_max_id(set);
  if (max_id > self->range_max) {
    automata_error_location_out_of_range(MarvoEnv_get_error_mgr(env), "AutomataLocSetHash", max_id, self->range_max);
  }
  return key_of(self, MarvoEnv_get_node_mgr(env), self->var_encoding, set);
}

void AutomataLocSetHash_insert(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set, AutomataLoc_ptr location) {
  insert_assoc(self->table, AutomataLocSetHash_get_key(self, set), location);
}

AutomataLoc_ptr AutomataLocSetHash_find(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set) {
  return static_cast<AutomataLoc_ptr>(find_assoc(self->table, AutomataLocSetHash_get_key(self, set)));
}

bool AutomataLocSetHash_has_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set) {
  return AutomataLocSetHash_find(self, set) != nullptr;
}

node_ptr AutomataLocSetHash_get_var(AutomataLocSetHash_ptr self) { return self->var; }
