// The hybrid-to-discrete translation: its record, the translation of the
// properties under the two time semantics, and the refusals of what the
// discretisation cannot build (the network itself is translated in
// BrelanHyb2DiscNet.cpp).
#include "hybrid/core/translate/BrelanHyb2Disc.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/translate/BrelanHyb2Disc_private.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// The base stores the options under their general type; the cast holds because
// BrelanHyb2Disc_create accepts only this kind of options.
BrelanHyb2DiscOpt_ptr hyb2disc_opt(BrelanTranslateBase_ptr self) { return BRELAN_HYB2DISC_OPT(self->options); }

// The encodings belong to this record and not to the base, so they are destroyed here before the
// base is taken down.
void hyb2disc_finalize(Object_ptr object, void*) {
  BrelanHyb2Disc_ptr self = BRELAN_HYB2DISC(object);
  if (self->menc != nullptr) brelan_utils_destroy_all_enc(self->menc);
  brelan_translate_base_deinit(BRELAN_TRANSLATE_BASE(self));
  delete self;
}

// Answers from the option alone. Since brelan_hyb2disc_translate reports an error when the option
// is on, a translation that built its network ran with it off.
bool hyb2disc_is_dst_abstract(BrelanTranslateBase_ptr self) {
  return BrelanHyb2DiscOpt_is_use_rel_abs(hyb2disc_opt(self));
}

void hyb2disc_print_prop(BrelanTranslateBase_ptr self, Prop_ptr prop) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->src_env);
  Prop_print(prop, StreamMgr_get_error_ostream(streams),
             get_prop_print_method(MarvoEnv_get_opts_handler(self->src_env)));
}

// Looks in the map first, so translating a property twice yields the same object. The reports on
// unsupported properties do not return, which is why the property is printed before them.
Prop_ptr hyb2disc_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr prop) {
  Prop_ptr known = BrelanTranslateMap_get_dst_prop(self->map, prop);
  if (known != nullptr) return known;
  const int mode = BrelanHyb2DiscOpt_get_untime_mode(hyb2disc_opt(self));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->src_env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(self->src_env);
  const PropType type = Prop_get_type(prop);
  // Mode 1 is global time, where all processes take timed steps together. In the local-time mode
  // clocks may disagree along a path, so LTL is refused there.
  if (type == Prop_Ltl && mode != 1) {
    StreamMgr_print_error(streams,
                          "\nLTL properties are not supported when using the local-time semantic.\n"
                          "The property that cannot be translated is:\n");
    hyb2disc_print_prop(self, prop);
    ErrorMgr_rpterr(errors, "Unhandled property type\n");
  }
  if (type != Prop_Ltl && type != Prop_Invar) {
    StreamMgr_print_error(streams,
                          "\nThe following property is not currently supported by the discretization process: \n");
    hyb2disc_print_prop(self, prop);
    StreamMgr_print_error(streams,
                          "\nRecall that the tool currently handles INVARPSEC  and LTLSPEC properties (the latter "
                          "only with global-time semantic.\n");
    ErrorMgr_rpterr(errors, "Unhandled property type\n");
  }
  Prop_ptr translated;
  if (type == Prop_Invar && mode == 2) {
    // Under local times a state of the discrete network is a state of the
    // hybrid one only where all clocks agree.
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->dst_env);
    // The name must match the define that declare_clocks adds to the destination in mode 2, which
    // equates the clocks of consecutive processes.
    node_ptr sync_state = NodeMgr_find_node(
        nodes, ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(self->dst_env), "_sync_state_")),
        Nil);
    node_ptr formula = E2E_port_node(self->src_env, self->dst_env, Prop_get_expr(prop));
    // With clocks at 3 and 5 the premise is false, so the state cannot violate the translated
    // invariant; with both at 5 the original formula decides.
    translated = Prop_create_partial(self->dst_env, NodeMgr_find_node(nodes, IMPLIES, sync_state, formula), Prop_Invar);
    // This property is built from an expression instead of being copied, so its name has to be
    // carried over separately.
    node_ptr name = Prop_get_name(prop);
    if (name != Nil) Prop_set_name(translated, E2E_port_node(self->src_env, self->dst_env, name));
  } else {
    translated = brelan_env_utils_copy_prop(self->src_env, self->dst_env, prop);
  }
  // Both branches are recorded, which is what lets the lookup at the top find the property next
  // time.
  BrelanTranslateMap_add_prop_bijection(self->map, prop, translated);
  return translated;
}

}  // namespace

BrelanHyb2Disc_ptr BrelanHyb2Disc_create(MarvoEnv_ptr src_env, BrelanNetworkHybridAsync_ptr network,
                                         BrelanHyb2DiscOpt_ptr options) {
  BrelanHyb2Disc_ptr self = new BrelanHyb2Disc_TAG();
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  brelan_translate_base_init(base, src_env, network, BRELAN_TRANSLATE_OPT(options), true);
  OBJECT(self)->finalize = hyb2disc_finalize;
  base->translate = brelan_hyb2disc_translate;
  base->trans_prop = hyb2disc_trans_prop;
  base->is_dst_abstract = hyb2disc_is_dst_abstract;
  // Built over the source symbol table and needed before translating, because check_dynamics
  // passes it to the dynamics handlers.
  self->menc = brelan_utils_create_all_enc(MarvoEnv_get_symb_table(src_env), false, false, false, nullptr);
  return self;
}

void BrelanHyb2Disc_destroy(BrelanHyb2Disc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BrelanNetworkHybridAsync_ptr BrelanHyb2Disc_get_src_net(BrelanHyb2Disc_ptr self) {
  return static_cast<BrelanNetworkHybridAsync_ptr>(BRELAN_TRANSLATE_BASE(self)->src_model);
}

// The encodings remain owned by the translation and die with it; the caller must not destroy them.
ZoltEnc_ptr BrelanHyb2Disc_get_menc(BrelanHyb2Disc_ptr self) { return self->menc; }

// Set while the flows are discretised, so the answer is meaningful only after the translation has
// run.
bool BrelanHyb2Disc_has_polynomial_flows(BrelanHyb2Disc_ptr self) { return self->polynomial; }
