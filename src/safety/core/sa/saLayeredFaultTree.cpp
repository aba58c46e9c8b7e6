// The layered parametric fault tree: the callbacks the region search calls
// with each cut set and each finished layer, the cut-set printer with its
// example traces, and the two drivers (cut sets with probability bounds and
// trees; prime implicants).
#include "safety/core/sa/saLayeredFaultTree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/psynth/SortingNetwork.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"
#include "safety/core/sa/ft/ftProb.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFmea_private.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/utils/saPrimes.h"
#include "safety/core/sa/utils/saUtils.h"

namespace {

// The layer is created and then added to the symbol table's class by this name, so both calls must
// use the same one.
constexpr const char* kLatentLayer = "_sa_param_latent_layer_";

SaLayeredFtContext* context_of(void* data) { return static_cast<SaLayeredFtContext*>(data); }

// Peels nested negations and counts them, so that callers can judge polarity by parity: for !!v it
// returns v with a count of 2, which reads as v being true. The count is reset first, so the
// caller's old value doesn't matter.
node_ptr strip_not(node_ptr literal, int* negations) {
  *negations = 0;
  while (node_get_type(literal) == NOT) {
    literal = car(literal);
    ++*negations;
  }
  return literal;
}

// Adds the cut set (and with latent parameters each variant in which some
// members are replaced by their parameter) to the manager's unions.
void add_to_bounds(SaLayeredFtContext* c, const SaCutSet& cutset) {
  SaLayeredProbMgr* mgr = c->mgr;
  DDMgr_ptr dd = mgr->dd;
  std::vector<node_ptr> plain;
  std::vector<std::pair<node_ptr, node_ptr>> latent;  // member, its parameter
  for (node_ptr literal : cutset) {
    // TRUE adds nothing to a conjunction. A cut set that is empty, or holds just TRUE, ends up
    // with both lists empty and goes through the loop below once, which makes the union of cut
    // sets TRUE.
    if (node_get_type(literal) == TRUE) continue;
    const auto param = mgr->latent_of.find(literal);
    if (param != mgr->latent_of.end()) {
      latent.emplace_back(literal, param->second);
    } else {
      plain.push_back(literal);
    }
  }
  // The variants are enumerated: a cut set with many latent members is
  // refused before 2^m of them are made.
  if (latent.size() > SA_LATENT_MEMBERS_MAX) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(c->env),
                    "a cut set with %zu latent faults has more variants than the %d the probability bounds enumerate",
                    latent.size(), SA_LATENT_MEMBERS_MAX);
  }
  // Each bit of the mask chooses, for one latent member, the fault itself (0) or its parameter
  // (1). With plain member c and latent a and b, whose parameters are p and q, the four masks give
  // c&a&b, c&p&b, c&a&q and c&p&q. The size check above has to come first, because it bounds the
  // shift.
  const std::uint32_t variants = 1u << latent.size();
  for (std::uint32_t mask = 0; mask < variants; ++mask) {
    add_handle conj = add_true(dd);
    for (node_ptr v : plain) add_and_accumulate(dd, &conj, prob_mgr_node_to_add(mgr, v));
    for (std::size_t i = 0; i < latent.size(); ++i) {
      node_ptr v = (mask >> i & 1) != 0 ? latent[i].second : latent[i].first;
      add_and_accumulate(dd, &conj, prob_mgr_node_to_add(mgr, v));
    }
    // The variant made of parameters alone goes into a union of its own. It arises just when the
    // cut set has no plain member and the mask has all its bits set: for latent a and b that is
    // p&q, while p&b still goes to the ordinary union. The test for a non-empty latent list keeps
    // the empty cut set, whose single mask 0 also equals variants - 1, out of it.
    const bool only_latent = plain.empty() && !latent.empty() && mask == variants - 1;
    add_or_accumulate(dd, only_latent ? &mgr->latent_cutsets : &mgr->cutsets, conj);
    add_free(dd, conj);
  }
  // The unions have grown, so the stored lower bound no longer covers them. It is recomputed at
  // the reporting points rather than here, once for many cut sets.
  mgr->lower_up_to_date = false;
}

// The condition that at least n of the manager's variables hold.
add_handle at_least(SaLayeredProbMgr* mgr, int n) {
  // The three border cases are settled without the table. With three variables, n = 0 gives TRUE,
  // n = 4 gives FALSE and n = 3 the conjunction of all three, while n = 2 reads entry 1, because
  // the entry for n sits at n - 1. Each return is a duplicated handle that the caller must free.
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(mgr->env);
  const int size = static_cast<int>(mgr->vars.size());
  if (n <= 0) return add_dup(prob_mgr_node_to_add(mgr, ExprMgr_true(exprs)));
  if (size < n) return add_dup(prob_mgr_node_to_add(mgr, ExprMgr_false(exprs)));
  if (size == n) {
    node_ptr all = ExprMgr_true(exprs);
    for (node_ptr v : mgr->vars) all = ExprMgr_and(exprs, all, v);
    return add_dup(prob_mgr_node_to_add(mgr, all));
  }
  return add_dup(prob_mgr_node_to_add(mgr, mgr->at_least[static_cast<std::size_t>(n) - 1]));
}

// Every node of the tree with its probability unknown again.
void clear_probabilities(FaultTree_ptr root) {
  // An explicit stack takes the place of recursion, so a deep tree can't exhaust the call stack.
  // The root must not be null, and a node without a child list is simply a leaf.
  std::vector<FaultTree_ptr> stack{root};
  while (!stack.empty()) {
    FaultTree_ptr n = stack.back();
    stack.pop_back();
    ft_set_prob(n, -1.0);
    ft_list_ptr children = ft_get_children(n);
    if (children == nullptr) continue;
    for (int i = 0; i < ft_list_get_size(children); ++i) stack.push_back(ft_list_get(children, i));
  }
}

}  // namespace

// Called by the search for each cube it finds: translates the cube's parameters back to failures,
// records the cut set, prints it at once and, when there is a probability manager, adds it to the
// bounds. It returns true on every path. The cut sets pile up in the context, from which the
// intermediate and final trees are built.
bool param_region_callback(Olist_ptr cube, void* data) {
  SaLayeredFtContext* c = context_of(data);
  // Without a search or a map the literals are taken as they are, which lets the driver call this
  // function directly with a cube of its own.
  hash_ptr map = c->search != nullptr ? c->search->param_map : nullptr;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(c->env);
  SaCutSet cutset;
  for (node_ptr literal : Olist_range<node_ptr>(cube)) {
    int negations = 0;
    node_ptr param = strip_not(literal, &negations);
    node_ptr image = map != nullptr ? static_cast<node_ptr>(find_assoc(map, param)) : Nil;
    if (image == Nil) {
      // A literal with no image is kept whole, with its negations, and not in its stripped form.
      cutset.push_back(literal);
      continue;
    }
    // A disabled fault stands for !v: its negation, the form negative
    // monotonicity gives, is the failure v itself.
    cutset.push_back(negations % 2 == 0 ? image : ExprMgr_not(exprs, image));
  }
  c->cutsets.push_back(cutset);
  const std::size_t size = cutset.size();
  // This must be worked out before the resize and the increment below, which would hide that the
  // size is new. The bounds test comes first because the vector may not reach this size yet.
  const bool first_of_size = size >= c->layers.size() || c->layers[size] == 0;
  if (c->layers.size() <= size) c->layers.resize(size + 1, 0);
  if (c->bmc_depth != -1 && !c->layer_called && first_of_size && size > 0 && c->layers[size - 1] > 0) {
    // With a BMC depth set and no layer callback so far, the first cut set of a new size serves as
    // the sign that the previous size is done. If three sets of size 1 were counted, the first of
    // size 2 prints 3 for cardinality 1. Once the layer callback has run, it prints the counts
    // instead.
    OStream_printf(c->out, "Found %d minimal cut sets of cardinality %d, with depth %d\n\n", c->layers[size - 1],
                   static_cast<int>(size) - 1, c->bmc_depth);
  }
  c->layers[size] += 1;
  c->printed += 1;
  // The running count was raised just before, so cut sets are numbered from 1. The same number
  // names the example-trace file.
  print_cutset(c->env, c->out, cutset, c->printed, c->prop, c->tle, c->vars, c->trace, c->smt, c->prefix.c_str(),
               c->hist);
  OStream_flush(c->out);
  if (c->mgr != nullptr) {
    add_to_bounds(c, cutset);
    // Refreshing the bound is left to every hundredth cut set, so that the probability isn't
    // recomputed for each one. The counter also tells the layer callback whether sets have arrived
    // since the last report.
    if (++c->since_report == 100) {
      c->since_report = 0;
      prob_mgr_update_lower_bound(c->mgr);
      prob_mgr_print_cur_bounds(c->mgr, c->out);
    }
  }
  return true;
}

// Called when the search has finished the cut sets of cardinality k. It can tighten the
// probability bounds, writes the intermediate tree if one was asked for, and prints the layer's
// count. Setting layer_called also turns off the count that the region callback would print.
bool param_layer_callback(int k, void* data) {
  SaLayeredFtContext* c = context_of(data);
  c->layer_called = true;
  if (c->mgr != nullptr) {
    SaLayeredProbMgr* mgr = c->mgr;
    DDMgr_ptr dd = mgr->dd;
    mgr->layer = k;
    if (c->since_report > 0) {
      c->since_report = 0;
      prob_mgr_update_lower_bound(mgr);
      // Every minimal cut set of k faults or fewer is known: what the
      // found ones miss needs at least k + 1 faults.
      add_handle rest = at_least(mgr, k + 1);
      // What remains in rest is the part of "at least k + 1 hold" that the found sets don't cover.
      // With variables a, b and c, k = 1 and the one cut set {a}, that is b & c, and the upper
      // bound becomes the lower one plus the probability of b & c. Once k reaches the number of
      // variables, rest is FALSE and the two bounds meet.
      add_handle not_found = add_not(dd, mgr->cutsets);
      add_and_accumulate(dd, &rest, not_found);
      add_free(dd, not_found);
      add_handle not_latent = add_not(dd, mgr->latent_cutsets);
      add_and_accumulate(dd, &rest, not_latent);
      add_free(dd, not_latent);
      // The lower bound has to be refreshed before this sum, since the upper one is built on it. A
      // sum of two probabilities can pass 1, hence the cap.
      mgr->upper = std::min(1.0, mgr->lower + prob_mgr_get_probability(mgr, rest).get_d());
      add_free(dd, rest);
      prob_mgr_print_cur_bounds(mgr, c->out);
    }
  }
  if (c->intermediate && k > 0) {
    OStream_printf(c->out, "Generating fault tree for intermediate layer %d\n", k);
    FaultTree_ptr tree = nullptr;
    // The context holds the cut sets of all layers so far, not just this one, so the tree covers
    // everything up to k, as its file prefix says. It is built, printed and destroyed here, apart
    // from the final tree.
    generate_fault_tree(c->env, MarvoEnv_get_opts_handler(c->env), c->task, c->cutsets, c->tle, c->with_prob, c->mgr,
                        c->order, MarvoEnv_get_stream_mgr(c->env), &tree);
    if (c->with_prob) clear_probabilities(tree);
    const std::string prefix = c->prefix + "INTERMEDIATE_FT_UP_TO_" + std::to_string(k) + "_";
    Sa_print_ft(c->env, c->task, tree, nullptr, prefix.c_str(), c->with_prob, c->top_only, c->symbolic, nullptr);
    ft_destroy_tree(tree);
  }
  // A layer in which nothing was found may have no slot yet: if the counts reach size 1 and k is
  // 3, the vector grows to four entries and the count reads 0. A negative k touches no slot and
  // also prints 0.
  if (k >= 0 && c->layers.size() <= static_cast<std::size_t>(k)) c->layers.resize(static_cast<std::size_t>(k) + 1, 0);
  OStream_printf(c->out, "Found %u minimal cut sets of cardinality %d\n\n",
                 k >= 0 ? static_cast<unsigned>(c->layers[static_cast<std::size_t>(k)]) : 0u, k);
  OStream_flush(c->out);
  return true;
}

// Prints one numbered cut set, counts its order in hist and, when trace is set, searches for an
// example run and writes it to a file. The number n also goes into the file's name. A failed
// example is reported on the error stream and doesn't stop the caller's remaining cut sets.
void print_cutset(MarvoEnv_ptr env, OStream_ptr out, const SaCutSet& cutset, int n, Prop_ptr prop, node_ptr tle,
                  Olist_ptr vars, bool trace, bool smt, const char* prefix, SaOrderHistogram hist) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OStream_printf(out, "%d) -------------------------\n", n);
  std::vector<node_ptr> members;
  for (node_ptr literal : cutset) {
    int negations = 0;
    node_ptr var = strip_not(literal, &negations);
    OStream_nprintf(out, printer, "    %N = ", var);
    OStream_printf(out, "%s\n", negations % 2 == 0 ? "TRUE" : "FALSE");
    members.push_back(var);
  }
  if (cutset.empty()) OStream_printf(out, "    [cut set with no variables]\n");
  if (cutset.size() > SA_FMEA_MAX_ORDER) {
    // A set above the maximum order is still printed, but it is left out of the histogram, which
    // is indexed by order.
    OStream_printf(out, "\nWarning: prime implicants with order > %d\n\n", SA_FMEA_MAX_ORDER);
  } else {
    hist[cutset.size()] += 1;
  }
  if (!trace) {
    OStream_printf(out, "\n");
    return;
  }
  // A run to the event with exactly the cut set's faults.
  std::string text = "G ! ((" + sa_printed(env, tle) + ")";
  // The property claims that the event never occurs together with this choice of faults, so a
  // counterexample is the wanted run. For event t, failure variables a, b and c, and the cut set
  // {a, b}, the text is G ! ((t) & a = TRUE & b = TRUE & c = FALSE). Fixing the other failures to
  // FALSE keeps needless faults out of the state where the event holds.
  for (node_ptr v : members) text += " & " + sa_printed(env, v) + " = TRUE";
  if (vars != nullptr) {
    for (node_ptr v : Olist_range<node_ptr>(vars)) {
      if (std::find(members.begin(), members.end(), v) == members.end())
        text += " & " + sa_printed(env, v) + " = FALSE";
    }
  }
  text += ")";
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  const int index =
      PropDbAccessor_prop_parse_and_add(db, BaseEnc_get_symb_table(BASE_ENC(enc)), text.c_str(), Prop_Ltl, Nil);
  if (index == -1) {
    StreamMgr_print_error(streams, "\nProperty adding error in function print_cutset\n");
    OStream_printf(out, "\n");
    return;
  }
  Prop_ptr check = PropDbAccessor_get_prop_at_index(db, index);
  if (prop != nullptr) {
    // The new property takes over the state machines of the property under analysis, so the
    // example is searched in the same model, including one that a rewriting has extended.
    Prop_set_scalar_sexp_fsm(check, Prop_get_scalar_sexp_fsm(prop));
    Prop_set_bool_sexp_fsm(check, Prop_get_bool_sexp_fsm(prop));
    Prop_set_be_fsm(check, Prop_get_be_fsm(prop));
  }
  OStream_printf(out, "\nPrinting example trace for minimal cut set\n\n");
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // The search returns nothing, so its success is read from the growth of the trace manager. This
  // count must be taken before the search starts.
  const int before = TraceMgr_get_size(traces);
  // An error raised inside the engine ends just this search: it comes back as false and is
  // reported below, and the printing goes on.
  const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    sa_fmea_bmc_search(env, check, smt, sa_fmea_bmc_bound(env), Bmc_Utils_GetAllLoopbacks());
  });
  if (!ran) {
    StreamMgr_print_error(streams,
                          smt ? "\nZOLT property verification failure!\n" : "\nBMC property verification failure!\n");
  }
  if (TraceMgr_get_size(traces) > before) {
    // Trace numbers start at 1, so the size after the search is the number of the newest trace.
    sa_fmea_write_trace_file(env, prefix, n, TraceMgr_get_size(traces));
  } else if (ran) {
    StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
  }
  OStream_printf(out, "\n");
}

namespace {

// The layer of the latent parameters, gone from the table however the
// computation ends.
struct LatentLayer {
  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  ~LatentLayer() {
    // The layer stays null when no fault is latent, and then there is nothing to remove.
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
  }
};

// The property the searches run on: a rewriting of the given one, or a
// copy; whatever they find goes back to it.
struct WorkProperty {
  Prop_ptr original = nullptr;
  Prop_Rewriter_ptr rewriter = nullptr;
  Prop_ptr copy = nullptr;
  Prop_ptr get() const { return copy; }
  ~WorkProperty() {
    if (rewriter != nullptr) {
      // The result is carried back to the original property while the rewriter still exists, so
      // this call must come before the destroy. On this path the copy came from the rewriter and
      // isn't destroyed separately; a plain copy is destroyed in the other branch.
      Prop_Rewriter_update_original_property(rewriter);
      Prop_Rewriter_destroy(rewriter);
    } else if (copy != nullptr) {
      Prop_destroy(copy);
    }
  }
};

void header(MarvoEnv_ptr env, OStream_ptr out, node_ptr tle) {
  OStream_nprintf(out, MarvoEnv_get_wff_printer(env), "\n-- minimal cut sets for specification %N\n", tle);
  OStream_printf(out, "%s\n", "\n***************  MINIMAL CUT SETS  *************");
  OStream_flush(out);
}

// The cons list of the list's elements, in order (shared nodes).
node_ptr cons_of(MarvoEnv_ptr env, Olist_ptr list) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  std::vector<node_ptr> elems;
  for (node_ptr e : Olist_range<node_ptr>(list)) elems.push_back(e);
  node_ptr out = Nil;
  // Building from the last element backwards keeps the order: the list a, b becomes CONS(a,
  // CONS(b, Nil)). An empty list gives Nil.
  for (auto it = elems.rbegin(); it != elems.rend(); ++it) out = NodeMgr_find_node(nodes, CONS, *it, out);
  return out;
}

// The cut sets of a monotone region, each a conjunction of failures.
std::vector<SaCutSet> split_region(MarvoEnv_ptr env, node_ptr region) {
  std::vector<SaCutSet> out;
  node_ptr dnf = get_minimal_cutsets_dnf(env, region);
  // FALSE means no cut set at all and gives an empty result. TRUE is different: it passes through
  // as a single disjunct and comes out as one cut set with no members.
  if (node_get_type(dnf) == FALSE) return out;
  std::vector<node_ptr> disjuncts;
  std::vector<node_ptr> work{dnf};
  while (!work.empty()) {
    node_ptr n = work.back();
    work.pop_back();
    if (node_get_type(n) == OR) {
      // The right side is pushed first so that the left is popped first, which keeps the order of
      // the formula. The conjunctions below are walked the same way, so (a & b) | c gives {a, b}
      // and then {c}.
      work.push_back(cdr(n));
      work.push_back(car(n));
    } else {
      disjuncts.push_back(n);
    }
  }
  for (node_ptr d : disjuncts) {
    SaCutSet cutset;
    std::vector<node_ptr> conj{d};
    while (!conj.empty()) {
      node_ptr n = conj.back();
      conj.pop_back();
      if (node_get_type(n) == AND) {
        conj.push_back(cdr(n));
        conj.push_back(car(n));
      } else if (node_get_type(n) != TRUE) {
        cutset.push_back(n);
      }
    }
    out.push_back(cutset);
  }
  return out;
}

}  // namespace

// Returns true when the region can't be computed and false on success. Without layering and
// incremental search, the whole region is computed first, then split, sorted and printed.
// Otherwise the two callbacks print the cut sets while the search runs. The searches use a working
// property, while missing state machines are filled in on the given one.
bool ComputeFaultTreeParam(MarvoEnv_ptr env, Prop_ptr prop, Olist_ptr vars, bool gen_tree, bool order, bool trace,
                           bool with_prob, bool top_only, bool symbolic, int atmost, std::FILE* file,
                           const char* prefix, bool smt, bool layering, bool incremental, bool bmc, bool intermediate,
                           FaultTree_ptr* out_tree) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  if (Prop_get_scalar_sexp_fsm(prop) == nullptr) Prop_set_scalar_sexp_fsm(prop, MarvoEnv_get_sexp_fsm(env));
  WorkProperty work;
  work.original = prop;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (!smt && Prop_needs_rewriting(st, prop)) {
    work.rewriter = Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                         PROP_REWRITER_SEXP_FSM | PROP_REWRITER_BOOL_FSM,
                                         BOOL_ENC_CLIENT(MarvoEnv_get_bdd_enc(env)));
    Prop_Rewriter_make_monitor_vars_visible(work.rewriter);
    Prop_Rewriter_initialize_monitor_vars_to_false(work.rewriter);
    work.copy = Prop_Rewriter_rewrite(work.rewriter);
  } else {
    if (Prop_get_bool_sexp_fsm(prop) == nullptr) Prop_set_bool_sexp_fsm(prop, MarvoEnv_get_bool_fsm(env));
    work.copy = Prop_copy(prop);
  }
  // The event is taken from the working property, so after a rewriting it is the rewritten formula
  // that the searches and the example traces see.
  node_ptr tle = Prop_get_expr_core(work.get());
  // Just a list made here is owned and freed here; a list passed in stays with the caller.
  teld::Owned<Olist_destroy> own_vars(vars == nullptr ? ComputeVariableListEnv(env, is_failure_var, nullptr) : nullptr);
  Olist_ptr fvars = vars != nullptr ? vars : own_vars.get();
  if (Olist_get_size(fvars) == 0) StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");

  SaFmeaStream stream(env, file);
  SaLayeredFtContext ctx{};
  ctx.env = env;
  ctx.task = task;
  ctx.vars = fvars;
  ctx.prop = work.get();
  ctx.tle = tle;
  ctx.trace = trace;
  ctx.gen_tree = gen_tree;
  ctx.intermediate = intermediate;
  ctx.order = order;
  ctx.with_prob = with_prob;
  ctx.top_only = top_only;
  ctx.symbolic = symbolic;
  ctx.smt = smt;
  ctx.prefix = prefix != nullptr ? prefix : "";
  ctx.out = stream.get();
  // A depth of -1 keeps the region callback from printing counts by depth when BMC isn't used.
  ctx.bmc_depth = bmc ? get_bmc_pb_length(opts) : -1;
  std::memset(ctx.hist, 0, sizeof ctx.hist);

  if (!layering && !incremental) {
    node_ptr region = compute_param_region(env, work.get(), fvars, false, atmost, smt, bmc, layering, nullptr);
    // Nil is a failed computation and ends with true before anything is printed. A region of FALSE
    // is a valid answer and leads to the "no cut set found" line below.
    if (region == Nil) return true;
    ctx.cutsets = split_region(env, region);
    const SaCutOrder cmp{env, task};
    // The members are sorted within each set before the sets are compared with one another, so
    // that the comparison sees every set in the same member order.
    for (SaCutSet& c : ctx.cutsets)
      std::sort(c.begin(), c.end(), [&](node_ptr a, node_ptr b) { return cut_cmp(a, b, &cmp) < 0; });
    std::stable_sort(ctx.cutsets.begin(), ctx.cutsets.end(),
                     [&](const SaCutSet& a, const SaCutSet& b) { return cutset_cmp(a, b, &cmp) < 0; });
    header(env, ctx.out, tle);
    if (ctx.cutsets.empty()) OStream_printf(ctx.out, "    [no cut set found]\n");
    for (std::size_t i = 0; i < ctx.cutsets.size(); ++i) {
      print_cutset(env, ctx.out, ctx.cutsets[i], static_cast<int>(i) + 1, work.get(), tle, fvars, trace, smt,
                   ctx.prefix.c_str(), ctx.hist);
    }
    print_pi_order(env, file, ctx.hist);
    if (gen_tree && out_tree != nullptr) {
      // This mode creates no probability manager, so the tree is built without probabilities
      // whatever with_prob says.
      generate_fault_tree(env, opts, task, ctx.cutsets, tle, false, nullptr, order, streams, out_tree);
    }
    return false;
  }

  // Callback mode: the latent parameters and the probability manager.
  LatentLayer latent;
  struct ManagerGuard {
    SaLayeredProbMgr* mgr = nullptr;
    ~ManagerGuard() {
      if (mgr != nullptr) sa_layered_prob_mgr_destroy(mgr);
    }
  } manager;
  if (with_prob) {
    UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
    std::vector<node_ptr> all;
    std::vector<double> probs;
    std::unordered_map<node_ptr, node_ptr> latent_of;
    std::vector<node_ptr> params;
    std::vector<double> param_probs;
    for (node_ptr v : Olist_range<node_ptr>(fvars)) {
      string_ptr history = UStringMgr_find_string(strings, sa_printed(env, v).c_str());
      all.push_back(v);
      // Without task information a fault gets probability 0 and is never treated as latent.
      probs.push_back(task != nullptr ? VESTREL_get_probability_from_history(task, history) : 0.0);
      if (task == nullptr || !VESTREL_is_fault_latent(task, history)) continue;
      // The layer is made at the first latent fault, so a model without one leaves the symbol
      // table as it was.
      if (latent.layer == nullptr) {
        latent.st = st;
        latent.layer = SymbTable_create_layer(st, kLatentLayer, SYMB_LAYER_POS_BOTTOM);
        SymbTable_layer_add_to_class(st, kLatentLayer, "Model Class");
      }
      node_ptr param = SymbTable_get_fresh_symbol_name(st, "sa_param_latent");
      SymbLayer_declare_frozen_var(latent.layer, param, SymbTablePkg_boolean_type(env));
      latent_of[v] = param;
      params.push_back(param);
      param_probs.push_back(VESTREL_get_latent_probability(task, history));
    }
    // Variables and probabilities are matched by position, so both vectors must be extended in the
    // same order. With faults a (latent) and b, and parameter p for a, the variables are a, b, p
    // and the probabilities are those of a, of b and the latent one of a.
    all.insert(all.end(), params.begin(), params.end());
    probs.insert(probs.end(), param_probs.begin(), param_probs.end());
    teld::Owned<Olist_destroy> inputs(Olist_create());
    for (node_ptr v : all) Olist_append(inputs.get(), v);
    // The outputs are used as counting conditions, the entry at n - 1 standing for "at least n
    // inputs hold". The upper bound relies on this order. The inputs include the latent
    // parameters, so these count as variables there too.
    teld::Owned<Olist_destroy> outputs(sorting_network(env, inputs.get()));
    std::vector<node_ptr> at_least;
    for (node_ptr e : Olist_range<node_ptr>(outputs.get())) at_least.push_back(e);
    manager.mgr = sa_layered_prob_mgr_create(env, all, probs, at_least, latent_of);
    ctx.mgr = manager.mgr;
  }
  header(env, ctx.out, tle);
  SaRegionCallbacks search{param_region_callback, param_layer_callback, &ctx, nullptr, 0, false, intermediate, false};
  // The link back lets the region callback read the parameter map from the search description
  // while the search runs. Both objects live on this stack frame and outlast the call below.
  ctx.search = &search;
  // The cut sets arrive through the callbacks during this call. The returned region is then just
  // tested for failure (Nil) and for TRUE.
  node_ptr region = compute_param_region(env, work.get(), fvars, false, atmost, smt, bmc, layering, &search);
  if (region == Nil) return true;
  // An event that happens with no fault is the one empty cut set.
  if (node_get_type(region) == TRUE && ctx.printed == 0) {
    // Passing an empty cube through the normal callback gives this case the same numbering,
    // printing, histogram entry and bounds as any other cut set. The test that nothing was printed
    // prevents a second entry.
    teld::Owned<Olist_destroy> empty(Olist_create());
    search.param_map = nullptr;
    param_region_callback(empty.get(), &ctx);
  }
  print_pi_order(env, file, ctx.hist);
  if (with_prob) {
    // Cut sets that came after the last periodic report may not be in the bound yet, so it is
    // brought up to date before it is printed as the probability of the event.
    prob_mgr_update_lower_bound(ctx.mgr);
    Sa_print_ft_probability(env, ctx.mgr->lower);
  }
  if (gen_tree && out_tree != nullptr) {
    generate_fault_tree(env, opts, task, ctx.cutsets, tle, with_prob, ctx.mgr, order, streams, out_tree);
  }
  return false;
}

// Computes the parameter region, turns it into its prime implicants over the failure variables,
// simplifies them and prints them, with a fault tree on request. Returns 1 when the region can't
// be computed, otherwise the status of the printing. The unnamed flag has no effect.
int ComputePrimeImplicantsParam(MarvoEnv_ptr env, Prop_ptr prop, bool tree, bool order_print, bool, std::FILE* file,
                                const char* prefix, bool smt, const char* tree_prefix) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  teld::Owned<Olist_destroy> vars(ComputeVariableListEnv(env, is_failure_var, nullptr));
  if (Olist_get_size(vars.get()) == 0) {
    StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");
  }
  // The happened parameters are left out: their constraint (h -> v) holds
  // at the first step only, where no fault has happened yet, so with them
  // every fault comes out disabled and the region names no cut set.
  node_ptr region = compute_param_region(env, prop, vars.get(), false, -1, smt, false, true, nullptr);
  if (region == Nil) return 1;
  StreamMgr_print_output(streams, "\nConverting final specification into add ... ");
  bdd_handle b = BddEnc_expr_to_bdd(enc, region, Nil);
  add_handle a = bdd_to_add(dd, b);
  // Each decision diagram is freed as soon as the next form has been derived from it: the BDD
  // after the conversion, the ADD after the primes are computed.
  bdd_free(dd, b);
  StreamMgr_print_output(streams, "done!\n");
  StreamMgr_print_output(streams, "\nComputing prime implicants ... ");
  Set_t primes = compute_primes(enc, a);
  add_free(dd, a);
  StreamMgr_print_output(streams, "done! [#%d add cubes]\n", Set_GiveCardinality(primes));
  // The primes are expanded over the failure variables, so that each
  // implicant names the faults it needs.
  node_ptr cons = cons_of(env, vars.get());
  StreamMgr_print_output(streams, "\nBuilding primes set ... ");
  add_handle add_mask = add_true(dd);
  bdd_handle bdd_mask = bdd_true(dd);
  Set_t set = build_primes_set(enc, primes, cons, add_mask, bdd_mask);
  add_free(dd, add_mask);
  bdd_free(dd, bdd_mask);
  Set_ReleaseSet(primes);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", Set_GiveCardinality(set));
  StreamMgr_print_output(streams, "\nCalling simplification procedure ... ");
  Set_t simple = simplify_implicant_set(set, nullptr, nullptr);
  Set_ReleaseSet(set);
  StreamMgr_print_output(streams, "done! [#%d implicants]\n", Set_GiveCardinality(simple));
  // The smt flag matters just when the order is to be printed; without order_print the mode is 0
  // for both engines.
  const int mode = !order_print ? 0 : (smt ? 3 : 2);
  SaOrderHistogram hist;
  Set_t lists = Set_MakeEmpty();
  node_ptr formula = Prop_get_expr_core(prop);
  const int status = print_prime_implicants(env, formula, simple, cons, file, mode, prefix, &lists, hist);
  // Any status other than 0 skips the order table and the tree, but control still reaches the
  // releases below, so the sets are freed either way.
  if (status == 0) {
    print_pi_order(env, file, hist);
    if (tree) {
      FaultTree_ptr ft = nullptr;
      PrimesSet2FaultTree(VESTREL_get_task_info(env), enc, simple, cons, &ft, formula);
      Sa_print_ft(env, VESTREL_get_task_info(env), ft, nullptr, tree_prefix, false, false, false, nullptr);
      ft_destroy_tree(ft);
    }
  }
  Set_Iterator_t it;
  // The lists must be destroyed while the set that holds them can still be walked, so this comes
  // before the set is released.
  SET_FOREACH(lists, it) fmea_lsDestroy(static_cast<lsList>(Set_GetMember(lists, it)));
  Set_ReleaseSet(lists);
  Set_ReleaseSet(simple);
  return status;
}
