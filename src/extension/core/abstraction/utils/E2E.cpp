// Porting of nodes, symbol types, declarations, symbol tables and traces
// from one environment to another.
#include "extension/core/abstraction/utils/E2E.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "bdd/util.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Owned.h"
#include "checker/core/utils/ustring.h"

namespace {

// A nameless atom (as in the shared enumeration types) stays nameless.
string_ptr e2e_port_string(MarvoEnv_ptr dst, node_ptr str) {
  if (str == Nil) return nullptr;
  return UStringMgr_find_string(MarvoEnv_get_string_mgr(dst),
                                UStringMgr_get_string_text(reinterpret_cast<string_ptr>(str)));
}

// Ported nodes by their source: a formula is a shared graph (the
// translations reuse an invariant, a frame or a flow in several places),
// and each shared node is rebuilt once per call, not once per path to it.
// A porter's kept nodes, when there is one, hold the found nodes across
// calls.
struct PortMemo {
  std::unordered_map<node_ptr, node_ptr> call;
  std::unordered_map<node_ptr, node_ptr>* kept = nullptr;

  // Null when n was not ported yet.
  node_ptr find(node_ptr n) const {
    if (kept != nullptr && node_is_found(n)) {
      auto hit = kept->find(n);
      return hit == kept->end() ? Nil : hit->second;
    }
    auto hit = call.find(n);
    return hit == call.end() ? Nil : hit->second;
  }
  void put(node_ptr n, node_ptr ported) {
    if (kept != nullptr && node_is_found(n)) {
      kept->emplace(n, ported);
    } else {
      call.emplace(n, ported);
    }
  }
};

node_ptr e2e_port_node(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr n, PortMemo& memo);

// The node rebuilt in dst. Lists and conjunctions are walked along their
// right spine iteratively, so long ones do not deepen the stack.
node_ptr e2e_port_rec(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr n, PortMemo& memo) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  switch (node_get_type(n)) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case PLUS_INFINITY:
      return NodeMgr_find_atom(nodes, n);
    case ATOM:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return NodeMgr_find_node(nodes, node_get_type(n), reinterpret_cast<node_ptr>(e2e_port_string(dst, car(n))), Nil);
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      // The text carries width, value and signedness; the destination's
      // manager parses it into its own unique word.
      auto* word = reinterpret_cast<WordNumber_ptr>(car(n));
      const char* text = WordNumber_to_based_string(word, 16, node_get_type(n) == NUMBER_SIGNED_WORD);
      auto* words = MarvoEnv_get_word_number_mgr(dst);
      WordNumber_ptr ported = WordNumberMgr_parsed_string_to_word_number(words, text, nullptr);
      if (ported == nullptr) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dst), "E2E_port_node: word constant \"%s\" cannot be ported",
                                text);
      }
      return NodeMgr_find_node(nodes, node_get_type(n), reinterpret_cast<node_ptr>(ported), Nil);
    }
    case BIT:
      return NodeMgr_find_node(nodes, BIT, e2e_port_node(src, dst, car(n), memo), cdr(n));
    default:
      break;
  }
  // Every other kind: children ported, the node rebuilt.
  const int kind = node_get_type(n);
  if (kind != CONS && kind != AND) {
    return NodeMgr_find_node(nodes, kind, e2e_port_node(src, dst, car(n), memo), e2e_port_node(src, dst, cdr(n), memo));
  }
  std::vector<node_ptr> spine;
  node_ptr cur = n;
  while (cur != Nil && node_get_type(cur) == kind && memo.find(cur) == Nil) {
    spine.push_back(cur);
    cur = cdr(cur);
  }
  node_ptr rest = e2e_port_node(src, dst, cur, memo);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    rest = NodeMgr_find_node(nodes, kind, e2e_port_node(src, dst, car(*it), memo), rest);
    memo.put(*it, rest);
  }
  return rest;
}

node_ptr e2e_port_node(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr n, PortMemo& memo) {
  if (n == Nil) return Nil;
  if (node_ptr hit = memo.find(n); hit != Nil) return hit;
  node_ptr ported = e2e_port_rec(src, dst, n, memo);
  memo.put(n, ported);
  return ported;
}

// The kind bit of a declared symbol (STT_NONE when none applies).
unsigned e2e_symbol_kind(SymbTable_ptr st, node_ptr s) {
  if (SymbTable_is_symbol_define(st, s)) return STT_DEFINE;
  if (SymbTable_is_symbol_constant(st, s)) return STT_CONSTANT;
  if (SymbTable_is_symbol_frozen_var(st, s)) return STT_FROZEN_VAR;
  if (SymbTable_is_symbol_state_var(st, s)) return STT_STATE_VAR;
  if (SymbTable_is_symbol_input_var(st, s)) return STT_INPUT_VAR;
  if (SymbTable_is_symbol_function(st, s)) return STT_FUNCTION;
  if (SymbTable_is_symbol_parameter(st, s)) return STT_PARAMETER;
  if (SymbTable_is_symbol_array_define(st, s)) return STT_ARRAY_DEFINE;
  if (SymbTable_is_symbol_variable_array(st, s)) return STT_VARIABLE_ARRAY;
  return STT_NONE;
}

SymbType_ptr e2e_shared_enum(MarvoEnv_ptr dst, SymbType_ptr type) {
  if (SymbType_is_pure_int_enum(type)) return SymbTablePkg_pure_int_enum_type(dst);
  if (SymbType_is_int_symbolic_enum(type)) return SymbTablePkg_int_symbolic_enum_type(dst);
  return SymbTablePkg_pure_symbolic_enum_type(dst);
}

// The shared counterpart in dst of a ported element type (word and
// integer arrays hold their element unowned, so it must be shared).
SymbType_ptr e2e_shared_element(MarvoEnv_ptr src, MarvoEnv_ptr dst, SymbType_ptr element) {
  SymbType_ptr ported = E2E_port_type(src, dst, element);
  SymbType_ptr shared = SymbType_make_memory_shared(ported);
  SymbType_destroy(ported);
  return shared;
}

// A constant of the model language (a negative number is the negation of
// one): what an evaluation ends in.
bool e2e_is_value(SymbTable_ptr st, node_ptr value) {
  if (value != Nil && node_get_type(value) == UMINUS) value = car(value);
  if (value == Nil || node_get_type(value) == FAILURE || node_get_type(value) == TIME) return false;
  return node_is_leaf(value) || SymbTable_is_symbol_constant(st, value);
}

}  // namespace

node_ptr E2E_port_node(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr node) {
  PortMemo memo;
  return e2e_port_node(src, dst, node, memo);
}

node_ptr E2EPorter::port(node_ptr node) {
  PortMemo memo;
  memo.kept = &kept_;
  return e2e_port_node(src_, dst_, node, memo);
}

Set_t E2E_port_node_set(MarvoEnv_ptr src, MarvoEnv_ptr dst, Set_t set) {
  // One memo for the whole set: the names of a hierarchy share their
  // prefixes, which are ported once instead of once per name.
  PortMemo memo;
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    result = Set_AddMember(result, e2e_port_node(src, dst, static_cast<node_ptr>(Set_GetMember(set, it)), memo));
  }
  return result;
}

SymbType_ptr E2E_port_type(MarvoEnv_ptr src, MarvoEnv_ptr dst, SymbType_ptr type) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  const SymbTypeTagCode tag = SymbType_get_tag(type);
  switch (tag) {
    case TAG_BOOLEAN:
    case TAG_INTEGER:
    case TAG_REAL:
    case TAG_CONTINUOUS:
    case TAG_CLOCK:
      return SymbType_create(dst, tag, Nil);
    case TAG_ENUM: {
      if (SymbType_is_memory_shared(type)) return e2e_shared_enum(dst, type);
      auto* normalizer = MarvoEnv_get_normalizer(src);
      node_ptr values = MasterNormalizer_normalize_node(normalizer, SymbType_get_enum_type_values(type));
      return SymbType_create(dst, TAG_ENUM, E2E_port_node(src, dst, values));
    }
    case TAG_SIGNED_WORD:
    case TAG_UNSIGNED_WORD:
      return SymbType_create(dst, tag,
                             NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(SymbType_get_word_width(type)), Nil));
    case TAG_WORDARRAY: {
      node_ptr width = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(SymbType_get_wordarray_awidth(type)), Nil);
      SymbType_ptr element = e2e_shared_element(src, dst, SymbType_get_wordarray_subtype(type));
      return SymbType_create(dst, tag, NodeMgr_find_node(nodes, CONS, width, reinterpret_cast<node_ptr>(element)));
    }
    case TAG_INTARRAY: {
      SymbType_ptr element = e2e_shared_element(src, dst, SymbType_get_intarray_subtype(type));
      return SymbType_create(dst, tag, NodeMgr_find_node(nodes, CONS, reinterpret_cast<node_ptr>(element), Nil));
    }
    case TAG_FUNCTION:
      return SymbType_create_nfunction(dst, E2E_port_nfunction(src, dst, SymbType_get_nfunction_type(type)));
    case TAG_ARRAY:
      return SymbType_create_array(E2E_port_type(src, dst, SymbType_get_array_subtype(type)),
                                   SymbType_get_array_lower_bound(type), SymbType_get_array_upper_bound(type));
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dst), "E2E_port_type: a type of tag %d cannot be ported",
                              static_cast<int>(tag));
  }
}

NFunction_ptr E2E_port_nfunction(MarvoEnv_ptr src, MarvoEnv_ptr dst, NFunction_ptr function) {
  std::vector<SymbType_ptr> args;
  NodeList_ptr src_args = NFunction_get_args(function);
  ListIter it;
  NODE_LIST_FOREACH(src_args, it) {
    args.push_back(E2E_port_type(src, dst, static_cast<SymbType_ptr>(NodeList_get_elem_at(src_args, it))));
  }
  SymbType_ptr ret = E2E_port_type(src, dst, NFunction_get_return_type(function));
  // The signature keeps copies of its types.
  NFunction_ptr result = NFunction_create_uninterpreted(static_cast<int>(args.size()), args.data(), ret);
  for (SymbType_ptr t : args) SymbType_destroy(t);
  SymbType_destroy(ret);
  return result;
}

namespace {

// A symbol declared in dst_table as in src_table, its names and bodies
// ported through memo: the symbols of a layer share the prefixes of their
// names, which a memo kept over the layer ports once.
void e2e_declare_from_symbol(SymbTable_ptr src_table, node_ptr symbol, SymbTable_ptr dst_table, SymbLayer_ptr dst_layer,
                             PortMemo& memo) {
  MarvoEnv_ptr src = SymbTable_get_environment(src_table);
  MarvoEnv_ptr dst = SymbTable_get_environment(dst_table);
  auto port = [&](node_ptr n) { return e2e_port_node(src, dst, n, memo); };
  node_ptr name = port(symbol);
  if (SymbTable_is_symbol_declared(dst_table, name)) {
    // The destination's declaration stands; one of another kind is told.
    if (e2e_symbol_kind(dst_table, name) != e2e_symbol_kind(src_table, symbol)) {
      ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(dst);
      char* text = sprint_node(MarvoEnv_get_wff_printer(dst), name);
      ErrorMgr_warning_msg(errors, "Symbol '%s' is declared in the destination as another kind: not ported.",
                           text != nullptr ? text : "");
      MMfree(text);
    }
    return;
  }
  if (SymbTable_is_var_non_continuous(src_table, symbol)) SymbTable_mark_var_as_non_continuous(dst_table, name);
  if (SymbTable_is_symbol_define(src_table, symbol)) {
    SymbLayer_declare_define(dst_layer, name, port(SymbTable_get_define_context(src_table, symbol)),
                             port(SymbTable_get_define_body(src_table, symbol)));
  } else if (SymbTable_is_symbol_constant(src_table, symbol)) {
    SymbLayer_declare_constant(dst_layer, name);
  } else if (SymbTable_is_symbol_frozen_var(src_table, symbol)) {
    SymbLayer_declare_frozen_var(dst_layer, name, E2E_port_type(src, dst, SymbTable_get_var_type(src_table, symbol)));
  } else if (SymbTable_is_symbol_state_var(src_table, symbol)) {
    SymbLayer_declare_state_var(dst_layer, name, E2E_port_type(src, dst, SymbTable_get_var_type(src_table, symbol)));
  } else if (SymbTable_is_symbol_input_var(src_table, symbol)) {
    SymbLayer_declare_input_var(dst_layer, name, E2E_port_type(src, dst, SymbTable_get_var_type(src_table, symbol)));
  } else if (SymbTable_is_symbol_function(src_table, symbol)) {
    SymbLayer_declare_function(dst_layer, name, port(SymbTable_get_function_context(src_table, symbol)),
                               E2E_port_type(src, dst, SymbTable_get_function_type(src_table, symbol)));
  } else if (SymbTable_is_symbol_parameter(src_table, symbol)) {
    SymbLayer_declare_parameter(dst_layer, name, port(SymbTable_get_actual_parameter_context(src_table, symbol)),
                                port(SymbTable_get_actual_parameter(src_table, symbol)));
  } else if (SymbTable_is_symbol_array_define(src_table, symbol)) {
    SymbLayer_declare_array_define(dst_layer, name, port(SymbTable_get_array_define_context(src_table, symbol)),
                                   port(SymbTable_get_array_define_body(src_table, symbol)));
  } else if (SymbTable_is_symbol_variable_array(src_table, symbol)) {
    SymbLayer_declare_variable_array(dst_layer, name,
                                     E2E_port_type(src, dst, SymbTable_get_variable_array_type(src_table, symbol)));
  } else {
    char* text = sprint_node(MarvoEnv_get_wff_printer(src), symbol);
    std::string shown = text != nullptr ? text : "";
    MMfree(text);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(dst), "E2E_declare_from_symbol: symbol '%s' cannot be ported",
                            shown.c_str());
  }
}

}  // namespace

void E2E_declare_from_symbol(SymbTable_ptr src_table, node_ptr symbol, SymbTable_ptr dst_table,
                             SymbLayer_ptr dst_layer) {
  PortMemo memo;
  e2e_declare_from_symbol(src_table, symbol, dst_table, dst_layer, memo);
}

int E2E_declare_from_layer_filtering(SymbTable_ptr src_table, SymbLayer_ptr src_layer, SymbTable_ptr dst_table,
                                     SymbLayer_ptr dst_layer, Set_t excluded) {
  PortMemo memo;
  SymbLayerIter it;
  for (SymbLayer_gen_iter(src_layer, &it, STT_ALL); !SymbLayer_iter_is_end(src_layer, &it);
       SymbLayer_iter_next(src_layer, &it)) {
    node_ptr symbol = SymbLayer_iter_get_symbol(src_layer, &it);
    if (excluded != nullptr && Set_IsMember(excluded, symbol)) continue;
    e2e_declare_from_symbol(src_table, symbol, dst_table, dst_layer, memo);
  }
  return 0;
}

int E2E_declare_from_layer(SymbTable_ptr src_table, SymbLayer_ptr src_layer, SymbTable_ptr dst_table,
                           SymbLayer_ptr dst_layer) {
  return E2E_declare_from_layer_filtering(src_table, src_layer, dst_table, dst_layer, nullptr);
}

void E2E_declare_from_layer_class(SymbTable_ptr src_table, const char* class_name, SymbTable_ptr dst_table,
                                  SymbLayer_ptr dst_layer) {
  const std::vector<std::string>* names = SymbTable_get_class_layer_names(src_table, class_name);
  if (names == nullptr) return;
  // The names are taken first: declaring may change the classes of a table
  // that is also the source.
  const std::vector<std::string> layers = *names;
  for (const std::string& name : layers) {
    SymbLayer_ptr layer = SymbTable_get_layer(src_table, name.c_str());
    if (layer != nullptr) E2E_declare_from_layer(src_table, layer, dst_table, dst_layer);
  }
}

void E2E_declare_from_table(SymbTable_ptr src_table, SymbTable_ptr dst_table, SymbLayer_ptr dst_layer) {
  std::vector<node_ptr> symbols;
  SymbTableIter it;
  for (SymbTable_gen_iter(src_table, &it, STT_ALL); !SymbTable_iter_is_end(src_table, &it);
       SymbTable_iter_next(src_table, &it)) {
    symbols.push_back(SymbTable_iter_get_symbol(src_table, &it));
  }
  PortMemo memo;
  for (node_ptr s : symbols) e2e_declare_from_symbol(src_table, s, dst_table, dst_layer, memo);
}

bdd_handle E2E_port_bdd(MarvoEnv_ptr src, MarvoEnv_ptr dst, bdd_handle bdd) {
  node_ptr expr = BddEnc_bdd_to_expr(MarvoEnv_get_bdd_enc(src), bdd);
  return BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(dst), E2E_port_node(src, dst, expr), Nil);
}

Set_t E2E_copy_table(SymbTable_ptr src_table, SymbTable_ptr dst_table, Set_t excluded_layers, Set_t excluded_symbols) {
  MarvoEnv_ptr src = SymbTable_get_environment(src_table);
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(src);
  string_ptr pi_layer = UStringMgr_find_string(strings, E2E_PI_LAYER_NAME);
  // The call works on a copy of the caller's set, which a report midway
  // leaves as it was.
  teld::Owned<Set_ReleaseSet> excluded(Set_AddMember(Set_Copy(excluded_layers), pi_layer));
  // The layers are taken first: declaring may create layers in a table
  // that is also the source.
  std::vector<SymbLayer_ptr> layers;
  NodeList_ptr all = SymbTable_get_layers(src_table);
  ListIter it;
  NODE_LIST_FOREACH(all, it) layers.push_back(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(all, it)));
  for (SymbLayer_ptr layer : layers) {
    const char* name = SymbLayer_get_name(layer);
    if (Set_IsMember(excluded.get(), UStringMgr_find_string(strings, name))) continue;
    SymbLayer_ptr target = SymbTable_get_layer(dst_table, name);
    if (target == nullptr) {
      target = SymbTable_create_layer(dst_table, name, SymbLayer_get_insert_policy(layer));
      const char* class_name = SymbTable_get_class_of_layer(src_table, name);
      if (class_name != nullptr) {
        if (!SymbTable_layer_class_exists(dst_table, class_name)) SymbTable_create_layer_class(dst_table, class_name);
        SymbTable_layer_add_to_class(dst_table, name, class_name);
      }
    }
    E2E_declare_from_layer_filtering(src_table, layer, dst_table, target, excluded_symbols);
  }
  return excluded_layers;
}

Trace_ptr E2E_port_trace(MarvoEnv_ptr src, MarvoEnv_ptr dst, SymbTable_ptr dst_table, Trace_ptr trace) {
  NodeList_ptr symbols = NodeList_create();
  SymbTableIter sit;
  const unsigned int mask = STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_DEFINE | STT_FUNCTION;
  for (SymbTable_gen_iter(dst_table, &sit, mask); !SymbTable_iter_is_end(dst_table, &sit);
       SymbTable_iter_next(dst_table, &sit)) {
    NodeList_append(symbols, SymbTable_iter_get_symbol(dst_table, &sit));
  }
  Trace_ptr result = Trace_create(dst_table, Trace_get_desc(trace), Trace_get_type(trace), symbols, false);
  Trace_Eval_evaluate_defines(trace);

  // The symbols of the new trace with their counterparts in the source.
  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    auto* symbol = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    if (!Trace_symbol_in_language(result, symbol) || SymbTable_is_symbol_function(dst_table, symbol)) continue;
    node_ptr back = E2E_port_node(dst, src, symbol);
    if (Trace_symbol_in_language(trace, back)) pairs.emplace_back(symbol, back);
  }
  NodeList_destroy(symbols);

  TraceIter to = Trace_first_iter(result);
  for (TraceIter from = Trace_first_iter(trace); from != TRACE_END_ITER; from = TraceIter_get_next(from)) {
    if (to == TRACE_END_ITER) to = Trace_append_step(result);
    for (const auto& [symbol, back] : pairs) {
      if (!Trace_symbol_is_assigned(trace, from, back)) continue;
      node_ptr value = Trace_step_get_value(trace, from, back);
      // A define keeps the value the source's evaluator gave it: the
      // destination may have no evaluator for its theory (the SMT encoder
      // went with the source) and would show the body unevaluated. What
      // the source could not evaluate is left to the destination.
      if (SymbTable_is_symbol_define(dst_table, symbol) && !e2e_is_value(Trace_get_symb_table(trace), value)) continue;
      Trace_step_put_value(result, to, symbol, E2E_port_node(src, dst, value));
    }
    to = TraceIter_get_next(to);
  }

  // The rigid values come back as equalities; a boolean application may
  // have been simplified to itself or its negation by the expression
  // manager.
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(trace);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  NODE_LIST_FOREACH(rigid, it) {
    node_ptr eq = E2E_port_node(src, dst, static_cast<node_ptr>(NodeList_get_elem_at(rigid, it)));
    node_ptr app = Nil, value = Nil;
    if (Trace_rigidfunction_split_value(nodes, eq, &app, &value) && SymbTable_is_symbol_declared(dst_table, car(app))) {
      Trace_rigidfunctions_put_value(result, app, value);
    }
  }
  NodeList_destroy(rigid);
  return result;
}
