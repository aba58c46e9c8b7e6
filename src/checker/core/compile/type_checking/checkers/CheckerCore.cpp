// The core checker: the typing rules of the model language's expressions
// (identifiers, constants, logic, temporal operators, arithmetic,
// comparisons, sets, conditionals, words, arrays, casts and type nodes).
#include <initializer_list>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"

namespace {

// The record is handed to deinit, so the base's teardown has to run before the memory is given
// back.
void checker_core_finalize(Object_ptr object, void*) {
  CheckerBase_ptr self = CHECKER_BASE(object);
  checker_core_deinit(self);
  MMfree(self);
}

// Covers the three array kinds. The CONST_ARRAY rule uses it to require an array type as its first
// operand.
bool is_word_array_or_array(SymbType_ptr t) {
  return SymbType_is_array(t) || SymbType_is_wordarray(t) || SymbType_is_intarray(t);
}

// What comparisons, conditionals and array elements accept of a greater
// type: an enumeration, a word, a word array, boolean or infinite precision.
bool is_comparable(SymbType_ptr g) {
  // The null test lets callers pass the result of SymbType_get_greater straight in: a pair of
  // types with no greater type simply counts as not comparable.
  return g != nullptr && (SymbType_is_enum(g) || SymbType_is_word(g) || SymbType_is_wordarray(g) ||
                          SymbType_is_boolean(g) || SymbType_is_infinite_precision(g));
}

// One application of the rules to an expression in a context.
struct CoreRule {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  node_ptr e;
  // Operands are typed in this context unless a rule passes another one through type_in, as
  // identifier does for the body of a define.
  node_ptr ctx;
  // The key also serves as the node that violations are reported on by default. Without a context
  // it is the expression itself, which gate_operand relies on.
  node_ptr key;
  // The types of the operands of a conjunction or negation, when they are
  // known before the rule applies (null: typed by the rule).
  SymbType_ptr known_left = nullptr;
  SymbType_ptr known_right = nullptr;

  // tc is the checker's type checker, key the memo key of expr in context.
  CoreRule(CheckerBase_ptr checker, node_ptr expr, node_ptr context, TypeChecker_ptr type_checker, node_ptr memo_key)
      : self(checker), tc(type_checker), e(expr), ctx(context), key(memo_key) {
    env = EnvObject_get_environment(ENV_OBJECT(checker));
    // The symbol table comes from the type checker, so a rule may be built only after the checker
    // has been registered with one.
    st = TypeChecker_get_symb_table(tc);
  }

  // The operator rules return this type at once, without a report of their own, when an operand
  // already has it. That keeps one fault from being reported again by the operators around it.
  SymbType_ptr err() const { return SymbTablePkg_error_type(env); }
  SymbType_ptr boolean() const { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr integer() const { return SymbTablePkg_integer_type(env); }
  // Goes through the base's dispatch and not straight to the core rules, so a derived checker
  // keeps its say over operands in its own range and the master types the others.
  SymbType_ptr type(node_ptr n) const { return checker_base_type_operand(self, n, ctx); }
  SymbType_ptr type_in(node_ptr n, node_ptr context) const { return checker_base_type_operand(self, n, context); }
  NodeMgr_ptr nodes() const { return node_env_node_mgr(env); }

  // The answer is true when the violation counts as an error and false when the handler lets it
  // pass. old_style acts on the answer; fail ignores it and gives the error type in both cases.
  bool report_on(TypeViolationKind kind, node_ptr node) const {
    return checker_base_manage_violation(self, kind, node);
  }
  // A violation that always ends as the error type.
  SymbType_ptr fail(TypeViolationKind kind) const {
    report_on(kind, key);
    return err();
  }
  SymbType_ptr illegal() const { return fail(TYPE_VIOL_ILLEGAL_OPERANDS); }
  // Old style when every operand type is back-compatible; the fallback
  // when the handler accepts it.
  SymbType_ptr old_style(std::initializer_list<SymbType_ptr> types, SymbType_ptr fallback, node_ptr node = Nil) const {
    // One operand type that is not back-compatible is enough to turn the report from old style
    // into illegal. A null type counts as such, so a rule may pass on the result of a set
    // conversion that found no type.
    bool back_comp = true;
    for (SymbType_ptr t : types) back_comp = back_comp && t != nullptr && SymbType_is_back_comp(t);
    const TypeViolationKind kind = back_comp ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS;
    return report_on(kind, node != Nil ? node : key) ? err() : fallback;
  }

  SymbType_ptr unsigned_word(int width) const { return SymbTablePkg_unsigned_word_type(env, (unsigned)width); }
  // Keeps the signedness of t and changes the width alone: a signed word of 8 bits asked for width
  // 12 gives a signed word of 12 bits.
  SymbType_ptr word_like(SymbType_ptr t, int width) const {
    return SymbType_is_signed_word(t) ? SymbTablePkg_signed_word_type(env, (unsigned)width) : unsigned_word(width);
  }
  // The NUMBER a constant expression stands for, or null.
  node_ptr constant(node_ptr n) const {
    // Resolving comes first, so a name that stands for a number is accepted as well as a literal.
    // A word constant is not a NUMBER node and yields Nil, which the callers report as
    // TYPE_VIOL_NOT_CONSTANT.
    node_ptr r = CompileFlatten_resolve_number(st, n, ctx);
    return r != Nil && node_get_type(r) == NUMBER ? r : Nil;
  }

  SymbType_ptr check();
  SymbType_ptr identifier();
  SymbType_ptr unsupported();
  SymbType_ptr logical();
  SymbType_ptr and_rule();
  SymbType_ptr unary_temporal();
  SymbType_ptr binary_temporal();
  SymbType_ptr bounded_until();
  SymbType_ptr arithmetic();
  SymbType_ptr count();
  SymbType_ptr equality();
  SymbType_ptr ordering();
  SymbType_ptr conditional();
  SymbType_ptr shift();
  SymbType_ptr bit_selection();
  SymbType_ptr extend();
  SymbType_ptr resize();
  SymbType_ptr array_access();
  SymbType_ptr read();
  SymbType_ptr write();
  SymbType_ptr array_literal();
  SymbType_ptr internal_array();
  SymbType_ptr cast();
};

// A bound range passes when it is missing or low..high of numbers with
// 0 <= low <= high.
bool range_is_good(node_ptr range) {
  // A missing range has to pass because unary_temporal sends its operators through this test with
  // or without bounds. The ends are not resolved here, so they must already be NUMBER nodes. For
  // example 2..5 and 3..3 pass, while 5..2 fails on the order and a low end of -1 on the sign.
  if (range == Nil) return true;
  node_ptr low = car(range), high = cdr(range);
  if (low == Nil || high == Nil || node_get_type(low) != NUMBER || node_get_type(high) != NUMBER) {
    return false;
  }
  return 0 <= node_get_int(low) && node_get_int(low) <= node_get_int(high);
}

// Whether a value of type actual fits where expected is wanted, looking
// through arrays of one kind at a time.
bool array_types_fit(SymbType_ptr expected, SymbType_ptr actual) {
  // Each round strips one array layer from both types, so nested arrays are compared from the
  // outside in. Bounds must match exactly: 0..3 against 1..4 fails although both have four
  // elements. Word arrays must agree in address width, and integer arrays have no size to compare.
  // Once the two are not arrays of the same kind, the remaining types decide.
  while (true) {
    if (SymbType_is_array(expected) && SymbType_is_array(actual)) {
      if (SymbType_get_array_lower_bound(expected) != SymbType_get_array_lower_bound(actual) ||
          SymbType_get_array_upper_bound(expected) != SymbType_get_array_upper_bound(actual)) {
        return false;
      }
      expected = SymbType_get_array_subtype(expected);
      actual = SymbType_get_array_subtype(actual);
    } else if (SymbType_is_wordarray(expected) && SymbType_is_wordarray(actual)) {
      if (SymbType_get_wordarray_awidth(expected) != SymbType_get_wordarray_awidth(actual)) {
        return false;
      }
      expected = SymbType_get_wordarray_subtype(expected);
      actual = SymbType_get_wordarray_subtype(actual);
    } else if (SymbType_is_intarray(expected) && SymbType_is_intarray(actual)) {
      expected = SymbType_get_intarray_subtype(expected);
      actual = SymbType_get_intarray_subtype(actual);
    } else {
      return is_comparable(SymbType_get_greater(expected, actual));
    }
  }
}

SymbType_ptr CoreRule::identifier() {
  // The failed resolutions are sorted out first, because the branches below look the name up in
  // the table by its kind. An undefined name is reported on the resolved name, an ambiguous one on
  // the whole expression.
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_undefined(rs)) {
    report_on(TYPE_VIOL_UNDEFINED_NAME, name);
    return err();
  }
  if (ResolveSymbol_is_ambiguous(rs)) return fail(TYPE_VIOL_AMBIGUOUS_NAME);
  if (ResolveSymbol_is_constant(rs)) return SymbTablePkg_pure_symbolic_enum_type(env);
  if (ResolveSymbol_is_parameter(rs)) return type(SymbTable_get_flatten_actual_parameter(st, name));
  if (ResolveSymbol_is_define(rs)) {
    // The flattener reports a define reached through its own body; typing
    // meets the body first where no flattening came before (contracts).
    if (find_assoc(tc->typing_define_set, name) != nullptr) {
      ErrorMgr_error_circular(MarvoEnv_get_error_mgr(env), name);
    }
    // Its body's error was printed when it was first typed.
    if (find_assoc(tc->ill_typed_defines, name) != nullptr) return err();
    // Marks the define as being typed for the length of this scope. The set answers the membership
    // test above and the list keeps the nesting order. The destructor undoes both on return and on
    // stack unwinding; without that, the next use of the same define would look circular. It reads
    // car and cdr of the cell, so the cell is freed last.
    struct Typing {
      TypeChecker_ptr tc;
      NodeMgr_ptr nodes;
      node_ptr cell;
      ~Typing() {
        remove_assoc(tc->typing_define_set, car(cell));
        tc->typing_defines = cdr(cell);
        NodeMgr_free_node(nodes, cell);
      }
    } typing{tc, nodes(), NodeMgr_new_node(nodes(), CONS, name, tc->typing_defines)};
    tc->typing_defines = typing.cell;
    insert_assoc(tc->typing_define_set, name, NODE_FROM_INT(1));
    // The body is typed in the context the define was declared in, not in that of its use, because
    // its names have to be resolved there.
    SymbType_ptr body = type_in(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
    // Remembering the failure lets later uses of the define return the error type above without
    // typing the body and printing its messages again.
    if (SymbType_is_error(body)) insert_assoc(tc->ill_typed_defines, name, NODE_FROM_INT(1));
    return body;
  }
  if (ResolveSymbol_is_array_def(rs)) {
    return type_in(SymbTable_get_array_define_body(st, name), SymbTable_get_array_define_context(st, name));
  }
  if (ResolveSymbol_is_array(rs)) {
    // The rules compare types by pointer, as in l == r for words, so the type held in the table is
    // exchanged for its shared record before it is returned. The same holds for plain variables
    // below.
    return SymbType_make_memory_shared(SymbTable_get_variable_array_type(st, name));
  }
  if (ResolveSymbol_is_function(rs)) return SymbTable_get_function_type(st, name);
  return SymbType_make_memory_shared(SymbTable_get_var_type(st, name));
}

// Kinds the grammar builds for which no typing rule exists (real
// constants, floor, function calls and the like): a type error with the
// expression named, where a bare stop of the process told the user nothing.
SymbType_ptr CoreRule::unsupported() {
  const int kind = node_get_type(e);
  const char* what = nullptr;
  switch (kind) {
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      what = "real constants";
      break;
    case FLOOR:
      what = "floor";
      break;
    case NFUNCTION:
      what = "function calls";
      break;
    default:
      // A kind without a name leaves what null, which selects the message with the bare kind
      // number below.
      what = node_kind_name(kind);
      break;
  }
  // Named by what it is: the expression printers know none of these kinds.
  type_checker_print_error_message(tc, e, true);
  if (what != nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "type checking of %s is not supported\n", what);
  } else {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "type checking of node kind %d is not supported\n", kind);
  }
  return err();
}

SymbType_ptr CoreRule::logical() {
  // Both sides are typed before either result is tested, so faults in both operands are reported
  // in one run.
  SymbType_ptr l = type(car(e)), r = type(cdr(e));
  if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
  if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return l;
  // This compares pointers, so two words must have the very same type. An unsigned word of 8 bits
  // against one of 4 bits falls through to old_style. The result is the word type and not boolean,
  // since the operator then works bit by bit.
  if (SymbType_is_word(l) && l == r) return l;
  return old_style({l, r}, l);
}

SymbType_ptr CoreRule::and_rule() {
  // A conjunction may lack one side; the side that is present then gives the type.
  if (car(e) == Nil) return type(cdr(e));
  if (cdr(e) == Nil) return type(car(e));
  // core_check_new may have typed the operands already while trying its short path. Taking those
  // types avoids a second walk over the operands.
  SymbType_ptr l = known_left != nullptr ? known_left : type(car(e));
  SymbType_ptr r = known_right != nullptr ? known_right : type(cdr(e));
  if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
  if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return l;
  if (SymbType_is_word(l) && l == r) return l;
  // Two statements stay a statement, while a mixture of statement and boolean becomes boolean. The
  // test for two statements must come first, because the mixed test below would accept them too
  // and lose the statement type.
  if (SymbType_is_statement(l) && SymbType_is_statement(r)) return l;
  if ((SymbType_is_boolean(l) || SymbType_is_statement(l)) && (SymbType_is_boolean(r) || SymbType_is_statement(r))) {
    return boolean();
  }
  return old_style({l, r}, l);
}

SymbType_ptr CoreRule::unary_temporal() {
  SymbType_ptr t = known_left != nullptr ? known_left : type(car(e));
  if (SymbType_is_error(t)) return err();
  // The range sits in cdr(e) and is Nil for operators written without bounds, so this one test
  // serves plain and bounded operators alike.
  if (!range_is_good(cdr(e))) return fail(TYPE_VIOL_BAD_RANGE);
  if (SymbType_is_boolean(t)) return t;
  // Negation is the one operator of this group that accepts words, bit by bit; a temporal operator
  // over a word goes to old_style.
  if (node_get_type(e) == NOT && SymbType_is_word(t)) return t;
  return old_style({t}, t);
}

SymbType_ptr CoreRule::binary_temporal() {
  SymbType_ptr l = type(car(e)), r = type(cdr(e));
  if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
  if (SymbType_is_boolean(l) && SymbType_is_boolean(r)) return boolean();
  return old_style({l, r}, boolean());
}

SymbType_ptr CoreRule::bounded_until() {
  // The operand's type is passed through unchanged. What this rule adds is the check of the
  // bounds.
  SymbType_ptr t = type(car(e));
  if (SymbType_is_error(t)) return err();
  // Bounds whose ends are no integer constants are refused with the rest.
  if (!range_is_good(cdr(e))) return fail(TYPE_VIOL_BAD_RANGE);
  return t;
}

SymbType_ptr CoreRule::arithmetic() {
  SymbType_ptr l = type(car(e));
  // When the second operand is missing, the first stands in for it, so the tests below work on a
  // pair in both cases.
  SymbType_ptr r = cdr(e) != Nil ? type(cdr(e)) : l;
  if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
  const int kind = node_get_type(e);
  if (kind == MOD) {
    // The remainder is stricter than the other operators: both operands must have the identical
    // type, and that type must be a word or integer. The others accept two different types as long
    // as their greater type is of infinite precision or a word.
    if (l == r && (SymbType_is_word(l) || SymbType_is_integer(l))) return l;
    return old_style({l, r}, l);
  }
  SymbType_ptr g = SymbType_get_greater(l, r);
  if (g != nullptr && (SymbType_is_infinite_precision(g) || SymbType_is_word(g))) return g;
  return old_style({l, r}, l);
}

SymbType_ptr CoreRule::count() {
  // The list may end in Nil or in a bare last element. CONS(a, CONS(b, Nil)) visits a and b;
  // CONS(a, b) visits a and then takes b itself as the item. The break keeps the loop from
  // following cdr(b) as if it were more list. An empty list passes and gives integer.
  for (node_ptr l = car(e); l != Nil; l = cdr(l)) {
    node_ptr item = node_get_type(l) == CONS ? car(l) : l;
    if (!SymbType_is_boolean(type(item))) return illegal();
    if (node_get_type(l) != CONS) break;
  }
  return integer();
}

SymbType_ptr CoreRule::equality() {
  SymbType_ptr l = type(car(e)), r = type(cdr(e));
  if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
  const SymbTypeTagCode lt = SymbType_get_tag(l), rt = SymbType_get_tag(r);
  // Arrays of the same kind are decided here by their full shape and do not reach the comparison
  // by greater type below. Types with different tags do go on to it.
  if (lt == rt && (lt == TAG_ARRAY || lt == TAG_INTARRAY || lt == TAG_WORDARRAY)) {
    if (SymbType_equals(l, r)) return boolean();
    // Arrays of different shapes: said, not only refused.
    return illegal();
  }
  if (is_comparable(SymbType_get_greater(l, r))) return boolean();
  return old_style({l, r}, boolean());
}

SymbType_ptr CoreRule::ordering() {
  SymbType_ptr l = type(car(e)), r = type(cdr(e));
  if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
  SymbType_ptr g = SymbType_get_greater(l, r);
  // Narrower than equality, which also accepts enumerations, booleans and word arrays: an order
  // needs numbers or words, and other pairs are left to old_style.
  if (g != nullptr && (SymbType_is_infinite_precision(g) || SymbType_is_word(g))) return boolean();
  return old_style({l, r}, boolean());
}

SymbType_ptr CoreRule::conditional() {
  // car(e) pairs the condition with its value and cdr(e) holds the remaining branches, so a chain
  // of branches is typed by recursion through type(cdr(e)).
  node_ptr colon = car(e);
  SymbType_ptr cond = type(car(colon)), value = type(cdr(colon));
  if (SymbType_is_error(cond) || SymbType_is_error(value)) return err();
  if (!SymbType_is_boolean(cond)) {
    // The report names this branch's condition and value instead of the whole conditional. The
    // context is wrapped around the pair because the pair, unlike key, does not carry it.
    node_ptr where = ctx != Nil ? NodeMgr_find_node(nodes(), CONTEXT, ctx, colon) : colon;
    if (SymbType_is_error(old_style({cond}, cond, where))) return err();
  }
  // FAILURE closes a chain that has no default branch. It must be caught before it is typed,
  // because check gives it type boolean, which would then be combined with the value: a chain of
  // integer values would be matched against a boolean.
  if (cdr(e) != Nil && node_get_type(cdr(e)) == FAILURE) return value;
  SymbType_ptr rest = type(cdr(e));
  if (SymbType_is_error(rest)) return err();
  SymbType_ptr v = value;
  // If one side is a set, both are lifted to sets before a common type is sought. With an integer
  // value and a rest that is a set of integers, v becomes the integer set here; with the roles
  // swapped, the next line lifts rest. A lift that yields null skips the common type and ends in
  // old_style as an illegal operand.
  if (SymbType_is_set(rest)) v = SymbType_make_set_type(v);
  if (v != nullptr && SymbType_is_set(v)) rest = SymbType_make_set_type(rest);
  if (v != nullptr && rest != nullptr) {
    SymbType_ptr common = SymbType_get_minimal_common(v, rest);
    if (common != nullptr) return common;
  }
  return old_style({v, rest}, v != nullptr ? v : value);
}

SymbType_ptr CoreRule::shift() {
  SymbType_ptr l = type(car(e)), r = type(cdr(e));
  if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
  if (!SymbType_is_word(l) || !(SymbType_is_integer(r) || SymbType_is_unsigned_word(r))) {
    return illegal();
  }
  node_ptr amount = cdr(e);
  long long value = 0;
  bool literal = true;
  // The amount can be judged here when it is written as a literal; for other amounts the type
  // check above has to do.
  switch (node_get_type(amount)) {
    case NUMBER_UNSIGNED_WORD:
      value = (long long)WordNumber_get_unsigned_value(WORD_NUMBER(car(amount)));
      break;
    case NUMBER_SIGNED_WORD:
      value = (long long)WordNumber_get_signed_value(WORD_NUMBER(car(amount)));
      break;
    case NUMBER:
      value = node_get_int(amount);
      break;
    default:
      literal = false;
  }
  // An amount equal to the width is accepted: for a word of 8 bits, 0 to 8 pass and 9 is out of
  // range.
  if (literal && (value < 0 || value > SymbType_get_word_width(l))) {
    return fail(TYPE_VIOL_WORD_INDEX_RANGE);
  }
  return l;
}

SymbType_ptr CoreRule::bit_selection() {
  SymbType_ptr t = type(car(e));
  if (SymbType_is_error(t)) return err();
  node_ptr high = constant(car(cdr(e))), low = constant(cdr(cdr(e)));
  if (high == Nil || low == Nil) return fail(TYPE_VIOL_NOT_CONSTANT);
  if (!SymbType_is_word(t)) return illegal();
  const int h = node_get_int(high), l = node_get_int(low);
  // Bits are numbered from 0, so the highest valid index is the width less one. For a word of 8
  // bits, the selection 6:2 passes and gives an unsigned word of 6 - 2 + 1 = 5 bits, while 8:2 is
  // out of range. The result is unsigned even when the operand is signed.
  if (h >= SymbType_get_word_width(t) || h < l || l < 0) return fail(TYPE_VIOL_WORD_INDEX_RANGE);
  return unsigned_word(h - l + 1);
}

SymbType_ptr CoreRule::extend() {
  SymbType_ptr t = type(car(e));
  if (SymbType_is_error(t)) return err();
  node_ptr n = constant(cdr(e));
  if (n == Nil) return fail(TYPE_VIOL_NOT_CONSTANT);
  if (!SymbType_is_word(t)) return illegal();
  // The sum is formed in long long, so a huge extension cannot overflow int and slip under the
  // limit as a small or negative width. An extension by 0 is accepted and leaves the type as it
  // was.
  const long long width = (long long)SymbType_get_word_width(t) + node_get_int(n);
  if (node_get_int(n) < 0 || width > WordNumber_max_width()) return fail(TYPE_VIOL_WORD_INDEX_RANGE);
  return word_like(t, (int)width);
}

SymbType_ptr CoreRule::resize() {
  SymbType_ptr t = type(car(e));
  if (SymbType_is_error(t)) return err();
  if (!SymbType_is_word(t)) return illegal();
  node_ptr n = constant(cdr(e));
  if (n != Nil) {
    // Here the constant is the new width itself, not an amount to add as in extend, hence the
    // lower limit of 1.
    const int width = node_get_int(n);
    if (width < 1 || width > WordNumber_max_width()) return fail(TYPE_VIOL_WORD_INDEX_RANGE);
    return word_like(t, width);
  }
  // The width is typed first so that a fault inside it gets its own report; a well-typed width
  // that is not constant is reported as such.
  if (SymbType_is_error(type(cdr(e)))) return err();
  return fail(TYPE_VIOL_NOT_CONSTANT);
}

SymbType_ptr CoreRule::array_access() {
  // An indexed expression can itself be a known symbol, in which case it is typed as a name. The
  // rules for array and index apply when the table does not know it.
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
  if (!ResolveSymbol_is_undefined(rs)) return identifier();
  // The operands go straight to the core rules, whatever checker derives.
  SymbType_ptr a = checker_core_check_expr(self, car(e), ctx);
  SymbType_ptr i = checker_core_check_expr(self, cdr(e), ctx);
  if (SymbType_is_error(a) || SymbType_is_error(i)) return err();
  // Indexing a word array this way is allowed only while the option to expand word arrays is on;
  // read and write do not depend on the option.
  if (SymbType_is_wordarray(a) && !tc_opt_expand_wordarrays(env)) return illegal();
  if (!(SymbType_is_boolean(i) || SymbType_is_integer(i) || SymbType_is_word(i))) return illegal();
  if (SymbType_is_array(a)) return SymbType_get_array_subtype(a);
  if (SymbType_is_wordarray(a)) return SymbType_get_wordarray_subtype(a);
  if (SymbType_is_intarray(a)) return SymbType_get_intarray_subtype(a);
  return illegal();
}

SymbType_ptr CoreRule::read() {
  SymbType_ptr a = type(car(e)), i = type(cdr(e));
  if (SymbType_is_error(a) || SymbType_is_error(i)) return err();
  // Each array kind sets its own demand on the index: an integer for integer arrays, an unsigned
  // word of exactly the address width for word arrays, and a word of whatever width for plain
  // arrays. With address width 4, an unsigned word of 5 bits or a signed one of 4 bits is refused.
  if (SymbType_is_intarray(a)) {
    if (!SymbType_is_integer(i)) return fail(TYPE_VIOL_ARRAY_ACCESS_WIDTH);
    return SymbType_get_intarray_subtype(a);
  }
  if (SymbType_is_wordarray(a)) {
    if (!SymbType_is_unsigned_word(i) || SymbType_get_word_width(i) != SymbType_get_wordarray_awidth(a)) {
      return fail(TYPE_VIOL_ARRAY_ACCESS_WIDTH);
    }
    return SymbType_get_wordarray_subtype(a);
  }
  if (SymbType_is_array(a)) {
    if (!SymbType_is_word(i)) return fail(TYPE_VIOL_ARRAY_ACCESS_WIDTH);
    return SymbType_get_array_subtype(a);
  }
  return illegal();
}

SymbType_ptr CoreRule::write() {
  // cdr(e) pairs the index with the value to store.
  SymbType_ptr a = type(car(e)), i = type(car(cdr(e))), v = type(cdr(cdr(e)));
  if (SymbType_is_error(a) || SymbType_is_error(i) || SymbType_is_error(v)) return err();
  if (SymbType_is_intarray(a)) {
    if (!SymbType_is_integer(i)) return illegal();
    // A value that does not fit the elements: said, not only refused.
    if (!array_types_fit(SymbType_get_intarray_subtype(a), v)) return illegal();
  } else if (SymbType_is_wordarray(a)) {
    if (!SymbType_is_unsigned_word(i)) return illegal();
    if (SymbType_get_word_width(i) != SymbType_get_wordarray_awidth(a)) {
      return fail(TYPE_VIOL_ARRAY_ACCESS_WIDTH);
    }
    if (!array_types_fit(SymbType_get_wordarray_subtype(a), v)) {
      return fail(TYPE_VIOL_ARRAY_ACCESS_WIDTH);
    }
  } else if (SymbType_is_array(a)) {
    if (!SymbType_is_word(i)) return illegal();
    if (!array_types_fit(SymbType_get_array_subtype(a), v)) return fail(TYPE_VIOL_ARRAY_ACCESS_WIDTH);
  } else {
    return illegal();
  }
  // A write yields the updated array, so its type is the array's and not the element's, and writes
  // can be nested.
  return a;
}

SymbType_ptr CoreRule::array_literal() {
  SymbType_ptr element = nullptr;
  int n = 0;
  for (node_ptr l = car(e); l != Nil; l = cdr(l), ++n) {
    SymbType_ptr t = type(car(l));
    if (SymbType_is_error(t)) return err();
    // The element type widens as the list is read, each step taking the smallest type that covers
    // what came before and the new element.
    element = element == nullptr ? t : SymbType_get_minimal_common(element, t);
    if (element == nullptr) return illegal();
  }
  if (element == nullptr) return illegal();  // an empty literal has no element type
  // The bounds run from 0, and n has counted the elements by now: three elements give an array
  // 0..2.
  return SymbTablePkg_array_type(element, 0, n - 1);
}

SymbType_ptr CoreRule::internal_array() {
  node_ptr* elements = Compile_get_internal_array_local_array(e);
  const int size = Compile_get_internal_array_local_array_size(e);
  if (size > 0) {
    SymbType_ptr first = type(elements[0]);
    if (SymbType_is_error(first)) return err();
    for (int k = 1; k < size; ++k) {
      SymbType_ptr t = type(elements[k]);
      if (SymbType_is_error(t)) return err();
      // Elements are checked against the first one and not against each other. The pointer test
      // comes first because elements of the same type need no further look, and it also admits
      // types that is_comparable would turn down.
      if (t != first && !is_comparable(SymbType_get_greater(first, t))) return illegal();
    }
  }
  SymbType_ptr sub = Compile_get_internal_array_subtype(e);
  if (sub == nullptr) return illegal();
  return SymbType_make_memory_shared(sub);
}

SymbType_ptr CoreRule::cast() {
  SymbType_ptr t = type(car(e));
  if (SymbType_is_error(t)) return err();
  // A case whose operand does not qualify breaks out of the switch, so the refusals meet in the
  // single illegal report at the end.
  switch (node_get_type(e)) {
    case WSIZEOF:
      if (SymbType_is_word(t)) return integer();
      break;
    case CAST_TOINT:
      if (SymbType_is_word(t) || SymbType_is_boolean(t) || SymbType_is_integer(t)) return integer();
      break;
    case CAST_BOOL:
      // Among words, just those of width 1 convert to boolean.
      if (SymbType_is_word_1(t) || SymbType_is_integer(t)) return boolean();
      break;
    case CAST_WORD1:
      if (SymbType_is_boolean(t)) return unsigned_word(1);
      break;
    case CAST_SIGNED:
      // The sign casts demand the opposite signedness and keep the width. Casting a word that is
      // already signed to signed is refused, and likewise for unsigned.
      if (SymbType_is_unsigned_word(t)) {
        return SymbTablePkg_signed_word_type(env, (unsigned)SymbType_get_word_width(t));
      }
      break;
    case CAST_UNSIGNED:
      if (SymbType_is_signed_word(t)) return unsigned_word(SymbType_get_word_width(t));
      break;
    case CAST_TO_UNSIGNED_WORD: {
      if (!SymbType_is_integer(t)) break;
      node_ptr n = constant(cdr(e));
      if (n == Nil) return fail(TYPE_VIOL_NOT_CONSTANT);
      if (node_get_int(n) < 1 || node_get_int(n) > WordNumber_max_width()) {
        return fail(TYPE_VIOL_WORD_INDEX_RANGE);
      }
      return unsigned_word(node_get_int(n));
    }
    default:
      break;
  }
  return illegal();
}

SymbType_ptr CoreRule::check() {
  const int kind = node_get_type(e);
  switch (kind) {
    case FAILURE:
    case TRUE:
    case FALSE:
    case BOOLEAN:
    case BIT:
      return boolean();
    case NUMBER:
      return integer();
    case TWODOTS:
      return SymbTablePkg_integer_set_type(env);
    case SELF:
      // self names a module instance, never a value.
      return illegal();
    case ATOM:
    case DOT:
      return identifier();
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
      return logical();
    case AND:
      return and_rule();
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case BOUNDED_S:
    case BOUNDED_U:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      return unary_temporal();
    case EU:
    case AU:
    case SINCE:
    case UNTIL:
    case MINU:
    case MAXU:
      return binary_temporal();
    case EBU:
    case ABU:
      return bounded_until();
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD:
      return arithmetic();
    case UMINUS: {
      SymbType_ptr t = type(car(e));
      if (SymbType_is_error(t)) return err();
      if (SymbType_is_infinite_precision(t) || SymbType_is_word(t)) return t;
      return old_style({t}, t);
    }
    case COUNT:
      return count();
    case EQUAL:
    case NOTEQUAL:
      return equality();
    case LT:
    case GT:
    case LE:
    case GE:
      return ordering();
    case UNION:
    case SETIN: {
      SymbType_ptr l = type(car(e)), r = type(cdr(e));
      if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
      // Both operands are lifted to sets, so a single value and a set can be mixed. Union then
      // needs a common set type, which is its result, while membership just needs the two sets to
      // be comparable and gives boolean.
      SymbType_ptr sl = SymbType_make_set_type(l), sr = SymbType_make_set_type(r);
      if (sl != nullptr && sr != nullptr) {
        if (kind == UNION) {
          SymbType_ptr common = SymbType_get_minimal_common(sl, sr);
          if (common != nullptr) return common;
        } else if (SymbType_get_greater(sl, sr) != nullptr) {
          return boolean();
        }
      }
      return old_style({l, r}, boolean());
    }
    case CONS: {
      SymbType_ptr l = type(car(e));
      // The end of the list adds no type. Otherwise the tail is typed by recursion and joined with
      // the head, so the list gets the smallest type common to its elements.
      if (cdr(e) == Nil) return l;
      SymbType_ptr r = type(cdr(e));
      if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
      SymbType_ptr common = SymbType_get_minimal_common(l, r);
      return common != nullptr ? common : illegal();
    }
    case EQDEF: {
      SymbType_ptr l = type(car(e)), r = type(cdr(e));
      if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
      // The direction matters: the right side must convert to the type of the left, which does not
      // change. A set on the right is reduced to its element type first, since assigning a set
      // means choosing one of its values.
      SymbType_ptr c = SymbType_convert_right_to_left(l, SymbType_make_from_set_type(r));
      if (c != nullptr && (is_comparable(c) || SymbType_is_intarray(c) || SymbType_is_array(c))) {
        return boolean();
      }
      return old_style({l, r}, boolean());
    }
    case CASE:
    case IFTHENELSE:
      return conditional();
    case UNSIGNED_WORD:
    case SIGNED_WORD: {
      node_ptr n = constant(car(e));
      if (n == Nil) return fail(TYPE_VIOL_NOT_CONSTANT);
      if (node_get_int(n) < 1 || node_get_int(n) > WordNumber_max_width()) return illegal();
      return kind == UNSIGNED_WORD ? unsigned_word(node_get_int(n))
                                   : SymbTablePkg_signed_word_type(env, (unsigned)node_get_int(n));
    }
    case NUMBER_UNSIGNED_WORD:
      return unsigned_word(WordNumber_get_width(WORD_NUMBER(car(e))));
    case NUMBER_SIGNED_WORD:
      return SymbTablePkg_signed_word_type(env, (unsigned)WordNumber_get_width(WORD_NUMBER(car(e))));
    case WORDARRAY_TYPE: {
      node_ptr n = constant(car(e));
      if (n == Nil) return fail(TYPE_VIOL_NOT_CONSTANT);
      SymbType_ptr t = type(cdr(e));
      if (SymbType_is_error(t)) return err();
      return SymbTablePkg_wordarray_type(env, node_get_int(n), t);
    }
    case ITYPE: {
      SymbType_ptr t = SymbType_from_node(env, car(e));
      return t == nullptr || SymbType_is_error(t) ? err() : t;
    }
    case INTARRAY_TYPE: {
      SymbType_ptr t = type(car(e));
      if (SymbType_is_error(t)) return err();
      // Enumerations cannot be elements of integer-indexed arrays.
      if (SymbType_is_enum(t)) return illegal();
      return SymbTablePkg_intarray_type(env, t);
    }
    case TYPEOF:
      return type(car(e));
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
      return shift();
    case CONCATENATION: {
      SymbType_ptr l = type(car(e)), r = type(cdr(e));
      if (SymbType_is_error(l) || SymbType_is_error(r)) return err();
      if (!SymbType_is_word(l) || !SymbType_is_word(r)) return illegal();
      // The widths add up, 8 and 4 bits giving 12, and the result is unsigned whatever the
      // signedness of the operands.
      return unsigned_word(SymbType_get_word_width(l) + SymbType_get_word_width(r));
    }
    case WSIZEOF:
    case CAST_TOINT:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case CAST_TO_UNSIGNED_WORD:
      return cast();
    case BIT_SELECTION:
      return bit_selection();
    case EXTEND:
      return extend();
    case WRESIZE:
      return resize();
    case ARRAY:
      return array_access();
    case WAREAD:
      return read();
    case WAWRITE:
      return write();
    case ARRAY_DEF:
      return array_literal();
    case INTERNAL_ARRAY_STRUCT:
      return internal_array();
    case CONST_ARRAY: {
      SymbType_ptr l = type(car(e)), v = type(cdr(e));
      if (SymbType_is_error(l) || SymbType_is_error(v)) return err();
      if (is_word_array_or_array(l)) return l;
      return illegal();
    }
    default:
      return unsupported();
  }
}

// A conjunction of two operands or a negation.
bool is_gate(node_ptr e) {
  // A conjunction with a missing side is left to and_rule, which handles it. A negation must have
  // an empty cdr, the place where unary_temporal looks for a range.
  const int kind = node_get_type(e);
  if (kind == AND) return car(e) != Nil && cdr(e) != Nil;
  return kind == NOT && car(e) != Nil && cdr(e) == Nil;
}

// The rules applied to e in context, whose memo key is key, not in the memo.
SymbType_ptr core_check_new(CheckerBase_ptr self, TypeChecker_ptr tc, node_ptr e, node_ptr context, node_ptr key);
// The type of an operand of a conjunction or negation without a context.
SymbType_ptr gate_operand(CheckerBase_ptr self, TypeChecker_ptr tc, node_ptr n);

}  // namespace

// ---------------------------------------------------------------- checker

CheckerBase_ptr CheckerCore_create(MarvoEnv_ptr env) {
  CheckerBase_ptr self = (CheckerBase_ptr)MMalloc(sizeof(CheckerBase_TAG));
  // The last argument is a count and not the last kind: 132 + 135 - 1 = 266.
  checker_core_init(self, env, "Core DUZ Type Checker", 132, 135);
  return self;
}

void checker_core_init(CheckerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind, size_t count) {
  // The base's initialisation has to come first, since the assignments below replace the
  // operations it sets up. A checker that derives from this one calls this function and then puts
  // its own operations in place in the same way.
  checker_base_init(self, env, name, first_kind, count);
  OBJECT(self)->finalize = checker_core_finalize;
  self->check_expr = checker_core_check_expr;
  self->viol_handler = checker_core_viol_handler;
  self->print_operator = checker_core_print_operator;
}

// The core checker adds no members to the base record, so the base's teardown is enough.
void checker_core_deinit(CheckerBase_ptr self) { checker_base_deinit(self); }

SymbType_ptr checker_core_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr context) {
  // Most questions are answered by the memo (the operands of the
  // expressions typed before): the rule's record is made after it.
  TypeChecker_ptr tc = checker_base_type_checker(self);
  const node_ptr key = type_checker_memo_key(tc, e, context);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  return core_check_new(self, tc, e, context, key);
}

namespace {

SymbType_ptr core_check_new(CheckerBase_ptr self, TypeChecker_ptr tc, node_ptr e, node_ptr context, node_ptr key) {
  SymbType_ptr left = nullptr, right = nullptr;
  // The short path needs an empty context, because gate_operand uses the bare node as memo key,
  // and an enabled memo, because shared operands would otherwise be typed again at each use.
  if (context == Nil && is_gate(e) && type_checker_is_memoizing_enabled(tc)) {
    // Conjunctions and negations are most of a circuit's definitions, each
    // typed once, nearly all of booleans: such a one is boolean, the left
    // operand's type, as the rule has it, and its operands of the same
    // shape are typed here in turn, without the walkers' dispatch. Other
    // operands go on to the rule with the types found.
    left = gate_operand(self, tc, car(e));
    if (node_get_type(e) == NOT) {
      // If the operand is not boolean, nothing is recorded yet: its type goes on to the rule in
      // known_left, which accepts it or reports it.
      if (SymbType_is_boolean(left)) return tc_set_expression_type(tc, key, left);
    } else {
      right = gate_operand(self, tc, cdr(e));
      if (SymbType_is_boolean(left) && SymbType_is_boolean(right)) return tc_set_expression_type(tc, key, left);
    }
  }
  CoreRule rule(self, e, context, tc, key);
  rule.known_left = left;
  rule.known_right = right;
  const int kind = node_get_type(e);

  if (kind == CONTEXT) {
    // The context stored in the node replaces the one passed in.
    SymbType_ptr t = checker_base_type_operand(self, cdr(e), car(e));
    // Typing the inner expression may already have recorded a type under this same key, and then
    // it is not set a second time.
    if (tc_lookup_expr_type(rule.tc, rule.key) != nullptr) return t;
    return tc_set_expression_type(rule.tc, rule.key, t);
  }
  if (kind == NEXT || kind == SMALLINIT) {
    // These nodes may be fresh: their hash-consed copy is a second key.
    node_ptr found = NodeMgr_find_atom(rule.nodes(), e);
    // The type is recorded under both keys. A later fresh copy of the same expression has a new
    // address and misses on its own key, but it finds the shared copy's entry and need not type
    // the operand again.
    node_ptr key2 = type_checker_memo_key(rule.tc, found, context);
    SymbType_ptr t = tc_lookup_expr_type(rule.tc, key2);
    if (t == nullptr) {
      t = rule.type(car(e));
      tc_set_expression_type(rule.tc, key2, t);
    }
    return tc_set_expression_type(rule.tc, rule.key, t);
  }
  if (kind == UWCONST || kind == SWCONST) {
    // Evaluated into a word constant, whose own rule records its type.
    node_ptr word = Compile_FlattenSexp(rule.st, e, context);
    // The evaluated constant no longer depends on a context, hence Nil. Nothing is recorded under
    // the key of e itself.
    return checker_base_type_operand(self, word, Nil);
  }
  return tc_set_expression_type(rule.tc, rule.key, rule.check());
}

SymbType_ptr gate_operand(CheckerBase_ptr self, TypeChecker_ptr tc, node_ptr n) {
  // With no context the node is its own memo key, so the key computation is skipped.
  SymbType_ptr memo = tc_lookup_expr_type(tc, n);
  if (memo != nullptr) return memo;
  // What the walkers' dispatch would do: the checker's own operation for a
  // kind in its range, which is this one for a core checker.
  if (is_gate(n) && self->check_expr == checker_core_check_expr && NodeWalker_can_handle(NODE_WALKER(self), n)) {
    return core_check_new(self, tc, n, Nil, n);
  }
  return checker_base_type_operand(self, n, Nil);
}

}  // namespace
