// Walks over HRELTL expressions: the check of the accepted fragment, the
// rewriting of the event-clock operators into clock variables with their
// axioms, and the small queries on formulas.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/ustring.h"
#include "hybrid/core/hreltl/Hreltl_private.h"

namespace {

// Checks whether an expression stays within the operators its caller allows, turns comparisons on
// time-until and time-since into comparisons on clock variables, and answers small structural
// questions about formulas. The check is one recursion that hands a set of permission bits down
// the tree. The rewriting visits every property first and collects the clocks it declares in one
// shared ClockRewriter; the axioms are built from those lists, so they have to come after that
// pass. The specification is changed in place: its property list is replaced and its event
// variables become inputs.
bool correct(node_ptr e, int flags);

bool correct_children(node_ptr e, int flags) { return correct(car(e), flags) && correct(cdr(e), flags); }

// The flags say what the context permits: an operator tests its own bit, then narrows or widens
// the set for its operands. In G (x + 1 > 0) the G needs TEMPORAL, the > needs RELATIONS, and x +
// 1 is then checked as a term. A null operand is accepted, which lets unary operators share
// correct_children.
bool correct(node_ptr e, int flags) {
  if (e == Nil) return true;
  constexpr int carried = 64 | 128;
  switch (node_get_type(e)) {
    // These kinds are accepted under any flags and end the descent, so an array index or the
    // operands of a COUNT are not examined.
    case FAILURE:
    case ARRAY:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case BIT_SELECTION:
    case COUNT:
      return true;

    case CASE:
    case IFTHENELSE: {
      // A condition is a formula wherever its conditional is, a term
      // operand included (max(a, b) + 1); the values are where the
      // conditional is.
      node_ptr branch = car(e);
      if (branch == Nil || node_get_type(branch) != COLON) return correct_children(e, flags);
      // Inside a relation the RELATIONS and BOOLEAN bits are already gone, so they are put back
      // for the condition; the values keep the flags of the conditional itself.
      const int condition = (flags & (HRELTL_EXP_NEXT | HRELTL_EXP_DER | HRELTL_EXP_TEMPORAL | carried)) |
                            HRELTL_EXP_RELATIONS | HRELTL_EXP_BOOLEAN;
      return correct(car(branch), condition) && correct(cdr(branch), flags) && correct(cdr(e), flags);
    }
    case COLON:
      return correct_children(e, flags);

    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case NOT:
      return (flags & HRELTL_EXP_BOOLEAN) != 0 && correct_children(e, flags & ~HRELTL_EXP_TERM);

    case SINCE:
    case UNTIL:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_HISTORICAL:
    case OP_ONCE:
      return (flags & HRELTL_EXP_TEMPORAL) != 0 && correct_children(e, flags & ~HRELTL_EXP_TERM);

    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
      // Of the context only NEXT and DER survive into the operands. A connective or temporal
      // operator directly below a relation is therefore refused, as in (G p) = q.
      return (flags & HRELTL_EXP_RELATIONS) != 0 &&
             correct_children(e, (flags & (HRELTL_EXP_NEXT | HRELTL_EXP_DER)) | HRELTL_EXP_TERM);

    case UNION:
    case SETIN:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case UMINUS:
    case LSHIFT:
    case RSHIFT:
    case CONCATENATION:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case UWCONST:
    case SWCONST:
    case WRESIZE:
    case WSIZEOF:
    case CAST_TOINT:
      return correct_children(e, flags & (HRELTL_EXP_NEXT | HRELTL_EXP_DER | HRELTL_EXP_TERM));

    case NEXT:
      // The operand loses both NEXT and DER, and no case below grants them again, so next(next(x))
      // and next(x + der(y)) are refused. The derivative case masks the same way, which rules out
      // second derivatives.
      return (flags & HRELTL_EXP_NEXT) != 0 &&
             correct_children(e, (flags & (HRELTL_EXP_BOOLEAN | carried)) | HRELTL_EXP_TERM | HRELTL_EXP_RELATIONS);

    case HRELTL_DER:
    case BRELAN_DERIVATIVE:
      return (flags & HRELTL_EXP_DER) != 0 &&
             correct_children(e, (flags & (HRELTL_EXP_BOOLEAN | carried)) | HRELTL_EXP_TERM | HRELTL_EXP_RELATIONS);

    case HRELTL_TIME_UNTIL:
    // Either bit is enough. A relation grants TERM to its operands, so a clock operator compared
    // with a bound passes, while one placed directly under a connective needs NEXT. TEMPORAL is
    // not handed on, so the measured formula cannot hold temporal operators.
    case HRELTL_TIME_SINCE:
      return (flags & (HRELTL_EXP_NEXT | HRELTL_EXP_TERM)) != 0 &&
             correct_children(e, (flags & (HRELTL_EXP_NEXT | HRELTL_EXP_TERM | carried)) | HRELTL_EXP_RELATIONS |
                                     HRELTL_EXP_BOOLEAN);

    default:
      // Formulas come from the user: anything else is rejected and the
      // caller reports it.
      return false;
  }
}

bool is_event_clock(node_ptr e) {
  return e != Nil && (node_get_type(e) == HRELTL_TIME_UNTIL || node_get_type(e) == HRELTL_TIME_SINCE);
}

// ---- Event-clock rewriting ------------------------------------------------------------

struct ClockRewriter {
  MarvoEnv_ptr env;
  Hreltl_ptr spec;
  NodeMgr_ptr nodes;
  // Clocks are keyed by the operator node, so two formulas that print
  // alike still get clocks of their own.
  std::map<node_ptr, node_ptr> clock_of;
  // Holds the names made by this rewriter, so that a second operator with the same printed text is
  // given a numbered one.
  std::set<node_ptr> names_given;
  std::vector<std::pair<node_ptr, node_ptr>> until_clocks;  // (formula, clock), in first use
  std::vector<std::pair<node_ptr, node_ptr>> since_clocks;

  node_ptr find(int kind, node_ptr l, node_ptr r = Nil) const { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr num(int v) const { return find(NUMBER, NODE_FROM_INT(v)); }

  node_ptr atom_of(const std::string& text) const {
    auto* strings = MarvoEnv_get_string_mgr(env);
    return find(ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())));
  }

  // Gives the same operator node the same name on every call. For an operand printed as p the
  // first name is "time until (p)"; another node with the same text gets "time until (p) #2", then
  // #3, the quotes being part of the atom.
  node_ptr clock_name(node_ptr op) {
    auto found = clock_of.find(op);
    if (found != clock_of.end()) return found->second;
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
    char* printed = sprint_node(printer, car(op));
    const std::string base = std::string(node_get_type(op) == HRELTL_TIME_UNTIL ? "\"time until (" : "\"time since (") +
                             (printed != nullptr ? printed : "") + ")";
    MMfree(printed);
    node_ptr name = atom_of(base + "\"");
    for (int n = 2; names_given.count(name) != 0; ++n) name = atom_of(base + " #" + std::to_string(n) + "\"");
    names_given.insert(name);
    clock_of.emplace(op, name);
    return name;
  }

  node_ptr clock_for(node_ptr op) {
    node_ptr c = clock_name(op);
    HrcNode_ptr node = HRC_NODE(spec);
    // The lookup makes repeated calls harmless: a clock is declared, and entered in the list that
    // yields its axiom, only when the module does not know the name yet.
    if (HrcNode_find_var_all(node, c) == Nil) {
      HrcNode_add_state_variable(node, NodeMgr_cons(nodes, c, Hreltl_find_continuous_type(nodes)));
      auto& list = node_get_type(op) == HRELTL_TIME_UNTIL ? until_clocks : since_clocks;
      list.emplace_back(car(op), c);
    }
    return c;
  }

  node_ptr rewrite(node_ptr e) {
    if (e == Nil) return e;
    const int kind = node_get_type(e);
    // The descent must stop here because the children of such nodes need not be nodes: an ATOM
    // carries a string and a NUMBER an integer in the place of car.
    if (kind == ATOM || kind == DOT || kind == BIT || node_is_leaf(e)) return e;
    // With c as the clock, time_until(p) < 5 becomes c < 5 & c >= 0. The second part is needed
    // because -1 marks the absence of an occurrence and would otherwise satisfy c < 5.
    if (Node_is_relation(e) && is_event_clock(car(e))) {
      node_ptr c = clock_for(car(e));
      node_ptr relation = find(kind, c, rewrite(cdr(e)));
      // The second pass ends, since the left operand is now the clock's atom and no longer matches
      // the test above.
      return rewrite(find(AND, relation, find(GE, c, num(0))));
    }
    return find(kind, rewrite(car(e)), rewrite(cdr(e)));
  }

  node_ptr implies(node_ptr a, node_ptr b) const { return find(IMPLIES, a, b); }
  node_ptr conj(node_ptr a, node_ptr b) const { return find(AND, a, b); }

  // (c < 0 -> c = -1) & ((c >= 0 -> der(c) = slope) & (reset & (next(c) != c -> f)))
  node_ptr clock_body(node_ptr c, node_ptr f, int slope, node_ptr reset) const {
    node_ptr negative = implies(find(LT, c, num(0)), find(EQUAL, c, num(-1)));
    // The slope binds only while the clock is non-negative; at -1 the clock stands still, held
    // there by the first implication.
    node_ptr flow = implies(find(GE, c, num(0)), find(EQUAL, find(HRELTL_DER, c), num(slope)));
    node_ptr jump = implies(find(NOTEQUAL, find(NEXT, c), c), f);
    return conj(negative, conj(flow, conj(reset, jump)));
  }

  // The clock runs down to the next f. If f holds at times 2 and 5, c starts at 2, reaches 0 at
  // time 2, jumps to 3 and is 0 again at time 5; after a last f it jumps to -1.
  node_ptr until_axiom(node_ptr f, node_ptr c) const {
    return find(OP_GLOBAL, clock_body(c, f, -1, implies(f, find(EQUAL, c, num(0)))));
  }

  // The reset acts on next(c), so the elapsed time can still be read at the moment f holds. If f
  // holds at times 2 and 5, c is -1 up to time 2, then 0, grows to 3 at time 5 and drops to 0. The
  // initial -1 stands outside the G because it binds the first state alone.
  node_ptr since_axiom(node_ptr f, node_ptr c) const {
    node_ptr body = clock_body(c, f, 1, implies(f, find(EQUAL, find(NEXT, c), num(0))));
    return conj(find(EQUAL, c, num(-1)), find(OP_GLOBAL, body));
  }
};

}  // namespace

bool Hreltl_isCorrectExp(node_ptr expr, int flags) { return correct(expr, flags); }

Hreltl_ptr hreltl_rewrite_event_clock_operators(Hreltl_ptr self, bool add_clock_axioms) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto* logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // One rewriter serves all properties, so an operator node shared by two of them gets a single
  // clock and a single axiom.
  ClockRewriter rw{env, self, nodes, {}, {}, {}, {}};

  Olist_ptr rewritten = Olist_create();
  for (node_ptr prop : Olist_range<node_ptr>(self->properties)) {
    Logger_vnlog(logger, printer, opts, 3, "Input LTL: %N\n", car(prop));
    node_ptr formula = rw.rewrite(car(prop));
    Logger_vnlog(logger, printer, opts, 3, "Output LTL: %N\n", formula);
    Olist_append(rewritten, NodeMgr_find_node(nodes, BRELAN_HRELTLSPEC, formula, cdr(prop)));
  }
  if (add_clock_axioms) {
    for (const auto& [f, c] : rw.until_clocks) {
      Olist_append(rewritten, NodeMgr_find_node(nodes, BRELAN_HRELTLSPEC, rw.until_axiom(f, c), Nil));
    }
    for (const auto& [f, c] : rw.since_clocks) {
      Olist_append(rewritten, NodeMgr_find_node(nodes, BRELAN_HRELTLSPEC, rw.since_axiom(f, c), Nil));
    }
  }
  Olist_destroy(self->properties);
  self->properties = rewritten;

  // State variables of the event type become boolean inputs.
  HrcNode_ptr node = HRC_NODE(self);
  // The variables are gathered first because the next loop removes entries from the very list
  // walked here.
  std::vector<node_ptr> events;
  for (node_ptr var : Olist_range<node_ptr>(node->lists[HRC_STATE_VARS])) {
    if (cdr(var) != Nil && node_get_type(cdr(var)) == HRELTL_EVENT_TYPE) events.push_back(var);
  }
  for (node_ptr var : events) {
    HrcNode_remove_state_variable(node, var);
    HrcNode_add_input_variable(node, NodeMgr_cons(nodes, car(var), Node_find_boolean_type(nodes)));
    // The old pair goes last, as its name is still read to build the new declaration.
    NodeMgr_free_node(nodes, var);
  }
  return self;
}

// The search ends at a next, so a clock operator below one is not reported.
bool hreltl_utils_contains_event_clock(node_ptr expr) {
  if (expr == Nil) return false;
  switch (node_get_type(expr)) {
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE:
      return true;
    case ATOM:
    case NEXT:
    case DOT:
    case BIT:
      return false;
    default:
      if (node_is_leaf(expr)) return false;
      return hreltl_utils_contains_event_clock(car(expr)) || hreltl_utils_contains_event_clock(cdr(expr));
  }
}

bool Hreltl_is_temporal_op(node_ptr node) {
  if (node != Nil && node_get_type(node) == HRELTL_TIME_UNTIL) return true;
  return Node_is_temporal_op(node);
}

// An input variable counts as a next, so i + 1 > x gives true for an input i. The descent covers
// conditionals, comparisons and the four arithmetic operators; other kinds, such as a conjunction,
// give false without a look at their operands.
bool hreltl_node_is_next_present(HrcNode_ptr self, node_ptr expr) {
  if (expr == Nil) return false;
  switch (node_get_type(expr)) {
    case ATOM:
    case DOT:
    case ARRAY:
      return HrcNode_find_var(self, expr, IVAR) != Nil;
    case NEXT:
      return true;
    case CASE:
    case COLON:
    case IFTHENELSE:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
      return hreltl_node_is_next_present(self, car(expr)) || hreltl_node_is_next_present(self, cdr(expr));
    default:
      return false;
  }
}

bool hreltl_is_next_present(Hreltl_ptr self, node_ptr expr) {
  return hreltl_node_is_next_present(HRC_NODE(self), expr);
}

// With array_elements, a[i] enters the set as a whole; without it the walk goes on and adds a and
// i separately. Callers must keep the returned set, which is passed along from each step to the
// next.
Set_t hreltl_collect_vars_rec(node_ptr expr, Set_t set, bool array_elements) {
  if (expr == Nil) return set;
  switch (node_get_type(expr)) {
    case ARRAY:
      if (array_elements) return Set_AddMember(set, expr);
      break;
    case ATOM:
    case DOT:
    case BIT:
      return Set_AddMember(set, expr);
    default:
      break;
  }
  if (node_is_leaf(expr)) return set;
  set = hreltl_collect_vars_rec(car(expr), set, array_elements);
  return hreltl_collect_vars_rec(cdr(expr), set, array_elements);
}

Set_t hreltl_collect_possible_vars_from_expr_rec(node_ptr expr, Set_t set) {
  return hreltl_collect_vars_rec(expr, set, false);
}

// Drops double quotes and turns line breaks into spaces, so the text fits inside a quoted name.
std::string hreltl_name_text(MarvoEnv_ptr env, node_ptr expr) {
  char* printed = sprint_node(MarvoEnv_get_wff_printer(env), expr);
  std::string text;
  for (const char* c = printed != nullptr ? printed : ""; *c != '\0'; ++c) {
    if (*c == '"') continue;
    text.push_back(*c == '\n' ? ' ' : *c);
  }
  MMfree(printed);
  return text;
}

// An event printed as e yields the atom "status of (e)", quotes included; the name depends on the
// printed text alone.
node_ptr hreltl_boolean_name_from_event_name(MarvoEnv_ptr env, node_ptr event) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  char* printed = sprint_node(printer, event);
  const std::string text = std::string("\"status of (") + (printed != nullptr ? printed : "") + ")\"";
  MMfree(printed);
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())), Nil);
}
