// The structural engine's options, entry points, per-run context and
// assertion stack.
#include "extension/core/qe/structural/QeStructural.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "kit/Assert.h"

namespace {

// Gives the structural recursions the frame they work in: a context per call, holding the
// encoders, a copy of the options, the caches and the memo of eliminated sub-problems. An entry
// point creates the context, runs the low-level or the plain recursion on the quantified formula,
// and converts the outcome to an expression or a BDD while the context is still alive. Result and
// context are then freed in that order. The assertion stack is a separate object that records
// asserted expressions by level and, when told to, mirrors them in an SMT encoder it does not own.
constexpr const char* kCore = "qe.structural.core_engine";
constexpr const char* kLowLevel = "qe.structural.low_level_enabled";
constexpr const char* kAnalyze = "qe.structural.analyze_conjuncts_enabled";
constexpr const char* kPreassert = "qe.structural.preassert_conjuncts_enabled";
constexpr const char* kIncremental = "qe.structural.incrementality_enabled";
constexpr const char* kInlining = "qe.structural.inlining_enabled";
constexpr const char* kInliningValue = "qe.structural.inlining_value";
constexpr const char* kGenBdds = "qe.structural.genbdds_enabled";
constexpr const char* kVarSampling = "qe.structural.varsampling_enabled";
constexpr const char* kDnf = "qe.structural.dnf_enabled";
constexpr const char* kDagostino = "qe.structural.dagostino_enabled";
constexpr const char* kAssertConjuncts = "qe.structural.assert_conjuncts_enabled";

constexpr const char* kBoolOptions[] = {kLowLevel, kAnalyze,     kPreassert, kIncremental, kInlining,
                                        kGenBdds,  kVarSampling, kDnf,       kDagostino,   kAssertConjuncts};

// A null string holds no letter. The character has to be a real letter, because strchr also finds
// the terminating zero.
bool has(const char* letters, char c) { return letters != nullptr && std::strchr(letters, c) != nullptr; }

}  // namespace

struct StructuralContext_TAG {
  bool untimed = true;                            // the formula has no timed constructs
  QeStructuralOpts opts{};                        // the run's options
  node_ptr pivot_var = Nil;                       // the pivot variable, none in this program's runs
  const char* pivot_values = nullptr;             // comma-separated pivot values (not copied), or none
  std::unordered_map<node_ptr, Set_t> occurring;  // expression -> frozen set of its variables (null: none)
  BddEnc_ptr enc = nullptr;                       // the BDD encoding of the run (not owned)
  std::vector<std::string> layers;                // the layers whose variables are the run's variables
  ZoltEnc_ptr zenc = nullptr;                     // the SMT encoder of the run, owned
  NodeList_ptr split_vars = nullptr;              // variables to split quantifiers over, owned
  NodeList_ptr split_values = nullptr;            // equalities of the pivot with its values, owned
  std::unordered_map<node_ptr, node_ptr> memo;    // sub-problem -> its eliminated form (owned)
  int memo_hits = 0;                              // hits of that memo
  std::unordered_set<node_ptr> simplified;        // what the low-level simplifier has finished
  MarvoEnv_ptr env = nullptr;                     // the environment of the encoding
  // The normaliser of the leaves next_to_leaves meets, made on first use over
  // the encoding's table (owned).
  MasterCompilePredicateNormaliser_ptr normaliser = nullptr;
};

struct StructuralElimEnv_TAG {
  std::vector<node_ptr> assertions;  // asserted expressions, oldest first
  std::vector<std::size_t> marks;    // assertion counts of the open levels
  ZoltEnc_ptr zenc;                  // the encoder forwarded to (not owned)
  bool use_solver;                   // whether assertions and levels reach the encoder
};

// ---- Options ----------------------------------------------------------------------------

void qe_structural_init_opts(OptsHandler_ptr opts) {
  static const Opts_EnumRec cores[] = {{"zolt", QE_STRUCTURAL_CORE_ZOLT}, {"hybrid", QE_STRUCTURAL_CORE_HYBRID}};
  // A registration that returns false ends the function, and the options after it are not
  // attempted. The set can therefore be incomplete, which is one reason for the test before each
  // removal in qe_structural_quit_opts.
  if (!OptsHandler_register_enum_option(opts, kCore, "hybrid", cores, 2, true)) return;
  if (!OptsHandler_register_bool_option(opts, kLowLevel, true, true)) return;
  for (const char* name : {kAnalyze, kPreassert, kIncremental, kInlining}) {
    if (!OptsHandler_register_bool_option(opts, name, false, true)) return;
  }
  if (!OptsHandler_register_int_option(opts, kInliningValue, 0, true)) return;
  for (const char* name : {kGenBdds, kVarSampling, kDnf, kDagostino, kAssertConjuncts}) {
    if (!OptsHandler_register_bool_option(opts, name, false, true)) return;
  }
}

void qe_structural_quit_opts(OptsHandler_ptr opts) {
  // These are the twelve names that qe_structural_init_opts registers; an option added there needs
  // its name here too, or it stays registered after shutdown.
  for (const char* name : {kCore, kLowLevel, kAnalyze, kPreassert, kIncremental, kInlining, kInliningValue, kGenBdds,
                           kVarSampling, kDnf, kDagostino, kAssertConjuncts}) {
    if (OptsHandler_is_option_registered(opts, name)) OptsHandler_unregister_option(opts, name);
  }
}

QeStructuralOpts* Qe_Structural_get_default(QeStructuralOpts* out, OptsHandler_ptr opts) {
  *out = QeStructuralOpts{};
  // The values set from here on agree with the registered defaults: hybrid core, low-level
  // recursion on, inlining value 0. Fields not named keep what the value-initialised struct gives
  // them.
  out->core_engine = QE_STRUCTURAL_CORE_HYBRID;
  out->hybrid = Qe_Hybrid_get_default();
  out->zolt = Qe_Zolt_get_default(opts);
  out->low_level = true;
  out->inlining_value = 0;
  return out;
}

QeStructuralOpts* Qe_Structural_get_opts(QeStructuralOpts* out, OptsHandler_ptr opts) {
  (void)kBoolOptions;
  // The struct is written field by field with no reset before it, so a field added to
  // QeStructuralOpts needs its own line here. The options must be registered by the time this
  // runs.
  out->core_engine = OptsHandler_get_enum_option_value(opts, kCore);
  out->hybrid = Qe_Hybrid_get_opts(opts);
  out->zolt = Qe_Zolt_get_opts(opts);
  out->low_level = OptsHandler_get_bool_option_value(opts, kLowLevel);
  out->analyze_conjuncts = OptsHandler_get_bool_option_value(opts, kAnalyze);
  out->preassert_conjuncts = OptsHandler_get_bool_option_value(opts, kPreassert);
  out->incremental = OptsHandler_get_bool_option_value(opts, kIncremental);
  out->inlining = OptsHandler_get_bool_option_value(opts, kInlining);
  out->inlining_value = OptsHandler_get_int_option_value(opts, kInliningValue);
  out->generate_bdds = OptsHandler_get_bool_option_value(opts, kGenBdds);
  out->variable_sampling = OptsHandler_get_bool_option_value(opts, kVarSampling);
  out->dnf = OptsHandler_get_bool_option_value(opts, kDnf);
  out->dagostino = OptsHandler_get_bool_option_value(opts, kDagostino);
  out->assert_conjuncts = OptsHandler_get_bool_option_value(opts, kAssertConjuncts);
  return out;
}

// A letter that is present turns its option on and one that is absent turns it off, whatever the
// struct held. "DHT", for example, gives dnf, the hybrid core and the threshold merge, with the
// other letters' options off. The fields low_level and inlining_value are left alone, so the
// struct has to be filled beforehand.
void Qe_Structural_read_opts(QeStructuralOpts* opts, const char* letters) {
  opts->analyze_conjuncts = has(letters, 'A');
  opts->preassert_conjuncts = has(letters, 'P');
  opts->incremental = has(letters, 'I');
  opts->inlining = has(letters, 'L');
  opts->generate_bdds = has(letters, 'B');
  opts->dnf = has(letters, 'D');
  opts->dagostino = has(letters, 'G');
  opts->assert_conjuncts = has(letters, 'C');
  opts->core_engine = has(letters, 'H') ? QE_STRUCTURAL_CORE_HYBRID : QE_STRUCTURAL_CORE_ZOLT;
  // One letter moves three SMT settings together: with E the engine is QE_ZOLT_LW with propagation
  // and boolean simplification on, without it QE_ZOLT_ALLSMT with both off.
  const bool lw = has(letters, 'E');
  opts->zolt.engine = lw ? QE_ZOLT_LW : QE_ZOLT_ALLSMT;
  opts->zolt.toplevel_propagation = lw;
  opts->zolt.boolean_simplifications = lw;
  opts->zolt.remove_redundant = false;
  opts->hybrid.threshold = has(letters, 'T');
  opts->hybrid.backjumping = has(letters, 'J');
  opts->variable_sampling = false;
}

// ---- Context ------------------------------------------------------------------------------

StructuralContext_ptr StructuralContext_create(BddEnc_ptr enc, std::vector<std::string> layers, const char* pivot,
                                               const char* pivot_values, bool untimed, QeStructuralOpts opts) {
  auto* self = new StructuralContext_TAG();
  self->untimed = untimed;
  self->opts = opts;
  // The encoding is borrowed and the environment is taken from it, so both have to outlive the
  // context.
  self->enc = enc;
  self->env = ENV_OBJ_GET_ENV(enc);
  self->layers = std::move(layers);
  self->zenc = ZoltEnc_create(enc, true);
  BaseEnc_ptr bool_enc =
      MarvoEnv_has_value(self->env, ENV_BOOL_ENCODER) ? BASE_ENC(MarvoEnv_get_bool_enc(self->env)) : nullptr;
  // The layers must be known to the encoders before expressions over their variables are encoded.
  // The SMT encoder is new for this run; the boolean one is shared with the environment and keeps
  // the layers after the context is gone. The tests avoid committing a layer twice.
  for (const std::string& layer : self->layers) {
    if (bool_enc != nullptr && !BaseEnc_layer_occurs(bool_enc, layer.c_str())) {
      BaseEnc_commit_layer(bool_enc, layer.c_str());
    }
    if (!BaseEnc_layer_occurs(BASE_ENC(self->zenc), layer.c_str()))
      BaseEnc_commit_layer(BASE_ENC(self->zenc), layer.c_str());
  }
  self->split_vars = NodeList_create();
  self->split_values = NodeList_create();
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(self->env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(self->env);
  if (pivot != nullptr) {
    self->pivot_var = NodeMgr_find_node(nodes, DOT, Nil, sym_intern(self->env, pivot));
    self->pivot_values = pivot_values;
    NodeList_append(self->split_vars, self->pivot_var);
  }
  // Without a pivot variable the values are ignored, as there is nothing to equate them with.
  if (pivot_values != nullptr && *pivot_values != '\0' && self->pivot_var != Nil) {
    std::string text = pivot_values;
    std::size_t from = 0;
    while (true) {
      // For "0,1.5" the first comma is at 1, which gives the piece "0" and moves from to 2; no
      // comma follows, so the rest, "1.5", is the last piece. Two equalities result. Pieces are
      // not trimmed, so a blank next to a comma becomes part of the number's text.
      const std::size_t comma = text.find(',', from);
      const std::string piece = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      node_ptr value = NodeMgr_find_node(nodes, NUMBER_REAL, sym_intern(self->env, piece.c_str()), Nil);
      NodeList_append(self->split_values, ExprMgr_equal(em, self->pivot_var, value, st));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  return self;
}

// Null is accepted and ignored.
void StructuralContext_destroy(StructuralContext_ptr self) {
  if (self == nullptr) return;
  for (auto& kv : self->occurring) Set_ReleaseSet(kv.second);
  // The memoized forms can have BDDs at their leaves, so they are freed through the DD manager,
  // which has to be alive still.
  DDMgr_ptr dd = BddEnc_get_dd_manager(self->enc);
  for (auto& kv : self->memo) Structural_expr_free(dd, kv.second);
  Logger_vlog(MarvoEnv_get_logger(self->env), MarvoEnv_get_opts_handler(self->env), 1,
              "StructuralAbstraction: memoize hits = %d\n", self->memo_hits);
  if (self->normaliser != nullptr) MasterCompilePredicateNormaliser_destroy(self->normaliser);
  ZoltEnc_destroy(self->zenc);
  NodeList_destroy(self->split_vars);
  NodeList_destroy(self->split_values);
  delete self;
}

BddEnc_ptr StructuralContext_get_bdd_encoder(StructuralContext_ptr self) { return self->enc; }
ZoltEnc_ptr StructuralContext_get_zolt_encoder(StructuralContext_ptr self) { return self->zenc; }
SymbTable_ptr StructuralContext_get_symb_table(StructuralContext_ptr self) {
  return MarvoEnv_get_symb_table(self->env);
}
MarvoEnv_ptr StructuralContext_get_environment(StructuralContext_ptr self) { return self->env; }
const QeStructuralOpts& StructuralContext_get_opts(StructuralContext_ptr self) { return self->opts; }
bool StructuralContext_get_option_hybrid(StructuralContext_ptr self) {
  return self->opts.core_engine == QE_STRUCTURAL_CORE_HYBRID;
}
// With the hybrid core the answer is false whatever the SMT engine field holds; with the SMT core
// it is true for QE_ZOLT_FM and QE_ZOLT_LW.
bool StructuralContext_get_option_zolt_exist_elim(StructuralContext_ptr self) {
  return self->opts.core_engine == QE_STRUCTURAL_CORE_ZOLT &&
         (self->opts.zolt.engine == QE_ZOLT_FM || self->opts.zolt.engine == QE_ZOLT_LW);
}
// The answer is the untimed flag given at creation, which the entry points get by negating
// ExprMgr_is_timed; no option is read.
bool StructuralContext_get_option_assume_time_01(StructuralContext_ptr self) { return self->untimed; }
node_ptr StructuralContext_get_pivot_var(StructuralContext_ptr self) { return self->pivot_var; }
// This list and the values list below stay the property of the context, unlike the list from
// StructuralContext_get_all_vars.
NodeList_ptr StructuralContext_get_split_vars(StructuralContext_ptr self) { return self->split_vars; }
NodeList_ptr StructuralContext_get_split_vars_values(StructuralContext_ptr self) { return self->split_values; }
int StructuralContext_get_memoization_hits(StructuralContext_ptr self) { return self->memo_hits; }

// Shared with the recursions (QeStructuralElim.cpp).
std::unordered_map<node_ptr, node_ptr>& structural_context_memo(StructuralContext_ptr self) { return self->memo; }
// A reference to the context's own set, so what one recursion step inserts is seen by later steps
// of the same run.
std::unordered_set<node_ptr>& structural_context_simplified(StructuralContext_ptr self) { return self->simplified; }
void structural_context_count_hit(StructuralContext_ptr self) { ++self->memo_hits; }

// Looks through one NEXT and then one time stamp, so x, next(x) and next of a timed x all get the
// answer for x. A layer name that the symbol table does not know is skipped.
bool StructuralContext_is_var(StructuralContext_ptr self, node_ptr e) {
  if (e == Nil) return false;
  if (node_get_type(e) == NEXT) e = car(e);
  // The car of a NEXT may be Nil, hence the second test.
  if (e != Nil && node_get_type(e) == ATTIME) e = ExprMgr_attime_get_untimed(MarvoEnv_get_expr_mgr(self->env), e);
  SymbTable_ptr st = MarvoEnv_get_symb_table(self->env);
  for (const std::string& name : self->layers) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer != nullptr && SymbLayer_is_variable_in_layer(layer, e)) return true;
  }
  return false;
}

// Collects the variables of an expression as the union of its children's sets, cached by node so
// that a shared subterm is walked once. The returned set belongs to the cache: a caller must
// neither release nor change it. A cached answer is not recomputed, so the layers' variables
// should not change during a run.
Set_t StructuralContext_occurring(StructuralContext_ptr self, node_ptr e) {
  if (e == Nil) return nullptr;
  auto it = self->occurring.find(e);
  if (it != self->occurring.end()) return it->second;
  Set_t result = nullptr;
  if (node_is_terminal(e)) {
    if (StructuralContext_is_var(self, e)) result = Set_MakeSingleton(e);
  } else {
    // The set of the cdr is copied because it is a cache entry, and the union must not work on
    // that entry itself.
    result = Set_Union(Set_Copy(StructuralContext_occurring(self, cdr(e))), StructuralContext_occurring(self, car(e)));
  }
  result = Set_Freeze(result);
  // Null is stored as well, so a subterm without variables is also walked once. The key is looked
  // up afresh because the recursive calls may have inserted entries and rehashed the map, which
  // makes older iterators invalid.
  self->occurring[e] = result;
  return result;
}

// Builds a new list on each call and keeps no pointer to it, so destroying it falls to the caller.
// Variables appear layer by layer, in the order of the context's layer names.
NodeList_ptr StructuralContext_get_all_vars(StructuralContext_ptr self) {
  NodeList_ptr all = NodeList_create();
  SymbTable_ptr st = MarvoEnv_get_symb_table(self->env);
  for (const std::string& name : self->layers) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      NodeList_append(all, SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  return all;
}

// Moves next operators inwards until they sit on variables: next(a & b), with a in the run's
// layers and b not, becomes next(a) & b. The flag in_next is set at a NEXT and stays set all the
// way down, so nested NEXT nodes collapse into one.
node_ptr StructuralContext_next_to_leaves(StructuralContext_ptr self, node_ptr e, bool in_next) {
  if (e == Nil) return e;
  switch (node_get_type(e)) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      // A literal has the same value in the next state, so the pending next is dropped.
      return e;
    case NEXT:
      return StructuralContext_next_to_leaves(self, car(e), true);
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT: {
      SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->enc));
      // One normaliser for the whole run, not one per leaf.
      if (self->normaliser == nullptr) self->normaliser = MasterCompilePredicateNormaliser_create(st);
      // These nodes name a variable as a whole, so there is no descent into their parts. The name
      // is normalised first because StructuralContext_is_var looks up the normalised node; a name
      // outside the run's layers comes back without a next.
      node_ptr n = MasterCompilePredicateNormaliser_normalise_expr(self->normaliser, e, true);
      if (in_next && StructuralContext_is_var(self, n)) return ExprMgr_next(MarvoEnv_get_expr_mgr(self->env), n, st);
      return n;
    }
    default:
      break;
  }
  // The node is rebuilt with its own type and not through the connective builders of ExprMgr, so
  // the structure above the leaves stays as it was, apart from the removed NEXT nodes.
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(self->env), node_get_type(e),
                           StructuralContext_next_to_leaves(self, car(e), in_next),
                           StructuralContext_next_to_leaves(self, cdr(e), in_next));
}

// ---- Assertion stack ------------------------------------------------------------------------

StructuralElimEnv_ptr StructuralElimEnv_create(ZoltEnc_ptr encoder, bool use_solver) {
  // Starts with no assertions and no open level. The encoder is borrowed and must outlive the
  // stack.
  return new StructuralElimEnv_TAG{{}, {}, encoder, use_solver};
}

void StructuralElimEnv_destroy(StructuralElimEnv_ptr self) { delete self; }

// The expression is recorded even without a solver, since the conjunction is built from this
// record and not from the encoder.
void StructuralElimEnv_assert(StructuralElimEnv_ptr self, node_ptr e) {
  self->assertions.push_back(e);
  if (self->use_solver) ZoltEnc_assert_expr(self->zenc, e);
}

void StructuralElimEnv_push(StructuralElimEnv_ptr self) {
  // The mark is the number of assertions below the new level, which is the length that the
  // matching pop cuts back to.
  self->marks.push_back(self->assertions.size());
  if (self->use_solver) ZoltEnc_push_backtrack_point(self->zenc);
}

// Needs an open level. After asserting a, pushing and asserting b, the assertions are [a, b] and
// the marks [1]; the pop shortens the assertions to one, leaving [a], and closes the level. Levels
// in the encoder stay matched because push and pop test the same flag.
void StructuralElimEnv_pop(StructuralElimEnv_ptr self) {
  TELD_ASSERT(!self->marks.empty());
  self->assertions.resize(self->marks.back());
  self->marks.pop_back();
  if (self->use_solver) ZoltEnc_pop_backtrack_point(self->zenc);
}

// The encoder's assertions are cleared even when use_solver is off, including those that were put
// there without going through this stack.
void StructuralElimEnv_reset(StructuralElimEnv_ptr self) {
  self->assertions.clear();
  self->marks.clear();
  ZoltEnc_reset_assertions(self->zenc);
}

// Covers the assertions of all open levels. The newest goes in first: [a, b, c] is built as ((true
// & c) & b) & a, and an empty stack gives true.
node_ptr StructuralElimEnv_get_asserted_conjunction(StructuralElimEnv_ptr self, ExprMgr_ptr exprs) {
  node_ptr c = ExprMgr_true(exprs);
  for (auto it = self->assertions.rbegin(); it != self->assertions.rend(); ++it) c = ExprMgr_and(exprs, c, *it);
  return c;
}

ZoltEnc_ptr StructuralElimEnv_get_zolt_encoder(StructuralElimEnv_ptr self) { return self->zenc; }
bool StructuralElimEnv_use_zoltrix(StructuralElimEnv_ptr self) { return self->use_solver; }

// ---- Entry points -----------------------------------------------------------------------------

namespace {

// The context of one entry-point call, destroyed on every path.
struct ContextScope {
  StructuralContext_ptr ctx;
  ~ContextScope() { StructuralContext_destroy(ctx); }
};

// Owns the expression that a recursion returns. Both entry points declare it after the
// ContextScope, and C++ destroys locals in reverse order, so the expression is freed while the
// context still exists.
struct ResultScope {
  DDMgr_ptr dd;
  node_ptr e;
  ~ResultScope() { Structural_expr_free(dd, e); }
};

// Returns a copy, which the context then takes over. A null list becomes an empty one, and with no
// layers StructuralContext_is_var is false for every expression.
std::vector<std::string> layer_names(MarvoEnv_ptr env) {
  const std::vector<std::string>* names = qe_get_layer_names(env);
  return names != nullptr ? *names : std::vector<std::string>{};
}

// Both recursions hand over an expression that has to be released with Structural_expr_free; the
// callers put it into a ResultScope at once.
node_ptr run(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr formula, const QeStructuralOpts& opts) {
  return opts.low_level ? Structural_LowLevel_QuantElim(ctx, st, formula)
                        : Structural_EliminateQuantifiers(ctx, st, formula);
}

}  // namespace

// The formula goes in with its quantifiers in place, wherever they are, and no pivot is used.
node_ptr Qe_Structural_quantifier_elimination(MarvoEnv_ptr env, node_ptr formula, QeStructuralOpts opts) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  const bool untimed = !ExprMgr_is_timed(MarvoEnv_get_expr_mgr(env), formula, nullptr);
  ContextScope scope{StructuralContext_create(enc, layer_names(env), nullptr, nullptr, untimed, opts)};
  ResultScope result{BddEnc_get_dd_manager(enc), run(scope.ctx, st, formula, opts)};
  // The returned node is built before the destructors run, when result.e and any BDDs at its
  // leaves are still held.
  return Structural_expr_remove_bdd_leaves(scope.ctx, result.e);
}

// Turns a projection into an elimination: the variables of the formula that are not kept become
// the bound list of a new EXIST. With variables x, y and z and y kept, the recursion gets an EXIST
// over x and z. A kept variable that does not occur in the formula has no effect.
bdd_handle Qe_Structural_allsmt(MarvoEnv_ptr env, Set_t kept, node_ptr formula, QeStructuralOpts opts) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Set_t vars = qe_get_variables(env, formula);
  node_ptr list = Nil;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    if (!Set_IsMember(kept, v)) list = NodeMgr_cons(nodes, v, list);
  }
  // The list holds the member nodes themselves, so the set is no longer needed.
  Set_ReleaseSet(vars);
  // When every variable is kept the list is Nil, and the formula still goes through the recursion
  // under an EXIST that binds nothing.
  node_ptr quantified = NodeMgr_find_node(nodes, EXIST, list, formula);
  const bool untimed = !ExprMgr_is_timed(MarvoEnv_get_expr_mgr(env), formula, nullptr);
  ContextScope scope{StructuralContext_create(enc, layer_names(env), nullptr, nullptr, untimed, opts)};
  ResultScope result{BddEnc_get_dd_manager(enc), run(scope.ctx, st, quantified, opts)};
  // The conversion needs both the context's encoding and the expression, so it has to happen
  // before the two scopes end.
  return Structural_expr_to_bdd(scope.ctx, result.e);
}
