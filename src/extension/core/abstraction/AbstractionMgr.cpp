// The abstraction manager: its abstract environment (sharing the concrete
// one's error manager, streams and logger), the declaration of predicate
// and mirror variables layer by layer, and making and unmaking the
// abstract machines there.
#include "extension/core/abstraction/AbstractionMgr.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/wff.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/compile/TavoxCompile.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/zoltrixPkg.h"

// Keeps an abstraction as two maps, from concrete predicates and from concrete variables or bits
// to variables declared in a second, abstract environment. Adding an entry declares its variable
// in the current model layer. Making commits that layer to the encodings, runs the engine the
// input mask selects and installs the machines the output mask asks for; unmaking removes them and
// opens another layer. The maps outlive unmaking, so a later making covers old and new entries
// together. The concrete environment must outlive the manager, which borrows its error manager,
// streams and logger.
struct AbstractionMgr_TAG {
  uint32_t input_mask;     // 1 from the concrete BDD machine, 2 from the scalar one
  uint32_t output_mask;    // bit 1 BDD, bit 2 scalar, bit 4 boolean abstract machine
  MarvoEnv_ptr concrete;   // the concrete environment (not owned)
  uint32_t layer_counter;  // model layers created so far, numbering their names
  SymbLayer_ptr layer;     // where new variables are declared; null while made
  MarvoEnv_ptr abstract;   // the abstract environment (owned)
  BiMap_ptr preds;         // concrete predicate -> abstract boolean variable
  BiMap_ptr mirrors;       // concrete variable or bit -> abstract counterpart
  hash_ptr cache;          // concrete expression -> abstract expression; null until used
  bool made;               // whether the abstract machines exist
};

namespace {

constexpr const char* kPredPrefix = "_____a_p_";
// What the abstract environment takes from the concrete one and never owns.
constexpr const char* kSharedKeys[] = {ENV_ERROR_MANAGER, ENV_STREAM_MANAGER, ENV_LOGGER};

// Puts the process-wide build-state record back however the scope is left.
class CmpsGuard {
 public:
  explicit CmpsGuard(cmp_struct_ptr current) : held_(cmps) { cmps = current; }
  ~CmpsGuard() { cmps = held_; }
  CmpsGuard(const CmpsGuard&) = delete;
  CmpsGuard& operator=(const CmpsGuard&) = delete;

 private:
  cmp_struct_ptr held_;
};

// Raises the report on the concrete environment's error manager, so control leaves for the
// caller's protected region. The text is an argument and not the format, so a percent sign in it
// prints as it is.
[[noreturn]] void refuse(AbstractionMgr_ptr self, const char* text) {
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(self->concrete), "%s", text);
}

// Needed whenever a predicate or mirror is added: the cached expressions were computed over the
// smaller set and cannot mention the new variable. The null pointer makes the next insertion start
// a new table and lets this be called twice.
void drop_cache(AbstractionMgr_ptr self) {
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = nullptr;
}

// Opens the layer for the variables added from now on. The counter only grows, so names do not
// repeat: the first layer is model00, the one opened after the first unmaking or failed making is
// model01. Joining the model class is what lets model_variables find them all again.
void new_model_layer(AbstractionMgr_ptr self) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(self->abstract);
  char name[32];
  std::snprintf(name, sizeof(name), "model%02u", self->layer_counter);
  self->layer = SymbTable_create_layer(st, name, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, SymbLayer_get_name(self->layer), ABSTRACTION_MODEL_CLASS);
  SymbTable_set_default_layers_class_name(st, ABSTRACTION_MODEL_CLASS);
  ++self->layer_counter;
}

// The borrowed managers are stored before the packages start, so that these find them in place.
// Options are not borrowed: the abstract environment has its own handler, and the ordering
// settings below are set in and read from that one.
void start_abstract_environment(AbstractionMgr_ptr self) {
  MarvoEnv_ptr a = self->abstract;
  init_string(a);
  for (const char* key : kSharedKeys) MarvoEnv_set_value(a, key, MarvoEnv_get_value(self->concrete, key));
  Opt_Pkg_init(a);
  node_pkg_init(a);
  WordNumber_init(a);
  Zoltrix_init_opt(a);
  WffPkg_init(a);
  Compile_init(a);
  TavoxCompilePkg_init(a);
  Dd_init(a);
  TracePkg_init(a);
  Enc_init_bool_encoding(a);
  Enc_init_be_encoding(a);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(a);
  set_bdd_static_order_heuristics(opts, 0);
  Enc_init_bdd_encoding(a, get_input_order_file(opts));
  Zolt_init_zolt_encoding(a);
}

// The encodings go first, because they are built on the symbol tables and decision diagrams that
// Compile_quit and Dd_quit take down; the strings and the environment itself go last.
void stop_abstract_environment(MarvoEnv_ptr a) {
  Zolt_quit_encodings(a);
  Enc_quit_encodings(a);
  TracePkg_quit(a);
  WffPkg_quit(a);
  TavoxCompilePkg_quit(a);
  Compile_quit(a);
  Dd_quit(a);
  WordNumber_quit(a);
  node_pkg_quit(a);
  Opt_Pkg_deinit(a);
  // The shared managers are the concrete environment's to destroy.
  for (const char* key : kSharedKeys) MarvoEnv_remove_value(a, key);
  quit_string(a);
  MarvoEnv_destroy(a);
}

// Takes away and destroys whatever abstract machine is installed.
void remove_outputs(AbstractionMgr_ptr self) {
  // Asks the environment what is installed instead of reading the output mask, since the mask can
  // be changed after making and a failed engine may have installed nothing. A step whose entry is
  // absent is skipped.
  MarvoEnv_ptr a = self->abstract;
  if (MarvoEnv_has_value(a, ENV_BOOL_FSM)) BoolSexpFsm_destroy(BOOL_SEXP_FSM(MarvoEnv_remove_value(a, ENV_BOOL_FSM)));
  if (MarvoEnv_has_value(a, ENV_SEXP_FSM)) SexpFsm_destroy(SEXP_FSM(MarvoEnv_remove_value(a, ENV_SEXP_FSM)));
  // install_outputs starts the flattener along with the hierarchy, so the hierarchy's presence
  // tells that the flattener has to be stopped too.
  if (MarvoEnv_has_value(a, ENV_FLAT_HIERARCHY)) {
    FlatHierarchy_destroy(static_cast<FlatHierarchy_ptr>(MarvoEnv_remove_value(a, ENV_FLAT_HIERARCHY)));
    CompileFlatten_quit_flattener(a);
  }
  if (MarvoEnv_has_value(a, ENV_BDD_FSM)) BddFsm_destroy(BDD_FSM(MarvoEnv_remove_value(a, ENV_BDD_FSM)));
}

void add_predicate(AbstractionMgr_ptr self, node_ptr predicate, const char* name, bool input) {
  // Tested first because self->layer is null while the abstraction is made, leaving nothing to
  // declare the variable in.
  if (self->made) refuse(self, "No predicate can be added while the abstraction is made\n");
  // A known predicate keeps the variable, name and kind of its first addition; the name given now
  // is not even checked.
  if (BiMap_domain_contains(self->preds, predicate)) return;
  SymbTable_ptr st = MarvoEnv_get_symb_table(self->abstract);
  node_ptr symbol = abstraction_make_fresh_symbol(st, name);
  // The engines declare the predicate variables beside the concrete
  // model's symbols: a name of either table would clash.
  node_ptr in_concrete = E2E_port_node(self->abstract, self->concrete, symbol);
  // A name is refused if the abstract table has it, if the layer cannot take it, or if the
  // concrete table has it. The tests precede the declaration, so a refusal leaves both the layer
  // and the map unchanged.
  if (SymbTable_is_symbol_declared(st, symbol) || !SymbLayer_can_declare_var(self->layer, symbol) ||
      SymbTable_is_symbol_declared(MarvoEnv_get_symb_table(self->concrete), in_concrete)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(self->concrete), "The predicate name '%s' is already declared\n", name);
  }
  SymbType_ptr type = SymbTablePkg_boolean_type(self->abstract);
  if (input) {
    SymbLayer_declare_input_var(self->layer, symbol, type);
  } else {
    SymbLayer_declare_state_var(self->layer, symbol, type);
  }
  BiMap_put(self->preds, predicate, symbol);
  drop_cache(self);
}

// The fresh symbol is made for the concrete table, while add_predicate builds its own symbol in
// the abstract one from text; hence the detour through the printed name.
void add_fresh_predicate(AbstractionMgr_ptr self, node_ptr predicate, bool input) {
  node_ptr fresh = SymbTable_get_fresh_symbol_name(MarvoEnv_get_symb_table(self->concrete), kPredPrefix);
  char* text = sprint_node(MarvoEnv_get_wff_printer(self->concrete), fresh);
  std::string name = text != nullptr ? text : "";
  std::free(text);
  add_predicate(self, predicate, name.c_str(), input);
}

// Every variable of every model layer, layer by layer.
Set_t model_variables(SymbTable_ptr st) {
  Set_t vars = Set_MakeEmpty();
  // The class spans the layers of earlier makings too. Their variables stay declared after
  // unmaking, so the newest layer alone would not give the whole model. With no layers the set is
  // empty; the caller releases it.
  const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, ABSTRACTION_MODEL_CLASS);
  if (names == nullptr) return vars;
  for (const std::string& name : *names) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, STT_VAR);
    for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      vars = Set_AddMember(vars, SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  return vars;
}

// Consumes the diagram: the handle is freed here, so a caller must own the one it passes and not
// use it afterwards.
node_ptr expr_of(BddEnc_ptr enc, bdd_handle b) {
  node_ptr e = BddEnc_bdd_to_expr(enc, b);
  bdd_free(BddEnc_get_dd_manager(enc), b);
  return e;
}

// Takes ownership of the machine, which ends up either stored in the abstract environment or
// destroyed. The expressions are drawn from it before that is decided.
void install_outputs(AbstractionMgr_ptr self, BddFsm_ptr fsm) {
  MarvoEnv_ptr a = self->abstract;
  // 6 is the scalar bit 2 plus the boolean bit 4, as both machines are built from the same
  // hierarchy. The default mask 7 installs all three machines; with 4 the hierarchy is built and
  // stored, but only the boolean machine joins it.
  if ((self->output_mask & 6u) != 0) {
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(a);
    SymbTable_ptr st = MarvoEnv_get_symb_table(a);
    CompileFlatten_init_flattener(a);
    FlatHierarchy_ptr fh = FlatHierarchy_create(st);
    Set_t vars = model_variables(st);
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      FlatHierarchy_add_var(fh, static_cast<node_ptr>(Set_GetMember(vars, it)));
    }
    FlatHierarchy_set_init(fh, expr_of(enc, BddFsm_get_init(fsm)));
    FlatHierarchy_set_invar(fh, expr_of(enc, BddFsm_get_state_constraints(fsm)));
    FlatHierarchy_set_input(fh, expr_of(enc, BddFsm_get_input_constraints(fsm)));
    FlatHierarchy_set_trans(fh, expr_of(enc, BddFsm_get_monolithic_trans_bdd(fsm)));
    if ((self->output_mask & 2u) != 0) MarvoEnv_set_value(a, ENV_SEXP_FSM, SexpFsm_create(fh, vars));
    if ((self->output_mask & 4u) != 0) {
      SymbLayer_ptr det = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
      MarvoEnv_set_value(a, ENV_BOOL_FSM, BoolSexpFsm_create(fh, vars, enc, det));
    }
    Set_ReleaseSet(vars);
    MarvoEnv_set_value(a, ENV_FLAT_HIERARCHY, fh);
  }
  if ((self->output_mask & 1u) != 0) {
    MarvoEnv_set_value(a, ENV_BDD_FSM, fsm);
  } else {
    BddFsm_destroy(fsm);
  }
}

}  // namespace

// The plain fields come first, since new_model_layer reads the counter. By default the scalar
// machine is the input (2) and all three kinds are outputs (7). The manager starts unmade, with
// the empty layer model00 open.
AbstractionMgr_ptr AbstractionMgr_create(MarvoEnv_ptr concrete) {
  auto self = static_cast<AbstractionMgr_ptr>(MMalloc(sizeof(AbstractionMgr_TAG)));
  self->concrete = concrete;
  self->layer_counter = 0;
  self->layer = nullptr;
  self->cache = nullptr;
  self->made = false;
  self->input_mask = 2;
  self->output_mask = 7;
  {
    // The abstract compiler's start-up makes a build-state record of its
    // own; it is not the running one's and is freed here.
    CmpsGuard guard(nullptr);
    self->abstract = MarvoEnv_create();
    start_abstract_environment(self);
    self->preds = BiMap_create();
    self->mirrors = BiMap_create();
    new_model_layer(self);
    cmp_struct_quit(cmps);
  }
  return self;
}

// The machines go before the environment whose encodings and diagrams they use. A temporary
// build-state record stands in meanwhile, so the abstract compiler's shut-down does not touch the
// running one's.
void AbstractionMgr_destroy(AbstractionMgr_ptr self) {
  {
    CmpsGuard guard(cmp_struct_init());
    if (self->made) remove_outputs(self);
    drop_cache(self);
    BiMap_destroy(self->mirrors);
    BiMap_destroy(self->preds);
    stop_abstract_environment(self->abstract);
    cmp_struct_quit(cmps);
  }
  std::free(self);
}

int AbstractionMgr_get_input_mask(AbstractionMgr_ptr self) { return static_cast<int>(self->input_mask); }
void AbstractionMgr_set_input_mask(AbstractionMgr_ptr self, int mask) {
  self->input_mask = static_cast<uint32_t>(mask);
}
int AbstractionMgr_get_output_mask(AbstractionMgr_ptr self) { return static_cast<int>(self->output_mask); }
void AbstractionMgr_set_output_mask(AbstractionMgr_ptr self, int mask) {
  self->output_mask = static_cast<uint32_t>(mask);
}
MarvoEnv_ptr AbstractionMgr_get_concrete_environment(AbstractionMgr_ptr self) { return self->concrete; }
MarvoEnv_ptr AbstractionMgr_get_abstract_environment(AbstractionMgr_ptr self) { return self->abstract; }

bool AbstractionMgr_has_predicate(AbstractionMgr_ptr self, node_ptr predicate) {
  return BiMap_domain_contains(self->preds, predicate);
}

void AbstractionMgr_add_predicate(AbstractionMgr_ptr self, node_ptr predicate) {
  add_fresh_predicate(self, predicate, false);
}
void AbstractionMgr_add_predicate_with_name(AbstractionMgr_ptr self, node_ptr predicate, const char* name) {
  add_predicate(self, predicate, name, false);
}
void AbstractionMgr_add_input_predicate(AbstractionMgr_ptr self, node_ptr predicate) {
  add_fresh_predicate(self, predicate, true);
}
void AbstractionMgr_add_input_predicate_with_name(AbstractionMgr_ptr self, node_ptr predicate, const char* name) {
  add_predicate(self, predicate, name, true);
}

node_ptr AbstractionMgr_get_predicate(AbstractionMgr_ptr self, node_ptr abstract_var) {
  return static_cast<node_ptr>(BiMap_inverse_get(self->preds, abstract_var));
}

// Answers for either side of the map: the concrete variable or bit, or its abstract counterpart.
bool AbstractionMgr_has_mirror(AbstractionMgr_ptr self, node_ptr node) {
  return BiMap_domain_contains(self->mirrors, node) || BiMap_codomain_contains(self->mirrors, node);
}

void AbstractionMgr_add_mirror(AbstractionMgr_ptr self, node_ptr var) {
  if (self->made) refuse(self, "No mirror can be added while the abstraction is made\n");
  if (BiMap_domain_contains(self->mirrors, var)) return;
  MarvoEnv_ptr c = self->concrete;
  SymbTable_ptr cst = MarvoEnv_get_symb_table(c);
  BoolEnc_ptr cbool = MarvoEnv_get_bool_enc(c);
  const bool is_bit = var != Nil && node_get_type(var) == BIT;
  // A bit holds its variable in car. Kind and type are looked up on the variable, because that is
  // what the symbol table declares.
  node_ptr base = is_bit ? car(var) : var;
  // Only a declared variable has a kind to copy; a boolean one is copied
  // whole, a scalar one only bit by bit.
  if (!SymbTable_is_symbol_var(cst, base)) refuse(self, "A mirror must be a state, frozen or input variable\n");
  if (!is_bit && !SymbTable_is_symbol_bool_var(cst, base)) {
    refuse(self, "A mirror must be a boolean variable or a bit of a finite variable\n");
  }
  if (is_bit && (cbool == nullptr || !BoolEnc_is_var_bit(cbool, var))) {
    refuse(self, "A mirror must be a boolean variable or a bit of a finite variable\n");
  }
  node_ptr abase = E2E_port_node(c, self->abstract, base);
  SymbType_ptr ctype = is_bit ? SymbTable_get_var_type(cst, base) : SymbTablePkg_boolean_type(c);
  // False once the variable is there. For a scalar x mirrored at bits 0 and 1, the first call
  // declares x with its full type; the second finds it declared and only adds the map entry for
  // bit 1.
  if (SymbLayer_can_declare_var(self->layer, abase)) {
    // The layer takes the copied type.
    SymbType_ptr atype = E2E_port_type(c, self->abstract, ctype);
    if (SymbTable_is_symbol_frozen_var(cst, base)) {
      SymbLayer_declare_frozen_var(self->layer, abase, atype);
    } else if (SymbTable_is_symbol_state_var(cst, base)) {
      SymbLayer_declare_state_var(self->layer, abase, atype);
    } else {
      SymbLayer_declare_input_var(self->layer, abase, atype);
    }
  }
  node_ptr counterpart = abase;
  // The counterpart has the same index over the abstract variable: bit 1 of the concrete x maps to
  // bit 1 of the abstract x.
  if (is_bit) {
    const int index = BoolEnc_get_index_from_bit(cbool, var);
    counterpart = BoolEnc_make_var_bit(MarvoEnv_get_bool_enc(self->abstract), abase, index);
  }
  BiMap_put(self->mirrors, var, counterpart);
  drop_cache(self);
}

// Looks among the predicates first and then among the mirrors; Nil from the first map is read as a
// miss.
node_ptr AbstractionMgr_get_abstract_variable(AbstractionMgr_ptr self, node_ptr node) {
  node_ptr p = static_cast<node_ptr>(BiMap_get(self->preds, node));
  return p != Nil ? p : static_cast<node_ptr>(BiMap_get(self->mirrors, node));
}

NodeList_ptr abstractionmgr_get_predicates(AbstractionMgr_ptr self) { return BiMap_domain(self->preds); }
NodeList_ptr abstractionmgr_get_mirrors(AbstractionMgr_ptr self) { return BiMap_domain(self->mirrors); }

int AbstractionMgr_make(AbstractionMgr_ptr self, AbstractionOpts opts) {
  MarvoEnv_ptr c = self->concrete;
  return AbstractionMgr_make_from_fsm(self, MarvoEnv_get_sexp_fsm(c), MarvoEnv_get_bdd_fsm(c), opts);
}

int AbstractionMgr_make_from_fsm(AbstractionMgr_ptr self, SexpFsm_ptr sexp, BddFsm_ptr bdd, AbstractionOpts opts) {
  // These refusals all come before the layer is committed, so after one of them the current layer
  // is still open for additions.
  if (self->made) refuse(self, "The abstraction is already made\n");
  if (self->input_mask != 1 && self->input_mask != 2) refuse(self, "Unknown abstraction input mask\n");
  if (self->input_mask == 1 && bdd == nullptr) refuse(self, "The concrete model has no BDD machine\n");
  if (self->input_mask == 2 && sexp == nullptr) refuse(self, "The concrete model has no scalar machine\n");
  MarvoEnv_ptr a = self->abstract;
  // The encodings and the trace manager must know the layer's variables before the engine builds
  // formulas over them. The boolean encoding comes first, as the others work on the bits it
  // defines.
  const char* name = SymbLayer_get_name(self->layer);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(a)), name);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_be_enc(a)), name);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bdd_enc(a)), name);
  BaseEnc_commit_layer(BASE_ENC(Zolt_get_zolt_encoding(a)), name);
  TraceMgr_register_layer(MarvoEnv_get_trace_mgr(a), name);
  self->layer = nullptr;
  // From here on the layer belongs to the encodings. A failing engine
  // leaves the abstraction unmade, with a new layer for further variables,
  // as unmaking does.
  self->made = true;
  // A report unwinds the stack through this function, and the destructor then does what
  // AbstractionMgr_unmake would. done is set only after install_outputs returns, so a failure
  // halfway through installing is undone as well.
  struct UnmadeOnFailure {
    AbstractionMgr_ptr self;
    bool done = false;
    ~UnmadeOnFailure() {
      if (done) return;
      remove_outputs(self);
      new_model_layer(self);
      self->made = false;
    }
  } guard{self};
  // Both engines deliver a BDD machine whatever their input is; install_outputs derives the scalar
  // and boolean forms from it. Mask 1 reads bdd and mask 2 reads sexp, so the machine not selected
  // may be null.
  BddFsm_ptr fsm = self->input_mask == 1 ? Abstraction_overapprox_bddfsm_from_bddfsm(
                                               self->concrete, a, self->preds, BiMap_domain(self->mirrors), bdd, opts)
                                         : Abstraction_overapprox_bddfsm_from_sexpfsm(
                                               self->concrete, a, self->preds, BiMap_domain(self->mirrors), sexp, opts);
  install_outputs(self, fsm);
  guard.done = true;
  return 0;
}

int AbstractionMgr_unmake(AbstractionMgr_ptr self) {
  if (!self->made) refuse(self, "The abstraction is not made\n");
  // Same steps as after a failed making. The maps and the committed layer's variables remain;
  // later additions need the new layer, because the old one already belongs to the encodings.
  remove_outputs(self);
  new_model_layer(self);
  self->made = false;
  return 0;
}

bool AbstractionMgr_has_been_made(AbstractionMgr_ptr self) { return self->made; }

node_ptr AbstractionMgr_get_abstract_expression(AbstractionMgr_ptr self, node_ptr expr, AbstractionOpts opts) {
  if (self->cache != nullptr) {
    // Nil stands for a miss, so an expression whose result was Nil is computed again at each
    // request.
    auto hit = static_cast<node_ptr>(find_assoc(self->cache, expr));
    if (hit != Nil) return hit;
  }
  node_ptr result = Abstraction_overapprox_expr_from_expr(self->concrete, self->abstract, self->preds,
                                                          BiMap_domain(self->mirrors), expr, opts);
  if (self->cache == nullptr) self->cache = new_assoc();
  insert_assoc(self->cache, expr, result);
  return result;
}

// Replays the predicates and then the mirrors, in insertion order, into a new manager over the
// same concrete environment. The copy has its own abstract environment, so the two share no
// abstract variables, and it starts unmade even when the source is made.
AbstractionMgr_ptr abstractionmgr_copy(AbstractionMgr_ptr self) {
  AbstractionMgr_ptr copy = AbstractionMgr_create(self->concrete);
  for (ListIter it = NodeList_get_first_iter(BiMap_domain(self->preds)); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    AbstractionMgr_add_predicate(copy, static_cast<node_ptr>(NodeList_get_elem_at(BiMap_domain(self->preds), it)));
  }
  for (ListIter it = NodeList_get_first_iter(BiMap_domain(self->mirrors)); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    AbstractionMgr_add_mirror(copy, static_cast<node_ptr>(NodeList_get_elem_at(BiMap_domain(self->mirrors), it)));
  }
  return copy;
}

const char* abstractionmgr_get_current_layer_name(AbstractionMgr_ptr self) {
  return self->layer != nullptr ? SymbLayer_get_name(self->layer) : nullptr;
}
