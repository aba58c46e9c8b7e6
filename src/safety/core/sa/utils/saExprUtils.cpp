// Expression and decision-diagram utilities of the safety layer.
#include "safety/core/sa/utils/saExprUtils.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// The single-variable BDDs of a cube's variables, top to bottom; each is
// referenced.
std::vector<bdd_handle> cube_variables(DDMgr_ptr dd, bdd_handle cube) {
  std::vector<bdd_handle> vars;
  for (bdd_handle c = cube; !bdd_isleaf(c); c = bdd_then(dd, c)) {
    vars.push_back(bdd_new_var_with_index(dd, bdd_index(dd, c)));
  }
  return vars;
}

}  // namespace

std::string sa_printed(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string s = text != nullptr ? text : "";
  MMfree(text);
  return s;
}

void my_sprint_node(MarvoEnv_ptr env, char* buffer, std::size_t size, node_ptr expr) {
  const std::string text = sa_printed(env, expr);
  const std::size_t used = std::strlen(buffer);
  if (used >= size) return;
  const std::size_t n = std::min(size - used, text.size());
  std::memcpy(buffer + used, text.data(), n);
  buffer[used + n] = '\0';
}

node_ptr get_var_from_string(MarvoEnv_ptr env, const char* text) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr name = Nil;
  const std::string s = text != nullptr ? text : "";
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const std::string part = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    name = NodeMgr_find_node(nodes, DOT, name, sym_intern(env, part.c_str()));
    if (dot == std::string::npos) return name;
    start = dot + 1;
  }
}

node_ptr string2node(BddEnc_ptr enc, const char* name) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  node_ptr found = Nil;
  if (layers != nullptr && name != nullptr) {
    NodeList_ptr vars = SymbTable_get_layers_sf_vars(st, *layers);
    ListIter it;
    NODE_LIST_FOREACH(vars, it) {
      node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      // Whole names are compared: two long names that share their first
      // bytes are two names.
      if (sa_printed(env, v) == name) {
        found = v;
        break;
      }
    }
    NodeList_destroy(vars);
  }
  if (found == Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "\nSymbol \"%s\" not found", name != nullptr ? name : "");
  }
  return found;
}

char* get_define_body_string(SymbTable_ptr st, const char* name) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_DEFINE); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr define = SymbTable_iter_get_symbol(st, &iter);
    if (name != nullptr && sa_printed(env, define) == name) {
      return util_strsav(sa_printed(env, SymbTable_get_define_body(st, define)).c_str());
    }
  }
  return util_strsav("");
}

int retrieve_var_value(node_ptr var, node_ptr assignment, node_ptr* value) {
  // Explicit stack, left part first: conjunctions of many assignments are
  // deep on one side.
  std::vector<node_ptr> work{assignment};
  while (!work.empty()) {
    node_ptr n = work.back();
    work.pop_back();
    if (n == Nil) continue;
    switch (node_get_type(n)) {
      case AND:
        work.push_back(cdr(n));
        work.push_back(car(n));
        break;
      case EQUAL:
        if (car(n) == var) {
          *value = cdr(n);
          return 1;
        }
        break;
      case TRUE:
        break;
      default:
        error_unreachable_code();
    }
  }
  return 0;
}

Olist_ptr formula_get_leaves(MarvoEnv_ptr, node_ptr formula, bool skip, Olist_ptr list) {
  std::vector<node_ptr> work{formula};
  while (!work.empty()) {
    node_ptr n = work.back();
    work.pop_back();
    if (n == Nil) continue;
    const int kind = node_get_type(n);
    // Constants, and kinds whose children are data, hold no identifier.
    if (node_is_leaf(n) || kind == BDD) continue;
    if (kind == ATOM || kind == DOT) {
      if (list == nullptr) list = Olist_create();
      Olist_append(list, n);
      continue;
    }
    if (skip && kind == NOT && car(n) != Nil && node_get_type(car(n)) == DOT) continue;
    work.push_back(cdr(n));
    work.push_back(car(n));
  }
  return list;
}

Olist_ptr formula_get_variables(MarvoEnv_ptr env, node_ptr formula, Olist_ptr list) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHeld f(dd, BddEnc_expr_to_bdd(enc, formula, Nil));
  BddHeld support(dd, bdd_support(dd, f.get()));
  if (bdd_is_true(dd, support.get())) return list;
  return formula_get_leaves(env, BddEnc_bdd_to_expr(enc, support.get()), false, list);
}

bool is_consistent_bdd(BddEnc_ptr enc, bdd_handle a, bdd_handle b) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  return bdd_intersected(dd, a, b);
}

bool is_consistent_add(BddEnc_ptr enc, add_handle a, add_handle b) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  add_handle both = add_and(dd, a, b);
  const bool consistent = !add_is_false(dd, both);
  add_free(dd, both);
  return consistent;
}

bdd_handle get_mask_on_vars(BddEnc_ptr enc, node_ptr vars) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_handle mask = bdd_true(dd);
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    add_handle var_mask = BddEnc_get_var_mask(enc, car(l));
    BddHeld b(dd, add_to_bdd(dd, var_mask));
    add_free(dd, var_mask);
    bdd_and_accumulate(dd, &mask, b.get());
  }
  return mask;
}

namespace {

// states among the machine's reachable states, when it has them, and its
// state constraints; states is taken over.
bdd_handle restrict_to_machine(BddFsm_ptr fsm, bdd_handle states) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm));
  BddHeld result(dd, states);
  if (BddFsm_reachable_states_computed(fsm)) {
    BddHeld reachable(dd, BddFsm_get_reachable_states(fsm));
    bdd_and_accumulate(dd, result.ptr(), reachable.get());
  }
  BddHeld constraints(dd, BddFsm_get_state_constraints(fsm));
  bdd_and_accumulate(dd, result.ptr(), constraints.get());
  return result.release();
}

}  // namespace

void EvaluateSpecFsm(BddFsm_ptr fsm, node_ptr expr, bdd_handle* result) {
  *result = restrict_to_machine(fsm, BddEnc_expr_to_bdd(BddFsm_get_bdd_encoding(fsm), expr, Nil));
}

void EvaluateCtlSpecFsm(BddFsm_ptr fsm, node_ptr ctl, bdd_handle* result) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  *result = restrict_to_machine(fsm, eval_ctl_spec(fsm, enc, ctl, Nil));
}

SaMinterms::~SaMinterms() {
  for (bdd_handle b : vars) bdd_free(dd, b);
  for (bdd_handle b : minterms)
    if (b != nullptr) bdd_free(dd, b);
}

void sa_pick_minterms(MarvoEnv_ptr env, bdd_handle b, const char* who, SaMinterms* out) {
  DDMgr_ptr dd = out->dd;
  BddHeld support(dd, bdd_support(dd, b));
  out->vars = cube_variables(dd, support.get());
  const int n = static_cast<int>(out->vars.size());
  // The count is a double: a count beyond what can be enumerated is
  // refused before anything is sized by it.
  const double count = bdd_count_minterm(dd, b, n);
  if (count > SA_MINTERMS_MAX) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                    "%s: the formula has %.0f satisfying assignments over its %d variables, "
                    "more than the %d that are enumerated",
                    who, count, n, SA_MINTERMS_MAX);
  }
  const int m = static_cast<int>(count);
  if (m == 0) return;
  out->minterms.assign(static_cast<std::size_t>(m), nullptr);
  if (bdd_pick_all_terms(dd, b, out->vars.data(), n, out->minterms.data(), m) != 0) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s: the satisfying assignments could not be enumerated", who);
  }
}

node_ptr get_minimal_cutsets_dnf(MarvoEnv_ptr env, node_ptr formula) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  BddHeld f(dd, BddEnc_expr_to_bdd(enc, formula, Nil));
  SaMinterms picked(dd);
  sa_pick_minterms(env, f.get(), "get_minimal_cutsets_dnf", &picked);
  if (picked.minterms.empty()) return ExprMgr_false(exprs);

  // Each assignment's set of true variables is a candidate cut set, as a
  // conjunction and as a set of variable numbers. An assignment with no
  // true variable is the empty cut set: the event needs no fault.
  std::unordered_map<node_ptr, std::size_t> number;
  std::vector<node_ptr> conjunctions;
  std::vector<std::vector<std::size_t>> sets;
  for (bdd_handle minterm : picked.minterms) {
    // The variables the minterm makes true, in support order: a minterm
    // fixes each of them, so it entails exactly its positive literals.
    node_ptr conjunction = ExprMgr_true(exprs);
    std::vector<std::size_t> set;
    for (bdd_handle v : picked.vars) {
      if (!bdd_entailed(dd, minterm, v)) continue;
      node_ptr name = BddEnc_get_var_name_from_index(enc, bdd_index(dd, v));
      conjunction = ExprMgr_and(exprs, conjunction, name);
      set.push_back(number.emplace(name, number.size()).first->second);
    }
    std::sort(set.begin(), set.end());
    conjunctions.push_back(conjunction);
    sets.push_back(std::move(set));
  }
  // A candidate that holds another, different candidate is not minimal.
  // Over the candidates by size, a set is minimal when no minimal set
  // found before is a proper part of it: a smaller candidate inside it
  // holds a minimal one in turn. Equal sets stay together.
  std::vector<std::size_t> by_size(sets.size());
  for (std::size_t i = 0; i < by_size.size(); ++i) by_size[i] = i;
  std::stable_sort(by_size.begin(), by_size.end(),
                   [&](std::size_t a, std::size_t b) { return sets[a].size() < sets[b].size(); });
  std::vector<bool> minimal(sets.size(), false);
  std::vector<std::size_t> kept;
  for (std::size_t i : by_size) {
    bool covered = false;
    for (std::size_t k : kept) {
      if (sets[k].size() < sets[i].size() &&
          std::includes(sets[i].begin(), sets[i].end(), sets[k].begin(), sets[k].end())) {
        covered = true;
        break;
      }
    }
    if (covered) continue;
    minimal[i] = true;
    kept.push_back(i);
  }
  node_ptr result = ExprMgr_false(exprs);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (minimal[i]) result = ExprMgr_or(exprs, result, conjunctions[i]);
  }
  return result;
}

node_ptr gen_count_expr(MarvoEnv_ptr env, node_ptr list, int n) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  return NodeMgr_find_node(nodes, LE, NodeMgr_find_node(nodes, COUNT, list, Nil),
                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(n), Nil));
}
