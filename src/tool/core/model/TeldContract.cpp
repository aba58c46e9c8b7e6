// Contracts of components and their named property forms.
#include "tool/core/model/TeldContract.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/TeldContract_private.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Holds a contract as an id and two formulas, assumption and guarantee, each with an optional
// assertion name that it was given by. The formulas serve normalisation and the property forms,
// while the assertion names matter only for printing. Creation, copying and destruction go through
// function pointers installed at initialisation, as does normalisation. The nodes belong to the
// node manager: contracts share them and never free them.
MarvoEnv_ptr contract_env(TeldContract_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// The normal form of a formula with the written formula's line: one made
// before without a line (by a check that normalised the same formula)
// takes it, for the messages of later steps (an expansion or a division
// refused for given values).
node_ptr contract_normal_on_line(MasterNormalizer_ptr norm, node_ptr written) {
  if (written == Nil) return Nil;
  const int line = node_get_lineno(written);
  MarvoLineScope scope(line);
  node_ptr normal = MasterNormalizer_normalize_node(norm, written);
  // A constant is shared by every formula: it keeps no line of one.
  if (normal != Nil && !node_is_leaf(normal) && line > 1 && node_get_lineno(normal) <= 1) {
    node_set_lineno(normal, line);
  }
  return normal;
}

}  // namespace

// Replaces the id and both formulas by their normal forms. The assertion names stay as written.
// Sides that are still Nil stay Nil.
void teld_contract_normalize(TeldContract_ptr self) {
  auto* norm = MarvoEnv_get_normalizer(contract_env(self));
  self->id = MasterNormalizer_normalize_node(norm, self->id);
  self->assumption = contract_normal_on_line(norm, self->assumption);
  self->guarantee = contract_normal_on_line(norm, self->guarantee);
}

void teld_contract_deinit(TeldContract_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

// Runs when the object is destroyed. The base part is taken down first, while the memory is still
// there.
void teld_contract_finalize(Object_ptr object, void*) {
  auto* self = TELD_CONTRACT_PTR(object);
  teld_contract_deinit(self);
  MMfree(self);
}

// Copies node pointers, not trees, so the copy and the original share their formulas; setting a
// formula on one later does not affect the other.
void teld_contract_copy_aux(TeldContract_ptr self, TeldContract_ptr copy) {
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->id = self->id;
  copy->assumption_assertion = self->assumption_assertion;
  copy->guarantee_assertion = self->guarantee_assertion;
  copy->assumption = self->assumption;
  copy->guarantee = self->guarantee;
  copy->assumption_is_assertion = self->assumption_is_assertion;
  copy->guarantee_is_assertion = self->guarantee_is_assertion;
  copy->normalize = self->normalize;
}

namespace {

Object_ptr teld_contract_copy(const Object_ptr object) {
  auto* self = TELD_CONTRACT_PTR(object);
  // The memory starts uninitialised and teld_contract_init is not called on it, so a field added
  // to the contract must also be added to teld_contract_copy_aux, or the copy holds garbage there.
  auto* copy = static_cast<TeldContract_ptr>(MMalloc(sizeof(TeldContract_TAG)));
  teld_contract_copy_aux(self, copy);
  return OBJECT(copy);
}

}  // namespace

void teld_contract_init(TeldContract_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->id = Nil;
  self->assumption_assertion = Nil;
  self->guarantee_assertion = Nil;
  self->assumption = Nil;
  self->guarantee = Nil;
  self->assumption_is_assertion = false;
  self->guarantee_is_assertion = false;
  // Set after env_object_init, so that the contract's own functions are the ones left in place.
  // Without them, destroying or copying would not follow the contract's layout.
  OBJECT(self)->finalize = teld_contract_finalize;
  OBJECT(self)->copy = teld_contract_copy;
  self->normalize = teld_contract_normalize;
}

namespace {

// The suffix goes to the innermost base of an indexed id: c[1][2] gives
// c_guarantee[1][2].
node_ptr named(TeldContract_ptr self, node_ptr formula, const char* suffix) {
  MarvoEnv_ptr env = contract_env(self);
  auto* nodes = MarvoEnv_get_node_mgr(env);
  node_ptr base = self->id;
  while (base != Nil && node_get_type(base) == ARRAY) base = car(base);
  node_ptr name = Compile_Util_symbol_from_expr(env, base, "", suffix);
  // With an indexed id the new name takes the place of the base inside it; for a plain id the base
  // is the id, and the name is already complete.
  if (base != self->id) name = TeldNode_substitute(nodes, self->id, base, name);
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  // The discrete and timed domains give an LTLSPEC node, every other domain a BRELAN_HRELTLSPEC.
  // In both the formula is on the left and the name on the right.
  const int kind = domain != TELD_TIME_DISCRETE && domain != TELD_TIME_TIMED ? BRELAN_HRELTLSPEC : LTLSPEC;
  return NodeMgr_find_node(nodes, kind, formula, name);
}

}  // namespace

TeldContract_ptr TeldContract_create(MarvoEnv_ptr env) {
  auto* self = static_cast<TeldContract_ptr>(MMalloc(sizeof(TeldContract_TAG)));
  teld_contract_init(self, env);
  return self;
}

// The arguments are stored as plain formulas: both assertion flags stay false, and the id stays
// Nil until TeldContract_set_id.
TeldContract_ptr TeldContract_create_from_assertions(MarvoEnv_ptr env, node_ptr assumption, node_ptr guarantee) {
  TeldContract_ptr self = TeldContract_create(env);
  self->assumption = assumption;
  self->guarantee = guarantee;
  return self;
}

void TeldContract_destroy(TeldContract_ptr self) { Object_destroy(OBJECT(self), nullptr); }
TeldContract_ptr TeldContract_copy(TeldContract_ptr self) { return TELD_CONTRACT_PTR(Object_copy(OBJECT(self))); }

node_ptr TeldContract_get_id(TeldContract_ptr self) { return self->id; }
// Changes the contract alone. A component that already holds it in its map still has it under the
// old id, so the id should be settled before or while the contract is added.
void TeldContract_set_id(TeldContract_ptr self, node_ptr id) { self->id = id; }

// The caller owns the returned text and frees it with MMfree.
char* TeldContract_get_id_as_string(TeldContract_ptr self) {
  return sprint_node(MarvoEnv_get_wff_printer(contract_env(self)), self->id);
}

node_ptr TeldContract_get_assumption(TeldContract_ptr self) { return self->assumption; }
node_ptr TeldContract_get_guarantee(TeldContract_ptr self) { return self->guarantee; }

// A plain formula ends any link to a named assertion; the flag and the name are cleared together,
// or printing would still show the old name.
void TeldContract_set_assumption(TeldContract_ptr self, node_ptr formula) {
  self->assumption = formula;
  self->assumption_is_assertion = false;
  self->assumption_assertion = Nil;
}

void TeldContract_set_guarantee(TeldContract_ptr self, node_ptr formula) {
  self->guarantee = formula;
  self->guarantee_is_assertion = false;
  self->guarantee_assertion = Nil;
}

// Both are needed: the formula is what later steps compute with, and the name is what
// TeldContract_print writes. No check is made here that the two belong together.
void TeldContract_set_assumption_with_assertion(TeldContract_ptr self, node_ptr name, node_ptr formula) {
  self->assumption = formula;
  self->assumption_is_assertion = true;
  self->assumption_assertion = name;
}

void TeldContract_set_guarantee_with_assertion(TeldContract_ptr self, node_ptr name, node_ptr formula) {
  self->guarantee = formula;
  self->guarantee_is_assertion = true;
  self->guarantee_assertion = name;
}

bool TeldContract_is_assumption_assertion(TeldContract_ptr self) { return self->assumption_is_assertion; }
bool TeldContract_is_guarantee_assertion(TeldContract_ptr self) { return self->guarantee_is_assertion; }

// Goes through the pointer in the object, so a contract with another normalize function installed
// gets that one.
void TeldContract_normalize(TeldContract_ptr self) { self->normalize(self); }

// Builds assumption -> guarantee anew on each call from the current formulas; the stored guarantee
// is not changed.
node_ptr TeldContract_get_norm_guarantee(TeldContract_ptr self) {
  auto* em = MarvoEnv_get_expr_mgr(contract_env(self));
  return ExprMgr_implies(em, self->assumption, self->guarantee);
}

node_ptr TeldContract_get_named_assumption(TeldContract_ptr self) {
  return named(self, self->assumption, "_assumption");
}

node_ptr TeldContract_get_named_guarantee(TeldContract_ptr self) { return named(self, self->guarantee, "_guarantee"); }

// An id c gives the name c_norm_guarantee, and c[2] gives c_norm_guarantee[2], distinct from the
// _guarantee form of the same contract.
node_ptr TeldContract_get_named_norm_guarantee(TeldContract_ptr self) {
  return named(self, TeldContract_get_norm_guarantee(self), "_norm_guarantee");
}

void TeldContract_print(TeldContract_ptr self, std::FILE* file) {
  auto* wff = MarvoEnv_get_wff_printer(contract_env(self));
  std::fprintf(file, "CONTRACT ");
  print_node(wff, file, self->id);
  std::fprintf(file, "\nassume:\n");
  // Prints the assertion's name where the side was given by one, else the formula. A contract c
  // with assertion A as its assumption prints "assume:", then "A;" on the next line.
  print_node(wff, file, self->assumption_is_assertion ? self->assumption_assertion : self->assumption);
  std::fprintf(file, ";\nguarantee:\n");
  print_node(wff, file, self->guarantee_is_assertion ? self->guarantee_assertion : self->guarantee);
  std::fprintf(file, ";\n");
}
