// The untiming translation of timed flat models: the discretised
// environment and its packages, the untimed symbol table, and the INIT,
// TRANS, INVAR and assignments of the untimed model with its encodings and
// infinite-trace executors.
#include "extension/core/time/untime/TranslateUntime.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/compile/TavoxCompile.h"
#include "extension/core/kltl/Kltl.h"
#include "extension/core/prob/patterns/PatternPkg.h"
#include "extension/core/psynth/param.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/time/infinite_trace/exec/InfiniteTraceExecutor.h"
#include "extension/core/time/simulate/TimedTraceSimulate.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/untime/ClockAnalyses.h"
#include "extension/core/time/untime/DivergingVars.h"
#include "extension/core/time/untime/TranslateUntime_private.h"
#include "extension/core/walkers/TavoxNode.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zoltrixPkg.h"

namespace {

// The most variables whose frame is joined as a chain.
constexpr std::size_t kChainedFrameParts = 256;

// The conjunction of parts[from, to) as a balanced tree (TRUE for none).
node_ptr balanced_and(ExprMgr_ptr em, const std::vector<node_ptr>& parts, std::size_t from, std::size_t to) {
  // The range is half open, so a parent passes middle to both halves without repeating a part.
  // With five parts, [0, 5) splits into [0, 2) and [2, 5). The depth grows with the logarithm of
  // the count: 1024 parts nest about ten levels deep, where a chain would nest about a thousand.
  if (from >= to) return ExprMgr_true(em);
  if (to - from == 1) return parts[from];
  const std::size_t middle = from + (to - from) / 2;
  return ExprMgr_and(em, balanced_and(em, parts, from, middle), balanced_and(em, parts, middle, to));
}

// The packages of the discretised environment, after the core's.
const TavoxPackage kDiscPackages[] = {
    {"TavoxNodePkg", TavoxNodePkg_init, TavoxNodePkg_quit},
    {"TavoxCompilePkg", TavoxCompilePkg_init, TavoxCompilePkg_quit},
    {"Kltl", Kltl_init, Kltl_quit},
    {"PatternPkg", PatternPkg_init, PatternPkg_quit},
    {"Param", Param_init, Param_quit},
    {"WffAtExprRewriterPkg", WffAtExprRewriterPkg_init, WffAtExprRewriterPkg_quit},
    {"Zoltrix", Zoltrix_init, Zoltrix_quit},
    {"InfiniteTracePkg", InfiniteTracePkg_init, InfiniteTracePkg_quit},
};
constexpr std::size_t kDiscPackageCount = sizeof(kDiscPackages) / sizeof(kDiscPackages[0]);

MarvoEnv_ptr src_of(TranslateUntime_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

void log_step(TranslateUntime_ptr self, const char* text) {
  MarvoEnv_ptr env = src_of(self);
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) {
    Logger_log(MarvoEnv_get_logger(env), "%s: %s\n", "TranslateUntime", text);
  }
}

// The untimed model is no more, whatever of its packages is left.
void forget_disc_packages(TranslateUntime_ptr self) {
  // A null disc_cmps is the sign that the packages are down: stop_disc_packages and the trace
  // simulator's getter both test it. The fields are only dropped here, not released, since the
  // types and nodes they name belong to the discretised environment.
  self->disc_cmps = nullptr;
  self->time_var = self->delta_var = self->is_timed_var = self->iota_var = Nil;
  self->clock_type = nullptr;
  self->time_threshold = Nil;
  self->step_lemmas = Nil;
  self->strengthened = Nil;
  self->parent.dst_model = nullptr;
}

// Takes the discretised environment's packages down (when they are up)
// with its compile status current, and forgets the untimed names.
void stop_disc_packages(TranslateUntime_ptr self) {
  if (self->disc_cmps == nullptr) return;
  {
    // The packages went up after CInit_init, so they come down before CInit_end. The scope closes
    // with the inner block, before disc_cmps is cleared. If a step throws, the clearing below is
    // not reached, which is why the handler in tavox_translate_untime_model clears the fields
    // itself.
    UntimeCmpsScope scope(self->disc_cmps);
    tavox_quit_packages(self->disc_env, kDiscPackages, kDiscPackageCount);
    CInit_end(self->disc_env);
  }
  forget_disc_packages(self);
}

// The condition lists are reachable only through the map, so they are destroyed before it. The
// null test on the map covers moved_clocks too, because translate_constraints creates the two
// together. Clearing the pointers lets a second call return at once, as when deinit follows an
// earlier release.
void free_diverging(TranslateUntime_ptr self) {
  if (self->diverging == nullptr) return;
  for (const auto& entry : assoc_entries<node_ptr, NodeList_ptr>(self->diverging)) {
    if (entry.second != nullptr) NodeList_destroy(entry.second);
  }
  free_assoc(self->diverging);
  self->diverging = nullptr;
  if (self->moved_clocks != nullptr) NodeList_destroy(self->moved_clocks);
  self->moved_clocks = nullptr;
  self->diverging_left_out = false;
}

// Installed as the object's finalize hook. The deinit releases what the fields own, and only then
// is the block from TranslateUntime_create given back.
void translate_untime_finalize(Object_ptr object, void*) {
  TranslateUntime_ptr self = TRANSLATE_UNTIME(object);
  tavox_translate_untime_deinit(self);
  MMfree(self);
}

// The base's hook is typed on nodes, so the property travels as a Prop_ptr cast to node_ptr, and
// the result is cast the same way. A caller must pass a real property here, not an expression
// node.
node_ptr untimed_trans(TranslateBase_ptr self, node_ptr property, SymbLayer_ptr layer) {
  return reinterpret_cast<node_ptr>(
      tavox_translate_untime_property(TRANSLATE_UNTIME(self), reinterpret_cast<Prop_ptr>(property), layer));
}

// Runs body in the discretised environment's protected region; a report
// there becomes a report of the source environment with text.
template <typename Body>
void in_disc_env(TranslateUntime_ptr self, const char* text, Body&& body) {
  // The body is guarded by the discretised environment's error manager, while the second report is
  // raised on the source's, so the failure goes on to whoever called the translation. Code that
  // declares symbols in the untimed table or builds its encodings therefore runs through this
  // helper.
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(self->disc_env), body)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(src_of(self)), "%s", text);
  }
}

// Ties the walker's teardown to scope, so a report that unwinds out of translate_constraints still
// releases it. One instance serves all the constraints, because the threshold read from it at the
// end is taken after all of them have passed through.
struct ConstraintWalker {
  ConstraintWalker(TranslateUntime_ptr t, SymbLayer_ptr layer) { untime_expression_walker_init(&w, t, layer); }
  ~ConstraintWalker() { untime_expression_walker_deinit(&w); }
  node_ptr operator()(node_ptr e) { return untime_expression_walker_untime(&w, e); }
  UntimeWalker w;
};

// The constraints of the untimed model from those of the source.
void translate_constraints(TranslateUntime_ptr self, FlatHierarchy_ptr src_fh, FlatHierarchy_ptr dst_fh,
                           const std::vector<node_ptr>& clocks, Set_t non_continuous) {
  MarvoEnv_ptr src = src_of(self);
  MarvoEnv_ptr dst = self->disc_env;
  SymbTable_ptr sst = MarvoEnv_get_symb_table(src);
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  NodeMgr_ptr snodes = MarvoEnv_get_node_mgr(src);
  // The layer "model" must exist by now; declare_untimed_names creates it when the source had
  // none.
  ConstraintWalker untime(self, SymbTable_get_layer(dst_st, "model"));

  free_diverging(self);
  self->diverging = new_assoc();
  self->moved_clocks = NodeList_create();
  // Each clock starts as a candidate with an empty list of conditions, and the analysis below
  // removes or extends entries. The untimed time variable is among them, since
  // declare_untimed_names appends it to clocks.
  for (node_ptr c : clocks) insert_assoc(self->diverging, c, reinterpret_cast<node_ptr>(NodeList_create()));

  node_ptr time = self->time_var;
  node_ptr delta = self->delta_var;
  node_ptr iota = self->iota_var;
  node_ptr timed = self->is_timed_var;
  node_ptr zero = ExprMgr_number(em, 0);

  log_step(self, "translate INIT constraints\n");
  // An absent INIT counts as TRUE. The untimed run starts with time at 0 and iota true; the init
  // assignments are conjoined further down, so this value is not final yet.
  node_ptr init = ExprMgr_and(
      em, untime(FlatHierarchy_get_init(src_fh)) != Nil ? untime(FlatHierarchy_get_init(src_fh)) : ExprMgr_true(em),
      ExprMgr_and(em, ExprMgr_equal(em, time, zero, dst_st), iota));

  log_step(self, "translate TRANS constraints\n");
  // The type checker refuses a clock in an URGENT condition; one read
  // through a define would be tested at the samples alone, and an elapse
  // could step over the instant it becomes true.
  if (tavox_reads_clock(sst, FlatHierarchy_get_urgent(src_fh))) {
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(src), FlatHierarchy_get_urgent(src_fh),
                         "An URGENT condition cannot read a clock: ");
  }
  node_ptr urgent = untime(FlatHierarchy_get_urgent(src_fh));
  node_ptr strans = untime(FlatHierarchy_get_trans(src_fh));
  if (strans == Nil) strans = ExprMgr_true(em);
  node_ptr no_delay = ExprMgr_equal(em, delta, zero, dst_st);
  // An urgent state forces a delay of zero, while a timed transition demands a positive one, so
  // the two together leave only discrete transitions out of that state.
  node_ptr u = urgent != Nil ? ExprMgr_implies(em, urgent, no_delay) : ExprMgr_true(em);
  // The frame of a timed transition: clocks advance by the delay, every
  // other continuous state variable keeps its value.
  std::vector<node_ptr> frame_parts;
  NodeList_ptr layers = SymbTable_get_layers(dst_st);
  ListIter it;
  NODE_LIST_FOREACH(layers, it) {
    SymbLayer_ptr layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    SymbLayerIter li;
    for (SymbLayer_gen_iter(layer, &li, STT_STATE_VAR); !SymbLayer_iter_is_end(layer, &li);
         SymbLayer_iter_next(layer, &li)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &li);
      // A non-continuous variable and iota are left out of the frame, so an elapse may change
      // them. The set has to be consulted because populate_table clears the non-continuous marks
      // in the untimed table, which can no longer tell these variables apart.
      if (v == timed || v == iota || Set_IsMember(non_continuous, v)) continue;
      bool clock = false;
      for (node_ptr c : clocks) clock = clock || c == v;
      node_ptr next = ExprMgr_next(em, v, dst_st);
      frame_parts.push_back(ExprMgr_equal(em, next, clock ? ExprMgr_plus(em, v, delta) : v, dst_st));
    }
  }
  // A chain in declaration order, the shape the engines' searches take
  // best (a balanced tree of a few clocks cost IC3 an eighth more work on
  // the house example); past kChainedFrameParts variables a balanced tree,
  // since a chain nests one level per variable, deeper than the SMT engine
  // takes for a few thousand clocks.
  node_ptr frame = ExprMgr_true(em);
  if (frame_parts.size() <= kChainedFrameParts) {
    for (node_ptr part : frame_parts) frame = ExprMgr_and(em, frame, part);
  } else {
    frame = balanced_and(em, frame_parts, 0, frame_parts.size());
  }
  // For example, with time = 5, a clock x = 3 and a delay of 2, the frame gives next(time) = 7 and
  // next(x) = 5. Time has then changed, which is just what the define behind timed tests. Without
  // the positive delay, the frame would agree with a step that leaves time alone.
  node_ptr timed_step = ExprMgr_implies(em, timed, ExprMgr_and(em, ExprMgr_gt(em, delta, zero), frame));
  // A step that is not timed has next(time) = time by the definition of timed, and here its delay
  // is zero as well. The source's TRANS is imposed on these steps alone, so it does not have to
  // agree with the advance of the clocks. Both ends of the step must have iota true.
  node_ptr discrete_step = ExprMgr_implies(
      em, ExprMgr_not(em, timed),
      ExprMgr_and(em, ExprMgr_and(em, strans, no_delay), ExprMgr_and(em, iota, ExprMgr_next(em, iota, dst_st))));
  node_ptr leave_open = ExprMgr_implies(
      em, ExprMgr_or(em, ExprMgr_not(em, iota), ExprMgr_not(em, ExprMgr_next(em, iota, dst_st))), timed);
  node_ptr trans = ExprMgr_and(em, u, ExprMgr_and(em, timed_step, ExprMgr_and(em, discrete_step, leave_open)));

  log_step(self, "translate INVAR constraints\n");
  node_ptr pure = Nil;
  node_ptr timed_invar = Nil;
  // The forms an invariant may take are checked on its defines' bodies: a
  // define could hide a clock in a pure invariant, or a disjunction (not
  // convex: an elapse could cross the gap) in a timed one.
  node_ptr src_invar = FlatHierarchy_get_invar(src_fh);
  if (src_invar != Nil) src_invar = Compile_FlattenSexpExpandDefine(sst, src_invar, Nil);
  extract_pure_and_timed_invar(TRANSLATE_BASE(self), sst, src_invar, &pure, &timed_invar);
  // The checks look at the source form of each part, and the result of the check is what gets
  // translated. Swapping the two would show the checks untimed types, in which a clock is an
  // ordinary integer or real.
  node_ptr checked_timed = untime(tavox_check_timedinvar(TRANSLATE_BASE(self), timed_invar));
  node_ptr checked_pure = untime(tavox_check_pureinvar(TRANSLATE_BASE(self), pure));
  // Nil stands for an absent part and is not conjoined. When both parts are absent the result
  // stays Nil, and the untimed hierarchy then gets no INVAR.
  node_ptr invar = checked_pure == Nil    ? checked_timed
                   : checked_timed == Nil ? checked_pure
                                          : ExprMgr_and(em, checked_pure, checked_timed);

  log_step(self, "translate ASSIGN constraints\n");
  // The invariant assignments, which hold at every state as the invariants
  // do.
  node_ptr assigned = ExprMgr_true(em);
  const std::vector<std::string>* names =
      SymbTable_get_class_layer_names(sst, SymbTable_get_default_layers_class_name(sst));
  if (names != nullptr) {
    for (const std::string& name : *names) {
      SymbLayer_ptr layer = SymbTable_get_layer(sst, name.c_str());
      if (layer == nullptr) continue;
      SymbLayerIter li;
      for (SymbLayer_gen_iter(layer, &li, STT_VAR); !SymbLayer_iter_is_end(layer, &li);
           SymbLayer_iter_next(layer, &li)) {
        node_ptr v = SymbLayer_iter_get_symbol(layer, &li);
        node_ptr dv = untime(v);
        // Assignments are looked up with nodes of the source environment, and only the values
        // found are translated. The three keys are the initial value, the variable itself and its
        // next value. The node manager returns the same node for the same contents, so building
        // the key again finds the entry.
        node_ptr a = FlatHierarchy_lookup_assign(src_fh, NodeMgr_find_node(snodes, SMALLINIT, v, Nil));
        if (a != Nil) init = ExprMgr_and(em, init, ExprMgr_equal(em, dv, untime(a), dst_st));
        a = FlatHierarchy_lookup_assign(src_fh, v);
        if (a != Nil) {
          node_ptr value = untime(a);
          // The invariant assignment is kept as an assignment of the untimed model. The equality
          // gathered in assigned serves only the analysis of diverging variables further down and
          // is not added to INIT, TRANS or INVAR.
          FlatHierarchy_insert_assign(dst_fh, dv, value);
          assigned = ExprMgr_and(em, assigned, ExprMgr_equal(em, dv, value, dst_st));
        }
        a = FlatHierarchy_lookup_assign(src_fh, ExprMgr_next(MarvoEnv_get_expr_mgr(src), v, sst));
        if (a != Nil) {
          node_ptr lhs = ExprMgr_next(em, dv, dst_st);
          node_ptr rhs = untime(a);
          SymbType_ptr rhs_type = TypeChecker_get_expression_type(SymbTable_get_type_checker(sst), a, Nil);
          // A set-valued right side offers a choice, so it becomes membership: next(y) := {1, 2}
          // asks that next(y) be in the set, not equal to it. The type is asked of the source's
          // checker because a is still the source expression.
          node_ptr cmp = rhs_type != nullptr && SymbType_is_set(rhs_type) ? ExprMgr_setin(em, lhs, rhs, dst_st)
                                                                          : ExprMgr_equal(em, lhs, rhs, dst_st);
          // A next assignment binds discrete steps only. Take next(x) := 0 with x = 3 and a delay
          // of 2: the frame requires next(x) = 5, so without the guard no elapse would be
          // possible.
          trans = ExprMgr_and(em, trans, ExprMgr_implies(em, ExprMgr_not(em, timed), cmp));
        }
      }
    }
  }
  FlatHierarchy_set_init(dst_fh, init);
  FlatHierarchy_set_trans(dst_fh, trans);
  if (invar != Nil) FlatHierarchy_set_invar(dst_fh, invar);
  FlatHierarchy_set_mirror(dst_fh, untime(FlatHierarchy_get_mirrors(src_fh)));
  FlatHierarchy_set_pred(dst_fh, untime(FlatHierarchy_get_preds(src_fh)));
  // The fairness conditions are translated before the analysis because it reads them, and they are
  // stored in the hierarchy after it. They are lists: a justice element is one condition, a
  // compassion element a pair whose two halves are examined separately.
  node_ptr compassion = untime(FlatHierarchy_get_compassion(src_fh));
  node_ptr justice = untime(FlatHierarchy_get_justice(src_fh));
  // What the constraints say about next values and bounds prunes the
  // clocks that may diverge and gives the others their conditions. Every
  // constraint a lasso's loop must meet is read: the invariant assignments
  // and the fairness conditions too, since a clock compared there with a
  // constant, and grown past it along the loop, would turn that comparison
  // for good in the loop's repetitions (a justice condition met once in the
  // loop would be met never again).
  in_disc_env(self, "Cannot analyse the diverging variables of the untimed model\n", [&] {
    DivergingVarsWalker walker;
    diverging_vars_walker_init(&walker, dst);
    // The walker is a plain local structure, so this guard frees what it owns on leaving the
    // block, also when a collection ends in a report.
    struct Deinit {
      DivergingVarsWalker* w;
      ~Deinit() { diverging_vars_walker_deinit(w); }
    } deinit{&walker};
    // Both fields are set after the walker's init and before the first collection, which needs
    // them. The list stays owned by the translation and outlives the walker, so the clocks
    // gathered here can be asked for later.
    walker.moved = self->moved_clocks;
    walker.elapse = self->delta_var;
    // The collections work on one map in turn, so what one removes or adds is what the next one
    // finds. An invariant that is Nil is passed on as it is.
    collect_diverging_vars(&walker, self->diverging, trans);
    collect_diverging_vars(&walker, self->diverging, invar);
    collect_diverging_vars(&walker, self->diverging, assigned);
    for (node_ptr l = justice; l != Nil; l = cdr(l)) collect_diverging_vars(&walker, self->diverging, car(l));
    for (node_ptr l = compassion; l != Nil; l = cdr(l)) {
      collect_diverging_vars(&walker, self->diverging, car(car(l)));
      collect_diverging_vars(&walker, self->diverging, cdr(car(l)));
    }
    // The flag is copied out while the walker still exists; it is torn down at the end of this
    // block.
    self->diverging_left_out = walker.left_out;
  });
  log_diverging_vars_map(dst, self->diverging, 4);
  FlatHierarchy_set_compassion(dst_fh, compassion);
  FlatHierarchy_set_justice(dst_fh, justice);
  // Read once all the constraints have gone through the walker; an earlier read would miss what
  // the later ones contribute.
  self->time_threshold = untime.w.threshold;
}

// Declares the symbols of the untimed table: the source's layers, clocks
// with their replacement type, then every other symbol copied.
void populate_table(TranslateUntime_ptr self, std::vector<node_ptr>* clocks, Set_t* non_continuous) {
  MarvoEnv_ptr src = src_of(self);
  MarvoEnv_ptr dst = self->disc_env;
  SymbTable_ptr sst = MarvoEnv_get_symb_table(src);
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(src);
  const char* cls = SymbTable_get_default_layers_class_name(sst);
  if (cls != nullptr) SymbTable_set_default_layers_class_name(dst_st, cls);
  Set_t skip = Set_MakeEmpty();
  struct Release {
    // The guard holds the address of the variable, not the set, because adding a member returns a
    // set that is assigned back to skip. The set released at the end is then the final one.
    Set_t* s;
    ~Release() { Set_ReleaseSet(*s); }
  } release{&skip};
  NodeList_ptr layers = SymbTable_get_layers(sst);
  ListIter it;
  NODE_LIST_FOREACH(layers, it) {
    SymbLayer_ptr layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    const char* name = SymbLayer_get_name(layer);
    if (std::string(name) == E2E_PI_LAYER_NAME) continue;
    // A layer already present in the untimed table is reused, so that no second one is created
    // under the same name. Its class is carried over as well, and that class is created on first
    // use.
    SymbLayer_ptr dl = SymbTable_get_layer(dst_st, name);
    if (dl == nullptr) dl = SymbTable_create_layer(dst_st, name, SymbLayer_get_insert_policy(layer));
    const char* layer_class = SymbTable_get_class_of_layer(sst, name);
    if (layer_class != nullptr) {
      if (!SymbTable_layer_class_exists(dst_st, layer_class)) SymbTable_create_layer_class(dst_st, layer_class);
      SymbTable_layer_add_to_class(dst_st, name, layer_class);
    }
    SymbLayerIter li;
    for (SymbLayer_gen_iter(layer, &li, STT_VAR | STT_VARIABLE_ARRAY); !SymbLayer_iter_is_end(layer, &li);
         SymbLayer_iter_next(layer, &li)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &li);
      const bool array = SymbTable_is_symbol_variable_array(sst, v);
      SymbType_ptr type = array ? SymbTable_get_variable_array_type(sst, v) : SymbTable_get_var_type(sst, v);
      // Null means that the type holds no clock. Such a symbol is left to the bulk copy below,
      // while a clock is declared here with its replacement type.
      SymbType_ptr replaced = translate_untime_replace_clock_type(self, type);
      if (replaced != nullptr) {
        if (SymbTable_is_symbol_frozen_var(sst, v)) {
          ErrorMgr_rpterr_node(errmgr, v, "A frozen variable cannot be of clock type: ");
        }
        node_ptr dv = E2E_port_node(src, dst, v);
        in_disc_env(self, "Cannot declare a clock of the untimed model\n", [&] {
          if (array) {
            SymbLayer_declare_variable_array(dl, dv, replaced);
          } else {
            SymbLayer_declare_state_var(dl, dv, replaced);
          }
        });
        if (!array) clocks->push_back(dv);
        // The symbol goes into skip in its source form, as the copy walks the source table.
        // Without it the copy would meet a clock that is already declared in the untimed table.
        // The non-continuous set, by contrast, holds ported nodes, since the frame compares it
        // with untimed variables.
        skip = Set_AddMember(skip, v);
      } else if (!array && SymbTable_is_var_non_continuous(sst, v)) {
        *non_continuous = Set_AddMember(*non_continuous, E2E_port_node(src, dst, v));
      }
    }
  }
  in_disc_env(self, "Cannot copy the symbols of the timed model\n", [&] {
    Set_t excluded = E2E_copy_table(sst, dst_st, Set_MakeEmpty(), skip);
    Set_ReleaseSet(excluded);
    // The marks are cleared only after the loop above has recorded the non-continuous variables,
    // which translate_constraints still needs.
    SymbTable_unmark_all_non_continuous_vars(dst_st);
  });
}

// The copied defines that read `time` read the untimed model's time
// variable: the core, which evaluates them in traces, knows no TIME node.
void bind_time_in_defines(TranslateUntime_ptr self) {
  MarvoEnv_ptr dst = self->disc_env;
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  // Shared by all the defines, so a subexpression that occurs in several bodies is rewritten once.
  // Nil is never entered, which is why the children are tested for it before the lookup.
  std::unordered_map<node_ptr, node_ptr> memo;
  // Post-order with an explicit stack: define bodies may be deep.
  auto bind = [&](node_ptr body) {
    std::vector<std::pair<node_ptr, bool>> stack{{body, false}};
    while (!stack.empty()) {
      auto [n, expanded] = stack.back();
      stack.pop_back();
      if (n == Nil || memo.count(n) != 0) continue;
      const int kind = node_get_type(n);
      if (kind == TIME) {
        memo[n] = self->time_var;
        continue;
      }
      // Names and leaves are kept whole. Their children are not walked, so a qualified name is
      // never taken apart, and neither is the time variable put in place of a TIME node, itself a
      // DOT node.
      if (kind == ATOM || kind == BIT || kind == DOT || kind == FAILURE || node_is_leaf(n)) {
        memo[n] = n;
        continue;
      }
      if (!expanded) {
        // The node goes back under its children, and the stack hands out the last entry first. For
        // `time > 5` both operands are therefore in memo when the comparison comes up again, and
        // it is rebuilt over the time variable.
        stack.push_back({n, true});
        stack.push_back({car(n), false});
        stack.push_back({cdr(n), false});
        continue;
      }
      node_ptr a = car(n) != Nil ? memo.at(car(n)) : Nil;
      node_ptr b = cdr(n) != Nil ? memo.at(cdr(n)) : Nil;
      // A node whose children did not change is returned as it is. A body that does not read time
      // thus comes back as the same pointer, and the comparison with body below leaves its define
      // untouched.
      memo[n] = a == car(n) && b == cdr(n) ? n : NodeMgr_find_node(nodes, kind, a, b);
    }
    return memo.at(body);
  };
  NodeList_ptr layers = SymbTable_get_layers(dst_st);
  ListIter it;
  NODE_LIST_FOREACH(layers, it) {
    SymbLayer_ptr layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    // The symbols are gathered first because the next loop removes and declares defines in this
    // same layer, which must not happen under a running iterator.
    std::vector<node_ptr> defines;
    SymbLayerIter li;
    for (SymbLayer_gen_iter(layer, &li, STT_DEFINE); !SymbLayer_iter_is_end(layer, &li);
         SymbLayer_iter_next(layer, &li)) {
      defines.push_back(SymbLayer_iter_get_symbol(layer, &li));
    }
    for (node_ptr d : defines) {
      node_ptr body = SymbTable_get_define_body(dst_st, d);
      if (body == Nil) continue;
      node_ptr bound = bind(body);
      if (bound == body) continue;
      // The context is fetched while the define still exists; the new declaration needs it after
      // the removal.
      node_ptr context = SymbTable_get_define_context(dst_st, d);
      in_disc_env(self, "Cannot copy the symbols of the timed model\n", [&] {
        SymbLayer_remove_define(layer, d);
        SymbLayer_declare_define(layer, d, context, bound);
      });
    }
  }
}

// Declares `time`, `__delta`, `__is_timed_trans` and `__iota`.
void declare_untimed_names(TranslateUntime_ptr self, std::vector<node_ptr>* clocks) {
  MarvoEnv_ptr src = src_of(self);
  MarvoEnv_ptr dst = self->disc_env;
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  SymbLayer_ptr model = SymbTable_get_layer(dst_st, "model");
  if (model == nullptr) model = SymbTable_create_layer(dst_st, "model", SYMB_LAYER_POS_BOTTOM);
  // A source symbol with a reserved name has been copied into the untimed table by now, so the
  // test finds it there. All four names are tested before the first is declared; otherwise the
  // declarations made here would be taken for a clash.
  auto reserved = [&](const char* name) {
    node_ptr n = translate_untime_name(dst, name);
    if (SymbTable_is_symbol_declared(dst_st, n)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(src), "Invalid usage of reserved word: %s\n", name);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(src), "The timed model cannot be untimed\n");
    }
    return n;
  };
  node_ptr time = reserved(TRANSLATE_UNTIME_TIME);
  node_ptr delta = reserved(TRANSLATE_UNTIME_DELTA);
  node_ptr timed = reserved(TRANSLATE_UNTIME_IS_TIMED);
  node_ptr iota = reserved(TRANSLATE_UNTIME_IOTA);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  in_disc_env(self, "Cannot declare the variables of the untimed model\n", [&] {
    // The time variable comes before the timed-step define, whose body is built from
    // self->time_var. Declaring them the other way round would build the comparison over Nil.
    tavox_translate_untime_create_time_var(self, dst_st, self->clock_type);
    tavox_translate_untime_create_delta_var(self, dst_st);
    SymbLayer_declare_state_var(model, iota, SymbTablePkg_boolean_type(dst));
    tavox_translate_untime_create_is_timed_var(self, dst_st);
  });
  (void)time;
  (void)delta;
  (void)timed;
  (void)em;
  self->iota_var = iota;
  // Time is treated as one more clock: the frame advances it by the delay, and the analysis of
  // diverging variables starts with an entry for it.
  clocks->push_back(self->time_var);
  for (node_ptr n : {self->time_var, self->delta_var, self->is_timed_var, self->iota_var}) {
    self->untiming_symbols = Set_AddMember(self->untiming_symbols, n);
  }
}

}  // namespace

void tavox_translate_untime_create_time_var(TranslateUntime_ptr self, SymbTable_ptr st, SymbType_ptr type) {
  node_ptr n = translate_untime_name(self->disc_env, TRANSLATE_UNTIME_TIME);
  SymbLayer_declare_state_var(SymbTable_get_layer(st, "model"), n, type);
  self->time_var = n;
}

void tavox_translate_untime_create_delta_var(TranslateUntime_ptr self, SymbTable_ptr st) {
  node_ptr n = translate_untime_name(self->disc_env, TRANSLATE_UNTIME_DELTA);
  // The delay is an input variable because it belongs to a step and not to a state. The frame,
  // which goes through state variables, therefore puts no constraint on its next value.
  SymbLayer_declare_input_var(SymbTable_get_layer(st, "model"), n, self->clock_type);
  self->delta_var = n;
}

void tavox_translate_untime_create_is_timed_var(TranslateUntime_ptr self, SymbTable_ptr st) {
  MarvoEnv_ptr dst = self->disc_env;
  node_ptr n = translate_untime_name(dst, TRANSLATE_UNTIME_IS_TIMED);
  // Timed is derived, not chosen freely: a step from time 5 to 7 is timed, a step from 5 to 5 is
  // not. The body reads a next value, so the define describes a transition and has no meaning in a
  // single state.
  node_ptr body = ExprMgr_notequal(MarvoEnv_get_expr_mgr(dst), self->time_var,
                                   ExprMgr_next(MarvoEnv_get_expr_mgr(dst), self->time_var, st), st);
  SymbLayer_declare_define(SymbTable_get_layer(st, "model"), n, Nil, body);
  self->is_timed_var = n;
}

SymbType_ptr translate_untime_replace_clock_type(TranslateUntime_ptr self, SymbType_ptr type) {
  if (type == nullptr) return nullptr;
  if (SymbType_is_clock(type)) return self->clock_type;
  // Arrays are followed down to their element type and rebuilt with the same bounds. In the
  // integer domain, array 0..3 of clock becomes array 0..3 of integer; array 0..3 of boolean gives
  // null, which callers take as nothing to replace.
  if (SymbType_is_array(type)) {
    SymbType_ptr element = translate_untime_replace_clock_type(self, SymbType_get_array_subtype(type));
    if (element == nullptr) return nullptr;
    return SymbTablePkg_array_type(element, SymbType_get_array_lower_bound(type), SymbType_get_array_upper_bound(type));
  }
  return nullptr;
}

void tavox_translate_untime_model(TranslateBase_ptr base) {
  TranslateUntime_ptr self = TRANSLATE_UNTIME(base);
  MarvoEnv_ptr src = src_of(self);
  MarvoEnv_ptr dst = self->disc_env;
  if (!MarvoEnv_has_value(src, ENV_TIME_DOMAIN_TYPE) || MarvoEnv_get_time_domain_code(src) == 1) {
    return;
  }
  // The parse tree is shared by the whole process, so it is set aside and emptied for the second
  // environment. The flag keeps a repeated call from overwriting the saved tree with the Nil put
  // here; deinit puts the tree back.
  if (!self->parse_tree_saved) {
    self->saved_parse_tree = Parser_get_parsed_tree();
    self->parse_tree_saved = true;
    Parser_set_parsed_tree(Nil);
  }
  {
    // The global compile status is set to null while the second environment starts, and what
    // CInit_init leaves in it is recorded as disc_cmps. Later work in that environment makes the
    // recorded status current again through a scope of its own.
    UntimeCmpsScope scope(nullptr);
    CInit_init(dst);
    self->disc_cmps = cmps;
    CompileFlatten_init_flattener(dst);
    tavox_init_packages(dst, kDiscPackages, kDiscPackageCount);
  }
  // Anything that ends the translation takes the packages down again.
  struct Failure {
    TranslateUntime_ptr self;
    bool done = false;
    ~Failure() {
      if (done) return;
      // It runs while a failure unwinds: a second one (memory still short
      // while the tables go down) would end the process. The failure that
      // is unwinding is the one the command reports.
      try {
        stop_disc_packages(self);
      } catch (...) {
        forget_disc_packages(self);
      }
    }
  } failure{self};
  // Declared after the failure guard, so it is destroyed first. On a failure the outer status is
  // back before stop_disc_packages opens its own scope.
  UntimeCmpsScope scope(self->disc_cmps);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(src);
  OptsHandler_set_int_option_value(MarvoEnv_get_opts_handler(dst), "verbose_level",
                                   OptsHandler_get_int_option_value(opts, "verbose_level"));
  self->clock_type =
      MarvoEnv_get_time_domain_code(src) == 2 ? SymbTablePkg_integer_type(dst) : SymbTablePkg_real_type(dst);
  log_step(self, "start untiming\n");
  log_step(self, "populate destination symbol table\n");
  std::vector<node_ptr> clocks;
  Set_t non_continuous = Set_MakeEmpty();
  struct Release {
    Set_t* s;
    ~Release() { Set_ReleaseSet(*s); }
  } release{&non_continuous};
  // The order matters. The source's symbols must be in the table before the reserved names are
  // tested against them, and the time variable must exist before the defines are bound to it.
  populate_table(self, &clocks, &non_continuous);
  declare_untimed_names(self, &clocks);
  bind_time_in_defines(self);
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  FlatHierarchy_ptr dst_fh = FlatHierarchy_create(dst_st);
  MarvoEnv_set_or_replace_value(dst, ENV_FLAT_HIERARCHY, dst_fh);
  log_step(self, "translate source into destination constraints\n");
  translate_constraints(self, static_cast<FlatHierarchy_ptr>(self->parent.src_model), dst_fh, clocks, non_continuous);
  // Each step builds on the one before: the variables enter the hierarchy, the flat model is made
  // from it, the variables are encoded, and the executors are registered with the finished model
  // and the Zoltrix encoding.
  in_disc_env(self, "failed to create encodings for discretized model\n", [&] {
    SymbLayer_ptr model = SymbTable_get_layer(dst_st, "model");
    SymbLayerIter li;
    for (SymbLayer_gen_iter(model, &li, STT_VAR); !SymbLayer_iter_is_end(model, &li); SymbLayer_iter_next(model, &li)) {
      FlatHierarchy_add_var(dst_fh, SymbLayer_iter_get_symbol(model, &li));
    }
    FlatHierarchy_calculate_vars_constraints(dst_fh);
    Compile_create_flat_model(dst);
    Compile_encode_variables(dst, nullptr, true);
    Zoltrix_compile_encode_variables(dst);
    InfiniteTraceExecutor_register(dst, MarvoEnv_get_sexp_fsm(dst), Zolt_get_zolt_encoding(dst));
  });
  // Set last, so a destination model is visible only after the whole translation has succeeded.
  // The flag below then disarms the guard that would take the packages down.
  self->parent.dst_model = dst_fh;
  failure.done = true;
}

void tavox_translate_untime_init(TranslateUntime_ptr self, MarvoEnv_ptr env, FlatHierarchy_ptr source_model) {
  tavox_translate_base_init(TRANSLATE_BASE(self), env, source_model);
  // The hooks are set after the base's init so that the ones given here are in force. The memory
  // comes from MMalloc with no constructor run, so the fields tested later, such as simulator,
  // disc_cmps and diverging, must be given their empty values here.
  OBJECT(self)->finalize = translate_untime_finalize;
  TranslateBase_ptr base = TRANSLATE_BASE(self);
  base->translate = tavox_translate_untime_model;
  base->trans_property = untimed_trans;
  base->trans_trace = tavox_translate_untime_trace;
  self->disc_env = MarvoEnv_create();
  Ic3_smt_inherit_undecided(env, self->disc_env);
  self->clock_type = nullptr;
  self->time_var = self->delta_var = self->is_timed_var = self->iota_var = Nil;
  self->diverging = nullptr;
  self->moved_clocks = nullptr;
  self->diverging_left_out = false;
  self->time_threshold = Nil;
  self->step_lemmas = Nil;
  self->strengthened = Nil;
  self->untiming_symbols = Set_MakeEmpty();
  self->disc_cmps = nullptr;
  self->saved_parse_tree = Nil;
  self->parse_tree_saved = false;
  self->simulator = nullptr;
}

void tavox_translate_untime_deinit(TranslateUntime_ptr self) {
  // The simulator goes first, as it was built on the discretised environment's model. The packages
  // then come down while that environment still exists, and the environment is destroyed only
  // afterwards.
  if (self->simulator != nullptr) TimedTraceSimulate_destroy(self->simulator);
  self->simulator = nullptr;
  stop_disc_packages(self);
  if (self->parse_tree_saved) Parser_set_parsed_tree(self->saved_parse_tree);
  free_diverging(self);
  MarvoEnv_destroy(self->disc_env);
  self->disc_env = nullptr;
  Set_ReleaseSet(self->untiming_symbols);
  tavox_translate_base_deinit(TRANSLATE_BASE(self));
}

TranslateUntime_ptr TranslateUntime_create(MarvoEnv_ptr env, FlatHierarchy_ptr source_model) {
  TranslateUntime_ptr self = static_cast<TranslateUntime_ptr>(MMalloc(sizeof(TranslateUntime_TAG)));
  tavox_translate_untime_init(self, env, source_model);
  return self;
}

void TranslateUntime_destroy(TranslateUntime_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr translate_untime_name(MarvoEnv_ptr env, const char* text) {
  // The name is a DOT node with no context. Equal text in one environment gives the same node, so
  // the results can be compared as pointers and kept in sets.
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil, sym_intern(env, text));
}

node_ptr tavox_translate_untime_get_time_var(TranslateUntime_ptr self) { return self->time_var; }
node_ptr tavox_translate_untime_get_delta_var(TranslateUntime_ptr self) { return self->delta_var; }
node_ptr tavox_translate_untime_get_is_timed_var(TranslateUntime_ptr self) { return self->is_timed_var; }
node_ptr tavox_translate_untime_get_iota_var(TranslateUntime_ptr self) { return self->iota_var; }
MarvoEnv_ptr translate_untime_get_disc_env(TranslateUntime_ptr self) { return self->disc_env; }
node_ptr translate_untime_get_time_threshold(TranslateUntime_ptr self) { return self->time_threshold; }
node_ptr tavox_translate_untime_get_step_lemmas(TranslateUntime_ptr self) { return self->step_lemmas; }
node_ptr tavox_translate_untime_get_strengthened(TranslateUntime_ptr self) { return self->strengthened; }
hash_ptr translate_untime_get_diverging(TranslateUntime_ptr self) { return self->diverging; }

NodeList_ptr translate_untime_get_moved_clocks(TranslateUntime_ptr self) { return self->moved_clocks; }

bool translate_untime_left_out_clock(TranslateUntime_ptr self) { return self->diverging_left_out; }

TimedTraceSimulate_ptr TranslateUntime_get_trace_simulator(TranslateUntime_ptr self) {
  // Built on first request and then kept; deinit destroys it, so a caller must not. Before a
  // translation, or after its packages have gone down, there is no model to build on and the
  // result is null if none was built earlier.
  if (self->simulator == nullptr && self->disc_cmps != nullptr) {
    self->simulator = TimedTraceSimulate_create(src_of(self), MarvoEnv_get_sexp_fsm(self->disc_env), self->time_var,
                                                self->iota_var, self->delta_var);
  }
  return self->simulator;
}
bool translate_untime_is_untiming_symbol(TranslateUntime_ptr self, node_ptr symbol) {
  // Membership goes by node identity, so the symbol must be a node of the discretised environment.
  // The set is empty until the four names have been declared.
  return Set_IsMember(self->untiming_symbols, symbol);
}
