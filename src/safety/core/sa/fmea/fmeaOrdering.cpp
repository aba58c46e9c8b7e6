// The ordering analysis of minimal cut sets and the dynamic fault trees it
// gives: per cut set the ordering monitor composed with the model, the
// reachable event states projected on the order variables, their prime
// implicants printed as an ordering graph and turned into priority-AND
// subtrees.
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trans/GenericTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/saFmea_private.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/utils/saPrimes.h"
#include "safety/core/sa/utils/saUtils.h"

namespace {

// The counter is raised before use, so a counter at 0 gives number 1. Callers pass the same
// counters for every cut set, which keeps the names distinct across the whole tree.
std::string next_name(const char* head, int* counter) { return head + std::to_string(++*counter); }

// The literals of a list of ImplicantLiterals.
std::vector<std::pair<std::string, std::string>> literals_of(lsList list) {
  // The strings are copied, so the result does not depend on the list staying alive. A null list
  // gives no literals, just as an empty one does.
  std::vector<std::pair<std::string, std::string>> out;
  if (list == nullptr) return out;
  lsGen gen = fmea_lsStart(list);
  lsGeneric item = nullptr;
  while (fmea_lsNext(gen, &item, nullptr) == LS_OK) {
    const auto* l = static_cast<const ImplicantLiteral*>(item);
    out.emplace_back(l->name, l->value);
  }
  fmea_lsFinish(gen);
  return out;
}

// Makes a new leaf on each call, but names it by the failure's number in the task's history. The
// same failure under several gates thus has equal names, which ft_get_leaves relies on to list it
// once.
FaultTree_ptr event_of(MarvoEnv_ptr env, VestrelTask_ptr task, const std::pair<std::string, std::string>& failure) {
  string_ptr history = UStringMgr_find_string(MarvoEnv_get_string_mgr(env), failure.first.c_str());
  string_ptr fm = VESTREL_get_name_from_history(task, history);
  const std::string name = std::string("E").append(std::to_string(VESTREL_get_number_from_history(task, history)));
  // A failure without a mode name in the history gets an empty description.
  return ft_make_leaf(env, name.c_str(), fm != nullptr ? UStringMgr_get_string_text(fm) : "", failure.first.c_str(),
                      failure.second.c_str());
}

// What one cut set's analysis adds to the model, gone however it ends:
// the registry, the layer in the encodings and the table, the machines.
struct ComparisonScope {
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  // The members start as null and are filled in step by step by analyse, so the destructor undoes
  // just what had been built when the scope ended.
  SymbLayer_ptr layer = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr product = nullptr;
  ~ComparisonScope() {
    // The machines go first, while the layer and the encodings they were built over still exist.
    if (product != nullptr) BddFsm_destroy(product);
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    if (layer != nullptr) {
      BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
      BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)));
      // The layer leaves the BDD encoding before the boolean one, the reverse of the order in
      // which analyse commits it. Both are asked first, because the analysis may have ended before
      // either commit.
      if (BaseEnc_layer_occurs(BASE_ENC(enc), SA_COMPARISON_LAYER))
        BaseEnc_remove_layer(BASE_ENC(enc), SA_COMPARISON_LAYER);
      if (BaseEnc_layer_occurs(bool_enc, SA_COMPARISON_LAYER)) BaseEnc_remove_layer(bool_enc, SA_COMPARISON_LAYER);
      TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
      if (TraceMgr_is_layer_registered(traces, SA_COMPARISON_LAYER))
        TraceMgr_unregister_layer(traces, SA_COMPARISON_LAYER);
      // The table gives the layer up last, when neither the encodings nor the trace manager refer
      // to it.
      SymbTable_remove_layer(st, layer);
    }
    OrderPackage_Quit(env);
  }
};

// The diagrams of one analysis, released however it ends.
struct Diagrams {
  DDMgr_ptr dd;
  std::vector<bdd_handle> bdds;
  std::vector<add_handle> adds;
  // Returns its argument, so a call can be wrapped where its result is made. A handle must be kept
  // once only, since each entry is freed once.
  bdd_handle keep(bdd_handle b) {
    bdds.push_back(b);
    return b;
  }
  add_handle keep_add(add_handle a) {
    adds.push_back(a);
    return a;
  }
  ~Diagrams() {
    for (bdd_handle b : bdds)
      if (b != nullptr) bdd_free(dd, b);
    for (add_handle a : adds)
      if (a != nullptr) add_free(dd, a);
  }
};

// Literal lists of a printer, released with the set.
struct LiteralLists {
  Set_t set = Set_MakeEmpty();
  ~LiteralLists() {
    Set_Iterator_t it;
    // The set does not release its members, so the lists are destroyed one by one before the set
    // itself.
    SET_FOREACH(set, it) fmea_lsDestroy(static_cast<lsList>(Set_GetMember(set, it)));
    Set_ReleaseSet(set);
  }
};

struct ImplicantSet {
  Set_t set = Set_MakeEmpty();
  ~ImplicantSet() { Set_ReleaseSet(set); }
};

// Flushed at once, so that the message is visible while the long computation it announces is still
// running.
void step_start(StreamMgr_ptr streams, const char* text) {
  StreamMgr_print_output(streams, "%s", text);
  StreamMgr_flush_streams(streams);
}

// Handles one cut set from start to end. The monitor is compiled into a layer of its own and
// multiplied with the model; the states where the event and all the failures hold are found and
// projected on the order variables; their prime implicants become the subtree in *out. A non-zero
// printer status returns early and leaves *out unset, while the local scopes release everything.
int analyse(MarvoEnv_ptr env, BddFsm_ptr fsm, node_ptr tle, lsList cut, FaultTree_ptr child, FaultTree_ptr* out,
            int* cfg, int* gates) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // Declared before anything is added, so that every later return passes through its destructor.
  ComparisonScope scope{env, st};
  OrderPackage_Init(env);
  scope.layer = SymbTable_create_layer(st, SA_COMPARISON_LAYER, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, SA_COMPARISON_LAYER, "Model Class");
  TraceMgr_register_layer(MarvoEnv_get_trace_mgr(env), SA_COMPARISON_LAYER);
  // Must come after OrderPackage_Init, which would otherwise empty the registry the monitor has
  // just filled.
  node_ptr module = OrderPackage_make_monitor(env, cut);
  {
    // The flat hierarchy is needed only to build the scalar machine and is released at the end of
    // this block.
    teld::Owned<FlatHierarchy_destroy> fh(
        Compile_FlattenHierarchy(env, st, scope.layer, module, Nil, Nil, false, true, nullptr));
    scope.sexp =
        FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), fh.get(), FlatHierarchy_get_vars(fh.get()));
  }
  // The BDD encoding is a client of the boolean one, so the boolean encoding has to know the
  // layer's variables first.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), SA_COMPARISON_LAYER);
  BaseEnc_commit_layer(BASE_ENC(enc), SA_COMPARISON_LAYER);
  // The monitor's machine takes the transition type of the model's machine, since the two are
  // combined next.
  const TransType type = GenericTrans_get_type(GENERIC_TRANS(BddFsm_get_trans(fsm)));
  scope.product = FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), enc, scope.sexp, type);
  // The product is formed in scope.product; fsm stays the model's own machine and serves the next
  // cut set again.
  BddFsm_apply_synchronous_product(scope.product, fsm);

  // All failures of the cut set are required together with the event. In such a state every pair
  // has been decided, or is being decided in that step, so each order variable has a meaning.
  node_ptr prop = tle;
  for (const auto& [name, value] : literals_of(cut)) {
    prop = ExprMgr_and(exprs, prop,
                       NodeMgr_find_node(nodes, EQUAL, get_var_from_string(env, name.c_str()), ExprMgr_true(exprs)));
  }
  // Declared after the scope and therefore destroyed before it: the diagrams are freed while the
  // layer's variables are still encoded.
  Diagrams held{dd, {}, {}};
  step_start(streams, "\nEvaluating specification ... ");
  // The monitor's records mean something on reachable states only: they
  // are computed first, so that the evaluation keeps to them.
  held.keep(BddFsm_get_reachable_states(scope.product));
  bdd_handle states = nullptr;
  EvaluateSpecFsm(scope.product, prop, &states);
  held.keep(states);
  StreamMgr_print_output(streams, "done!\n");

  // Splits the variables by a predicate. The result is the cube of the rejected ones, which
  // bdd_forsome quantifies away to project on the accepted ones. Both cubes are held for release.
  auto projection = [&](SaNamePredicate pred, node_ptr* vars, bdd_handle* cube) {
    bdd_handle rest = nullptr;
    ComputeVariableListBdd(enc, pred, vars, cube, &rest, true);
    held.keep(*cube);
    return held.keep(rest);
  };
  node_ptr cmp_vars = Nil;
  bdd_handle cmp_cube = nullptr;
  bdd_handle cmp_rest = projection(is_comparison_var, &cmp_vars, &cmp_cube);
  // What remains are the comparison values seen in the event states; ConvertBddCmp carries them
  // over to the order variables.
  bdd_handle cmp = held.keep(bdd_forsome(dd, states, cmp_rest));
  step_start(streams, "\nComputing consistent values of order variables ... ");
  bdd_handle consistent = nullptr;
  bdd_handle inconsistent = nullptr;
  ConvertBddCmp(env, cmp, cmp_vars, cmp_cube, &consistent, &inconsistent);
  held.keep(consistent);
  held.keep(inconsistent);
  add_handle consistent_add = held.keep_add(bdd_to_add(dd, consistent));
  StreamMgr_print_output(streams, "done!\n");

  // The order assignments no preorder gives are don't-cares.
  step_start(streams, "\nExtending specification with inconsistent values ... ");
  // For three failures 13 of the 27 order assignments come from a preorder and 14 do not. If all
  // 13 lead to the event, adding the 14 covers everything, and the result can shrink to one
  // implicant without literals. Without them the 13 would stay as separate cases.
  bdd_handle extended = held.keep(bdd_or(dd, states, inconsistent));
  StreamMgr_print_output(streams, "done!\n");
  node_ptr kept_vars = Nil;
  bdd_handle kept_cube = nullptr;
  bdd_handle kept_rest = projection(is_failure_or_order_not_aux_var, &kept_vars, &kept_cube);
  step_start(streams, "\nAbstracting non-failure variables ... ");
  // Removes the model's other variables and the monitor's auxiliary ones, order_aux among them.
  bdd_handle failures = held.keep(bdd_forsome(dd, extended, kept_rest));
  StreamMgr_print_output(streams, "done!\n");
  node_ptr order_vars = Nil;
  bdd_handle order_cube = nullptr;
  bdd_handle order_rest = projection(is_order_var, &order_vars, &order_cube);
  step_start(streams, "\nAbstracting non-ordering variables ... ");
  // The failures are fixed by the property already, so only the orders are left to tell the
  // implicants apart.
  bdd_handle orders = held.keep(bdd_forsome(dd, failures, order_rest));
  StreamMgr_print_output(streams, "done!\n");
  step_start(streams, "\nConverting final specification into add ... ");
  add_handle orders_add = held.keep_add(bdd_to_add(dd, orders));
  StreamMgr_print_output(streams, "done!\n");
  step_start(streams, "\nComputing prime implicants ... ");
  Set_t primes = compute_primes(enc, orders_add);
  StreamMgr_print_output(streams, "done! [#%d add cubes]\n", Set_GiveCardinality(primes));
  step_start(streams, "\nBuilding primes set ... ");
  ImplicantSet built;
  // The consistent assignments are handed along in both forms, since the don't-cares added above
  // have let impossible orders into the cubes.
  built.set = build_primes_set(enc, primes, kept_vars, consistent_add, consistent);
  Set_ReleaseSet(primes);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", Set_GiveCardinality(built.set));
  step_start(streams, "\nCalling simplification procedure ... ");
  ImplicantSet simple;
  simple.set = simplify_implicant_set(built.set, nullptr, nullptr);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", Set_GiveCardinality(simple.set));
  SaOrderHistogram hist;
  LiteralLists first;
  // This first listing is collected only to be released; the tree is built from the second one,
  // after the further simplification.
  int status = print_prime_implicants(env, prop, simple.set, kept_vars, nullptr, 0, "", &first.set, hist);
  if (status != 0) return status;
  step_start(streams, "\nCalling extended simplification procedure ... ");
  ImplicantSet ordered;
  ordered.set = simplify_implicant_set_order(enc, simple.set, order_vars, consistent_add);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", Set_GiveCardinality(ordered.set));
  LiteralLists orderings;
  status = print_prime_implicants(env, prop, ordered.set, kept_vars, nullptr, 0, "", &orderings.set, hist);
  if (status != 0) return status;
  // An empty set is not the same as a set holding an empty list. The latter means that any order
  // will do and is a valid result; the former would leave PrimesSet2DynamicFT without a single
  // alternative.
  if (Set_IsEmpty(orderings.set)) {
    StreamMgr_print_error(streams, "Ordering analysis must give some prime implicants\n");
    StreamMgr_print_error(streams, "at the very least an empty one (i.e. no orderings)\n");
    StreamMgr_print_error(streams, "However, none is generated.\n");
    error_unreachable_code();
  }
  print_ordering_graph(env, nullptr, orderings.set);
  *out = PrimesSet2DynamicFT(VESTREL_get_task_info(env), orderings.set, cut, child, cfg, gates);
  return 0;
}

}  // namespace

int compute_orderings(MarvoEnv_ptr env, BddFsm_ptr fsm, node_ptr tle, lsList* cuts, int n, FaultTree_ptr tree,
                      FaultTree_ptr* out, int* cfg_counter, int* gate_counter) {
  // Returns before the tree is touched, so a tree without inputs is accepted when there are no cut
  // sets.
  if (n < 1) return 0;
  ft_list_ptr inputs = ft_get_children(tree);
  for (int i = 0; i < n; ++i) {
    // Position i in the top gate's list belongs to cuts[i], so the inputs must still be in the
    // order of the cut sets.
    FaultTree_ptr child = ft_list_get(inputs, i);
    if (cuts[i] == nullptr) {
      // Without an ordering the existing input is reused and only renamed, drawing on the same
      // counter as the analysed ones so that the numbers run on.
      ft_set_name(child, next_name("fault_cfg_", cfg_counter).c_str());
      out[i] = child;
      continue;
    }
    const int status = analyse(env, fsm, tle, cuts[i], child, &out[i], cfg_counter, gate_counter);
    // The entries of out before this one stay filled; this one and those after it are left as they
    // were.
    if (status != 0) return status;
  }
  return 0;
}

void print_ordering_graph(MarvoEnv_ptr env, std::FILE* file, Set_t implicants) {
  SaFmeaStream stream(env, file);
  OStream_ptr out = stream.get();
  OStream_printf(out, "\n************  ORDERING ANALYSIS OUTPUT  **********\n");
  int number = 1;
  Set_Iterator_t it;
  SET_FOREACH(implicants, it) {
    OStream_printf(out, "\n%d) -------------------------\n", number++);
    const auto literals = literals_of(static_cast<lsList>(Set_GetMember(implicants, it)));
    // An empty list is printed in words, as otherwise the entry would look unfinished.
    if (literals.empty()) OStream_printf(out, "\n    [No constraint on possible orderings]\n");
    for (const auto& [order, value] : literals) {
      std::string a, x, b, y;
      get_order_var_constituents(env, order.c_str(), &a, &x, &b, &y);
      // "after" is printed as "before" with the sides swapped: a pair (a, b) with value after
      // reads "b = y  **before**  a = x". The other two values are printed as they are.
      if (value == "after") {
        OStream_printf(out, "    %s = %s  **%s**  %s = %s\n", b.c_str(), y.c_str(), "before", a.c_str(), x.c_str());
      } else {
        OStream_printf(out, "    %s = %s  **%s**  %s = %s\n", a.c_str(), x.c_str(), value.c_str(), b.c_str(),
                       y.c_str());
      }
    }
  }
  OStream_printf(out, "\n");
}

// Each implicant becomes one alternative, an AND over priority gates for its ordered pairs and
// plain leaves for the failures it does not mention. Several alternatives are joined by an OR. The
// implicants must not be an empty set, which analyse checks before the call.
FaultTree_ptr PrimesSet2DynamicFT(VestrelTask_ptr task, Set_t implicants, lsList cut, FaultTree_ptr child,
                                  int* cfg_counter, int* gate_counter) {
  MarvoEnv_ptr env = task->env;
  ft_list_ptr alternatives = ft_list_init();
  int made = 0;
  FaultTree_ptr only = nullptr;
  Set_Iterator_t it;
  SET_FOREACH(implicants, it) {
    const auto literals = literals_of(static_cast<lsList>(Set_GetMember(implicants, it)));
    if (literals.empty()) {
      // No constraint on the order: the static input stands as it is.
      ft_list_destroy(alternatives);
      ft_set_name(child, next_name("fault_cfg_", cfg_counter).c_str());
      return child;
    }
    // Starts as the whole cut set and loses every failure named by an order literal, so what
    // remains needs no ordering.
    auto unordered = literals_of(cut);
    auto take = [&](const std::string& name, const std::string& value) {
      // A failure in two literals, such as B in A-B and B-C, is removed the first time; the second
      // call finds nothing and changes nothing.
      for (auto r = unordered.begin(); r != unordered.end(); ++r) {
        if (r->first == name && r->second == value) {
          unordered.erase(r);
          return;
        }
      }
    };
    ft_list_ptr inputs = ft_list_init();
    int size = 0;
    for (const auto& [order, value] : literals) {
      std::string a, x, b, y;
      get_order_var_constituents(env, order.c_str(), &a, &x, &b, &y);
      take(a, x);
      take(b, y);
      const std::pair<std::string, std::string> first = value == "after" ? std::make_pair(b, y) : std::make_pair(a, x);
      const std::pair<std::string, std::string> second = value == "after" ? std::make_pair(a, x) : std::make_pair(b, y);
      auto pand = [&](const std::pair<std::string, std::string>& p, const std::pair<std::string, std::string>& q) {
        // ft_list_cons appends, so the inner call puts p first and the outer one q second. That
        // order is the meaning of a priority gate, and ft_order leaves it alone.
        ft_list_ptr pair = ft_list_cons(event_of(env, task, q), ft_list_cons(event_of(env, task, p), ft_list_init()));
        inputs = ft_list_cons(ft_make_pand(env, next_name("pgate_", gate_counter).c_str(), "", pair), inputs);
        ++size;
      };
      pand(first, second);
      // Together: either may come first.
      if (value == "simult") pand(second, first);
    }
    // For the cut set A, B, C and the single literal A before B, this adds the leaf C beside the
    // gate for A and B, and the alternative is an AND of two.
    for (const auto& failure : unordered) {
      inputs = ft_list_cons(event_of(env, task, failure), inputs);
      ++size;
    }
    const std::string name = next_name("fault_cfg_", cfg_counter);
    FaultTree_ptr alternative = nullptr;
    // The literals are not empty here, so a single input can only be one priority gate. It takes
    // the alternative's name itself instead of sitting under an AND with one input.
    if (size == 1) {
      alternative = ft_list_get(inputs, 0);
      // Frees the list only; the gate taken from it lives on as the alternative.
      ft_list_destroy(inputs);
      ft_set_name(alternative, name.c_str());
      // The single gate's name is given back.
      --*gate_counter;
    } else {
      alternative = ft_make_and(env, name.c_str(), "", inputs);
    }
    alternatives = ft_list_cons(alternative, alternatives);
    only = alternative;
    ++made;
  }
  // A single alternative needs no OR above it, so the list is dropped and the node returned
  // directly.
  if (made == 1) {
    ft_list_destroy(alternatives);
    return only;
  }
  return ft_make_or(env, next_name("porgate_", gate_counter).c_str(), "", alternatives);
}
