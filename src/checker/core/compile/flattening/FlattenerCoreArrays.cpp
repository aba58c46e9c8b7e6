// The core flattener's rules for arrays: indexing, multiplexers over
// variable indices, READ and WRITE, constant arrays, and comparisons and
// assignments of whole arrays; and the in-memory array struct.
#include <cstdint>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/compile/flattening/FlattenerCore_int.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"

// ---------------------------------------------------------------- array structs

namespace {

// Turns expressions over whole arrays into expressions over their elements wherever the array's
// bounds are known. The entry function at the end dispatches on the node kind; a handler flattens
// its operands and then goes by the shape of the array. A case is split into its branches, an
// array struct gives up its stored elements, and integer arrays and unexpanded word arrays stay
// symbolic. A constant index picks one element, while a variable one becomes a chain of tests.
// Writes and constant arrays build structs that later reads take apart, and whole-array
// comparisons and assignments go through READ index by index.
node_ptr make_array_struct(const FlattenerCall& c, SymbType_ptr type, int lower,
                           const std::vector<node_ptr>& elements) {
  // The upper bound is inclusive and follows from the element count: lower 2 with three elements
  // gives 4.
  const int upper = lower + (int)elements.size() - 1;
  node_ptr info = c.find(TYPEOF, (node_ptr)type, c.find(TWODOTS, c.number(lower), c.number(upper)));
  // The right child is the address of a block of node pointers cast to node_ptr, not a node, so
  // code that walks children must not descend into it.
  return c.find(INTERNAL_ARRAY_STRUCT, info,
                (node_ptr) const_cast<node_ptr*>(NodeMgr_intern_block(c.nodes, elements.data(), elements.size())));
}

// Nil is tested before the type is read, here and in the two helpers below, so an empty child can
// be passed.
bool is_struct(node_ptr n) { return n != Nil && node_get_type(n) == INTERNAL_ARRAY_STRUCT; }
// Both kinds share one shape that the rules below rely on: car is COLON(condition, value) and cdr
// is the rest of the chain.
bool is_case(node_ptr n) { return n != Nil && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE); }
bool is_kind(node_ptr n, int kind) { return n != Nil && node_get_type(n) == kind; }

}  // namespace

// These accessors expect a bare struct, with NEXT or SMALLINIT already taken off, and do not check
// for it. Its car holds the type and the TWODOTS range; its cdr holds the elements.
SymbType_ptr Compile_get_internal_array_subtype(node_ptr n) { return (SymbType_ptr)car(car(n)); }
int Compile_get_internal_array_lower_bound(node_ptr n) { return node_get_int(car(cdr(car(n)))); }
int Compile_get_internal_array_upper_bound(node_ptr n) { return node_get_int(cdr(cdr(car(n)))); }
// The block is indexed from zero whatever the lower bound is, so callers must subtract that bound
// first.
node_ptr* Compile_get_internal_array_local_array(node_ptr n) { return (node_ptr*)cdr(n); }
int Compile_get_internal_array_local_array_size(node_ptr n) {
  return Compile_get_internal_array_upper_bound(n) - Compile_get_internal_array_lower_bound(n) + 1;
}

// ---------------------------------------------------------------- bounds

namespace {

// A constant index as an integer: a NUMBER's value or a word's unsigned
// value.
int index_value(node_ptr n) {
  if (is_kind(n, NUMBER)) return node_get_int(n);
  if (is_kind(n, NUMBER_UNSIGNED_WORD) || is_kind(n, NUMBER_SIGNED_WORD)) {
    return (int)WordNumber_get_unsigned_value(WORD_NUMBER(car(n)));
  }
  // Callers have already established that the node is a constant, so another kind is an internal
  // error.
  error_unreachable_code();
}

int array_define_length(const FlattenerCall& c, node_ptr name) {
  node_ptr body = SymbTable_get_array_define_body(c.st, name);
  // The list of elements may sit under an ARRAY_DEF node, which has to come off before the length
  // is taken.
  if (is_kind(body, ARRAY_DEF)) body = car(body);
  return llength(body);
}

// Both ends are inclusive. An array define without elements gets 0..-1, over which the loops below
// run zero times.
struct Bounds {
  int lower, upper;
};

// The bounds of a variable array's type; word arrays have them only when
// they are expanded.
Bounds type_bounds(const FlattenerCall& c, SymbType_ptr t) {
  if (t != nullptr && SymbType_is_array(t)) {
    return {SymbType_get_array_lower_bound(t), SymbType_get_array_upper_bound(t)};
  }
  if (t != nullptr && SymbType_is_wordarray(t) && c.expand_wordarrays()) {
    // An address width of 3 gives 0..7. The shift is done in 64 bits so that a width of 31 still
    // gives 2147483647.
    return {0, (int)((((int64_t)1) << SymbType_get_wordarray_awidth(t)) - 1)};
  }
  // Integer arrays and unexpanded word arrays end up here, so callers must deal with those before
  // asking for bounds.
  ErrorMgr_rpterr(c.errmgr, "Unexpected array type");
}

// Steps through defines, wrappers and cases until it meets a node with bounds of its own.
Bounds get_array_bounds(const FlattenerCall& c, node_ptr e) {
  while (true) {
    if (e == Nil) error_unreachable_code();
    if (SymbTable_is_symbol_variable_array(c.st, e)) {
      return type_bounds(c, SymbTable_get_variable_array_type(c.st, e));
    }
    if (SymbTable_is_symbol_array_define(c.st, e)) return {0, array_define_length(c, e) - 1};
    if (SymbTable_is_symbol_define(c.st, e)) {
      e = SymbTable_get_define_flatten_body(c.st, e);
      continue;
    }
    if (is_struct(e)) {
      return {Compile_get_internal_array_lower_bound(e), Compile_get_internal_array_upper_bound(e)};
    }
    if (is_kind(e, NEXT) || is_kind(e, SMALLINIT)) {
      e = car(e);
      continue;
    }
    if (is_case(e)) {
      // Follows the value of the first branch only, so the other branches are taken to have the
      // same bounds.
      e = cdr(car(e));
      continue;
    }
    error_unreachable_code();
  }
}

// The address width decides which constants index the array: callers build words when it is
// positive and plain integers when it is -1.
int get_exp_wordarray_awidth(const FlattenerCall& c, node_ptr e) {
  while (true) {
    if (e == Nil) return -1;
    SymbType_ptr t = nullptr;
    if (SymbTable_is_symbol_variable_array(c.st, e)) {
      t = SymbTable_get_variable_array_type(c.st, e);
    } else if (is_struct(e)) {
      t = Compile_get_internal_array_subtype(e);
    } else if (is_kind(e, NEXT) || is_kind(e, SMALLINIT)) {
      e = car(e);
      continue;
    } else if (is_case(e)) {
      e = cdr(car(e));
      continue;
    } else {
      return -1;
    }
    return t != nullptr && SymbType_is_wordarray(t) ? SymbType_get_wordarray_awidth(t) : -1;
  }
}

// The constant standing for index value i, of the index's own type.
node_ptr index_constant(const FlattenerCall& c, SymbType_ptr index_type, int i) {
  // The constant must match the index in type and width to be comparable with it: for a 3-bit word
  // index, 5 becomes a 3-bit word, and for an integer index a plain number.
  if (index_type != nullptr && SymbType_is_word(index_type)) {
    return c.word(SymbType_is_signed_word(index_type), i, SymbType_get_word_width(index_type));
  }
  return c.number(i);
}

node_ptr wrap_next(const FlattenerCall& c, node_ptr e, bool in_next) { return in_next ? c.find(NEXT, e) : e; }

// Both ends are allowed: with 0..4, index 4 passes and index 5 is reported.
void check_bounds(const FlattenerCall& c, int index, Bounds b) {
  if (index < b.lower || index > b.upper) {
    ErrorMgr_error_array_out_of_bounds(c.errmgr, index, b.lower, b.upper);
  }
}

// if index = c_lower then e_lower else ... if index = c_upper then e_upper
// else out of range.
template <typename Element>
node_ptr case_chain(const FlattenerCall& c, node_ptr index, SymbType_ptr index_type, Bounds b, Element element) {
  // The innermost alternative, taken when the index equals none of the constants.
  node_ptr result = c.out_of_range();
  // Counting down puts the test for the lower bound outermost: for 0..2 the chain is wrapped
  // around 2, then 1, then 0. The 64-bit counter can step below the smallest int without overflow.
  // The result grows by one test per index, so its size follows the range.
  for (int64_t i = b.upper; i >= b.lower; --i) {
    node_ptr ci = index_constant(c, index_type, (int)i);
    result = ExprMgr_ite(c.em, ExprMgr_equal(c.em, index, ci, c.st), element((int)i, ci), result, c.st);
  }
  return result;
}

bool is_var_array_like(const FlattenerCall& c, node_ptr e) {
  // Looks through a single wrapper. Cases and array defines do not count as array-like here.
  if (is_kind(e, NEXT) || is_kind(e, SMALLINIT)) e = car(e);
  return e != Nil && (SymbTable_is_symbol_variable_array(c.st, e) || is_struct(e));
}

// ---------------------------------------------------------------- indexing

node_ptr push_array_index_down(const FlattenerCall& c, node_ptr array, node_ptr index, bool in_next) {
  if (array == Nil) return Nil;
  // Moves the index to the leaves, so that (c1 : a; c2 : b)[i] becomes (c1 : a[i]; c2 : b[i]) and
  // each branch is resolved with its own bounds.
  switch (node_get_type(array)) {
    case FAILURE:
      return array;
    case CASE:
    case IFTHENELSE:
      return c.find(node_get_type(array), push_array_index_down(c, car(array), index, in_next),
                    push_array_index_down(c, cdr(array), index, in_next));
    case COLON:
      // The condition belongs to the same next as the values, so it is wrapped as well.
      return c.find(COLON, wrap_next(c, car(array), in_next), push_array_index_down(c, cdr(array), index, in_next));
    case NEXT:
      // The operator is dropped here and carried down as a flag, to be put back at the leaves.
      return push_array_index_down(c, car(array), index, true);
    default: {
      node_ptr access;
      // With a constant index, next can go around the whole access. Otherwise it must stay on the
      // array: next(a)[i] reads the next array at the current i, while next(a[i]) would also
      // advance i.
      if (is_kind(index, NUMBER)) {
        access = wrap_next(c, c.find(ARRAY, array, index), in_next);
      } else {
        access = c.find(ARRAY, wrap_next(c, array, in_next), index);
      }
      return c.flat(access, Nil);
    }
  }
}

// Integer arrays and word arrays that are not expanded are read as a whole.
bool read_as_whole(const FlattenerCall& c, SymbType_ptr t) {
  return t != nullptr && (SymbType_is_intarray(t) || (SymbType_is_wordarray(t) && !c.expand_wordarrays()));
}

node_ptr whole_read(const FlattenerCall& c, node_ptr array, node_ptr index, bool in_next) {
  node_ptr a = array;
  // In this mode a declared array is replaced by its definition before the read is built, and next
  // is then applied to that definition.
  if (c.mode == Flattener_Expand_Def_Mode && Node_is_symbol(a) && SymbTable_is_symbol_declared(c.st, a)) {
    a = c.definition(a, Flattener_Expand_Def_Mode);
  }
  return c.find(WAREAD, wrap_next(c, a, in_next), index);
}

node_ptr construct_array_multiplexer(const FlattenerCall& c, node_ptr array, node_ptr index, bool in_next) {
  SymbType_ptr array_type = c.type_of(array);
  Bounds b;
  if (SymbTable_is_symbol_variable_array(c.st, array)) {
    SymbType_ptr t = SymbTable_get_variable_array_type(c.st, array);
    // Such arrays have no bounds to enumerate, so the read stays one WAREAD node even for a
    // variable index.
    if (read_as_whole(c, t)) return whole_read(c, array, index, in_next);
    b = type_bounds(c, t);
  } else if (SymbTable_is_symbol_array_define(c.st, array)) {
    b = {0, array_define_length(c, array) - 1};
  } else if (is_struct(array)) {
    b = {Compile_get_internal_array_lower_bound(array), Compile_get_internal_array_upper_bound(array)};
  } else if (array_type != nullptr && SymbType_is_array(array_type)) {
    b = {SymbType_get_array_lower_bound(array_type), SymbType_get_array_upper_bound(array_type)};
  } else if (read_as_whole(c, array_type)) {
    return whole_read(c, array, index, in_next);
  } else {
    ErrorMgr_error_lhs_of_index_is_not_array(c.errmgr);
  }

  // Values the index's own type cannot take are never tested.
  SymbType_ptr index_type = c.type_of(index);
  if (index_type != nullptr && SymbType_is_word(index_type)) {
    const int width = SymbType_get_word_width(index_type);
    // For a 3-bit unsigned index into 0..9 the range shrinks to 0..7, since 8 and 9 do not fit the
    // word. The test for a width below 31 keeps the int shift in range.
    if (SymbType_is_unsigned_word(index_type)) {
      if (b.lower < 0) b.lower = 0;
      if (b.upper > 0 && width < 31 && b.upper > (1 << width) - 1) b.upper = (1 << width) - 1;
    } else {
      // A signed index of width 4 covers -8..7, so 0..9 shrinks to 0..7.
      const int64_t min = -((int64_t)1 << (width - 1));
      const int64_t max = ((int64_t)1 << (width - 1)) - 1;
      if (b.lower < min) b.lower = (int)min;
      if (b.upper > 0 && b.upper > max) b.upper = (int)max;
    }
  }

  // Signed word constants that flatten_index has not turned into numbers still arrive here. They
  // take one access, checked against the range as narrowed above, instead of a chain.
  node_ptr constant = CompileFlatten_resolve_number(c.st, index, Nil);
  if (constant != Nil) {
    const int i = index_value(constant);
    check_bounds(c, i, b);
    return wrap_next(c, c.find(ARRAY, array, c.number(i)), in_next);
  }
  // Each arm has a constant index, so flattening it again does not build another chain. Only the
  // element is put under next; the tests keep the current value of the index.
  return case_chain(c, index, index_type, b,
                    [&](int, node_ptr ci) { return c.flat(wrap_next(c, c.find(ARRAY, array, ci), in_next), Nil); });
}

node_ptr struct_element(node_ptr st_node, int i) {
  // With bounds 2..4, element 3 is at position 1. The index must already be within the bounds, as
  // nothing is checked here.
  return Compile_get_internal_array_local_array(st_node)[i - Compile_get_internal_array_lower_bound(st_node)];
}

// The read of an array struct (possibly under next or init) at index.
node_ptr read_struct(const FlattenerCall& c, node_ptr array, node_ptr index) {
  int wrapper = 0;
  node_ptr s = array;
  if (is_kind(s, NEXT) || is_kind(s, SMALLINIT)) {
    wrapper = node_get_type(s);
    s = car(s);
  }
  // The wrapper taken off the struct goes back on the selected element, so next(s)[2] becomes next
  // of element 2.
  auto wrap = [&](node_ptr e) { return wrapper != 0 ? c.find(wrapper, e) : e; };
  const Bounds b{Compile_get_internal_array_lower_bound(s), Compile_get_internal_array_upper_bound(s)};
  node_ptr constant = CompileFlatten_resolve_number(c.st, index, Nil);
  if (constant != Nil) {
    const int i = index_value(constant);
    check_bounds(c, i, b);
    return wrap(struct_element(s, i));
  }
  return case_chain(c, index, c.type_of(index), b, [&](int i, node_ptr) { return wrap(struct_element(s, i)); });
}

node_ptr flatten_index(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  // The full expression, index included, may itself be a declared name, so it is resolved before
  // being split into array and index. An undefined or ambiguous name falls through to the split.
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, expr, ctx);
  node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_defined(rs) && !ResolveSymbol_is_ambiguous(rs)) {
    if (ResolveSymbol_is_parameter(rs)) {
      return c.flat(SymbTable_get_flatten_actual_parameter(c.st, resolved), ctx);
    }
    return c.definition(resolved, c.mode);
  }

  bool in_next = false;
  node_ptr a = car(expr);
  if (is_kind(a, NEXT)) {
    a = car(a);
    in_next = true;
  }
  node_ptr array = c.flat(a, ctx);
  // A define may lead to another define, so this repeats, flattening each body in the context of
  // its own define.
  while (array != Nil && SymbTable_is_symbol_define(c.st, array)) {
    array = c.flat(SymbTable_get_define_body(c.st, array), SymbTable_get_define_context(c.st, array));
  }
  if (is_kind(array, NEXT)) {
    // Opening a define can expose a second next: next(d)[i] with d defined as next(a) is rejected.
    if (in_next) ErrorMgr_rpterr(c.errmgr, "Nested next operator.\n");
    array = car(array);
    in_next = true;
  }

  node_ptr index = c.flat(cdr(expr), ctx);
  node_ptr constant = CompileFlatten_resolve_number(c.st, index, Nil);
  // The kind tests below only recognise literal constants, so the resolved value has to replace
  // the index expression.
  if (constant != Nil) index = constant;

  SymbType_ptr type = c.type_of(array);
  if (is_kind(index, NUMBER_UNSIGNED_WORD) || is_kind(index, NUMBER_SIGNED_WORD)) {
    // Plain arrays are indexed by integers, so a word constant with value 5 becomes the number 5.
    // For word arrays it stays a word, whose width is checked further down.
    if (type != nullptr && SymbType_is_array(type)) index = c.number(index_value(index));
  }

  // Cases must be split before the multiplexer is tried, because a case has no single array to
  // enumerate.
  if (is_case(array)) return push_array_index_down(c, array, index, in_next);
  if (!is_kind(index, NUMBER) && !is_kind(index, NUMBER_UNSIGNED_WORD)) {
    return construct_array_multiplexer(c, array, index, in_next);
  }
  // A computed array (WRITE, CONSTARRAY) has its elements at hand.
  if (is_struct(array)) return read_struct(c, wrap_next(c, array, in_next), index);

  if (type != nullptr && SymbType_is_array(type)) {
    check_bounds(c, index_value(index), {SymbType_get_array_lower_bound(type), SymbType_get_array_upper_bound(type)});
  } else if (type != nullptr && SymbType_is_wordarray(type) && c.expand_wordarrays()) {
    const int awidth = SymbType_get_wordarray_awidth(type);
    // A plain number counts as width 0 and therefore fails the comparison: for address width 4 the
    // message says expected 4, found 0.
    const int found = is_kind(index, NUMBER_UNSIGNED_WORD) ? WordNumber_get_width(WORD_NUMBER(car(index))) : 0;
    if (found != awidth) {
      ErrorMgr_rpterr(c.errmgr, "Word array index of different size:Expected %d found %d", awidth, found);
    }
  } else if (type == nullptr || !(SymbType_is_intarray(type) || SymbType_is_wordarray(type))) {
    if (type == nullptr || !SymbType_is_array(type)) ErrorMgr_error_lhs_of_index_is_not_array(c.errmgr);
    ErrorMgr_rpterr(c.errmgr, "Unexpected array type");
  }

  if (read_as_whole(c, type)) return whole_read(c, array, index, in_next);
  node_ptr access = c.find(ARRAY, array, index);
  // A single element can be a declared symbol with its own definition, which replaces the access
  // before next is put around it.
  if (c.mode == Flattener_Expand_Def_Mode && SymbTable_is_symbol_declared(c.st, access)) {
    access = c.definition(access, Flattener_Expand_Def_Mode);
  }
  return wrap_next(c, access, in_next);
}

// ---------------------------------------------------------------- READ and WRITE

node_ptr flatten_read(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr array = c.flat(car(expr), ctx);
  node_ptr index = c.flat(cdr(expr), ctx);
  // The read is distributed over the branches and each one is flattened again.
  if (is_case(array)) {
    node_ptr first = car(array);
    node_ptr branch = c.find(COLON, car(first), c.flat(c.find(WAREAD, cdr(first), index), Nil));
    node_ptr rest = cdr(array);
    // A FAILURE tail holds no array to read, so the out-of-range value takes its place.
    rest = is_kind(rest, FAILURE) ? c.out_of_range() : c.flat(c.find(WAREAD, rest, index), Nil);
    return c.fresh(node_get_type(array), branch, rest);
  }
  node_ptr inner = (is_kind(array, NEXT) || is_kind(array, SMALLINIT)) ? car(array) : array;
  if (is_struct(inner)) return read_struct(c, array, index);
  if (inner != Nil &&
      (SymbTable_is_symbol_variable_array(c.st, inner) || SymbTable_is_symbol_array_define(c.st, inner))) {
    // An initial value is read element by element like a current one.
    if (is_kind(array, SMALLINIT)) return c.find(SMALLINIT, c.flat(c.find(ARRAY, inner, index), Nil));
    // Hands over to the indexing rule. For arrays read as a whole that rule returns a WAREAD node
    // without flattening it again, so the two rules do not call each other endlessly.
    return c.flat(c.find(ARRAY, array, index), Nil);
  }
  SymbType_ptr t = c.type_of(array);
  if (t == nullptr || SymbType_is_error(t)) ErrorMgr_marvo_exit(c.errmgr, 1);
  // What remains is a computed array, such as a symbolic WRITE, and the read stays symbolic on top
  // of it.
  if (SymbType_is_intarray(t) || SymbType_is_wordarray(t)) return c.fresh(WAREAD, array, index);
  if (SymbType_is_array(t)) {
    bool in_next = false;
    node_ptr a = array;
    if (is_kind(a, SMALLINIT)) a = car(a);
    if (is_kind(a, NEXT)) {
      a = car(a);
      in_next = true;
    }
    return construct_array_multiplexer(c, a, index, in_next);
  }
  error_unreachable_code();
}

node_ptr flatten_write(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr array = c.flat(car(expr), ctx);
  // A write is nested as WAWRITE(array, WAWRITE(index, value)); the inner node only pairs the
  // index with the value.
  node_ptr index = c.flat(car(cdr(expr)), ctx);
  node_ptr value = c.flat(cdr(cdr(expr)), ctx);
  if (is_case(array)) {
    node_ptr first = car(array);
    node_ptr branch =
        c.find(COLON, car(first), c.flat(c.find(WAWRITE, cdr(first), c.find(WAWRITE, index, value)), Nil));
    node_ptr rest = cdr(array);
    // A FAILURE tail has no array to update and is kept as it is.
    if (!is_kind(rest, FAILURE)) rest = c.flat(c.find(WAWRITE, rest, c.find(WAWRITE, index, value)), Nil);
    return c.fresh(node_get_type(array), branch, rest);
  }
  bool in_next = false;
  node_ptr a = array;
  if (is_kind(a, NEXT)) {
    a = car(a);
    in_next = true;
  }
  const bool var_array = a != Nil && SymbTable_is_symbol_variable_array(c.st, a);
  const bool whole = var_array && read_as_whole(c, SymbTable_get_variable_array_type(c.st, a));
  // The write stays symbolic for arrays handled as a whole and for expressions that are neither a
  // variable array, an array define nor a struct. Everything past this block has bounds and is
  // expanded.
  if (whole || a == Nil || !(var_array || SymbTable_is_symbol_array_define(c.st, a) || is_struct(a))) {
    SymbType_ptr t = c.type_of(array);
    if (t == nullptr || SymbType_is_error(t)) ErrorMgr_marvo_exit(c.errmgr, 1);
    if (SymbType_is_intarray(t) || SymbType_is_wordarray(t)) {
      return c.fresh(WAWRITE, array, c.fresh(WAWRITE, index, value));
    }
    ErrorMgr_rpterr(c.errmgr, "Unexpected array type");
  }

  const Bounds b = get_array_bounds(c, a);
  // An array define has no variable type, so the struct built for it carries a null type, which
  // readers of the subtype must allow for.
  SymbType_ptr stored = is_struct(a) ? Compile_get_internal_array_subtype(a)
                        : var_array  ? SymbTable_get_variable_array_type(c.st, a)
                                     : nullptr;
  SymbType_ptr index_type = c.type_of(index);
  const int awidth = get_exp_wordarray_awidth(c, a);
  // Only the old elements are put under next; the written value is used as given.
  auto old_element = [&](int i) {
    if (is_struct(a)) return wrap_next(c, struct_element(a, i), in_next);
    // A word array needs a word constant of exactly its address width, or the indexing rule
    // rejects the access.
    node_ptr ci = awidth > 0 ? c.word(false, i, awidth) : c.number(i);
    return c.flat(wrap_next(c, c.find(ARRAY, a, ci), in_next), Nil);
  };
  std::vector<node_ptr> elements;
  node_ptr constant = CompileFlatten_resolve_number(c.st, index, Nil);
  if (constant != Nil) {
    const int k = index_value(constant);
    check_bounds(c, k, b);
    // Writing v at 1 into an array over 0..2 gives a[0], v, a[2].
    for (int64_t i = b.lower; i <= b.upper; ++i) elements.push_back(i == k ? value : old_element((int)i));
  } else {
    for (int64_t i = b.lower; i <= b.upper; ++i) {
      node_ptr ci = index_constant(c, index_type, (int)i);
      // With a variable index every position may be the one written, so each element becomes: if
      // index != i then the old element, else value. An index that equals no position leaves the
      // array unchanged.
      elements.push_back(ExprMgr_ite(c.em, ExprMgr_notequal(c.em, index, ci, c.st), old_element((int)i), value, c.st));
    }
  }
  return make_array_struct(c, stored, b.lower, elements);
}

node_ptr flatten_const_array(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr t = car(expr);
  node_ptr value = c.flat(cdr(expr), ctx);
  SymbType_ptr type;
  if (is_kind(t, TYPEOF)) {
    // A typeof names a variable or a variable array whose type is borrowed; otherwise the node
    // must itself describe a type.
    t = c.flat(t, ctx);
    node_ptr x = car(t);
    if (x != Nil && SymbTable_is_symbol_variable_array(c.st, x)) {
      type = SymbTable_get_variable_array_type(c.st, x);
    } else if (x != Nil && SymbTable_is_symbol_var(c.st, x)) {
      type = SymbTable_get_var_type(c.st, x);
    } else {
      ErrorMgr_rpterr_node(c.errmgr, x, "Error is neither a variable nor an array: ");
    }
  } else {
    type = SymbType_from_node(c.env, t);
    if (type == nullptr || SymbType_is_error(type)) {
      ErrorMgr_rpterr(c.errmgr, "Error the type is not a valid type");
    }
  }
  if (read_as_whole(c, type)) return c.fresh(CONST_ARRAY, t, value);
  if (SymbType_is_array(type) || SymbType_is_wordarray(type)) {
    const Bounds b = type_bounds(c, type);
    // Bounds 2..4 give three entries that all refer to the same value node. The count is computed
    // in 64 bits, as a wide range can exceed an int.
    std::vector<node_ptr> elements((size_t)((int64_t)b.upper - b.lower + 1), value);
    return make_array_struct(c, type, b.lower, elements);
  }
  return c.fresh(CONST_ARRAY, t, value);
}

// ---------------------------------------------------------------- whole arrays

node_ptr resolve_array_simp_eq(const FlattenerCall& c, node_ptr lhs, int kind, node_ptr rhs) {
  node_ptr whole = c.find(kind, lhs, rhs);
  // An ill-typed pair is returned unexpanded, before any bounds are asked for.
  if (SymbType_is_error(c.type_of(whole))) return whole;
  int lwrap = 0, rwrap = 0;
  node_ptr l = lhs, r = rhs;
  // Bounds and element reads need the bare arrays, so the wrappers are remembered here and put
  // back on each element pair in the loop.
  if (is_kind(l, NEXT) || is_kind(l, SMALLINIT)) {
    lwrap = node_get_type(l);
    l = car(l);
  }
  if (is_kind(r, NEXT) || is_kind(r, SMALLINIT)) {
    rwrap = node_get_type(r);
    r = car(r);
  }
  // The left side alone fixes the range and the kind of index constant; the right side is read at
  // the same indices.
  const Bounds b = get_array_bounds(c, l);
  const int awidth = get_exp_wordarray_awidth(c, l);
  node_ptr result = Nil;
  // Counting down puts the lowest index in front: 0..2 gives e0 & (e1 & e2). Nil marks that no
  // element has been joined yet, and is also the result for an empty range.
  for (int64_t i = b.upper; i >= b.lower; --i) {
    node_ptr ci = awidth > 0 ? c.word(false, i, awidth) : c.number((int)i);
    // Going through READ lets a side be a variable array, a struct or a case without separate
    // handling here.
    node_ptr li = c.flat(c.find(WAREAD, l, ci), Nil);
    node_ptr ri = c.flat(c.find(WAREAD, r, ci), Nil);
    if (lwrap != 0) li = c.find(lwrap, li);
    if (rwrap != 0) ri = c.find(rwrap, ri);
    node_ptr element;
    switch (kind) {
      case EQUAL:
        element = c.flat(ExprMgr_equal(c.em, li, ri, c.st), Nil);
        result = result == Nil ? element : ExprMgr_and(c.em, element, result);
        break;
      case NOTEQUAL:
        element = c.flat(ExprMgr_notequal(c.em, li, ri, c.st), Nil);
        // Two arrays differ as soon as one pair of elements differs, hence a disjunction where
        // equality needs a conjunction.
        result = result == Nil ? element : ExprMgr_or(c.em, element, result);
        break;
      case EQDEF:
        // Assignments are joined with plain AND nodes instead of the ExprMgr operations, so each
        // element keeps its own EQDEF.
        element = c.fresh(EQDEF, li, ri);
        result = result == Nil ? element : c.fresh(AND, element, result);
        break;
      default:
        ErrorMgr_rpterr(c.errmgr, "Unexpected node type: %d", kind);
    }
  }
  return result;
}

// Whether the first-branch values of a case lead to an array variable or
// struct.
bool case_leads_to_array(const FlattenerCall& c, node_ptr e) {
  while (is_case(e)) e = cdr(car(e));
  return is_var_array_like(c, e);
}

node_ptr flatten_comparison(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  const int kind = node_get_type(expr);
  node_ptr l = c.flat(car(expr), ctx);
  node_ptr r = c.flat(cdr(expr), ctx);
  // The left operand alone decides whether the comparison is expanded per element.
  if (is_var_array_like(c, l)) return resolve_array_simp_eq(c, l, kind, r);
  if (is_case(l) && case_leads_to_array(c, l)) {
    node_ptr first = car(l);
    // The comparison moves into the branches, with the right side repeated in each; flattening a
    // branch again then reaches the elementwise rule or splits a nested case.
    node_ptr then = c.flat(c.find(kind, cdr(first), r), Nil);
    node_ptr rest = cdr(l);
    node_ptr otherwise = is_kind(rest, FAILURE) ? rest : c.flat(c.find(kind, rest, r), Nil);
    return ExprMgr_ite(c.em, car(first), then, otherwise, c.st);
  }
  return c.fresh(kind, l, r);
}

node_ptr flatten_assignment(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr target = car(expr);
  node_ptr flat_target;
  node_ptr core;
  if (is_kind(target, NEXT) || is_kind(target, SMALLINIT)) {
    // The target is flattened without its wrapper so that the tests below see the bare variable;
    // flat_target keeps the wrapper for the result.
    core = c.flat(car(target), ctx);
    flat_target = c.find(node_get_type(target), core);
  } else {
    core = c.flat(target, ctx);
    flat_target = core;
  }
  node_ptr value = c.flat(cdr(expr), ctx);
  // A variable subscript on the left flattens to a chain of tests, which names no single variable
  // to assign.
  if (is_case(core)) {
    ErrorMgr_rpterr(c.errmgr, "Expressions not allowed in array subscripts on left hand side of assignments");
  }
  if (core != Nil && SymbTable_is_symbol_variable_array(c.st, core)) {
    // The wrapped target is passed on, so next(a) := b becomes one assignment to next of each
    // element.
    return resolve_array_simp_eq(c, flat_target, EQDEF, value);
  }
  if (is_kind(core, BIT_SELECTION)) error_bit_selection_assignment_not_supported(c.env, flat_target);
  if (core != Nil && SymbTable_is_symbol_var(c.st, core)) return c.fresh(EQDEF, flat_target, value);
  ErrorMgr_error_assign_expected_var(c.errmgr, target);
}

}  // namespace

// Expects the expression and its context as yet unflattened, since the handlers flatten the
// operands themselves. Kinds other than those listed are an internal error.
node_ptr flattener_core_flatten_array_kind(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  switch (node_get_type(expr)) {
    case ARRAY:
      return flatten_index(c, expr, ctx);
    case WAREAD:
      return flatten_read(c, expr, ctx);
    case WAWRITE:
      return flatten_write(c, expr, ctx);
    case CONST_ARRAY:
      return flatten_const_array(c, expr, ctx);
    case EQUAL:
    case NOTEQUAL:
      return flatten_comparison(c, expr, ctx);
    case EQDEF:
      return flatten_assignment(c, expr, ctx);
    default:
      error_unreachable_code();
  }
}
