// Operations provided or required by components.
#include "tool/core/model/TeldOperation.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/set/set.h"

// Keeps the signature of one operation as nodes taken from its declaration, together with two
// collections that later steps fill: the symbols generated for it and those its callee controls.
// Creation normalises the declaration and splits it, and the comparison of two operations then
// relies on equal normalised types being the same node. The port symbols are not stored but
// derived from the current name on request. The lists and the set belong to the record and go with
// it, while the nodes inside them are shared with the copies.
struct TeldOperation_TAG {
  MarvoEnv_ptr env;
  int type;
  node_ptr name;
  Olist_ptr parameters;
  node_ptr return_type;
  Olist_ptr generated_symbols;
  Set_t callee_controlled;
};

namespace {

node_ptr operation_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

}  // namespace

// The kind of the declaration node becomes the operation's type. The whole declaration is
// normalised before it is taken apart, so the parameters are normalised along with the name and
// return type.
TeldOperation_ptr TeldOperation_create(MarvoEnv_ptr env, node_ptr node) {
  node_ptr decl = operation_normal(env, node);
  node_ptr port = car(decl);  // TELD_OPERATION_PORT(name, CONS(parameters, return type))
  auto* self = new TeldOperation_TAG{
      env, node_get_type(decl), car(port), Olist_create(), cdr(cdr(port)), Olist_create(), Set_MakeEmpty()};
  // An operation without parameters has Nil here and keeps an empty list.
  for (node_ptr l = car(cdr(port)); l != Nil; l = cdr(l)) Olist_append(self->parameters, car(l));
  return self;
}

TeldOperation_ptr TeldOperation_copy(TeldOperation_ptr self) {
  return new TeldOperation_TAG{self->env,
                               self->type,
                               self->name,
                               Olist_copy(self->parameters),
                               self->return_type,
                               Olist_copy(self->generated_symbols),
                               Set_Copy(self->callee_controlled)};
}

// Releases the containers and the record, not the nodes they refer to.
void TeldOperation_destroy(TeldOperation_ptr self) {
  Olist_destroy(self->parameters);
  Olist_destroy(self->generated_symbols);
  Set_ReleaseSet(self->callee_controlled);
  delete self;
}

node_ptr TeldOperation_get_name(TeldOperation_ptr self) { return self->name; }
void TeldOperation_set_name(TeldOperation_ptr self, node_ptr name) { self->name = name; }
// The operation's own list, not a copy: it must not be destroyed by the caller and ends with the
// operation.
Olist_ptr TeldOperation_get_parameters(TeldOperation_ptr self) { return self->parameters; }
Olist_ptr TeldOperation_get_generated_symbols(TeldOperation_ptr self) { return self->generated_symbols; }

void TeldOperation_add_generated_symbol(TeldOperation_ptr self, node_ptr symbol) {
  Olist_append(self->generated_symbols, symbol);
}

void TeldOperation_add_callee_controlled(TeldOperation_ptr self, node_ptr symbol) {
  // The set to use from now on is the one the call returns, so it must be stored back.
  self->callee_controlled = Set_AddMember(self->callee_controlled, symbol);
}

bool TeldOperation_is_callee_controlled(TeldOperation_ptr self, node_ptr symbol) {
  return Set_IsMember(self->callee_controlled, symbol);
}

int TeldOperation_get_type(TeldOperation_ptr self) { return self->type; }
void TeldOperation_set_type(TeldOperation_ptr self, int kind) { self->type = kind; }
bool TeldOperation_type_is(TeldOperation_ptr self, int kind) { return self->type == kind; }
node_ptr TeldOperation_get_return_type(TeldOperation_ptr self) { return self->return_type; }
void TeldOperation_set_return_type(TeldOperation_ptr self, node_ptr type) { self->return_type = type; }

bool TeldOperation_ret_type_is(TeldOperation_ptr self, int kind) {
  // The Nil test comes first because an operation may have no return type, and a null node has no
  // kind to read.
  return self->return_type != Nil && node_get_type(self->return_type) == kind;
}

// Needed after a setter, since the setters store the node as given while TeldOperation_is_equal_to
// compares return types by pointer.
void TeldOperation_normalize(TeldOperation_ptr self) {
  self->name = operation_normal(self->env, self->name);
  self->return_type = operation_normal(self->env, self->return_type);
}

// Built from the name at the time of the call: an operation named op gives op_call, and after a
// rename the result follows the new name.
node_ptr TeldOperation_get_call_port(TeldOperation_ptr self, SymbTable_ptr) {
  return Compile_Util_symbol_from_expr(self->env, self->name, "", "_call");
}

node_ptr TeldOperation_get_ret_port(TeldOperation_ptr self, SymbTable_ptr) {
  return Compile_Util_symbol_from_expr(self->env, self->name, "", "_ret");
}

node_ptr TeldOperation_get_ret_value_port(TeldOperation_ptr self, SymbTable_ptr) {
  return Compile_Util_symbol_from_expr(self->env, self->name, "", "_ret_value");
}

bool TeldOperation_is_equal_to(TeldOperation_ptr a, TeldOperation_ptr b) {
  if (a->return_type != b->return_type) return false;
  // Equal lengths let the loop below test the end of one list for both.
  if (Olist_get_size(a->parameters) != Olist_get_size(b->parameters)) return false;
  Oiter ia = Olist_first(a->parameters);
  Oiter ib = Olist_first(b->parameters);
  for (; !Oiter_is_end(ia); ia = Oiter_next(ia), ib = Oiter_next(ib)) {
    // TELD_IO_PORT(direction, TELD_PORT(name, type)): the types compared.
    auto* pa = static_cast<node_ptr>(Oiter_element(ia));
    auto* pb = static_cast<node_ptr>(Oiter_element(ib));
    // Types are compared by node identity, which is why they must be normalised. A difference in
    // direction or parameter name passes.
    if (cdr(cdr(pa)) != cdr(cdr(pb))) return false;
  }
  return true;
}
