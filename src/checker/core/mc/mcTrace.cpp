// Traces from paths of BDDs: one assignment read out of every state and
// input, the variables the picked cube leaves free included when the
// option keeps single-value variables.
#include <cstdint>
#include <unordered_map>

#include "bdd/bdxAdd.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/AddArray.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

SymbType_ptr symbol_type(SymbTable_ptr st, node_ptr symbol) {
  if (SymbTable_is_symbol_var(st, symbol)) return SymbTable_get_var_type(st, symbol);
  if (SymbTable_is_symbol_define(st, symbol)) {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), symbol, Nil);
  }
  error_unreachable_code();
}

// The literals of a cube, by variable index: read once per state, so that
// reading a variable costs its own diagram's size rather than the cube's
// length (a step over thousands of unread inputs is then linear, not
// quadratic).
class CubeLiterals {
 public:
  CubeLiterals(DDMgr_ptr dd, add_handle cube) : dd_(dd) {
    // A cube ADD is a chain: at each node one child is FALSE, the other
    // goes on.
    for (add_handle n = cube; !add_isleaf(n);) {
      add_handle t = add_then(dd, n);
      const bool positive = !add_is_false(dd, t);
      lits_[add_index(dd, n)] = positive;
      n = positive ? t : add_else(dd, n);
    }
  }

  // The literal of the variable of an index: 1, 0, or -1 where the cube
  // leaves it free.
  int literal(int index) const {
    auto lit = lits_.find(index);
    return lit == lits_.end() ? -1 : lit->second ? 1 : 0;
  }

  // Whether the cube fixes a variable the diagram f depends on.
  bool fixes_any_of(add_handle f) const {
    add_handle support = add_support(dd_, f);
    bool found = false;
    for (add_handle n = support; !add_isleaf(n) && !found; n = add_then(dd_, n)) {
      found = lits_.count(add_index(dd_, n)) != 0;
    }
    add_free(dd_, support);
    return found;
  }

  // The value add_value gives f restricted to the cube: a fixed variable
  // follows its literal, a free one takes the first defined value of an
  // else-first walk.
  node_ptr value_of(add_handle f) const {
    if (add_isleaf(f)) return add_get_leaf(dd_, f);
    auto lit = lits_.find(add_index(dd_, f));
    if (lit != lits_.end()) return value_of(lit->second ? add_then(dd_, f) : add_else(dd_, f));
    node_ptr v = value_of(add_else(dd_, f));
    return v != reinterpret_cast<node_ptr>(BDX_UNDEFINED_VALUE) ? v : value_of(add_then(dd_, f));
  }

 private:
  DDMgr_ptr dd_;                        // the manager of the cube
  std::unordered_map<int, bool> lits_;  // variable index -> its literal in the cube
};

// Whether symbol is a variable of a large range: its ADD has a leaf per
// value, so it is read off its bits instead.
bool is_large_range_var(BddEnc_ptr enc, node_ptr symbol) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  if (!SymbTable_is_symbol_var(st, symbol)) return false;
  SymbType_ptr type = SymbTable_get_var_type(st, symbol);
  return type != nullptr && SymbType_is_large_range(type);
}

// The value of a large range variable under the cube: the value its code
// stands for, a free bit read as 0. Its ADD is the function of its code and
// all its leaves are values, so this is the value value_of reads from it.
node_ptr bits_value_under(BddEnc_ptr enc, node_ptr var, const CubeLiterals& cube) {
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  BitValues_ptr values = BitValues_create(bool_enc, var);
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, var);
  ListIter it;
  NODE_LIST_FOREACH(bits, it) {
    node_ptr bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
    const bool set = cube.literal(BddEnc_get_var_index_from_name(enc, bit)) == 1;
    BitValues_set(values, BoolEnc_get_index_from_bit(bool_enc, bit), set ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
  }
  NodeList_destroy(bits);
  node_ptr value = BoolEnc_get_value_from_var_bits(bool_enc, values);
  BitValues_destroy(values);
  return value;
}

// Whether the cube fixes a bit of a large range variable: its ADD depends
// on every bit its code has (each splits the values in two).
bool bits_fixed_by(BddEnc_ptr enc, node_ptr var, const CubeLiterals& cube) {
  NodeList_ptr bits = BoolEnc_get_var_bits(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)), var);
  bool found = false;
  ListIter it;
  NODE_LIST_FOREACH(bits, it) {
    node_ptr bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
    found = found || cube.literal(BddEnc_get_var_index_from_name(enc, bit)) != -1;
  }
  NodeList_destroy(bits);
  return found;
}

node_ptr value_under(BddEnc_ptr enc, node_ptr symbol, SymbType_ptr type, const CubeLiterals& cube) {
  if (is_large_range_var(enc, symbol)) return bits_value_under(enc, symbol, cube);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  AddArray_ptr bits = BddEnc_expr_to_addarray(enc, symbol, Nil);
  node_ptr value = Nil;
  if (SymbType_is_word(type)) {
    const int width = AddArray_get_size(bits);
    std::uint64_t v = 0;
    // Most significant bit first.
    for (int i = width - 1; i >= 0; --i) {
      if (width > 1) v <<= 1;
      if (cube.value_of(AddArray_get_n(bits, i)) == ExprMgr_true(exprs)) v += 1;
    }
    auto words = MarvoEnv_get_word_number_mgr(env);
    WordNumber_ptr number = WordNumberMgr_integer_to_word_number(words, v, width);
    value = NodeMgr_find_node(nodes, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                              reinterpret_cast<node_ptr>(number), Nil);
  } else {
    value = cube.value_of(AddArray_get_n(bits, 0));
  }
  AddArray_destroy(dd, bits);
  return value;
}

// Whether the cube fixes a bit of symbol.
bool fixes_symbol(BddEnc_ptr enc, node_ptr symbol, const CubeLiterals& cube) {
  if (is_large_range_var(enc, symbol)) return bits_fixed_by(enc, symbol, cube);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  AddArray_ptr bits = BddEnc_expr_to_addarray(enc, symbol, Nil);
  bool found = false;
  for (int i = AddArray_get_size(bits) - 1; i >= 0 && !found; --i) found = cube.fixes_any_of(AddArray_get_n(bits, i));
  AddArray_destroy(dd, bits);
  return found;
}

void put_values(Trace_ptr trace, TraceIter step, BddEnc_ptr enc, bdd_handle b, NodeList_ptr symbols) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  const bool keep_all = opt_keep_single_value_vars(OptsHandler_get_instance(env));
  bdd_handle one = bdd_get_one_sparse_sat(dd, b);
  add_handle cube_add = bdd_to_add(dd, one);
  bdd_free(dd, one);
  const CubeLiterals cube(dd, cube_add);
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    node_ptr symbol = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    node_ptr name = node_get_type(symbol) == NEXT ? car(symbol) : symbol;
    SymbType_ptr type = symbol_type(st, name);
    if (!Compile_is_expr_booleanizable(st, name, false, nullptr)) continue;
    if (!keep_all && !fixes_symbol(enc, name, cube)) continue;
    Trace_step_put_value(trace, step, symbol, value_under(enc, name, type, cube));
  }
  add_free(dd, cube_add);
}

}  // namespace

void Mc_trace_step_put_state_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc, bdd_handle bdd) {
  put_values(trace, step, enc, bdd, Trace_get_sf_vars(trace));
}

void Mc_trace_step_put_input_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc, bdd_handle bdd) {
  put_values(trace, step, enc, bdd, Trace_get_i_vars(trace));
}

void Mc_fill_trace_from_bdd_state_input_list(BddEnc_ptr enc, Trace_ptr trace, node_ptr list) {
  if (list == Nil) return;
  Mc_trace_step_put_state_from_bdd(trace, Trace_first_iter(trace), enc, reinterpret_cast<bdd_handle>(car(list)));
  for (node_ptr l = cdr(list); l != Nil && cdr(l) != Nil; l = cdr(cdr(l))) {
    TraceIter step = Trace_append_step(trace);
    Mc_trace_step_put_input_from_bdd(trace, step, enc, reinterpret_cast<bdd_handle>(car(l)));
    Mc_trace_step_put_state_from_bdd(trace, step, enc, reinterpret_cast<bdd_handle>(car(cdr(l))));
  }
}

Trace_ptr Mc_create_trace_from_bdd_state_input_list(BddEnc_ptr enc, NodeList_ptr symbols, const char* desc,
                                                    TraceType type, node_ptr list) {
  if (list == Nil) return nullptr;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  Trace_ptr trace = Trace_create(st, desc, type, symbols, false);
  Mc_fill_trace_from_bdd_state_input_list(enc, trace, list);
  return trace;
}
