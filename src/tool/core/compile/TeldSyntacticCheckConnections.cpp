// Static checks of connections (directions, single definitions, ports left
// unconnected), events, the time interpretation and property references.
#include "tool/core/compile/TeldSyntacticCheck.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/compile/TeldSyntacticCheck_private.h"

namespace {

// The atom text of the last name of a symbol.
const char* tsc_last_name(node_ptr sym) {
  // A symbol that yields no ATOM gets a literal text instead of a null pointer: callers hand the
  // result straight to strcmp or std::string, and neither accepts null.
  node_ptr atom = Teld_get_atom_from_symbol(sym);
  if (atom == Nil || node_get_type(atom) != ATOM) return "";
  return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom)));
}

// Whether a bounded operator's upper bound is "inf".
bool tsc_has_unbounded_end(node_ptr op) {
  // Only the six operators listed are taken to keep an interval in cdr. Any other node gives false
  // even when an infinite bound lies deeper inside it, so a caller has to ask again at each
  // operator while it walks the formula, as TscProperty::walk does.
  switch (node_get_type(op)) {
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
    case BOUNDED_U:
    case BOUNDED_S: {
      node_ptr interval = cdr(op);
      // The interval is a TWODOTS node with the lower bound in car and the upper in cdr. An
      // interval from 2 to inf gives true, one from 2 to 5 gives false, and an operator whose
      // interval is Nil gives false too.
      return interval != Nil && node_get_type(interval) == TWODOTS && cdr(interval) != Nil &&
             node_get_type(cdr(interval)) == PLUS_INFINITY;
    }
    default:
      return false;
  }
}

// ---- Connections ---------------------------------------------------------------------------------

struct TscDirection {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  // Printed in the warnings and errors of this struct. It stays the line of the connection even
  // when the symbol at fault is found inside the body of a DEFINE.
  int line;
  // The DEFINEs being expanded by walk_right. An enter has to be matched by a leave before the
  // method returns, otherwise later symbols would be walked as if still inside that body.
  TscDefinePath defines;
  // Before instantiation the sub-components' ports are not in the
  // component's table: symbols are classified by their names and the types
  // of the sub-components instead.
  bool no_st = false;

  // Whether sym is a port of a parametric sub-component, read from its shape alone. For s[i].p[2]
  // the outer index is dropped, which leaves s[i].p; its prefix s[i] loses its index in turn, and
  // s is looked up among the parametric sub-components. A longer path such as a.b.p is turned
  // down, because its prefix is itself dotted and so names something below a direct sub-component.
  bool is_param_sub(node_ptr sym) {
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, sym);
    while (plain != Nil && node_get_type(plain) == ARRAY) plain = car(plain);
    if (plain == Nil || node_get_type(plain) != DOT || car(plain) == Nil) return false;
    node_ptr context = car(plain);
    if (node_get_type(context) == DOT && car(context) != Nil) return false;
    node_ptr instance = tsc_first_instance(context);
    while (instance != Nil && node_get_type(instance) == ARRAY) instance = car(instance);
    return TeldComponent_is_param_subcomponent(comp, instance);
  }
  // The two modes must agree on what counts as a sub-component's symbol, since the direction rules
  // flip on this answer. Before instantiation a parametric instance has to be recognized
  // separately, hence the second test.
  bool is_sub(node_ptr sym) {
    if (!no_st) return TeldSpec_is_subcomponent_symbol(spec, comp, sym);
    return TeldSpec_is_subcomponent_symbol_no_st(spec, comp, sym) || is_param_sub(sym);
  }
  bool is_subsub(node_ptr sym) {
    if (!no_st) return TeldSpec_is_sub_subcomponent_symbol(spec, comp, sym);
    return TeldSpec_is_sub_subcomponent_symbol_no_st(spec, comp, sym);
  }
  // Without the table's help the order counts: symbols of sub-components are ruled out first, then
  // the symbol must be declared in comp, and only then is the specification asked whether it
  // belongs to the refinement.
  bool is_refinement(node_ptr sym) {
    if (!no_st) return TeldSpec_is_refinement_symbol(spec, comp, sym);
    return !is_sub(sym) && !is_subsub(sym) && TeldComponent_is_symbol_declared(comp, sym) &&
           TeldSpec_is_refinement_symbol(spec, comp, sym);
  }

  int direction_of(node_ptr sym) {
    if (!no_st) return TeldSpec_get_var_direction(spec, comp, sym);
    // An element of an array port has the direction of the array; a port
    // of a parametric sub-component that of its type's port.
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, sym);
    while (plain != Nil && node_get_type(plain) == ARRAY) plain = car(plain);
    // A true answer also establishes that plain is a DOT with a prefix, which is what allows
    // car(plain) and cdr(plain) to be read below as instance and port name.
    if (is_param_sub(plain)) {
      node_ptr instance = tsc_first_instance(car(plain));
      while (instance != Nil && node_get_type(instance) == ARRAY) instance = car(instance);
      TeldComponent_ptr type = TeldSpec_get_param_subcomponent(spec, comp, instance);
      // The direction is read from the component type, under the port's bare name: for s[i].p the
      // type of s is asked about p. An instance whose type is not found gives 0 instead of a
      // dereference of null.
      return type == nullptr ? 0 : TeldComponent_get_var_direction(type, cdr(plain));
    }
    return TeldSpec_get_var_direction(spec, comp, plain);
  }

  // Values flow from the right side to the left. The left side may therefore be an input of a
  // sub-component or an output of the refined component, and the right side the reverse. In "s.in
  // := x" with x an input of the refined component both sides pass; in "x := s.in" both are warned
  // about. An internal port is warned about on either side, whoever owns it. These are warnings,
  // so the check of the other side still follows.
  void by_direction(node_ptr sym, bool left) {
    const int direction = direction_of(sym);
    const bool sub = is_sub(sym);
    if (left) {
      if (direction == TELD_DIRECTION_INPUT && !sub) {
        tsc_warning(env,
                    "Warning at line %d:\nINPUT port %N belonging to the refined component should not be the "
                    "left side of a CONNECTION\n",
                    line, sym);
      } else if (direction == TELD_DIRECTION_OUTPUT && sub) {
        tsc_warning(env,
                    "Warning at line %d:\nOUTPUT port %N belonging to a sub-component should not be the left "
                    "side of a CONNECTION\n",
                    line, sym);
      } else if (direction == TELD_DIRECTION_INTERNAL) {
        tsc_warning(env, "Warning at line %d:\nport %N should have a direction\n", line, sym);
      }
      return;
    }
    if (direction == TELD_DIRECTION_INPUT && sub) {
      tsc_warning(env,
                  "Warning at line %d:\nINPUT port %N belonging to a sub-component should not be the right side "
                  "of a CONNECTION\n",
                  line, sym);
    } else if (direction == TELD_DIRECTION_OUTPUT && !sub) {
      tsc_warning(env,
                  "Warning at line %d:\nOUTPUT port %N belonging to the refined component should not be the "
                  "right side of a CONNECTION\n",
                  line, sym);
    } else if (direction == TELD_DIRECTION_INTERNAL) {
      tsc_warning(env, "Warning at line %d:\nport %N should have a direction\n", line, sym);
    }
  }

  void left_side(node_ptr l) {
    if (is_subsub(l)) {
      tsc_error(env, "Error at line %d:\nsubsubcomponent symbol %N cannot be the left side of a CONNECTION\n", line, l);
    }
    // Operations follow the port rule with REQUIRED in the place of an input and PROVIDED in the
    // place of an output: a sub-component's required operation, or a provided one of the refined
    // component, may be defined here. Once an operation is found the method returns, so the rules
    // for refinement symbols and ports below see other symbols only.
    if (TeldOperation_ptr op = TeldSpec_get_component_operation(spec, comp, l); op != nullptr) {
      const bool sub = is_sub(l);
      if (TeldOperation_type_is(op, TELD_REQUIRED) && !sub) {
        tsc_warning(env,
                    "Warning at line %d:\nREQUIRED operation %N belonging to the refined component should not "
                    "be the left side of a CONNECTION\n",
                    line, l);
      } else if (TeldOperation_type_is(op, TELD_PROVIDED) && sub) {
        tsc_warning(env,
                    "Warning at line %d:\nPROVIDED operation %N belonging to a sub-component should not be the "
                    "left side of a CONNECTION\n",
                    line, l);
      }
      return;
    }
    // The two sides differ here: a refinement symbol may be read by a connection, where right_side
    // lets it pass without a message, but may not be defined by one.
    if (is_refinement(l)) {
      tsc_error(env, "Error at line %d:\nRefinement symbol %N cannot be the left side of a CONNECTION\n", line, l);
    }
    by_direction(l, true);
  }

  // Constants need no direction and end the check of a right side. A leaf that is no symbol counts
  // as one, so a number passes at once, while "1 + 2" is not constant as a whole and is settled
  // operand by operand in walk_right.
  bool is_constant(node_ptr n) {
    if (!tsc_is_symbol(n)) return node_is_leaf(n);
    if (node_get_type(n) == ATOM && find_assoc(TeldSpec_get_simple_symb_table(spec), tsc_normal(env, n)) != nullptr)
      return true;
    // Constancy is asked only of a symbol known to be declared. An undeclared one counts as not
    // constant and goes on to the other rules.
    return TeldComponent_is_symbol_declared(comp, n) && TeldComponent_is_symbol_constant(comp, n);
  }

  // Applies the port rule to the symbols read by a composite right side or by the body of a
  // DEFINE. For "s.out + d" with d defined as "x * 2", it judges s.out, then enters d and judges
  // x, while the number 2 stops as a constant.
  void walk_right(node_ptr n) {
    if (n == Nil || is_constant(n)) return;
    // The iteration bound of an iterative formula binds, it does not read.
    if (TeldNode_is_iterative_formula(n)) {
      walk_right(car(n));
      return;
    }
    // An indexed name is taken whole only when it is itself declared or an operation. Otherwise it
    // falls through to the end of the method, where base and index are walked apart: with only p
    // declared, p[i] is judged as p and then as i. Names that are not indexed are taken whole even
    // when undeclared.
    if (tsc_is_symbol(n) && (TeldComponent_is_symbol_declared(comp, n) || TeldSpec_is_symbol_operation(spec, comp, n) ||
                             node_get_type(n) != ARRAY)) {
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        walk_right(body);
        defines.leave();
        return;
      }
      if (is_refinement(n)) return;
      by_direction(n, false);
      return;
    }
    if (node_is_leaf(n)) return;
    walk_right(car(n));
    walk_right(cdr(n));
  }

  void right_side(node_ptr r) {
    // A lone symbol gets the full set of rules, including those for operations and for symbols two
    // levels down. An expression or a DEFINE goes to walk_right, which judges the ports it reads
    // by direction.
    if (is_constant(r)) return;
    if (!tsc_is_symbol(r) || tsc_is_define(comp, r)) {
      walk_right(r);
      return;
    }
    if (is_subsub(r)) {
      tsc_error(env, "Error at line %d:\nsubsubcomponent symbol %N cannot be the right side of a CONNECTION\n", line,
                r);
    }
    if (TeldOperation_ptr op = TeldSpec_get_component_operation(spec, comp, r); op != nullptr) {
      const bool sub = is_sub(r);
      if (TeldOperation_type_is(op, TELD_PROVIDED) && !sub) {
        tsc_warning(env,
                    "Warning at line %d:\nPROVIDED operation %N belonging to the refined component should not "
                    "be the right side of a CONNECTION\n",
                    line, r);
      } else if (TeldOperation_type_is(op, TELD_REQUIRED) && sub) {
        tsc_warning(env,
                    "Warning at line %d:\nREQUIRED operation %N belonging to a sub-component should not be the "
                    "right side of a CONNECTION\n",
                    line, r);
      }
      return;
    }
    if (is_refinement(r)) return;
    by_direction(r, false);
  }
};

// ---- Events ----------------------------------------------------------------------------------------

struct TscEvents {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  TscDefinePath defines;
  // What was walked, DEFINE bodies included: an operand or a DEFINE read
  // twice is looked at once (under_next by whether a next is around).
  std::unordered_map<node_ptr, bool> next_events{};
  std::unordered_set<node_ptr> clocked{};
  // Slot 1 holds the nodes met inside a next, slot 0 those met outside. They must be kept apart:
  // in "f & next(f)" the first visit to f reports nothing, and a single set would then skip the
  // second visit, the one where an event port in f is an error.
  std::unordered_set<node_ptr> nexted[2]{};

  // The declaration test comes first so that the event question is put only for symbols the
  // component knows. An undeclared name is simply no event.
  bool is_event(node_ptr n) {
    return tsc_is_symbol(n) && TeldComponent_is_symbol_declared(comp, n) && TeldEvent_is_symbol_event(comp, n);
  }

  // Contains, DEFINEs followed, a next or an event port.
  bool is_next_event(node_ptr n) {
    if (n == Nil) return false;
    if (node_get_type(n) == NEXT) return true;
    // The answer depends only on the node and on comp, so it can be kept as long as this struct
    // lives. It must not be carried over to another component, where the same name can stand for
    // something else.
    auto known = next_events.find(n);
    if (known != next_events.end()) return known->second;
    const bool found = is_next_event_once(n);
    next_events.emplace(n, found);
    return found;
  }
  // Works out the answer that is_next_event then stores. A constant gives false, an event port
  // true, and a DEFINE the answer for its body: with d defined as "next(x)", the expression "a &
  // d" gives true through d. Any other symbol gives false, except an indexed one, whose base and
  // index are still searched because the index may be an expression of its own.
  bool is_next_event_once(node_ptr n) {
    if (tsc_is_symbol(n)) {
      if (TeldComponent_is_symbol_declared(comp, n) && TeldComponent_is_symbol_constant(comp, n)) return false;
      if (is_event(n)) return true;
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        const bool result = is_next_event(body);
        defines.leave();
        return result;
      }
      if (node_get_type(n) != ARRAY) return false;
    }
    if (node_is_leaf(n)) return false;
    return is_next_event(car(n)) || is_next_event(cdr(n));
  }

  // Looks for event clock operators and checks their operand. time_until over an event port or
  // over "next(x)" passes, over a plain boolean x it is an error. Inserting the node in clocked
  // before its children are walked keeps shared subtrees and repeated DEFINEs from being walked
  // again, so an expression read many times costs one pass.
  void clock_operands(node_ptr n) {
    if (n == Nil || node_is_leaf(n) || !clocked.insert(n).second) return;
    const int kind = node_get_type(n);
    if (kind == HRELTL_TIME_UNTIL || kind == HRELTL_TIME_SINCE) {
      // A good operand ends the walk of this branch, so nothing below the operator is visited. The
      // error below likewise does not come back, since it ends the compilation.
      if (is_next_event(car(n))) return;
      tsc_error(env, "%s at line %d: %s%N\n", "Error", node_get_lineno(n),
                "event clock operator over a non next boolean expression\n", n);
    }
    if (tsc_is_symbol(n)) {
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        clock_operands(body);
        defines.leave();
      }
      // Other symbols have nothing more to search once a DEFINE body has been followed. An indexed
      // one goes on to its base and index, since an operator can stand inside the index.
      if (node_get_type(n) != ARRAY) return;
    }
    clock_operands(car(n));
    clock_operands(cdr(n));
  }

  // An event port inside the operand of a next, DEFINEs followed; next_node
  // is the innermost next met, null outside any.
  void under_next(node_ptr n, node_ptr next_node) {
    if (n == Nil || node_is_leaf(n) || !nexted[next_node != Nil ? 1 : 0].insert(n).second) return;
    // The next already in force is passed on, so in "next(a & next(f))" an event port in f is
    // reported at the line of the first next, not of the inner one. The method descends into the
    // operand only, which is kept in car.
    if (node_get_type(n) == NEXT) {
      // A next nested through a DEFINE body reports against the outer one.
      under_next(car(n), next_node != Nil ? next_node : n);
      return;
    }
    if (tsc_is_symbol(n)) {
      // Outside a next an event port is allowed, so the same symbol passes with next_node at Nil
      // and is an error otherwise. The line comes from next_node because the symbol may sit in a
      // DEFINE body written elsewhere.
      if (next_node != Nil && is_event(n)) {
        tsc_error(env, "%s at line %d: %s%N\n", "Error", node_get_lineno(next_node),
                  "event port inside a next operator\n", n);
      }
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        under_next(body, next_node);
        defines.leave();
        return;
      }
      if (node_get_type(n) != ARRAY) return;
    }
    under_next(car(n), next_node);
    under_next(cdr(n), next_node);
  }
};

// ---- Validation properties -----------------------------------------------------------------------

bool tsc_is_part_name(const char* name) {
  return std::strcmp(name, "ASSUMPTION") == 0 || std::strcmp(name, "GUARANTEE") == 0 ||
         std::strcmp(name, "NORM_GUARANTEE") == 0;
}

// Resolves the references in one property formula, starting from comp. A reference that names
// nothing ends the compilation with an error. With named at null it only checks; with named set,
// the same walk also collects the formulas referred to, so checking and collecting cannot disagree
// on what a name means.
struct TscProperty {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  node_ptr prop;
  bool accept_declared;
  // When set, the formulas the references name, each with the component
  // type that wrote it.
  std::vector<std::pair<TeldComponent_ptr, node_ptr>>* named = nullptr;

  bool is_contract_of(TeldComponent_ptr c, node_ptr name) { return TeldComponent_get_contract(c, name) != nullptr; }

  // What a reference to a part of contract contract_name of c names.
  void name_part(TeldComponent_ptr c, node_ptr contract_name, node_ptr part) {
    // The contract is looked up in c, the type that owns it, and nothing is collected when the
    // caller only checks.
    TeldContract_ptr contract = TeldComponent_get_contract(c, contract_name);
    if (named == nullptr || contract == nullptr) return;
    // ASSUMPTION adds the assumption and GUARANTEE the guarantee. NORM_GUARANTEE passes both tests
    // and adds the two of them, assumption first.
    const std::string which = tsc_last_name(part);
    if (which != "GUARANTEE") named->emplace_back(c, TeldContract_get_assumption(contract));
    if (which != "ASSUMPTION") named->emplace_back(c, TeldContract_get_guarantee(contract));
  }

  // The last name is the part and what precedes it leads to the contract. "c.GUARANTEE" names
  // contract c of comp, "s.c.GUARANTEE" contract c of sub-component s, and in "a.b.c.GUARANTEE"
  // the prefix a.b is resolved first and the rest is then read from the type of that instance. The
  // errors below are relied on not to return: what follows them uses current and owner as
  // non-null.
  void part_reference(node_ptr formula) {
    node_ptr part = cdr(formula);
    node_ptr x = car(formula);
    TeldComponent_ptr current = comp;
    // path.name: the path names a sub-subcomponent.
    if (x != Nil && node_get_type(x) == DOT && car(x) != Nil && node_get_type(car(x)) == DOT && car(car(x)) != Nil) {
      node_ptr path = car(x);
      current = TeldSpec_get_subsubcomponent_by_symbol(spec, comp, path);
      if (current == nullptr) {
        tsc_error(env, "Error: reference to non existing instance %N in property %N.\n", path, prop);
      }
      x = TeldNode_uncontextualize_symbol(env, x);
    }
    node_ptr contract_name = x;
    node_ptr shown_instance = TeldComponent_get_name(current);
    TeldComponent_ptr owner = current;
    if (x != Nil && node_get_type(x) == DOT && car(x) != Nil) {
      node_ptr e = car(x);
      contract_name = cdr(x);
      // The prefix may also be the name of the component itself, written bare or under a context,
      // and then the contract is sought in current and not in a sub-component. Names are compared
      // as nodes, by pointer, which is why e goes through tsc_normal first.
      if (tsc_normal(env, e) == TeldComponent_get_name(current) ||
          (node_get_type(e) == DOT && cdr(e) == TeldComponent_get_name(current))) {
        if (!is_contract_of(current, contract_name)) {
          tsc_error(env, "Error: reference to non existing contract %N in property %N for component %N. \n",
                    contract_name, prop, TeldComponent_get_name(current));
        }
      } else {
        // owner becomes the type of the sub-component, where the contract is declared, while
        // shown_instance keeps the instance as written, so that the messages show the user's own
        // name.
        owner = TeldSpec_get_subcomponent(spec, current, e);
        if (owner == nullptr) tsc_error(env, "Error: reference to non existing instance %N in property %N\n", e, prop);
        if (!is_contract_of(owner, contract_name)) {
          tsc_error(env, "Error: reference to non existing contract %N in property %N on component %N.\n",
                    contract_name, prop, e);
        }
        shown_instance = e;
      }
    } else if (!is_contract_of(current, x)) {
      tsc_error(env, "Error: reference to non existing contract %N in property %N for component %N. \n", x, prop,
                TeldComponent_get_name(current));
    }
    if (!tsc_is_part_name(tsc_last_name(part))) {
      tsc_error(env, "Error: invalid reference %N on formula id %N.%N.%N in property %N\n", part, shown_instance,
                contract_name, part, prop);
    }
    name_part(owner, contract_name, part);
  }

  // Settles one name, and the order of the tests decides its meaning: a DEFINE, then a declared
  // symbol if these are accepted, then a contract part, then a named assertion. A name that passes
  // none of them is an error. A DEFINE passes whatever accept_declared says, and its body is not
  // walked.
  void symbol(node_ptr f, node_ptr whole) {
    if (tsc_is_define(comp, f)) return;
    if (accept_declared && TeldComponent_is_symbol_declared(comp, f)) return;
    if (node_get_type(f) == DOT && tsc_is_part_name(tsc_last_name(cdr(f)))) {
      part_reference(f);
      return;
    }
    TeldComponent_ptr owner = nullptr;
    // owner receives the component type that holds the assertion. It is collected along with the
    // formula because the names in that formula are to be read there, not in comp.
    node_ptr assertion = tsc_prop_ltlspec(spec, comp, f, &owner);
    if (assertion != Nil) {
      if (named != nullptr) named->emplace_back(owner, assertion);
      return;
    }
    // A contract is no formula: its parts are.
    bool contract = node_get_type(f) == ATOM && is_contract_of(comp, f);
    // From here on the reference is already refused; what remains is to choose the message. For
    // "s.c" the contract is sought in the type of s, for a plain "c" in comp, and a hit adds the
    // hint on how to name its parts.
    if (node_get_type(f) == DOT && car(f) != Nil && cdr(f) != Nil) {
      TeldComponent_ptr sub = TeldSpec_get_subcomponent(spec, comp, car(f));
      contract = sub != nullptr && is_contract_of(sub, cdr(f));
    }
    if (contract) {
      tsc_error(env,
                "Error: invalid reference %N in formula %N in property %N.\n(%N is a contract: a property names "
                "its parts, %N.ASSUMPTION or %N.GUARANTEE)\n",
                f, whole, prop, f, f, f);
    }
    tsc_error(env, "Error: invalid reference %N in formula %N in property %N.\n", f, whole, prop);
  }

  // Walks f down to its names. An ATOM or a DOT is taken as one reference and not split, so
  // "s.c.GUARANTEE" reaches symbol in one piece. whole stays the complete formula through the
  // recursion and serves the messages only.
  void walk(node_ptr f, node_ptr whole) {
    if (f == Nil) return;
    if (node_get_type(f) == ATOM || node_get_type(f) == DOT) {
      symbol(f, whole);
      return;
    }
    // The unbounded end of a bound ("inf") has no children; discrete time
    // refuses it, as in a contract.
    if (node_get_type(f) == PLUS_INFINITY) return;
    if (tsc_option(env, TELD_OPT_DISCRETE_TIME) && tsc_has_unbounded_end(f)) {
      const char* given = get_input_file(OptsHandler_get_instance(env));
      tsc_error(env, "\nfile %s: line %d: %s\n", given != nullptr ? given : "stdin",
                tsc_report_line(env, node_get_lineno(f)), tsc_unbounded_in_discrete_time(env, f).c_str());
    }
    if (node_is_leaf(f) || tsc_is_define(comp, f)) return;
    // ATOM and DOT were handled above, so this concerns the other kinds of symbols, such as an
    // element of an array: when it is declared, its base and index need no check of their own.
    if (accept_declared && tsc_is_symbol(f) && TeldComponent_is_symbol_declared(comp, f)) return;
    // A node that is no leaf must have at least one child. A unary operator passes with its
    // operand in car and Nil in cdr; one with both at Nil is malformed and ends the compilation.
    if (car(f) == Nil && cdr(f) == Nil) tsc_error(env, "Error: an error ocurred during teld_check_validation_prop \n");
    walk(car(f), whole);
    walk(cdr(f), whole);
  }
};

}  // namespace

// ==== Connections, time interpretation and properties ====================================================

void TeldSyntacticCheck_connection_direction(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      // The checker is built anew for each connection, so the line and the path of DEFINEs start
      // fresh. The closing false selects the symbol table mode, which needs the sub-components'
      // ports to be in the table of comp.
      TscDirection check{spec, comp, env, node_get_lineno(conn), {}, false};
      check.left_side(car(conn));
      check.right_side(cdr(conn));
    }
  }
}

namespace {

// The elements of a folded array, in the order declaring them one by one
// would give: each array before its own elements.
void tsc_add_folded_elements(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr array, Set_t* set) {
  // Both bounds are included. For an array a over 0..1 whose elements are arrays over 0..1, this
  // adds a[0], a[0][0], a[0][1], a[1], a[1][0] and a[1][1]; a itself is added by the caller. A
  // lower bound above the upper one adds nothing.
  SymbType_ptr type = SymbTable_get_variable_array_type(st, array);
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    node_ptr index = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER, NODE_FROM_INT(i), Nil);
    // The element is obtained through the node manager, which shares equal nodes. That lets an
    // element built here be recognized as the one a connection names when the two sets are
    // compared.
    node_ptr element = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ARRAY, array, index);
    *set = Set_AddMember(*set, element);
    if (SymbTable_is_symbol_variable_array(st, element)) tsc_add_folded_elements(env, st, element, set);
  }
}

// The steps of the check of single definitions and unconnected ports on
// one refined component, in their order.

// The referenced set: each connection's left side defined once and not
// among the symbols of its own definition, which join the set.
void tsc_connection_referenced(MarvoEnv_ptr env, Logger_ptr logger, MasterPrinter_ptr printer, TeldComponent_ptr comp,
                               TscSet& referenced) {
  for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
    if (logger != nullptr) Logger_nlog(logger, printer, "Considering define %N\n", conn);
    // The resolved name is the one to compare, as the ports are listed by the names in the symbol
    // table. A name that does not resolve is used as written.
    node_ptr left = tsc_resolve(comp, car(conn));
    if (left == Nil) left = car(conn);
    // The set holds the earlier left sides and also the symbols their definitions read. Two
    // connections "a.i := x" and "b.i := x" pass, since right sides are not tested; a later "a.i
    // := y" is an error.
    if (Set_IsMember(referenced.set, left)) {
      tsc_error(env, "\nError: in component %N, symbol %N is referenced in\n%N\nbut is has been already referenced\n\n",
                TeldComponent_get_name(comp), left, conn);
    }
    referenced.set = Set_AddMember(referenced.set, left);
    TscSet vars;
    vars.set = Teld_get_vars_in_formula(comp, cdr(conn));
    // vars is kept apart from the referenced set until this test is done. That set already holds
    // left, so testing against it would make any connection look circular. "x := x + 1" is caught
    // here, because x is among the symbols of its own definition.
    if (Set_IsMember(vars.set, left)) tsc_error(env, "Error: Circular definition of %N\n", left);
    referenced.set = Set_Union(referenced.set, vars.set);
  }
}

// The ports of the interface and sub-components layers, with the elements
// of folded arrays.
void tsc_connection_ports(MarvoEnv_ptr env, SymbTable_ptr st, TscSet& ports) {
  // A component without one of these layers just contributes no ports from it.
  for (const char* layer_name : {TELD_INTERFACE_LAYER, TELD_SUB_COMPONENTS_LAYER}) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    // The iteration is limited to variables and variable arrays, so DEFINEs and constants of these
    // layers are not reported as unconnected.
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR | STT_VARIABLE_ARRAY); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr port = SymbLayer_iter_get_symbol(layer, &iter);
      ports.set = Set_AddMember(ports.set, port);
      if (SymbTable_get_folded_element_kind(st, port) != STT_NONE) tsc_add_folded_elements(env, st, port, &ports.set);
    }
  }
}

// Both sets, in the log at verbosity 3.
void tsc_connection_log_sets(Logger_ptr logger, MasterPrinter_ptr printer, const TscSet& ports,
                             const TscSet& referenced) {
  if (logger != nullptr) {
    Logger_log(logger, "The set of symbols\n");
    for (Set_Iterator_t it = Set_GetFirstIter(ports.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      Logger_nlog(logger, printer, "%N\n", static_cast<node_ptr>(Set_GetMember(ports.set, it)));
    }
    Logger_log(logger, "\nThe set of referenced symbols\n");
    for (Set_Iterator_t it = Set_GetFirstIter(referenced.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      Logger_nlog(logger, printer, "%N\n", static_cast<node_ptr>(Set_GetMember(referenced.set, it)));
    }
  }
}

// The ports neither referenced nor kept out of the report.
std::vector<node_ptr> tsc_connection_unconnected(TeldSpec_ptr spec, TeldComponent_ptr comp, SymbTable_ptr st,
                                                 const TscSet& ports, const TscSet& referenced) {
  std::vector<node_ptr> unconnected;
  for (Set_Iterator_t it = Set_GetFirstIter(ports.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* port = static_cast<node_ptr>(Set_GetMember(ports.set, it));
    // The referenced set covers ports that are defined and ports that are read, so an input that
    // is only used on a right side counts as connected.
    if (Set_IsMember(referenced.set, port)) continue;
    if (TeldSpec_is_stutter_var(spec, comp, port)) continue;
    // Nor are the other bookkeeping variables of an asynchronous
    // component's sub-instances ("state", "end" of truncated semantics):
    // the user never connects them.
    if (TeldComponent_is_async(comp) && TeldComponent_is_async_symbol(comp, port)) continue;
    // The array as a whole is not reported, its elements are. For p over 0..1 with a connection to
    // p[0] only, p is dropped here, p[0] is referenced and p[1] is left as unconnected. If a
    // connection names p itself, the test below drops both elements.
    if (SymbTable_is_symbol_variable_array(st, port)) continue;
    if (SymbTable_is_symbol_array_var_element(st, port) &&
        Set_IsMember(referenced.set, SymbTable_get_var_array_from_element(st, port))) {
      continue;
    }
    unconnected.push_back(port);
  }
  return unconnected;
}

// The warning on the unconnected ports it can name.
void tsc_connection_report(MarvoEnv_ptr env, TeldComponent_ptr comp, const std::vector<node_ptr>& unconnected) {
  // Only the ports the warning can name are reported: a sub-component's
  // port has no direction here, and a parameter is given its value by
  // the instantiation, not by a connection.
  std::vector<std::pair<const char*, node_ptr>> named;
  for (node_ptr port : unconnected) {
    node_ptr shown = TeldNode_remove_nil_context_from_expr(env, port);
    if (!TeldComponent_does_var_have_direction(comp, shown)) continue;
    if (TeldComponent_is_symbol_parameter(comp, shown)) continue;
    const int direction = TeldComponent_get_var_direction(comp, shown);
    const char* text = direction == TELD_DIRECTION_INPUT ? "input" : direction == TELD_DIRECTION_OUTPUT ? "output" : "";
    named.emplace_back(text, shown);
  }
  // Returning here keeps the heading below from being printed with no port under it.
  if (named.empty()) return;
  tsc_note(env, "Warning: in the refinement of component %N the following ports are not connected:\n",
           TeldComponent_get_name(comp));
  for (const auto& [text, shown] : named) tsc_note(env, "%s port %N\n", text, shown);
  // The heading and the ports are notes, which cannot stop the compilation. This closing warning
  // gives the list its weight: it is what "teld_make_warnings_errors" turns fatal.
  tsc_warning(env, "");
}

}  // namespace

// Works on one refined component at a time. The symbols touched by its connections are gathered
// first, which also finds double and circular definitions and ends at the first one. Then the
// ports are listed, and those left after taking away the touched ones are reported in one warning.
// The first step has to be complete before the difference is taken, or a port connected by a later
// connection would be listed.
void TeldSyntacticCheck_connection(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  Logger_ptr logger = nullptr;
  // The logger stays null below verbosity 3 or when the environment holds none. The steps take
  // null as the sign to log nothing, so it has to be passed on as it is.
  if (opt_verbose_level_ge(OptsHandler_get_instance(env), 3) && MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
    logger = TeldEnv_get_logger(env);
  }
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    if (!TeldComponent_is_refined(comp)) continue;
    // A refinement that only states validation properties connects
    // nothing: its ports are not unconnected.
    const bool connects = !Olist_is_empty(TeldComponent_get_sub_list(comp)) ||
                          !Olist_is_empty(TeldComponent_get_param_sub_list(comp)) ||
                          !Olist_is_empty(TeldComponent_get_connection_list(comp));
    if (!connects) continue;
    if (logger != nullptr) Logger_nlog(logger, printer, "Considering component %N\n", TeldComponent_get_name(comp));
    TscSet referenced;
    tsc_connection_referenced(env, logger, printer, comp, referenced);
    TscSet ports;
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    tsc_connection_ports(env, st, ports);
    tsc_connection_log_sets(logger, printer, ports, referenced);
    const std::vector<node_ptr> unconnected = tsc_connection_unconnected(spec, comp, st, ports, referenced);
    tsc_connection_report(env, comp, unconnected);
  }
}

// Runs three checks on each component: whether the two sides of a connection agree on being
// events, whether event clock operators have a fitting operand, and whether an event port stands
// under a next. The first prints notes and lets the compilation go on, the other two end it at the
// first fault.
void TeldSyntacticCheck_event_type(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    // One per component, since its caches and its lookups of symbols hold for comp only.
    TscEvents ev{spec, comp, env, {}};
    std::vector<node_ptr> connections = tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp));
    for (node_ptr conn : connections) {
      node_ptr right = cdr(conn);
      if (ev.is_event(car(conn))) {
        // An event must be given an expression of the right kind that contains a next or an event
        // port; the other branch asks the reverse. With e an event and p not, "e := next(x)" and
        // "p := x" pass, while "e := x" and "p := e" are noted.
        if (!Hreltl_isCorrectExp(right, 25) || !ev.is_next_event(right)) {
          tsc_note(env, "%s at line %d: %s%N\n", "Warning", node_get_lineno(conn),
                   "CONNECTION between an event and a non next/event boolean expression\n", conn);
        }
      } else if (!Hreltl_isCorrectExp(right, 28) || ev.is_next_event(right)) {
        tsc_note(env, "%s at line %d: %s%N\n", "Warning", node_get_lineno(conn),
                 "CONNECTION between a non event and a next/event expression\n", conn);
      }
    }
    std::vector<node_ptr> parts;
    for (TeldContract_ptr c : tsc_olist<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
      parts.push_back(TeldContract_get_assumption(c));
      parts.push_back(TeldContract_get_guarantee(c));
    }
    std::vector<node_ptr> clocked = parts;
    clocked.insert(clocked.end(), connections.begin(), connections.end());
    clocked.push_back(TeldComponent_get_constraint(comp));
    for (node_ptr e : clocked) ev.clock_operands(e);
    std::vector<node_ptr> nexts = parts;
    // An assertion entry keeps its name and formula as a pair in car, so cdr(car(a)) is the
    // formula. The assertions join only this list, not the one for clock operators.
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_ref_list(comp))) nexts.push_back(cdr(car(a)));
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_list(comp))) nexts.push_back(cdr(car(a)));
    nexts.insert(nexts.end(), connections.begin(), connections.end());
    nexts.push_back(TeldComponent_get_constraint(comp));
    // Nil says that no next is around yet. The expressions share the sets of visited nodes, so a
    // DEFINE read by several contracts is walked once outside a next and once inside.
    for (node_ptr e : nexts) ev.under_next(e, Nil);
  }
}

// Settles whether the time model chosen by the options fits the specification. Clashing options
// come first, then options against what the model requires, then whether the model can be read in
// the chosen time at all, and last the reserved names. Neither option set means hybrid time.
void TeldSyntacticCheck_check_time_interpretation(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const bool discrete = tsc_option(env, TELD_OPT_DISCRETE_TIME);
  const bool timed = tsc_option(env, TELD_OPT_TIMED);
  if (discrete && timed) {
    tsc_error(env,
              "Error: both options -teld-discrete-time and                                  -teld-timed are "
              "enabled\n");
  }
  const bool req_discrete = TeldSpec_is_required_discrete_time(spec);
  const bool req_hybrid = TeldSpec_is_required_hybrid_time(spec);
  const bool req_timed = TeldSpec_is_required_timed(spec);
  // Discrete and timed interpretation have to be asked for: a model that requires one of them is
  // refused while its option is unset. A model that requires hybrid time needs no option and is
  // refused only when one of the two is set.
  if (discrete) {
    if (req_hybrid) {
      tsc_error(env, "Error: the model requires hybrid time interpretation, but -teld-discrete-time has been set\n");
    }
    if (req_timed) {
      tsc_error(env,
                "Error: the model requires timed domain   interpretation, but -teld-discrete-time has been "
                "set\n");
    }
  } else if (req_discrete) {
    tsc_error(env,
              "Error: the model requires discrete time interpretation, but -teld-discrete-time has not been "
              "set\n");
  } else if (timed) {
    if (req_hybrid) {
      tsc_error(env, "Error: the model requires %s time interpretation, but -teld-timed has been set\n", "hybrid");
    }
  } else if (req_timed) {
    tsc_error(env, "Error: the model requires timed domain interpretation, but -teld-timed has not been set\n");
  }
  // The reason is the first construct noted that discrete time cannot
  // read, at its line, when one was noted.
  std::string discrete_reason =
      "for the presence of continuous variables, or der and event clock operators, or "
      "timed operators";
  int obstacle_line = 0;
  if (const char* obstacle = TeldSpec_get_discrete_obstacle(spec, &obstacle_line)) {
    const char* given = get_input_file(OptsHandler_get_instance(env));
    discrete_reason = std::string("file ") + (given != nullptr ? given : "stdin") + ": line " +
                      std::to_string(obstacle_line) + ": " + obstacle;
  }
  // A reason at its line names the file there.
  auto discrete_error = [&](const char* fmt) {
    // obstacle_line is still 0 when no construct was noted, and the general reason is then given
    // through tsc_error. Neither branch returns to the caller: the first prints its message and
    // exits with status 1 itself.
    if (obstacle_line > 0) {
      Teld_warning_or_error_message(env, false, fmt, discrete_reason.c_str());
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    }
    tsc_error(env, fmt, discrete_reason.c_str());
  };
  if (discrete && !TeldSpec_is_interpretable_over_discrete_time(spec)) {
    discrete_error(
        "Error: -teld-discrete-time has been set, but the model cannot be interpreted\nover discrete time\n%s\n");
  } else if (req_discrete && !TeldSpec_is_interpretable_over_discrete_time(spec)) {
    discrete_error(
        "Error: the model requires discrete time interpretation, but it is not\ninterpretable over it\n%s\n");
  }
  const char* timed_reason = "for the presence of continuous variables, or der";
  if (timed && !TeldSpec_is_interpretable_over_timed(spec)) {
    tsc_error(env, "Error: -teld-timed has been set, but the model cannot be interpreded\nover timed domain\n%s\n",
              timed_reason);
  } else if (req_timed && !TeldSpec_is_interpretable_over_timed(spec)) {
    tsc_error(env, "Error: the model requires timed domain interpretation, but it is not\ninterpretable over it\n%s\n",
              timed_reason);
  }
  const char* hybrid_reason =
      "Error: function types and 'at next' or 'at last' operators or timed operators\nare not "
      "supported yet with hybrid time interpretation";
  // Neither option is set, so hybrid time applies even if the model does not demand it. A clock
  // declaration is looked up first because the user can act on it by choosing the timed domain;
  // without one only the general reason is given.
  if (!discrete && !timed && !TeldSpec_is_interpretable_over_hybrid_time(spec)) {
    // A clock is the one reason a declaration gives: it is named.
    node_ptr clock_comp = Nil;
    bool clock_port = false;
    int clock_line = 0;
    node_ptr clock = TeldSpec_get_clock_decl(spec, &clock_comp, &clock_port, &clock_line);
    if (clock != Nil) {
      tsc_error(env,
                "%s.\nError at line %d: the clock %s %N of component %N needs the timed domain (option "
                "-teld-timed)\n",
                hybrid_reason, clock_line, clock_port ? "port" : "variable", clock, clock_comp);
    }
    tsc_error(env, "%s.\n", hybrid_reason);
  } else if ((discrete || timed) && req_hybrid && !TeldSpec_is_interpretable_over_hybrid_time(spec)) {
    tsc_error(env, "%s, which is required by the model\n", hybrid_reason);
  }
  // Discrete time leaves the two names below free for the user. In hybrid time and under
  // -teld-timed, a declaration of either one in any component ends the compilation.
  if (discrete) return;
  node_ptr reserved[] = {brelan_utils_get_delta_symbol(env), brelan_utils_get_time_symbol(env)};
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    for (node_ptr sym : reserved) {
      if (TeldComponent_is_symbol_declared(comp, sym)) {
        tsc_error(env, "Error: `delta` is a reserved symbol in hybrid time interpretation.\n");
      }
    }
  }
}

// The references are resolved first, so the check of steps is reached only by a formula whose
// names all lead somewhere. The formula is passed twice to walk: once as the part being walked and
// once as the whole shown in messages.
void TeldSyntacticCheck_check_property(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr formula, node_ptr prop,
                                       bool accept_declared) {
  TscProperty check{spec, comp, TeldSpec_get_environment(spec), prop, accept_declared};
  check.walk(formula, formula);
  tsc_check_formula_steps(comp, formula);
}

// Collects what a property stands on: the formula itself, paired with comp, then the formulas it
// refers to in the order met. A formula referred to twice appears twice, and the collected
// formulas are not searched for further references. Faulty references end the compilation just as
// in TeldSyntacticCheck_check_property, because the walk is the same.
std::vector<std::pair<TeldComponent_ptr, node_ptr>> tsc_property_formulas(TeldSpec_ptr spec, TeldComponent_ptr comp,
                                                                          node_ptr formula, node_ptr prop,
                                                                          bool accept_declared) {
  std::vector<std::pair<TeldComponent_ptr, node_ptr>> named{{comp, formula}};
  TscProperty check{spec, comp, TeldSpec_get_environment(spec), prop, accept_declared};
  check.named = &named;
  check.walk(formula, formula);
  return named;
}

// Finds the formula of a named assertion. A plain "p" is sought in comp, and so is "M.p" when M is
// the name of comp; any other prefix must be an instance reachable from comp. The result alone
// tells whether something was found: owner is left untouched when the instance does not exist, but
// is already set when the instance exists and has no such assertion.
node_ptr tsc_prop_ltlspec(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr name, TeldComponent_ptr* owner) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldComponent_ptr current = comp;
  node_ptr last = name;
  if (name != Nil && node_get_type(name) == DOT && car(name) != Nil) {
    node_ptr prefix = car(name);
    last = cdr(name);
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, prefix);
    if (tsc_normal(env, plain) != TeldComponent_get_name(comp)) {
      current = TeldSpec_get_subsubcomponent_by_symbol(spec, comp, plain);
      if (current == nullptr) return Nil;
    }
  }
  *owner = current;
  node_ptr key = tsc_normal(env, last);
  node_ptr bare = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, last));
  // Interface assertions are tried before refinement ones, so an interface assertion wins when
  // both bear the name. In each table the name is tried as given and then without its empty
  // context.
  for (hash_ptr table : {TeldComponent_get_ltlspec_assoc(current), TeldComponent_get_ltlspec_ref_assoc(current)}) {
    for (node_ptr k : {key, bare}) {
      auto* assertion = static_cast<node_ptr>(find_assoc(table, k));
      if (assertion != nullptr) return cdr(car(assertion));
    }
  }
  return Nil;
}

// Uses the same lookup as the resolution of properties, so a name accepted here is also one a
// property can refer to. The owner is not needed and is dropped.
bool TeldSyntacticCheck_is_prop_ltlspec(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr name) {
  TeldComponent_ptr owner = nullptr;
  return tsc_prop_ltlspec(spec, comp, name, &owner) != Nil;
}

namespace {

// Index variables declared in a component's internal layer for the time
// of one connection, removed on every path out.
struct TscIndexScope {
  // Must outlive the scope, as the destructor removes the indexes from this very table.
  SymbTable_ptr st;
  ParamTeldConnection_ptr connection = nullptr;
  std::vector<node_ptr> indexes;
  explicit TscIndexScope(SymbTable_ptr table) : st(table) {}
  // A copy would remove the same indexes a second time when destroyed.
  TscIndexScope(const TscIndexScope&) = delete;
  TscIndexScope& operator=(const TscIndexScope&) = delete;
  ~TscIndexScope() {
    for (node_ptr i : indexes) TeldParamUtil_remove_index_var_from_symbtable(st, TELD_INTERNAL_LAYER, i);
    if (connection != nullptr) {
      TeldParamUtil_remove_param_connection_indexes_from_symbtable(st, TELD_INTERNAL_LAYER, connection);
    }
  }
  void add_connection(ParamTeldConnection_ptr pc) {
    // The connection is remembered only after its indexes are declared, so the destructor takes
    // out only what was put in. A scope remembers one parametric connection, so a second call on
    // the same scope would lose track of the first.
    TeldParamUtil_add_param_connection_indexes_to_symbtable(st, TELD_INTERNAL_LAYER, pc);
    connection = pc;
  }
  void add_iterative(MarvoEnv_ptr env, node_ptr expr) {
    Set_t found = TeldNode_get_it_index_vars_from_formula(MarvoEnv_get_node_mgr(env), expr);
    TscSet held;
    held.set = found;
    for (Set_Iterator_t it = Set_GetFirstIter(found); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto* index = static_cast<node_ptr>(Set_GetMember(found, it));
      // A name that is already declared is neither added nor remembered. Otherwise the destructor
      // would remove from the table a symbol the component had before the scope began.
      if (SymbTable_is_symbol_declared(st, index)) continue;
      TeldParamUtil_add_index_var_to_symbtable(st, TELD_INTERNAL_LAYER, index);
      indexes.push_back(index);
    }
  }
};

}  // namespace

// Handles parametric connections first and plain ones second, each with a scope of its own. The
// index variables of one connection are gone before the next is looked at, so two connections may
// both use i.
void TeldSyntacticCheck_param_connection_direction(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    for (ParamTeldConnection_ptr pc : tsc_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
      node_ptr left = ParamTeldConnection_get_left_side(pc);
      node_ptr right = ParamTeldConnection_get_right_side(pc);
      // Declared before the checker and still alive while both sides are judged: the index
      // variables have to be known symbols when the sides are classified.
      TscIndexScope scope(st);
      scope.add_connection(pc);
      TscDirection check{spec, comp, env, node_get_lineno(left), {}, true};
      check.left_side(left);
      check.right_side(right);
    }
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      TscIndexScope scope(st);
      // Only the right side is searched for iterative formulas, so index variables come from there
      // alone.
      scope.add_iterative(env, cdr(conn));
      TscDirection check{spec, comp, env, node_get_lineno(conn), {}, true};
      check.left_side(car(conn));
      check.right_side(cdr(conn));
    }
  }
}
