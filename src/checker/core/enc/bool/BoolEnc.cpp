// The boolean encoding: bits of scalar and word variables, their encoding
// trees, masks and the decoding of values from bit values.
#include "checker/core/enc/bool/BoolEnc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc_private.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

struct BoolEnc_TAG {
  BaseEnc_TAG parent;
  hash_ptr var2enc;   // variable -> encoding (a large range: its bounds until its tree is asked for)
  hash_ptr var2mask;  // enumerative variable -> mask (a cache)
};

namespace {

// Values shared by the boolean encodings of one environment.
constexpr const char* kCounterKey = "bool_enc_counter";
constexpr const char* kOwnedLayersKey = "bool_enc_owned_layers";
constexpr const char* kBooleanTypeKey = "bool_enc_boolean_type";

MarvoEnv_ptr env_of(BoolEnc_ptr self) { return ENV_OBJ_GET_ENV(self); }
SymbTable_ptr table_of(BoolEnc_ptr self) { return BASE_ENC(self)->symb_table; }

// The BOOLEAN type node that encodes boolean variables and bits.
node_ptr boolean_marker(MarvoEnv_ptr env) {
  auto marker = MarvoEnv_get_as<node_ptr>(env, kBooleanTypeKey);
  if (marker == Nil) {
    marker = Node_find_boolean_type(MarvoEnv_get_node_mgr(env));
    MarvoEnv_set_value(env, kBooleanTypeKey, marker);
  }
  return marker;
}

// The owned-layers map is keyed by the unique string of a layer's name.
hash_ptr owned_layers(MarvoEnv_ptr env) { return MarvoEnv_get_as<hash_ptr>(env, kOwnedLayersKey); }
void* name_key(MarvoEnv_ptr env, const char* name) {
  auto strings = MarvoEnv_get_string_mgr(env);
  return UStringMgr_find_string(strings, name);
}
int owned_count(MarvoEnv_ptr env, const char* bool_layer) {
  return PTR_TO_INT(find_assoc(owned_layers(env), name_key(env, bool_layer)));
}
void set_owned_count(MarvoEnv_ptr env, const char* bool_layer, int count) {
  if (count > 0) {
    insert_assoc(owned_layers(env), name_key(env, bool_layer), PTR_FROM_INT(void*, count));
  } else {
    remove_assoc(owned_layers(env), name_key(env, bool_layer));
  }
}

bool is_true_or_false(node_ptr n) { return n != Nil && (node_get_type(n) == TRUE || node_get_type(n) == FALSE); }

// Bits needed for n values: the bit length of n - 1, at least 1.
int bits_for(int n) {
  int m = 0;
  for (unsigned v = static_cast<unsigned>(n - 1); v != 0; v >>= 1) ++m;
  return m < 1 ? 1 : m;
}

// The number of values of a range type.
long long range_size(SymbType_ptr type) {
  return static_cast<long long>(SymbType_get_range_upper_bound(type)) - SymbType_get_range_lower_bound(type) + 1;
}

// A large range stands in var2enc as TWODOTS(low, high) until a consumer
// asks for its tree, which has a node per value: its bits, its mask and
// the decoding of its codes follow from its bounds.
bool is_pending(node_ptr enc) { return enc != Nil && node_get_type(enc) == TWODOTS; }

// The place of the value a code of a range of n values stands for (the
// leaf the tree reaches): the tree reads the code's place bits from the
// lowest and stops after k of them once they leave one value of the range,
// that is once code mod 2^k >= n - 2^k.
long long place_of_code(long long n, long long code) {
  for (int k = 0;; ++k) {
    const long long low_bits = code & ((1LL << k) - 1);
    if (low_bits >= n - (1LL << k)) return low_bits;
  }
}

// The encoding tree of values at position p: the values at odd places go
// to the then-branch and those at even places to the else-branch, so the
// value at place i is selected by bit j of i on position m-1-j. On the first
// call a variable over FALSE and TRUE only is its own condition.
node_ptr encode_values(BoolEnc_ptr self, const std::vector<node_ptr>& values, node_ptr var, int p, bool first,
                       Set_t* bits) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));
  if (values.size() == 1) return NodeMgr_find_atom(nodes, values[0]);
  node_ptr cond = BoolEnc_make_var_bit(self, var, p);
  if (first) {
    bool all_bool = true;
    for (node_ptr v : values) all_bool = all_bool && is_true_or_false(v);
    if (all_bool) cond = var;
  }
  *bits = Set_AddMember(*bits, cond);
  std::vector<node_ptr> odd, even;
  for (size_t i = 0; i < values.size(); ++i) (i % 2 == 1 ? odd : even).push_back(values[i]);
  node_ptr then_tree = encode_values(self, odd, var, p - 1, false, bits);
  node_ptr else_tree = encode_values(self, even, var, p - 1, false, bits);
  return NodeMgr_find_node(nodes, IFTHENELSE, NodeMgr_find_node(nodes, COLON, cond, then_tree), else_tree);
}

node_ptr encode_value_list(BoolEnc_ptr self, node_ptr value_list, node_ptr var, Set_t* bits) {
  std::vector<node_ptr> values;
  for (node_ptr l = value_list; l != Nil; l = cdr(l)) values.push_back(car(l));
  if (values.empty()) error_unreachable_code();
  return encode_values(self, values, var, bits_for(static_cast<int>(values.size())) - 1, true, bits);
}

// Declares a bit in the boolean layer with the kind of its variable.
void declare_bit(BoolEnc_ptr self, SymbLayer_ptr bool_layer, node_ptr var, node_ptr bit) {
  SymbTable_ptr st = table_of(self);
  if (!SymbTable_is_symbol_var(st, bit)) {
    SymbType_ptr type = SymbTablePkg_boolean_type(env_of(self));
    if (SymbTable_is_symbol_input_var(st, var)) {
      SymbLayer_declare_input_var(bool_layer, bit, type);
    } else if (SymbTable_is_symbol_state_var(st, var)) {
      SymbLayer_declare_state_var(bool_layer, bit, type);
    } else {
      SymbLayer_declare_frozen_var(bool_layer, bit, type);
    }
  }
  insert_assoc(self->var2enc, bit, boolean_marker(env_of(self)));
}

bool has_no_encoding(SymbType_ptr type) {
  return SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type) ||
         SymbType_is_clock(type) || SymbType_is_wordarray(type) || SymbType_is_array(type) ||
         SymbType_is_intarray(type);
}

void encode_var(BoolEnc_ptr self, SymbLayer_ptr layer, SymbLayer_ptr bool_layer, node_ptr var) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));
  SymbType_ptr type = SymbTable_get_var_type(table_of(self), var);
  Logger_vnlog(MarvoEnv_get_logger(env_of(self)), MarvoEnv_get_wff_printer(env_of(self)),
               MarvoEnv_get_opts_handler(env_of(self)), 5, "BoolEnc: encoding variable '%N'...\n", var);

  if (SymbType_is_boolean(type)) {
    insert_assoc(self->var2enc, var, boolean_marker(env_of(self)));
  } else if (SymbType_is_large_range(type)) {
    // The positions the tree would test, in the order its walk meets
    // them, which is the order they are declared in.
    for (int p = bits_for(static_cast<int>(range_size(type))) - 1; p >= 0; --p) {
      declare_bit(self, bool_layer, var, BoolEnc_make_var_bit(self, var, p));
    }
    auto number = [&](int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); };
    insert_assoc(self->var2enc, var,
                 NodeMgr_find_node(nodes, TWODOTS, number(SymbType_get_range_lower_bound(type)),
                                   number(SymbType_get_range_upper_bound(type))));
  } else if (SymbType_is_enum(type)) {
    node_ptr values = SymbType_get_enum_type_values(type);
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      if (SymbLayer_can_declare_constant(layer, car(l))) SymbLayer_declare_constant(layer, car(l));
    }
    Set_t bits = Set_MakeEmpty();
    node_ptr tree = encode_value_list(self, values, var, &bits);
    Set_Iterator_t it;
    SET_FOREACH(bits, it) declare_bit(self, bool_layer, var, static_cast<node_ptr>(Set_GetMember(bits, it)));
    Set_ReleaseSet(bits);
    insert_assoc(self->var2enc, var, tree);
  } else if (SymbType_is_word(type)) {
    const int width = SymbType_get_word_width(type);
    node_ptr list = Nil;
    // Built from the least significant bit up, so the list runs from the
    // most significant one; the bits are declared most significant first.
    for (int p = 0; p < width; ++p) list = NodeMgr_find_node(nodes, CONS, BoolEnc_make_var_bit(self, var, p), list);
    for (node_ptr l = list; l != Nil; l = cdr(l)) declare_bit(self, bool_layer, var, car(l));
    insert_assoc(
        self->var2enc, var,
        NodeMgr_find_node(nodes, UNSIGNED_WORD, list, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(width), Nil)));
  } else if (!has_no_encoding(type)) {
    error_unreachable_code();
  }
}

std::vector<node_ptr> layer_vars(SymbLayer_ptr layer) {
  std::vector<node_ptr> vars;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  return vars;
}

void bool_enc_commit_layer(BaseEnc_ptr base, const char* layer_name) {
  BoolEnc_ptr self = BOOL_ENC(base);
  MarvoEnv_ptr env = env_of(self);
  SymbTable_ptr st = table_of(self);
  Logger_vlog(MarvoEnv_get_logger(env_of(self)), MarvoEnv_get_opts_handler(env_of(self)), 3,
              "BoolEnc committing layer '%s'\n", layer_name);
  base_enc_commit_layer(base, layer_name);

  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(self, layer_name);
  SymbLayer_ptr bool_layer = SymbTable_get_layer(st, bool_name);
  if (bool_layer != nullptr) {
    const int count = owned_count(env, bool_name);
    if (count > 0) set_owned_count(env, bool_name, count + 1);
  } else {
    bool_layer = SymbTable_create_layer(st, bool_name, SymbLayer_get_insert_policy(layer));
    set_owned_count(env, bool_name, 1);
  }
  base_enc_commit_layer(base, bool_name);

  for (node_ptr var : layer_vars(layer)) encode_var(self, layer, bool_layer, var);
}

void bool_enc_remove_layer(BaseEnc_ptr base, const char* layer_name) {
  BoolEnc_ptr self = BOOL_ENC(base);
  MarvoEnv_ptr env = env_of(self);
  SymbTable_ptr st = table_of(self);
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);

  for (node_ptr var : layer_vars(layer)) {
    SymbType_ptr type = SymbTable_get_var_type(st, var);
    const bool is_enum = SymbType_is_enum(type);
    if (SymbType_is_boolean(type) || is_enum || SymbType_is_word(type)) {
      Logger_vnlog(MarvoEnv_get_logger(env_of(self)), MarvoEnv_get_wff_printer(env_of(self)),
                   MarvoEnv_get_opts_handler(env_of(self)), 5, "BoolEnc: removing encoding of variable '%N'...\n", var);
    } else if (has_no_encoding(type)) {
      continue;
    } else {
      error_unreachable_code();
    }
    if (find_assoc(self->var2enc, var) == nullptr) continue;
    NodeList_ptr bits = BoolEnc_get_var_bits(self, var);
    ListIter it;
    NODE_LIST_FOREACH(bits, it) remove_assoc(self->var2enc, NodeList_get_elem_at(bits, it));
    NodeList_destroy(bits);
    remove_assoc(self->var2enc, var);
    if (is_enum) remove_assoc(self->var2mask, var);
  }

  const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(self, layer_name);
  base_enc_remove_layer(base, layer_name);
  base_enc_remove_layer(base, bool_name);
  const int count = owned_count(env, bool_name);
  if (count > 0) {
    set_owned_count(env, bool_name, count - 1);
    SymbLayer_ptr bool_layer = SymbTable_get_layer(st, bool_name);
    if (count == 1 && bool_layer != nullptr) SymbTable_remove_layer(st, bool_layer);
  }
}

void bool_enc_finalize(Object_ptr object, void*) {
  BoolEnc_ptr self = BOOL_ENC(object);
  BaseEnc_ptr base = BASE_ENC(self);
  MarvoEnv_ptr env = env_of(self);
  free_assoc(self->var2enc);
  free_assoc(self->var2mask);

  // Boolean layers that only this encoding still uses leave the table.
  ListIter it = NodeList_get_first_iter(base->committed_layers);
  while (!ListIter_is_end(it)) {
    ListIter next = ListIter_get_next(it);
    auto layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(base->committed_layers, it));
    const char* name = SymbLayer_get_name(layer);
    const int count = name != nullptr ? owned_count(env, name) : 0;
    if (count == 1) {
      SymbLayer_removed_from_enc(layer);
      set_owned_count(env, name, 0);
      NodeList_remove_elem_at(base->committed_layers, it);
      SymbTable_remove_layer(base->symb_table, layer);
    } else if (count > 1) {
      set_owned_count(env, name, count - 1);
    }
    it = next;
  }
  base_enc_deinit(base);
  std::free(self);

  const int users = PTR_TO_INT(MarvoEnv_get_value(env, kCounterKey)) - 1;
  if (users > 0) {
    MarvoEnv_set_value(env, kCounterKey, PTR_FROM_INT(void*, users));
  } else {
    MarvoEnv_remove_value(env, kCounterKey);
    hash_ptr owned = static_cast<hash_ptr>(MarvoEnv_remove_value(env, kOwnedLayersKey));
    if (owned != nullptr) free_assoc(owned);
    MarvoEnv_remove_value(env, kBooleanTypeKey);
  }
}

void collect_bits(BoolEnc_ptr self, node_ptr enc, NodeList_ptr bits) {
  if (enc == Nil) return;
  switch (node_get_type(enc)) {
    case IFTHENELSE: {
      node_ptr cond = car(car(enc));
      if (!NodeList_belongs_to(bits, cond)) NodeList_append(bits, cond);
      collect_bits(self, cdr(car(enc)), bits);
      collect_bits(self, cdr(enc), bits);
      return;
    }
    case UNSIGNED_WORD:
      for (node_ptr l = car(enc); l != Nil; l = cdr(l)) NodeList_append(bits, car(l));
      return;
    default:
      return;
  }
}

bool is_leaf(BoolEnc_ptr self, node_ptr n) {
  const int k = node_get_type(n);
  return n == boolean_marker(env_of(self)) || k == NUMBER || k == TRUE || k == FALSE ||
         SymbTable_is_symbol_constant(table_of(self), n);
}

// M(T, bits from k): positions the tree does not test must be 0.
node_ptr mask_of(BoolEnc_ptr self, node_ptr tree, const std::vector<node_ptr>& bits, size_t k) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
  if (k == bits.size()) return ExprMgr_true(em);
  node_ptr b = bits[k];
  if (tree != Nil && node_get_type(tree) == IFTHENELSE && car(car(tree)) == b) {
    return ExprMgr_ite(em, b, mask_of(self, cdr(car(tree)), bits, k + 1), mask_of(self, cdr(tree), bits, k + 1),
                       table_of(self));
  }
  return ExprMgr_ite(em, b, ExprMgr_false(em), mask_of(self, tree, bits, k + 1), table_of(self));
}

// The position a condition reads: a bit's own, and 0 for a variable that
// is its own condition (its only bit).
int condition_index(node_ptr cond) { return node_get_type(cond) == BIT ? NODE_TO_INT(cdr(cond)) : 0; }

void traverse(BoolEnc_ptr self, node_ptr enc, BoolEncTraverseFn fn, void* arg) {
  if (enc != Nil && node_get_type(enc) == IFTHENELSE) {
    node_ptr cond = car(car(enc));
    fn(self, BOOL_ENC_EVENT_THEN, cond, arg);
    traverse(self, cdr(car(enc)), fn, arg);
    fn(self, BOOL_ENC_EVENT_ELSE, cond, arg);
    traverse(self, cdr(enc), fn, arg);
  } else if (enc != Nil && node_get_type(enc) == UNSIGNED_WORD) {
    for (node_ptr l = car(enc); l != Nil; l = cdr(l)) fn(self, BOOL_ENC_EVENT_WORD_BIT, car(l), arg);
  } else if (enc != Nil && is_leaf(self, enc)) {
    fn(self, BOOL_ENC_EVENT_LEAF, enc, arg);
  } else {
    error_unreachable_code();
  }
}

}  // namespace

BoolEnc_ptr BoolEnc_create(SymbTable_ptr symb_table) {
  auto self = static_cast<BoolEnc_ptr>(MMalloc(sizeof(BoolEnc_TAG)));
  base_enc_init(BASE_ENC(self), symb_table);
  self->var2enc = new_assoc();
  self->var2mask = new_assoc();
  OBJECT(self)->finalize = bool_enc_finalize;
  BASE_ENC(self)->commit_layer = bool_enc_commit_layer;
  BASE_ENC(self)->remove_layer = bool_enc_remove_layer;

  MarvoEnv_ptr env = env_of(self);
  const int users = PTR_TO_INT(MarvoEnv_get_value(env, kCounterKey));
  if (users == 0) MarvoEnv_set_value(env, kOwnedLayersKey, new_assoc());
  MarvoEnv_set_value(env, kCounterKey, PTR_FROM_INT(void*, users + 1));
  return self;
}

void BoolEnc_destroy(BoolEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

const char* BoolEnc_scalar_layer_to_bool_layer(BoolEnc_ptr self, const char* layer_name) {
  auto strings = MarvoEnv_get_string_mgr(env_of(self));
  const std::string name = std::string(layer_name) + "_bool";
  return UStringMgr_get_string_text(UStringMgr_find_string(strings, name.c_str()));
}

bool BoolEnc_is_bool_layer(const char* layer_name) {
  static const size_t suffix = std::strlen("_bool");
  const size_t len = std::strlen(layer_name);
  return len > suffix && std::strcmp(layer_name + len - suffix, "_bool") == 0;
}

bool BoolEnc_is_var_bit(BoolEnc_ptr, node_ptr name) { return node_get_type(name) == BIT; }

node_ptr BoolEnc_get_scalar_var_from_bit(BoolEnc_ptr, node_ptr bit) { return car(bit); }

int BoolEnc_get_index_from_bit(BoolEnc_ptr, node_ptr bit) { return NODE_TO_INT(cdr(bit)); }

node_ptr BoolEnc_make_var_bit(BoolEnc_ptr self, node_ptr var, int index) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), BIT, var, NODE_FROM_INT(index));
}

node_ptr BoolEnc_get_var_encoding(BoolEnc_ptr self, node_ptr var) {
  auto enc = static_cast<node_ptr>(find_assoc(self->var2enc, var));
  if (!is_pending(enc)) return enc;
  // The tree of a large range, made the first time it is asked for: its
  // bits are declared already, in the order it tests them.
  SymbType_ptr type = SymbTable_get_var_type(table_of(self), var);
  Set_t bits = Set_MakeEmpty();
  node_ptr tree = encode_value_list(self, SymbType_get_enum_type_values(type), var, &bits);
  Set_ReleaseSet(bits);
  insert_assoc(self->var2enc, var, tree);
  return tree;
}

bool BoolEnc_is_var_scalar(BoolEnc_ptr self, node_ptr var) {
  return find_assoc(self->var2enc, var) != boolean_marker(env_of(self));
}

NodeList_ptr BoolEnc_get_var_bits(BoolEnc_ptr self, node_ptr var) {
  NodeList_ptr bits = NodeList_create();
  auto enc = static_cast<node_ptr>(find_assoc(self->var2enc, var));
  // The tree of a range of n values tests every position below the bits
  // of n, the shallower first, so its bits are known without it.
  if (is_pending(enc)) {
    const long long n = node_get_int(cdr(enc)) - static_cast<long long>(node_get_int(car(enc))) + 1;
    for (int p = bits_for(static_cast<int>(n)) - 1; p >= 0; --p)
      NodeList_append(bits, BoolEnc_make_var_bit(self, var, p));
    return bits;
  }
  if (enc != Nil && enc != boolean_marker(env_of(self))) collect_bits(self, enc, bits);
  return bits;
}

node_ptr BoolEnc_get_var_mask(BoolEnc_ptr self, node_ptr var) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
  SymbType_ptr type = SymbTable_get_var_type(table_of(self), var);
  if (type == nullptr || !SymbType_is_enum(type)) return ExprMgr_true(em);
  auto mask = static_cast<node_ptr>(find_assoc(self->var2mask, var));
  if (mask != Nil) return mask;
  if (is_pending(static_cast<node_ptr>(find_assoc(self->var2enc, var)))) {
    // The codes the tree reads in full are the places themselves: the
    // mask is code < n, built from the lowest place bit up (every code of
    // m bits when n is 2^m).
    const long long n = range_size(type);
    const int m = bits_for(static_cast<int>(n));
    mask = n == (1LL << m) ? ExprMgr_true(em) : ExprMgr_false(em);
    for (int j = 0; j < m && n != (1LL << m); ++j) {
      node_ptr b = BoolEnc_make_var_bit(self, var, m - 1 - j);
      mask = ((n >> j) & 1) != 0 ? ExprMgr_or(em, ExprMgr_not(em, b), mask) : ExprMgr_and(em, ExprMgr_not(em, b), mask);
    }
    insert_assoc(self->var2mask, var, mask);
    return mask;
  }
  node_ptr enc = BoolEnc_get_var_encoding(self, var);
  if (enc == Nil) return ExprMgr_true(em);
  NodeList_ptr bit_list = BoolEnc_get_var_bits(self, var);
  std::vector<node_ptr> bits;
  ListIter it;
  NODE_LIST_FOREACH(bit_list, it) bits.push_back(static_cast<node_ptr>(NodeList_get_elem_at(bit_list, it)));
  NodeList_destroy(bit_list);
  mask = mask_of(self, enc, bits, 0);
  insert_assoc(self->var2mask, var, mask);
  return mask;
}

node_ptr BoolEnc_get_value_from_var_bits(BoolEnc_ptr self, BitValues_ptr bit_values) {
  node_ptr var = BitValues_get_scalar_var(bit_values);
  SymbType_ptr type = SymbTable_get_var_type(table_of(self), var);
  if (type != nullptr && SymbType_is_enum(type)) {
    if (is_pending(static_cast<node_ptr>(find_assoc(self->var2enc, var)))) {
      // The tree's walk, read off the bounds: a don't-care bit reads as 1.
      const long long n = range_size(type);
      const int m = bits_for(static_cast<int>(n));
      long long code = 0;
      for (int j = 0; j < m; ++j) {
        const int value = BitValues_get(bit_values, m - 1 - j);
        if (value > BIT_VALUE_DONTCARE) error_unreachable_code();
        if (value != BIT_VALUE_FALSE) code |= 1LL << j;
      }
      const long long v = SymbType_get_range_lower_bound(type) + place_of_code(n, code);
      return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
    }
    node_ptr t = BoolEnc_get_var_encoding(self, var);
    if (t == Nil) return Nil;
    while (node_get_type(t) == IFTHENELSE) {
      const int value = BitValues_get(bit_values, condition_index(car(car(t))));
      if (value > BIT_VALUE_DONTCARE) error_unreachable_code();
      t = value == BIT_VALUE_FALSE ? cdr(t) : cdr(car(t));
      if (t == Nil) return Nil;
    }
    switch (node_get_type(t)) {
      case FALSE:
      case TRUE:
      case ATOM:
      case NUMBER:
      case DOT:
        return t;
      default:
        error_unreachable_code();
    }
  }
  if (type != nullptr && SymbType_is_word(type)) {
    const int width = SymbType_get_word_width(type);
    auto words = MarvoEnv_get_word_number_mgr(env_of(self));
    // The binary digits, most significant first: words may be wider than
    // any machine integer.
    std::string digits;
    for (int p = width - 1; p >= 0; --p) {
      const int value = BitValues_get(bit_values, p);
      if (value > BIT_VALUE_DONTCARE) error_unreachable_code();
      digits.push_back(value != BIT_VALUE_FALSE ? '1' : '0');
    }
    const int kind = SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD;
    WordNumber_ptr number = WordNumberMgr_sized_string_to_word_number(words, digits.c_str(), 2, width);
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), kind, reinterpret_cast<node_ptr>(number), Nil);
  }
  error_unreachable_code();
}

std::vector<node_ptr> BoolEnc_get_range_place_bits(BoolEnc_ptr self, node_ptr var, bool next) {
  SymbType_ptr type = SymbTable_get_var_type(table_of(self), var);
  if (type == nullptr || !SymbType_is_range(type) || find_assoc(self->var2enc, var) == nullptr) return {};
  const long long n = range_size(type);
  if (n < 2) return {};
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
  const int m = bits_for(static_cast<int>(n));
  // Place bit j is tested at position m-1-j (encode_values splits the
  // values by the place's low bits first).
  std::vector<node_ptr> code(m);
  for (int j = 0; j < m; ++j) {
    code[j] = BoolEnc_make_var_bit(self, var, m - 1 - j);
    if (next) code[j] = NodeMgr_find_node(MarvoEnv_get_node_mgr(env_of(self)), NEXT, code[j], Nil);
  }
  // The low k bits of the code at least c, built from the lowest bit up.
  auto at_least = [&](int k, long long c) {
    node_ptr ge = ExprMgr_true(em);
    if (c >= (1LL << k)) return ExprMgr_false(em);
    for (int j = 0; j < k; ++j) {
      ge = ((c >> j) & 1) != 0 ? ExprMgr_and(em, code[j], ge) : ExprMgr_or(em, code[j], ge);
    }
    return ge;
  };
  // The tree stops testing after k low bits (fixing the place to them)
  // once they leave a single value of the range: code mod 2^k >= n - 2^k.
  // Below the first such k the place has the code's bits, above it 0.
  std::vector<node_ptr> place(m);
  node_ptr stopped = ExprMgr_false(em);
  for (int j = 0; j < m; ++j) {
    if (j > 0) stopped = ExprMgr_or(em, stopped, at_least(j, n - (1LL << j)));
    place[j] = ExprMgr_and(em, code[j], ExprMgr_not(em, stopped));
  }
  return place;
}

node_ptr BoolEnc_get_values_bool_encoding(BoolEnc_ptr self, node_ptr values, Set_t* bits) {
  node_ptr det = SymbTable_get_determinization_var_name(table_of(self));
  return encode_value_list(self, values, det, bits);
}

void BoolEnc_traverse_encoding(BoolEnc_ptr self, node_ptr encoding, BoolEncTraverseFn fn, void* arg) {
  traverse(self, encoding, fn, arg);
}
