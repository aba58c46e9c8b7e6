// The PSL checker: the PSL operators around boolean model-language
// expressions, the bracket tests of the next family and the forall
// replicator, which types its property once per value of the identifier.
#include <cstdio>
#include <initializer_list>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/fatal.h"

// Types PSL expressions by recursion: the check function looks for a remembered type, otherwise
// builds a PslRule and stores what its check() finds. The rule types the operands through the base
// checker, then demands booleans, numbers or words according to the operator. A mismatch goes to
// the violation handler, whose answer decides between the error type and a fallback type that lets
// the typing go on. PslReport writes the message for that handler. The create and init functions
// at the end hang the check function, the handler and the finalizer on a checker object.
#define PSL_SOURCE "checker/core/compile/type_checking/checkers/CheckerPsl"
// Expanded at each use, so the fatal message carries the line and function of the switch that
// failed.
#define psl_unreachable() fatal_unreachable_code(PSL_SOURCE, __LINE__, __func__)

namespace {

void checker_psl_finalize(Object_ptr object, void*) {
  // The inner state is taken down before the memory goes, the reverse of CheckerPsl_create, which
  // allocates first and then initialises.
  CheckerBase_ptr self = CHECKER_BASE(object);
  checker_psl_deinit(self);
  MMfree(self);
}

// The PSL operator texts of reports.
const char* psl_operator_text(node_ptr e) {
  switch (node_get_type(e)) {
    case PSL_SERE_CONCAT:
      return ";";
    case PSL_SERE_FUSION:
      return ":";
    case PSL_REPLICATED:
      return "forall";
    case PSL_INFINITY:
      return "inf";
    case PSL_SUFFIX_OVERLAP:
    case PSL_SUFFIX_NEXT:
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_S:
    case PSL_WITHIN_S:
    case PSL_WITHIN:
    case PSL_WITHIN_SU:
    case PSL_WITHIN_U:
    case PSL_WHILENOT_S:
    case PSL_WHILENOT:
    case PSL_WHILENOT_SU:
    case PSL_WHILENOT_U:
    case PSL_NEXT_EVENT_A_S:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_E_S:
    case PSL_NEXT_EVENT_E:
    case PSL_NEXT_EVENT_S:
    case PSL_NEXT_EVENT:
    case PSL_NEXT_A_S:
    case PSL_NEXT_E_S:
    case PSL_NEXT_A:
    case PSL_NEXT_E:
    case PSL_NEXT_S:
    case PSL_NEXT:
    case PSL_BEFORE_S:
    case PSL_BEFORE:
    case PSL_BEFORE_SU:
    case PSL_BEFORE_U:
    case PSL_UNTIL_S:
    case PSL_UNTIL:
    case PSL_UNTIL_SU:
    case PSL_UNTIL_U:
    case PSL_ABORT:
    case PSL_X_S:
    case PSL_X:
    case PSL_W:
    case PSL_DOUBLE_BAR:
    case PSL_DOUBLE_AMPERSAND:
    case PSL_OR:
    case PSL_CARET:
    case PSL_DOUBLE_EQUAL:
      // The operators' own names, shared with the printer.
      return psl_op_name(node_get_type(e));
    case PSL_REPEAT_STAR:
      // The repetition texts hold only the opening of the bracket; PslReport::form() writes the
      // count and the closing " ]" after them.
      return "[*";
    case PSL_REPEAT_EQUAL:
      return "[=";
    case PSL_REPEAT_GOTO:
      return "[->";
    case PSL_REPEAT_PLUS:
      return "[+";
    case PSL_TILDE:
      return "~";
    case PSL_ITE:
      return "ITE";
    case OR:
      return "|";
    case AND:
      return "&";
    default:
      // Shows the unexpected kind on stdout before the fatal stop. No return follows the switch,
      // so control must not come back from it.
      std::fprintf(stdout, "\n%d\n", node_get_type(e));
      psl_unreachable();
  }
}

bool is_next_family(int kind) {
  // Relies on the order of the PSL constants: everything from PSL_NEXT_EVENT_A_S to PSL_NEXT
  // counts as one block, and the two X operators are added by hand. A constant inserted into that
  // block would be treated as a next operator too.
  return (kind >= PSL_NEXT_EVENT_A_S && kind <= PSL_NEXT) || kind == PSL_X_S || kind == PSL_X;
}

// Takes the replicator's layer out of the table on every way out of the
// typing of its property, a type error included.
class ReplicatorLayer {
 public:
  // The layer is created without a name and at the default position. It exists for one value of
  // the identifier only.
  ReplicatorLayer(SymbTable_ptr st) : st_(st) { layer_ = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT); }
  ~ReplicatorLayer() { SymbTable_remove_layer(st_, layer_); }
  // A copy would remove the same layer a second time when it is destroyed.
  ReplicatorLayer(const ReplicatorLayer&) = delete;
  ReplicatorLayer& operator=(const ReplicatorLayer&) = delete;
  SymbLayer_ptr get() const { return layer_; }

 private:
  SymbTable_ptr st_;
  SymbLayer_ptr layer_;
};

// Frees the fresh cells of the replicator's value list.
class ValueCells {
 public:
  // Takes over the list: from here on nobody else may free its cells, and they stay valid until
  // the guard leaves its scope.
  ValueCells(NodeMgr_ptr nodes, node_ptr list) : nodes_(nodes), list_(list) {}
  ~ValueCells() { free_list(nodes_, list_); }
  // Not copyable, since two guards would free the same cells twice.
  ValueCells(const ValueCells&) = delete;
  ValueCells& operator=(const ValueCells&) = delete;

 private:
  NodeMgr_ptr nodes_;
  node_ptr list_;
};

// The typing of one expression. Operands are typed in ctx, while key is the expression joined with
// its main context, used for the memo and for most violation reports. The methods return a type,
// never null, and the error type means that the expression has failed.
struct PslRule {
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  node_ptr e;
  node_ptr ctx;
  node_ptr key;

  SymbType_ptr err() const { return SymbTablePkg_error_type(env); }
  SymbType_ptr boolean() const { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr type(node_ptr n) const { return checker_base_type_operand(self, n, ctx); }
  static bool is_err(SymbType_ptr t) { return SymbType_is_error(t); }
  static bool is_bool(SymbType_ptr t) { return SymbType_is_boolean(t); }

  // Settles operands of the wrong type. Only if all the given types are backward compatible is the
  // violation an old-style one, which the handler may let pass as a warning; a single other type
  // makes it illegal. The result is the error type if the handler answers true, otherwise
  // fallback. The report names node when one is given and key when it is Nil.
  SymbType_ptr old_style(std::initializer_list<SymbType_ptr> types, SymbType_ptr fallback, node_ptr node = Nil) const {
    bool back_comp = true;
    for (SymbType_ptr t : types) back_comp = back_comp && SymbType_is_back_comp(t);
    const TypeViolationKind kind = back_comp ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS;
    return checker_base_manage_violation(self, kind, node != Nil ? node : key) ? err() : fallback;
  }
  SymbType_ptr fail(TypeViolationKind kind) const {
    // The handler's answer is not needed: these violations give the error type whatever it says.
    checker_base_manage_violation(self, kind, key);
    return err();
  }

  SymbType_ptr both(node_ptr a, node_ptr b) const {
    // Both operands are typed before either is judged, so mistakes in the right one are reported
    // even if the left one has failed.
    SymbType_ptr l = type(a), r = type(b);
    if (is_err(l) || is_err(r)) return err();
    if (is_bool(l) && is_bool(r)) return boolean();
    // Operands that are merely warned about still yield boolean, so the enclosing operator does
    // not complain again.
    return old_style({l, r}, boolean());
  }

  SymbType_ptr repetition();
  SymbType_ptr concatenation();
  SymbType_ptr ite();
  SymbType_ptr select();
  SymbType_ptr next_family();
  SymbType_ptr replicated();
  SymbType_ptr check();
};

SymbType_ptr PslRule::repetition() {
  node_ptr count = psl_node_sere_repeated_get_count(e);
  node_ptr sere = psl_node_sere_repeated_get_expr(e);
  // Count and repeated expression may each be absent. A null type stands for "not there" and is
  // skipped in the tests below, which keeps it apart from the error type.
  SymbType_ptr tc_count = count != Nil ? type(count) : nullptr;
  SymbType_ptr tc_sere = sere != Nil ? type(sere) : nullptr;
  if ((tc_count != nullptr && is_err(tc_count)) || (tc_sere != nullptr && is_err(tc_sere))) {
    return err();
  }
  // A count is a number or a range of numbers ({b[*1:3]}): refusing the
  // range would refuse well-formed repetitions.
  const bool range =
      count != Nil && node_get_type(count) == PSL_RANGE && tc_count == SymbTablePkg_integer_set_type(env);
  // The shared types are compared by pointer. In {b[*1:3]} the count is a PSL_RANGE node, which
  // check() types as an integer set, so range is true and it passes. An infinity node has the same
  // type but is not a range, so it is refused as a count. A bad count is an error in any case, as
  // it goes through fail().
  if (tc_count != nullptr && tc_count != SymbTablePkg_integer_type(env) && !is_bool(tc_count) && !range) {
    return fail(TYPE_VIOL_ILLEGAL_OPERANDS);
  }
  // Unlike the count, a repeated expression that is not boolean may pass with a warning if its
  // type is backward compatible.
  if (tc_sere != nullptr && !is_bool(tc_sere)) return old_style({tc_sere}, boolean());
  return boolean();
}

SymbType_ptr PslRule::concatenation() {
  // The part in cdr(e) is optional. If it is not boolean but tolerated, typing goes on with the
  // list; only the error type ends it here.
  if (cdr(e) != Nil) {
    SymbType_ptr t = type(cdr(e));
    if (is_err(t)) return err();
    if (!is_bool(t) && is_err(old_style({t}, boolean()))) return err();
  }
  // Walks the element list in car(e) and stops at the first element that is an error or not
  // boolean; that element then decides the result. An empty list leaves the result boolean.
  for (node_ptr l = car(e); l != Nil; l = psl_node_cons_get_next(l)) {
    SymbType_ptr t = type(psl_node_cons_get_element(l));
    if (is_err(t)) return err();
    if (!is_bool(t)) return old_style({t}, boolean());
  }
  return boolean();
}

SymbType_ptr PslRule::ite() {
  // All three parts are typed first, so one pass reports the mistakes in each of them.
  SymbType_ptr c = type(psl_node_get_ite_cond(e));
  SymbType_ptr t = type(psl_node_get_ite_then(e));
  SymbType_ptr f = type(psl_node_get_ite_else(e));
  if (is_err(c) || is_err(t) || is_err(f)) return err();
  // The fallback serves only to tell a tolerated condition from an error; the result type comes
  // from the branches.
  if (!is_bool(c) && is_err(old_style({c}, c, e))) return err();
  SymbType_ptr then_type = t, else_type = f;
  // If one branch is a set, the other is lifted to a set type so that the two can be compared.
  // With an integer "then" and an integer set "else", then_type becomes the set type made from
  // integer. Both tests look at the original t and f, so the first lifting does not influence the
  // second.
  if (SymbType_is_set(f)) then_type = SymbType_make_set_type(t);
  if (SymbType_is_set(t)) else_type = SymbType_make_set_type(f);
  // A null here means that a branch has no matching set type, which is handled like two branches
  // without a common type.
  if (then_type != nullptr && else_type != nullptr) {
    SymbType_ptr common = SymbType_get_minimal_common(then_type, else_type);
    if (common != nullptr) return common;
  }
  // Without a common type the violation covers both branches; if it is tolerated, the expression
  // takes the type of its "then" branch.
  return old_style({t, f}, t, e);
}

SymbType_ptr PslRule::select() {
  node_ptr word = car(e);
  SymbType_ptr t = type(word);
  if (is_err(t)) return err();
  node_ptr range = cdr(e);
  // The bounds are resolved to numbers in the context of the expression, so a name standing for a
  // constant can serve as a bound. A missing range leaves both bounds Nil, which the next test
  // reports as not constant.
  node_ptr high = range != Nil ? CompileFlatten_resolve_number(st, car(range), ctx) : Nil;
  node_ptr low = range != Nil ? CompileFlatten_resolve_number(st, cdr(range), ctx) : Nil;
  if (high == Nil || low == Nil || node_get_type(high) != NUMBER || node_get_type(low) != NUMBER) {
    return fail(TYPE_VIOL_NOT_CONSTANT);
  }
  // Comes before the index test because only a word has a width to ask for.
  if (!SymbType_is_word(t)) return fail(TYPE_VIOL_ILLEGAL_OPERANDS);
  const int h = node_get_int(high), l = node_get_int(low);
  // Valid bounds satisfy 0 <= l <= h < width. For a word of width 8, [7:0] passes, [8:0] fails
  // because 8 >= 8, and [2:5] fails because h < l.
  if (h >= SymbType_get_word_width(t) || h < l || l < 0) return fail(TYPE_VIOL_WORD_INDEX_RANGE);
  // Both bounds are included, so [5:2] gives width 5 - 2 + 1 = 4. The range test above guarantees
  // at least 1, which makes the cast to unsigned harmless. The result is an unsigned word whatever
  // word type was selected from.
  return SymbTablePkg_unsigned_word_type(env, (unsigned)(h - l + 1));
}

// An operator of this family has an operand and, optionally, a bracket (when) and an event
// condition. The operand and the condition must be boolean; what the bracket may hold depends on
// the operator.
SymbType_ptr PslRule::next_family() {
  const int kind = node_get_type(e);
  node_ptr operand = psl_node_extended_next_get_expr(e);
  node_ptr when = psl_node_extended_next_get_when(e);
  node_ptr event = psl_node_extended_next_get_condition(e);
  SymbType_ptr to = type(operand);
  SymbType_ptr tw = when != Nil ? type(when) : nullptr;
  SymbType_ptr te = event != Nil ? type(event) : nullptr;
  if (is_err(to) || (tw != nullptr && is_err(tw)) || (te != nullptr && is_err(te))) return err();
  // The bracket is examined only if the operands are in order; without a bracket this line alone
  // decides.
  bool ok = is_bool(to) && (te == nullptr || is_bool(te));
  if (ok && when != Nil) {
    switch (kind) {
      case PSL_NEXT_EVENT_A_S:
      case PSL_NEXT_EVENT_A:
      case PSL_NEXT_EVENT_E_S:
      case PSL_NEXT_EVENT_E:
      case PSL_NEXT_A_S:
      case PSL_NEXT_E_S:
      case PSL_NEXT_A:
      case PSL_NEXT_E: {
        // Again relies on the order of the constants: among the kinds of this case, those up to
        // PSL_NEXT_EVENT_E are the event forms. They count from 1, the plain next forms from 0, so
        // a bracket [0:3] is refused for PSL_NEXT_EVENT_A and accepted for PSL_NEXT_A.
        const int least = kind <= PSL_NEXT_EVENT_E ? 1 : 0;
        // The node kind is tested as well as the type, since infinity has the integer set type too
        // but has no bounds to read.
        ok = tw == SymbTablePkg_integer_set_type(env) && node_get_type(when) == PSL_RANGE;
        if (ok) {
          node_ptr low = psl_node_range_get_low(when), high = psl_node_range_get_high(when);
          // The order of the tests matters: the values are read only after both bounds are known
          // to be plain numbers. [1:3] passes, [3:1] fails because low exceeds high, and an
          // infinite upper bound is refused.
          ok = low != Nil && high != Nil && node_get_type(low) == NUMBER && node_get_type(high) == NUMBER &&
               !psl_node_is_infinite(high) && psl_node_number_get_value(low) >= least &&
               psl_node_number_get_value(low) <= psl_node_number_get_value(high);
        }
        break;
      }
      default: {
        // These operators take a single number instead of a range: at least 1 for the event forms,
        // at least 0 for the others.
        const int least = kind == PSL_NEXT_EVENT_S || kind == PSL_NEXT_EVENT ? 1 : 0;
        // The bracket must be a literal number. Nothing is resolved here, in contrast to the
        // bounds in select(), so an expression of integer type is still refused.
        ok = (SymbType_is_integer(tw) || SymbType_is_pure_int_enum(tw) || is_bool(tw)) &&
             node_get_type(when) == NUMBER && psl_node_number_get_value(when) >= least;
        break;
      }
    }
  }
  if (ok) return boolean();
  // The same judgement as in old_style(), with null tests added because the bracket and the
  // condition may be absent. The types alone decide here: a wrong bracket value such as [3:1] is
  // also filed as old-style when all the types are backward compatible.
  bool back_comp = SymbType_is_back_comp(to) && (tw == nullptr || SymbType_is_back_comp(tw)) &&
                   (te == nullptr || SymbType_is_back_comp(te));
  const TypeViolationKind v = back_comp ? TYPE_VIOL_OLD_STYLE_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS;
  return checker_base_manage_violation(self, v, key) ? err() : boolean();
}

SymbType_ptr PslRule::replicated() {
  node_ptr replicator = psl_node_repl_prop_get_replicator(e);
  node_ptr property = psl_node_repl_prop_get_property(e);
  node_ptr value_set = psl_node_get_replicator_value_set(replicator);
  // The normalized list consists of fresh cells, so it is handed to the guard at once and freed on
  // each return below.
  node_ptr values = psl_node_get_replicator_normalized_value_set(env, replicator);
  ValueCells cells(nodes, values);
  node_ptr id = psl_node_get_replicator_id(replicator);
  // The layer needs the full name of the identifier, as resolved in the context of the property.
  node_ptr name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, id, ctx));

  if (!psl_node_is_boolean_type(value_set)) {
    // A value set other than the boolean one is wrapped in a temporary enumeration type, just to
    // let the type checker judge the values. It is destroyed before the result is acted on, so the
    // early return does not leak it; the value list outlives it and is walked below.
    SymbType_ptr values_type = SymbType_create(env, TAG_ENUM, values);
    const bool ok = TypeChecker_is_type_wellformed(tc, values_type, name);
    SymbType_destroy(values_type);
    if (!ok) return err();
  }
  bool first = true;
  // One round per value: for the values 0, 1 and 2 the property is typed three times, with the
  // identifier defined as each value in turn. The first round that yields the error type ends the
  // loop.
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    SymbType_ptr t = nullptr;
    {
      // The inner block ends the layer's life before the next value is declared; otherwise the
      // name would still be taken by the previous round.
      ReplicatorLayer layer(st);
      // A name that the layer cannot take is reported as ambiguous, on the identifier itself and
      // not on the whole property.
      if (!SymbLayer_can_declare_define(layer.get(), name)) {
        checker_base_manage_violation(self, TYPE_VIOL_AMBIGUOUS_NAME, id);
        return err();
      }
      SymbLayer_declare_define(layer.get(), name, ctx, car(l));
      // Must happen while the layer is alive, as the property refers to the identifier defined in
      // it.
      t = type(property);
    }
    if (is_err(t)) return err();
    // A property that is tolerated with a warning does not stop the loop; the remaining values are
    // still tried.
    if (!is_bool(t) && is_err(old_style({t}, boolean()))) return err();
    // Declaring the name again for the next value forgets the memo and
    // turns it back on: types found for one value never serve another.
    if (first) type_checker_enable_memoizing(tc, false);
    first = false;
  }
  // Expressions typed after the replicator are remembered again.
  type_checker_enable_memoizing(tc, true);
  return boolean();
}

SymbType_ptr PslRule::check() {
  const int kind = node_get_type(e);
  switch (kind) {
    case PSL_INFINITY:
    case PSL_RANGE:
      // The bounds are not looked at here. The operators that use a range check it themselves, as
      // next_family() does.
      return SymbTablePkg_integer_set_type(env);
    case PSL_SERE_BRACES:
    case PSL_SERE_COMPOUND: {
      SymbType_ptr t = type(car(e));
      if (is_err(t)) return err();
      // Braces pass the inner type through: a tolerated type that is not boolean stays as it is,
      // so the operator around the braces judges it again.
      return is_bool(t) ? boolean() : old_style({t}, t);
    }
    case PSL_SERE_CONCAT:
    case PSL_SERE_FUSION:
    case PSL_WHILENOT_S:
    case PSL_WHILENOT:
    case PSL_WHILENOT_SU:
    case PSL_WHILENOT_U:
    case PSL_BEFORE_S:
    case PSL_BEFORE:
    case PSL_BEFORE_SU:
    case PSL_BEFORE_U:
    case PSL_UNTIL_S:
    case PSL_UNTIL:
    case PSL_UNTIL_SU:
    case PSL_UNTIL_U:
    case PSL_ABORT:
    case PSL_W:
    case PSL_DOUBLE_BAR:
    case PSL_DOUBLE_AMPERSAND:
    case PSL_OR:
    case PSL_CARET:
    case PSL_TILDE:
    case PSL_DOUBLE_EQUAL:
      return both(car(e), cdr(e));
    case PSL_SUFFIX_OVERLAP:
    case PSL_SUFFIX_NEXT:
      return both(psl_node_suffix_implication_get_premise(e), psl_node_suffix_implication_get_consequence(e));
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_S: {
      SymbType_ptr t = type(car(e));
      if (is_err(t)) return err();
      return is_bool(t) ? boolean() : old_style({t}, boolean());
    }
    case PSL_WITHIN_S:
    case PSL_WITHIN:
    case PSL_WITHIN_SU:
    case PSL_WITHIN_U: {
      // The three operands are spread over a nested pair: two in car(e) and the third in cdr(e).
      // PslReport::form() reads them from the same places.
      SymbType_ptr a = type(car(car(e))), b = type(cdr(car(e))), c = type(cdr(e));
      if (is_err(a) || is_err(b) || is_err(c)) return err();
      if (is_bool(a) && is_bool(b) && is_bool(c)) return boolean();
      return old_style({a, b, c}, boolean());
    }
    case PSL_SERE_REPEAT:
      return repetition();
    case PSL_WORD_CONCAT:
      return concatenation();
    case PSL_ITE:
      return ite();
    case PSL_SELECT:
      return select();
    case PSL_REPLICATED:
      return replicated();
    default:
      // The next operators are recognised by their range of constants instead of by case labels.
      // Any other kind is an internal error, and as no return follows, that call must not come
      // back.
      if (is_next_family(kind)) return next_family();
      node_env_internal_error(env, "checker_psl_check_expr: not supported type");
  }
}

// The entry point that the checker object calls for each PSL expression. Operands come back
// through it or through another checker by way of checker_base_type_operand.
SymbType_ptr checker_psl_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr context) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TypeChecker_ptr tc = checker_base_type_checker(self);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  // The memo works on main contexts, so the PSL context is converted before it becomes part of the
  // key. With a Nil context the expression is its own key. The rule itself still receives the
  // context as it was passed in.
  node_ptr key = context == Nil ? e : PslNode_new_context(nodes, psl_node_context_to_main_context(nodes, context), e);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  // An expression with a remembered type is not checked again, so its violations are not reported
  // a second time.
  if (memo != nullptr) return memo;
  PslRule rule{self, tc, env, TypeChecker_get_symb_table(tc), nodes, e, context, key};
  return tc_set_expression_type(tc, key, rule.check());
}

// Collects what a message needs; the handler fills it by position, so the order of the fields
// counts. ctx is the context in which the operand types are printed and remains Nil for a bare
// expression.
struct PslReport {
  CheckerBase_ptr self;
  MarvoEnv_ptr env;
  StreamMgr_ptr streams;
  std::FILE* file;
  node_ptr ctx;
  node_ptr e;

  void text(const char* s) const { StreamMgr_print_error(streams, "%s", s); }
  void type(node_ptr n) const {
    // Pending output in file is written out before the type printer uses it.
    std::fflush(file);
    checker_base_print_type(self, file, n, ctx);
  }
  void op() const { text(psl_operator_text(e)); }
  void quoted_op() const {
    text("operand types of \"");
    op();
    text("\" : ");
  }

  // Writes the part of the message after "illegal " or "potentially incorrect ", with the operand
  // types laid out roughly as the operator is written. Every branch must read the operands with
  // the accessors that suit its node, the same ones the checking rules use.
  void form() const {
    const int kind = node_get_type(e);
    switch (kind) {
      case PSL_SERE_BRACES:
      case PSL_SERE_COMPOUND:
        text("sere type of {");
        tc_print_expr(env, car(e));
        text("} : ");
        type(car(e));
        break;
      case PSL_SERE_CONCAT:
      case PSL_SERE_FUSION:
        text(kind == PSL_SERE_CONCAT ? "operand types of sere concatenation: " : "operand types of sere fusion: ");
        type(car(e));
        text(" ");
        op();
        text(" ");
        type(cdr(e));
        break;
      case PSL_SERE_REPEAT: {
        text("operand types of sere repeated: ");
        node_ptr sere = psl_node_sere_repeated_get_expr(e);
        node_ptr count = psl_node_sere_repeated_get_count(e);
        // Either part may be missing, as in repetition(), so each is printed only if it is there.
        if (sere != Nil) type(sere);
        node_ptr repeat = car(e);
        if (node_get_type(repeat) == PSL_SERE_BRACES) repeat = car(repeat);
        if (repeat != Nil) text(psl_operator_text(repeat));
        text(" ");
        if (count != Nil) type(count);
        // Closes the bracket opened by the operator text. A [* repetition with types T1 and T2
        // reads "T1[* T2 ]".
        text(" ]");
        break;
      }
      case PSL_REPLICATED:
        text("operand type of ");
        op();
        text(" property: ");
        type(psl_node_repl_prop_get_property(e));
        break;
      case PSL_SUFFIX_OVERLAP:
      case PSL_SUFFIX_NEXT:
        text("operand types of suffix implication: ");
        type(psl_node_suffix_implication_get_premise(e));
        text(" ");
        op();
        text(" ");
        type(psl_node_suffix_implication_get_consequence(e));
        break;
      case PSL_ALWAYS:
      case PSL_NEVER:
      case PSL_EVENTUALLY_S:
        quoted_op();
        type(car(e));
        break;
      case PSL_WITHIN_S:
      case PSL_WITHIN:
      case PSL_WITHIN_SU:
      case PSL_WITHIN_U:
        // The layout is "(T1, T2) T3", which keeps the nested pair apart from the last operand.
        quoted_op();
        text("(");
        type(car(car(e)));
        text(", ");
        type(cdr(car(e)));
        text(") ");
        type(cdr(e));
        break;
      case PSL_ITE:
        quoted_op();
        type(psl_node_get_ite_cond(e));
        text(" ? ");
        type(psl_node_get_ite_then(e));
        text(" : ");
        type(psl_node_get_ite_else(e));
        break;
      default:
        // Prints the condition in parentheses, the bracket in square brackets and the operand
        // last, leaving out what the node does not have.
        if (is_next_family(kind)) {
          quoted_op();
          if (psl_node_extended_next_get_condition(e) != Nil) {
            text(" (");
            type(psl_node_extended_next_get_condition(e));
            text(")");
          }
          if (psl_node_extended_next_get_when(e) != Nil) {
            text(" [");
            type(psl_node_extended_next_get_when(e));
            text("]");
          }
          text(" (");
          type(psl_node_extended_next_get_expr(e));
          text(")");
        } else if ((kind >= PSL_WHILENOT_S && kind <= PSL_WHILENOT_U) || (kind >= PSL_BEFORE_S && kind <= PSL_ABORT) ||
                   (kind >= PSL_W && kind <= PSL_CARET) || kind == PSL_TILDE || kind == PSL_DOUBLE_EQUAL) {
          // The ranges tested above take in the binary operators that check() sends to both(), so
          // they depend on the order of the constants as well. A new binary operator outside them
          // would be reported as a plain expression.
          quoted_op();
          type(car(e));
          text(" and ");
          type(cdr(e));
        } else {
          // Concatenations and selections have no operand form: the
          // expression itself.
          text("expression '");
          tc_print_expr(env, e);
          text("'");
        }
    }
    text("\n");
  }
};

// Returns true for an error and false if the typing may go on, which old_style() and next_family()
// turn into the error type or the fallback.
bool checker_psl_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr e) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TypeChecker_ptr tc = checker_base_type_checker(self);
  PslReport r{self, env, MarvoEnv_get_stream_mgr(env), tc_error_file(env), Nil, e};
  // A key built with a context arrives as CONTEXT and is taken apart, so that form() sees the
  // operator and the types are printed in the right context.
  if (node_get_type(e) == CONTEXT) {
    r.ctx = car(e);
    r.e = cdr(e);
  }
  // The compatibility option affects old-style operands only; illegal ones remain errors with or
  // without it.
  const bool warning = kind == TYPE_VIOL_SUSPECT_OPERANDS ||
                       (kind == TYPE_VIOL_OLD_STYLE_OPERANDS && tc_opt_backward_compatibility(env));
  if (warning) {
    // Silent, but still false: switching warnings off does not turn tolerated operands into
    // errors.
    if (!tc_opt_warning_on(env)) return false;
    type_checker_print_error_message(tc, r.e, false);
    r.text("potentially incorrect ");
    r.form();
    return false;
  }
  // Handles the kinds that PslRule raises. The header is printed inside each case, so an
  // unexpected kind reaches the fatal stop without one.
  switch (kind) {
    case TYPE_VIOL_ILLEGAL_OPERANDS:
    case TYPE_VIOL_OLD_STYLE_OPERANDS:
      type_checker_print_error_message(tc, r.e, true);
      r.text("illegal ");
      r.form();
      break;
    case TYPE_VIOL_NOT_CONSTANT:
      type_checker_print_error_message(tc, r.e, true);
      r.text("Expected constant expression in '");
      tc_print_expr(env, r.e);
      r.text("'\n");
      break;
    case TYPE_VIOL_AMBIGUOUS_NAME:
      type_checker_print_error_message(tc, r.e, true);
      r.text("identifier '");
      tc_print_expr(env, r.e);
      r.text("' is ambiguous\n");
      break;
    case TYPE_VIOL_WORD_INDEX_RANGE:
      type_checker_print_error_message(tc, r.e, true);
      // The operator name can be fixed in the text because select() is the only rule here that
      // raises this kind.
      r.text(
          "out of Word's width index or first index smaller than the second one ('select' "
          "operator)\n");
      break;
    default:
      psl_unreachable();
  }
  return true;
}

}  // namespace

// The caller receives an initialised checker on the heap; its memory is given back by
// checker_psl_finalize. The size is that of the base structure, as this checker adds no fields of
// its own.
CheckerBase_ptr CheckerPsl_create(MarvoEnv_ptr env) {
  CheckerBase_ptr self = (CheckerBase_ptr)MMalloc(sizeof(CheckerBase_TAG));
  checker_psl_init(self, env);
  return self;
}

void checker_psl_init(CheckerBase_ptr self, MarvoEnv_ptr env) {
  checker_base_init(self, env, "PSL Type Checker", 1000, 62);
  // These assignments follow checker_base_init so that the PSL functions are the ones left in the
  // slots.
  OBJECT(self)->finalize = checker_psl_finalize;
  self->check_expr = checker_psl_check_expr;
  self->viol_handler = checker_psl_viol_handler;
}

// Releases only the inner state. The object's memory is freed separately by the finalizer, which
// calls this first.
void checker_psl_deinit(CheckerBase_ptr self) { checker_base_deinit(self); }
