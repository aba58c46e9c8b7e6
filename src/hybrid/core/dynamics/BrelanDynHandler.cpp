// The dynamics handler: the guessed kinds of the flows and the modes, built
// directly for linear hybrid automata or enumerated by all-SMT over flags
// that stand for the flow conditions.
#include "hybrid/core/dynamics/BrelanDynHandler.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "hybrid/core/dynamics/brelan_dyn_utils.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_flags_utils.h"

namespace {

struct Mode {
  node_ptr condition;
  BrelanDynSys_ptr sys;
};

}  // namespace

struct BrelanDynHandler_TAG {
  EnvObject_TAG parent;
  // The translation's encoder (borrowed).
  ZoltEnc_ptr encoder;
  // The time elapsed in one continuous step (borrowed).
  node_ptr independent_var;
  // The continuous variables of the automaton (own copy).
  Set_t continuous_vars;
  // The flows, flattened with their defines expanded.
  node_ptr flow;
  node_ptr explicit_flow;
  // The invariant handed to every system (borrowed).
  node_ptr invariant;
  // The guessed kinds, and whether they describe the flows exactly.
  Set_t dynamics;
  bool accurate;
  // The process named in the errors, or Nil.
  node_ptr process;
  // The modes, in the order they were built; the handler owns the systems.
  std::vector<Mode> modes;
};

namespace {

MarvoEnv_ptr handler_env_of(BrelanDynHandler_ptr self) { return ENV_OBJ_GET_ENV(self); }
ExprMgr_ptr handler_exprs_of(BrelanDynHandler_ptr self) { return MarvoEnv_get_expr_mgr(handler_env_of(self)); }

Set_Element_t kind_element(int kind) { return reinterpret_cast<Set_Element_t>(static_cast<intptr_t>(kind)); }

// A system under construction: destroyed unless it joins the modes.
struct SysHeld {
  BrelanDynSys_ptr sys;
  ~SysHeld() {
    if (sys != nullptr) BrelanDynSys_destroy(sys);
  }
};

BrelanDynSys_ptr new_sys(BrelanDynHandler_ptr self) {
  BrelanDynSys_ptr sys = BrelanDynSys_create(handler_env_of(self), self->encoder, self->invariant,
                                             self->continuous_vars, self->independent_var);
  BrelanDynSys_set_process(sys, self->process);
  return sys;
}

// The leaves of the conjunction tree of expr, left first.
std::vector<node_ptr> conjuncts_of(node_ptr expr) {
  std::vector<node_ptr> out;
  BrelanExprIter_ptr it = BrelanExprIter_create(expr);
  for (; !BrelanExprIter_is_empty(it); BrelanExprIter_next(it)) out.push_back(BrelanExprIter_get_expr(it));
  BrelanExprIter_destroy(it);
  return out;
}

void add_conjuncts(BrelanDynSys_ptr sys, node_ptr expr, bool is_explicit) {
  for (node_ptr c : conjuncts_of(expr)) {
    if (node_get_type(c) != TRUE) BrelanDynSys_add_dynamic(sys, c, is_explicit);
  }
}

[[noreturn]] void disjunction_refused(BrelanDynHandler_ptr self) {
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(handler_env_of(self)),
                  "A disjunction of flow constraints has no modes: write it as implications.\n");
}

void free_modes(BrelanDynHandler_ptr self) {
  for (const Mode& m : self->modes) BrelanDynSys_destroy(m.sys);
  self->modes.clear();
}

// The modes of a linear hybrid automaton from one expression. The
// conjuncts under one condition join the last mode of that condition
// (each is discretised on its own, so the mode's relation is their
// conjunction): one mode per FLOW line would repeat the frame of every
// continuous variable once per line. A conjunct that gives a variable of
// that mode a second rate starts a mode of its own, as it always did.
void lha_modes(BrelanDynHandler_ptr self, node_ptr expr, bool is_explicit) {
  std::unordered_map<node_ptr, std::size_t> last;  // condition -> index in modes
  for (node_ptr c : conjuncts_of(expr)) {
    const int kind = node_get_type(c);
    if (kind == TRUE) continue;
    if (kind == OR) disjunction_refused(self);
    node_ptr condition = kind == IMPLIES ? car(c) : ExprMgr_true(handler_exprs_of(self));
    std::vector<node_ptr> parts;
    if (kind == IMPLIES) {
      for (node_ptr p : conjuncts_of(cdr(c))) {
        if (node_get_type(p) != TRUE) parts.push_back(p);
      }
    } else {
      parts.push_back(c);
    }
    auto found = last.find(condition);
    BrelanDynSys_ptr joined = found == last.end() ? nullptr : self->modes[found->second].sys;
    for (node_ptr p : parts) {
      if (joined != nullptr && BrelanDynSys_would_repeat(joined, p, is_explicit)) joined = nullptr;
    }
    if (joined != nullptr) {
      for (node_ptr p : parts) BrelanDynSys_add_dynamic(joined, p, is_explicit);
      continue;
    }
    SysHeld held{new_sys(self)};
    for (node_ptr p : parts) BrelanDynSys_add_dynamic(held.sys, p, is_explicit);
    last[condition] = self->modes.size();
    self->modes.push_back({condition, held.sys});
    held.sys = nullptr;
  }
}

// One condition of the flows with the parts it guards.
struct Guarded {
  node_ptr condition;
  node_ptr flow;
  node_ptr explicit_flow;
  node_ptr flag;
};

void factorise(BrelanDynHandler_ptr self, node_ptr expr, bool is_explicit, std::vector<Guarded>* table) {
  ExprMgr_ptr mgr = handler_exprs_of(self);
  for (node_ptr c : conjuncts_of(expr)) {
    const int kind = node_get_type(c);
    if (kind == OR) disjunction_refused(self);
    node_ptr condition = kind == IMPLIES ? car(c) : ExprMgr_true(mgr);
    node_ptr part = kind == IMPLIES ? cdr(c) : c;
    Guarded* entry = nullptr;
    for (Guarded& g : *table) {
      if (g.condition == condition) entry = &g;
    }
    if (entry == nullptr) {
      table->push_back({condition, ExprMgr_true(mgr), ExprMgr_true(mgr), Nil});
      entry = &table->back();
    }
    node_ptr& target = is_explicit ? entry->explicit_flow : entry->flow;
    target = ExprMgr_and(mgr, target, part);
  }
}

// The flags' layer in the table and the encodings for the enumeration,
// taken out of all of them (last committed first) on every way out.
class FlagLayer {
 public:
  explicit FlagLayer(ZoltEnc_ptr encoder)
      : encoder_(encoder),
        bdd_(ZoltEnc_get_bdd_enc(encoder)),
        bool_(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_))),
        st_(BaseEnc_get_symb_table(BASE_ENC(encoder))),
        layer_(SymbTable_create_layer(st_, nullptr, SYMB_LAYER_POS_BOTTOM)),
        name_(SymbLayer_get_name(layer_)) {}
  void commit() {
    BaseEnc_commit_layer(BASE_ENC(bool_), name_.c_str());
    committed_ = 1;
    BaseEnc_commit_layer(BASE_ENC(bdd_), name_.c_str());
    committed_ = 2;
    BaseEnc_commit_layer(BASE_ENC(encoder_), name_.c_str());
    committed_ = 3;
  }
  ~FlagLayer() {
    ZoltEnc_reset_assertions(encoder_);
    if (committed_ >= 3) BaseEnc_remove_layer(BASE_ENC(encoder_), name_.c_str());
    if (committed_ >= 2) BaseEnc_remove_layer(BASE_ENC(bdd_), name_.c_str());
    if (committed_ >= 1) BaseEnc_remove_layer(BASE_ENC(bool_), name_.c_str());
    SymbTable_remove_layer(st_, layer_);
  }
  FlagLayer(const FlagLayer&) = delete;
  FlagLayer& operator=(const FlagLayer&) = delete;
  SymbTable_ptr table() const { return st_; }
  SymbLayer_ptr layer() const { return layer_; }

 private:
  ZoltEnc_ptr encoder_;
  BddEnc_ptr bdd_;
  BoolEnc_ptr bool_;
  SymbTable_ptr st_;
  SymbLayer_ptr layer_;
  std::string name_;
  // How many of the encodings hold the layer.
  int committed_ = 0;
};

struct Enumeration {
  BrelanDynHandler_ptr self;
  const std::vector<Guarded>* table;
};

// One mode: the combination of the conditions that the flags' values
// give, with the flows of the conditions that hold.
void add_mode(BrelanDynHandler_ptr self, const std::vector<Guarded>& table, const std::vector<int>& values) {
  ExprMgr_ptr mgr = handler_exprs_of(self);
  SysHeld held{new_sys(self)};
  node_ptr condition = ExprMgr_true(mgr);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Guarded& g = table[i];
    if (values[i] == 0) {
      condition = ExprMgr_and(mgr, condition, ExprMgr_not(mgr, g.condition));
      continue;
    }
    condition = ExprMgr_and(mgr, condition, g.condition);
    if (node_get_type(g.flow) != TRUE) add_conjuncts(held.sys, g.flow, false);
    if (node_get_type(g.explicit_flow) != TRUE) add_conjuncts(held.sys, g.explicit_flow, true);
  }
  self->modes.push_back({condition, held.sys});
  held.sys = nullptr;
}

// Every completion of values (-1: not given) into a mode.
void add_completions(BrelanDynHandler_ptr self, const std::vector<Guarded>& table, std::vector<int>* values,
                     std::size_t from) {
  for (std::size_t i = from; i < values->size(); ++i) {
    if ((*values)[i] != -1) continue;
    for (int v : {1, 0}) {
      (*values)[i] = v;
      add_completions(self, table, values, i + 1);
    }
    (*values)[i] = -1;
    return;
  }
  add_mode(self, table, *values);
}

// One model of the flags. The solver gives the literals it needs: a flag
// it leaves out may take either value, and each completion is a mode of
// its own (a mode stands for one combination of the conditions).
int mode_of_model(NodeList_ptr model, void* data) {
  auto* e = static_cast<Enumeration*>(data);
  std::vector<int> values(e->table->size(), -1);
  ListIter it;
  NODE_LIST_FOREACH(model, it) {
    auto literal = static_cast<node_ptr>(NodeList_get_elem_at(model, it));
    const bool negated = node_get_type(literal) == NOT;
    node_ptr flag = negated ? car(literal) : literal;
    for (std::size_t i = 0; i < e->table->size(); ++i) {
      if ((*e->table)[i].flag == flag) values[i] = negated ? 0 : 1;
    }
  }
  add_completions(e->self, *e->table, &values, 0);
  return 1;
}

void guess(BrelanDynHandler_ptr self) {
  MarvoEnv_ptr env = handler_env_of(self);
  ExprMgr_ptr mgr = handler_exprs_of(self);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  self->accurate = true;
  Set_ReleaseSet(self->dynamics);
  self->dynamics = Set_MakeEmpty();
  if (ExprMgr_is_true(mgr, self->flow) && ExprMgr_is_true(mgr, self->explicit_flow)) {
    self->dynamics = Set_AddMember(self->dynamics, kind_element(BRELAN_DYN_CONSTANT_RATE));
  } else {
    for (bool is_explicit : {false, true}) {
      Set_t kinds = brelan_dyn_utils_guess_expr_dynamics(env, mgr, st, is_explicit ? self->explicit_flow : self->flow,
                                                         is_explicit, &self->accurate);
      self->dynamics = Set_Union(self->dynamics, kinds);
      Set_ReleaseSet(kinds);
    }
  }
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_error(streams, "Found dynamics:\n");
    Set_Iterator_t it;
    SET_FOREACH(self->dynamics, it) {
      StreamMgr_print_error(streams, "%d\n",
                            static_cast<int>(reinterpret_cast<intptr_t>(Set_GetMember(self->dynamics, it))));
    }
  }
}

void handler_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanDynHandler_ptr>(object);
  free_modes(self);
  Set_ReleaseSet(self->continuous_vars);
  Set_ReleaseSet(self->dynamics);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

}  // namespace

BrelanDynHandler_ptr BrelanDynHandler_create(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr flow,
                                             node_ptr explicit_flow, node_ptr invariant, Set_t continuous_vars,
                                             node_ptr independent_var) {
  auto* self = new BrelanDynHandler_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = handler_finalize;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  self->encoder = encoder;
  self->independent_var = independent_var;
  self->continuous_vars = Set_Copy(continuous_vars);
  self->flow = Compile_FlattenSexpExpandDefine(st, flow, Nil);
  self->explicit_flow = Compile_FlattenSexpExpandDefine(st, explicit_flow, Nil);
  self->invariant = invariant;
  self->dynamics = Set_MakeEmpty();
  self->accurate = true;
  self->process = Nil;
  return self;
}

void BrelanDynHandler_destroy(BrelanDynHandler_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void BrelanDynHandler_set_process(BrelanDynHandler_ptr self, node_ptr process) { self->process = process; }

Set_t BrelanDynHandler_get_dynamics(BrelanDynHandler_ptr self) {
  guess(self);
  return self->dynamics;
}

bool BrelanDynHandler_is_dynamic_accurate(BrelanDynHandler_ptr self) { return self->accurate; }

bool BrelanDynHandler_is_dynamic_lha(BrelanDynHandler_ptr self) {
  Set_t kinds = BrelanDynHandler_get_dynamics(self);
  if (!self->accurate) return false;
  Set_Iterator_t it;
  SET_FOREACH(kinds, it) {
    const auto k = static_cast<int>(reinterpret_cast<intptr_t>(Set_GetMember(kinds, it)));
    if (k != BRELAN_DYN_CONSTANT_RATE && k != BRELAN_DYN_LINEAR_SOLUTION) return false;
  }
  return !Set_IsEmpty(kinds);
}

void BrelanDynHandler_enumerate_modes(BrelanDynHandler_ptr self) {
  MarvoEnv_ptr env = handler_env_of(self);
  ExprMgr_ptr mgr = handler_exprs_of(self);
  std::vector<Guarded> table;
  factorise(self, self->flow, false, &table);
  factorise(self, self->explicit_flow, true, &table);
  FlagLayer flags(self->encoder);
  Set_t flag_set = Set_MakeEmpty();
  struct SetHeld {
    Set_t* set;
    ~SetHeld() { Set_ReleaseSet(*set); }
  } set_held{&flag_set};
  for (Guarded& g : table) {
    g.flag = brelan_flags_utils_declare_flag_with_name(flags.table(), flags.layer(), "FLAG", VAR);
    flag_set = Set_AddMember(flag_set, g.flag);
  }
  flags.commit();
  ZoltEnc_reset_assertions(self->encoder);
  for (const Guarded& g : table) ZoltEnc_assert_expr(self->encoder, ExprMgr_iff(mgr, g.flag, g.condition));
  free_modes(self);
  // A part of the modes would be a wrong model of the flows: an
  // enumeration that stops leaves none.
  struct ModesKept {
    BrelanDynHandler_ptr self;
    bool kept = false;
    ~ModesKept() {
      if (!kept) free_modes(self);
    }
  } modes{self};
  Enumeration e{self, &table};
  const int found = Zolt_untimed_all_sat(self->encoder, flag_set, mode_of_model, &e);
  if (found < 0) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "The enumeration of the modes of the flows failed.\n");
  }
  modes.kept = true;
}

void BrelanDynHandler_build_flow_expr(BrelanDynHandler_ptr self) {
  MarvoEnv_ptr env = handler_env_of(self);
  if (BrelanDynHandler_is_dynamic_lha(self)) {
    free_modes(self);
    lha_modes(self, self->flow, false);
    lha_modes(self, self->explicit_flow, true);
  } else {
    BrelanDynHandler_enumerate_modes(self);
  }
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_error(streams, "DynHandler print nodes:\n");
    for (const Mode& m : self->modes) {
      BrelanDynSys_print(m.sys, MarvoEnv_get_wff_printer(env), StreamMgr_get_error_stream(streams));
    }
  }
}

BrelanDynHandlerIter BrelanDynHandlerIter_get_first(BrelanDynHandler_ptr self) { return {self, 0}; }
bool BrelanDynHandlerIter_is_end(BrelanDynHandlerIter iter) { return iter.index >= iter.handler->modes.size(); }
void BrelanDynHandlerIter_get_next(BrelanDynHandlerIter* iter) { ++iter->index; }
node_ptr BrelanDynHandlerIter_get_disc_expr(BrelanDynHandlerIter iter) {
  return iter.handler->modes[iter.index].condition;
}
BrelanDynSys_ptr BrelanDynHandlerIter_get_dyn_sys(BrelanDynHandlerIter iter) {
  return iter.handler->modes[iter.index].sys;
}
