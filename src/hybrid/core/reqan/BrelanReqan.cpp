// The hybrid requirements analysis: the questions' properties, the
// translation chain of the model built on the first check, and the
// hybrid-LTL wrapper run on each property.
#include "hybrid/core/reqan/BrelanReqan.h"

#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/hreltl/BrelanHreltl2Ltl.h"
#include "hybrid/core/hreltl/BrelanHreltlWrap.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/translate/BrelanAsync2Sync.h"
#include "hybrid/core/translate/BrelanHyb2Disc.h"
#include "hybrid/core/translate/BrelanHyb2DiscOpt.h"
#include "hybrid/core/translate/BrelanNet2Mono.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "kit/Owned.h"

struct BrelanReqan_TAG {
  EnvObject_TAG parent;
  BrelanHrcNode_ptr model;                      // the hybrid model (read only), or null
  BrelanTranslateBase_ptr translation;          // the chain checked on, built on the first check, or null
  int language;                                 // the fragment the analysis was created with
  bool owns_steps;                              // translation is a composite whose steps are the analysis's
  bool owns_composite;                          // translation is a composite the analysis made over stored steps
  bool for_bdd;                                 // translation is the BDD one (no continuous variables), owned
  bool bdd_encoded;                             // its destination has its SMT model
  bool broken;                                  // a translation of the model failed half-way
  std::vector<BrelanTranslateBase_ptr>* steps;  // the owned steps, in chain order
  BrelanNetworkAsync_ptr network;               // the compiled network the first step reads (owned), or null
};

namespace {

MarvoEnv_ptr env_of(BrelanReqan_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// The owned steps, the last first (each reads the destination of the one
// before), and the network the first reads.
void drop_steps(BrelanReqan_ptr self) {
  if (self->steps != nullptr) {
    for (auto it = self->steps->rbegin(); it != self->steps->rend(); ++it) BrelanTranslateBase_destroy(*it);
    delete self->steps;
    self->steps = nullptr;
  }
  if (self->network != nullptr) BrelanNetwork_destroy(BRELAN_NETWORK(self->network));
  self->network = nullptr;
}

void reqan_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanReqan_ptr>(object);
  if (self->translation != nullptr && self->for_bdd) {
    BrelanHreltlNoContinuous2Ltl_destroy(BRELAN_HRELTL_NO_CONTINUOUS2LTL(self->translation));
  } else if (self->translation != nullptr && (self->owns_steps || self->owns_composite)) {
    BrelanTranslateComp_destroy(reinterpret_cast<BrelanTranslateComp_ptr>(self->translation));
  }
  drop_steps(self);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

// The members of a set of properties, flattened, in set order.
std::vector<node_ptr> flattened(MarvoEnv_ptr env, Set_t props, Prop_ptr* first) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  std::vector<node_ptr> out;
  Set_Iterator_t it;
  SET_FOREACH(props, it) {
    auto* p = static_cast<Prop_ptr>(Set_GetMember(props, it));
    if (first != nullptr && *first == nullptr) *first = p;
    out.push_back(Compile_FlattenSexp(st, Prop_get_expr(p), Nil));
  }
  return out;
}

node_ptr conjunction(MarvoEnv_ptr env, const std::vector<node_ptr>& parts) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr c = ExprMgr_true(em);
  for (node_ptr p : parts) c = ExprMgr_and(em, c, p);
  return c;
}

// The chain of the model: hybrid to discrete (with the global clock for
// K-Zeno), asynchronous to synchronous, network to monolithic, with the
// SMT model of its end. Each step is kept as soon as it exists, so that a
// report midway leaves it to the destruction.
void build_chain(BrelanReqan_ptr self, const ReqanProxyRow& row) {
  MarvoEnv_ptr env = env_of(self);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // What a failed earlier attempt left goes first.
  drop_steps(self);
  {
    BrelanCompiler_ptr compiler = BrelanCompiler_create_from_hierarchy(
        env, false, BRELAN_HRC_NODE(HrcNode_recursive_copy(HRC_NODE(self->model))));
    teld::Owned<BrelanCompiler_destroy> guard(compiler);
    if (!BrelanCompiler_populate_symbol_table(compiler) || !BrelanCompiler_type_check(compiler)) {
      ErrorMgr_rpterr(errmgr, "Type System Violation detected\n");
    }
    BrelanCompiler_create_network(compiler);
    self->network = BrelanCompiler_get_network(compiler);
  }
  self->steps = new std::vector<BrelanTranslateBase_ptr>();
  const bool clock = row.kzeno_clock;
  teld::Owned<BrelanHyb2DiscOpt_destroy> h2d_opt(
      BrelanHyb2DiscOpt_create(1, false, clock, true, false, false, 0, 0, 0, true));
  auto* h2d = BRELAN_TRANSLATE_BASE(
      BrelanHyb2Disc_create(env, reinterpret_cast<BrelanNetworkHybridAsync_ptr>(self->network), h2d_opt.get()));
  self->steps->push_back(h2d);
  BrelanTranslateBase_translate(h2d);
  teld::Owned<BrelanAsync2SyncOpt_destroy> a2s_opt(BrelanAsync2SyncOpt_create(false, true));
  auto* a2s = BRELAN_TRANSLATE_BASE(BrelanAsync2Sync_create(
      BrelanTranslateBase_get_dst_env(h2d),
      static_cast<BrelanNetworkDiscAsync_ptr>(BrelanTranslateBase_get_dst_model(h2d)), a2s_opt.get()));
  self->steps->push_back(a2s);
  BrelanTranslateBase_translate(a2s);
  teld::Owned<BrelanNet2MonoOpt_destroy> n2m_opt(BrelanNet2MonoOpt_create(false));
  auto* n2m = BRELAN_TRANSLATE_BASE(BrelanNet2Mono_create(
      BrelanTranslateBase_get_dst_env(a2s), static_cast<BrelanNetwork_ptr>(BrelanTranslateBase_get_dst_model(a2s)),
      n2m_opt.get(), nullptr));
  self->steps->push_back(n2m);
  BrelanTranslateBase_translate(n2m);
  Olist_ptr list = Olist_create();
  for (BrelanTranslateBase_ptr s : *self->steps) Olist_append(list, s);
  self->translation = BRELAN_TRANSLATE_BASE(BrelanTranslateComp_create(list));
  Olist_destroy(list);
  self->owns_steps = true;
  if (BrelanTranslate_go_zolt(BrelanTranslateBase_get_dst_env(n2m), BrelanTranslateBase_get_dst_cmps(n2m),
                              static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(n2m))) != 0) {
    ErrorMgr_rpterr(errmgr, "The variables of the discretised model cannot be encoded.\n");
  }
}

void ensure_translation(BrelanReqan_ptr self, const ReqanProxyRow& row) {
  if (self->translation != nullptr) return;
  MarvoEnv_ptr env = env_of(self);
  // A failed attempt left the model's symbols declared: it cannot be redone.
  if (self->broken) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "The hybrid model could not be translated: nothing to check on.\n");
  }
  self->broken = true;
  struct Done {
    BrelanReqan_ptr self;
    ~Done() { self->broken = self->translation == nullptr; }
  } done{self};
  if (row.no_continuous) {
    if (self->model == nullptr) ErrorMgr_not_available(MarvoEnv_get_error_mgr(env), "the BDD engine without a model");
    self->translation = BRELAN_TRANSLATE_BASE(BrelanHreltlNoContinuous2Ltl_create(env, self->model));
    self->for_bdd = true;
    return;
  }
  if (self->model == nullptr) {
    BrelanTranslateComp_ptr stored = BrelanTranslate_get_src2mono(env);
    if (stored == nullptr) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "There is no hybrid model to check the requirements on.\n");
    }
    self->translation = BRELAN_TRANSLATE_BASE(stored);
    self->owns_composite = true;
    return;
  }
  build_chain(self, row);
}

Prop_ptr run(BrelanReqan_ptr self, node_ptr formula, PropType kind, const ReqanProxyRow& row,
             const ReqanProblem& problem) {
  MarvoEnv_ptr env = env_of(self);
  // An engine the analysis does not run is the caller's fault.
  if (!row.hybrid) error_unreachable_code();
  const int algorithm = row.wrapper;
  teld::Owned<BrelanProp_destroy> prop(BrelanProp_create_partial(env, formula, kind));
  // The first check fixed the translation; an engine that cannot run on
  // it fails the check.
  if (self->for_bdd != row.no_continuous) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "The hybrid model was translated for %s: the %s engine cannot check on it.\n",
                          self->for_bdd ? "the BDD engine" : "the SMT engines", self->for_bdd ? "SMT" : "BDD");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  if (self->for_bdd && !self->bdd_encoded) {
    BrelanTranslateBase_ptr t = self->translation;
    BrelanTranslateBase_trans_prop(t, PROP(prop.get()));
    if (BrelanTranslate_go_zolt(BrelanTranslateBase_get_dst_env(t), BrelanTranslateBase_get_dst_cmps(t),
                                static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(t))) != 0) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "The variables of the hybrid model cannot be encoded.\n");
    }
    self->bdd_encoded = true;
  }
  BrelanHreltlWrapAlgOpts o;
  BrelanHreltlWrapAlgOpts_init(&o);
  o.bound = problem.bound;
  o.second_bound = o.bound;
  teld::Owned<BrelanHreltlWrap_destroy> wrapper(BrelanHreltlWrap_create(self->translation, 1, algorithm, &o));
  // An engine that failed leaves the property unchecked, which would read
  // as a bound reached or an unknown answer: the check fails instead.
  if (BrelanMcWrapper_call_mc(BRELAN_MC_WRAPPER(wrapper.get()), PROP(prop.get())) != 0) {
    ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env), "Error: the hybrid engine could not check the property\n");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  if (algorithm != BRELAN_HRELTL_WRAP_KZENO || Prop_get_status(PROP(prop.get())) != Prop_Unchecked) {
    return PROP(prop.release());
  }
  // K-Zeno counts a step of time when the clock has moved past the factor
  // (1) since the last one: on a model whose delays are longer K grows
  // with every unit of delay, each K costs IC3 frames, and a liveness that
  // holds ends at the frame bound. A second check then takes the largest
  // of 1, the model's constants and the delays after which its invariants
  // and guards reach their thresholds (bound kind 2), or of 1 and the
  // constants alone (kind 1) when a rate is a quotient the delays cannot
  // read: any positive factor is sound, and one of the model's time scale
  // keeps K small. It comes second because its counterexamples are longer
  // (their loops must let more time pass), and quiet: the first check has
  // said what there was to say about the model.
  teld::Owned<BrelanProp_destroy> scaled(BrelanProp_create_partial(env, formula, kind));
  {
    StreamRedirect quiet(MarvoEnv_get_stream_mgr(env), StreamSide::Error, nullptr);
    // A second check that fails leaves the first one's answer.
    for (int bound_kind : {2, 1}) {
      o.factor = bound_kind;
      wrapper.reset();
      wrapper.reset(BrelanHreltlWrap_create(self->translation, 1, algorithm, &o));
      if (BrelanMcWrapper_call_mc(BRELAN_MC_WRAPPER(wrapper.get()), PROP(scaled.get())) == 0) break;
    }
  }
  if (Prop_get_status(PROP(scaled.get())) == Prop_Unchecked) return PROP(prop.release());
  return PROP(scaled.release());
}

PropType kind_of(Prop_ptr p) { return p != nullptr ? Prop_get_type(p) : Prop_HybridLtl; }

// One message per status; 5 is an error, other statuses a fault.
int show(BrelanReqan_ptr self, Prop_ptr prop, const char* name, const char* unknown, const char* holds,
         const char* fails, const char* trace_word) {
  MarvoEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  int result = 0;
  switch (static_cast<int>(Prop_get_status(prop))) {
    case Prop_Unchecked:
      StreamMgr_print_output(streams, "%s", unknown);
      break;
    case Prop_True:
      StreamMgr_print_output(streams, "%s", holds);
      break;
    case Prop_False:
      StreamMgr_print_output(streams, "%s", fails);
      if (trace_word != nullptr) {
        if (opt_counter_examples(MarvoEnv_get_opts_handler(env))) {
          StreamMgr_print_output(streams, " and trace %d is a %s\n", Prop_get_trace(prop), trace_word);
        } else {
          StreamMgr_print_output(streams, ".\n");
        }
      }
      break;
    case 5:
      StreamMgr_print_error(streams, "Brelan ReqAn: an error occurred\n");
      result = 1;
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s: %s\n", name, "impossible status");
  }
  StreamMgr_flush_streams(streams);
  return result;
}

}  // namespace

BrelanReqan_ptr BrelanReqan_create(MarvoEnv_ptr env, BrelanHrcNode_ptr model, int language) {
  auto* self = new BrelanReqan_TAG{};
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = reqan_finalize;
  self->model = model;
  self->translation = nullptr;
  self->language = language;
  self->owns_steps = false;
  self->owns_composite = false;
  self->for_bdd = false;
  self->bdd_encoded = false;
  self->broken = false;
  self->steps = nullptr;
  self->network = nullptr;
  return self;
}

void BrelanReqan_destroy(BrelanReqan_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Prop_ptr BrelanReqan_check_consistency(BrelanReqan_ptr self, Set_t requirements, const ReqanProxyRow& row,
                                       const ReqanProblem& problem) {
  MarvoEnv_ptr env = env_of(self);
  // The translation declares the model's symbols: it comes first.
  ensure_translation(self, row);
  Prop_ptr first = nullptr;
  node_ptr c = conjunction(env, flattened(env, requirements, &first));
  return run(self, ExprMgr_not(MarvoEnv_get_expr_mgr(env), c), kind_of(first), row, problem);
}

Prop_ptr BrelanReqan_check_possibility(BrelanReqan_ptr self, Set_t requirements, Prop_ptr scenario,
                                       const ReqanProxyRow& row, const ReqanProblem& problem) {
  MarvoEnv_ptr env = env_of(self);
  // The translation declares the model's symbols: it comes first.
  ensure_translation(self, row);
  std::vector<node_ptr> parts = flattened(env, requirements, nullptr);
  parts.push_back(Compile_FlattenSexp(MarvoEnv_get_symb_table(env), Prop_get_expr(scenario), Nil));
  return run(self, ExprMgr_not(MarvoEnv_get_expr_mgr(env), conjunction(env, parts)), kind_of(scenario), row, problem);
}

Prop_ptr BrelanReqan_check_assertion(BrelanReqan_ptr self, Set_t requirements, Prop_ptr assertion,
                                     const ReqanProxyRow& row, const ReqanProblem& problem) {
  MarvoEnv_ptr env = env_of(self);
  // The translation declares the model's symbols: it comes first.
  ensure_translation(self, row);
  node_ptr c = conjunction(env, flattened(env, requirements, nullptr));
  node_ptr a = Compile_FlattenSexp(MarvoEnv_get_symb_table(env), Prop_get_expr(assertion), Nil);
  return run(self, ExprMgr_implies(MarvoEnv_get_expr_mgr(env), c, a), kind_of(assertion), row, problem);
}

int BrelanReqan_show_consistency_result(BrelanReqan_ptr self, Prop_ptr prop) {
  return show(self, prop, __func__, "Brelan ReqAn: could not find if requisites are consistent or not\n",
              "Brelan ReqAn: given requisites are NOT consistent\n", "Brelan ReqAn: given requisites are consistent\n",
              nullptr);
}

int BrelanReqan_show_possibility_result(BrelanReqan_ptr self, Prop_ptr prop) {
  return show(self, prop, __func__, "Brelan ReqAn: cannot say if possibility exists\n",
              "Brelan ReqAn: possibility does not exist\n", "Brelan ReqAn: possibility exists", "witness");
}

int BrelanReqan_show_assertion_result(BrelanReqan_ptr self, Prop_ptr prop) {
  return show(self, prop, __func__, "Brelan ReqAn: cannot say if assertion holds\n", "Brelan ReqAn: assertion holds\n",
              "Brelan ReqAn: assertion does not hold", "ctx");
}
