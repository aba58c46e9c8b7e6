// Static checks of parametric declarations (parametric expressions,
// iteration bounds, parametric connections, contracts and refinements) and
// of parameter assignments read from a file.
#include "tool/core/compile/TeldSyntacticCheck.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "checker/core/node/NodeMemo.h"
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

// ---- Parametric declarations ---------------------------------------------------------------

void tsc_check_sub_array(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr decl) {
  // The declaration is read as ((name . type) . (range . ...)). The type must name a component of
  // the spec before the size is looked at, so an unknown type is reported even when the array has
  // no range.
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  node_ptr name = car(car(decl));
  node_ptr type_name = cdr(car(decl));
  if (TeldSpec_get_component(spec, tsc_normal(env, type_name)) == nullptr) {
    tsc_error(env, "Error: SUB definition of array '%N' over non existing component '%N'\n", name, type_name);
  }
  node_ptr range = cdr(decl) != Nil ? car(cdr(decl)) : Nil;
  // Only the upper end of a TWODOTS range counts as the size: 0..n gives n. Any other shape leaves
  // Nil, and the check stops there with just the type tested.
  node_ptr size = range != Nil && node_get_type(range) == TWODOTS ? cdr(range) : Nil;
  if (size == Nil) return;
  // The reader gives -1 as the negation of 1.
  const bool negative = (node_get_type(size) == NUMBER && node_get_int(size) < 0) ||
                        (node_get_type(size) == UMINUS && car(size) != Nil && node_get_type(car(size)) == NUMBER &&
                         node_get_int(car(size)) > 0);
  if (negative) {
    tsc_error(env,
              "Error: invalid size of array in SUB definition of array '%N' on component '%N' \n\tcons array size has "
              "to be greater or equal to 0 \n",
              name, TeldComponent_get_name(comp));
  }
  // A literal that got past the sign test, 0 included, needs nothing more. Any other size is an
  // expression, and the names in it must be parameters of this component.
  if (node_get_type(size) == NUMBER) return;
  Set_t symbols = TeldNode_get_nodes_by_types(size, 2, ATOM, DOT);
  TscSet held;
  held.set = symbols;
  for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* sym = static_cast<node_ptr>(Set_GetMember(symbols, it));
    // Once the size holds a DOT anywhere, only the DOT symbols are tested. For a size like a.n +
    // 1, atoms collected on their own are passed over and a.n is the name that must be a
    // parameter.
    if (node_get_type(sym) == ATOM && TeldNode_contains_node_type(size, DOT)) continue;
    if (TeldComponent_is_symbol_declared(comp, sym) && TeldComponent_is_symbol_parameter(comp, sym)) continue;
    tsc_error(env,
              "Error at line %d:\n'%N' is not an architectural parameter but\n is considered as part of the size of "
              "subcomponent array '%N'\n",
              node_get_lineno(decl), sym, name);
  }
}

// The symbols of a parametric expression: declared, operations, bound
// index variables, constants, or ports of instances that exist or can
// exist under their guards and array bounds.
struct TscParamExpr {
  TeldSpec_ptr spec;
  // The component the expression was written in. It stays fixed while walk moves its current
  // component down into instances, because an array index such as i in s.t[i] belongs to the
  // writer's scope and not to that of s.
  TeldComponent_ptr owner;
  MarvoEnv_ptr env;
  // Kept as it was first handed in, so that a fault found deep inside an instance is still
  // reported with the full expression and its line.
  node_ptr whole;
  // Borrowed from the caller. Its entries must already be in tsc_normal form, since is_index
  // compares node pointers and would miss an equal name held in another form.
  std::vector<node_ptr>* indexes;
  // What was walked, by node, component and the scope of index variables
  // it was walked in (a new one for each iterative formula entered): an
  // operand read twice is looked at once.
  struct Walked {
    node_ptr n;
    TeldComponent_ptr current;
    int scope;
    bool operator==(const Walked& o) const { return n == o.n && current == o.current && scope == o.scope; }
  };
  struct WalkedHash {
    std::size_t operator()(const Walked& w) const {
      // The component is cast to node_ptr just to fit the pair hash; equality still compares it
      // under its own type. The scope is mixed in last, so the same node in two scopes normally
      // lands in different buckets.
      return NodePairHash()({w.n, reinterpret_cast<node_ptr>(w.current)}) * 31U + static_cast<std::size_t>(w.scope);
    }
  };
  std::unordered_set<Walked, WalkedHash> walked{};
  std::vector<int> scopes{0};  // the scope of each level of index variables entered
  // The number given to the next scope, counting from 1 because 0 is the outermost one. Numbers
  // are not reused: two sibling formulas at the same depth get 1 and 2, so an operand accepted
  // under the first one's index variable is looked at again under the second's.
  int scopes_made = 1;

  bool is_index(node_ptr n) {
    // The name is brought to the same form as the stored index variables, without an empty context
    // and normalised, so that pointer equality is enough to decide.
    node_ptr key = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, n));
    for (node_ptr i : *indexes) {
      if (i == key) return true;
    }
    return false;
  }
  [[noreturn]] void not_defined(node_ptr n) {
    // Control does not come back from here. Callers rely on that: instance_type, for one, uses its
    // component right after a null test that ends in this call.
    tsc_error(env, "Error at line %d, in expression '%N', '%N' is not defined\n", node_get_lineno(whole), whole, n);
  }
  bool is_false(node_ptr guard) {
    // Only a constant counts as false, either FALSE or the number 0. A Nil guard means there is no
    // condition, and a guard still written over parameters may yet become true, so both let the
    // instance or port through.
    return guard != Nil &&
           (node_get_type(guard) == FALSE || (node_get_type(guard) == NUMBER && node_get_int(guard) == 0));
  }
  bool known(TeldComponent_ptr current, node_ptr n) {
    // The two simple symbol tables are searched with the normalised key, while the declared and
    // operation tests get the node as it was written. A name passes as soon as one of the five
    // sources has it.
    node_ptr key = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, n));
    return TeldComponent_is_symbol_declared(current, n) || TeldSpec_is_symbol_operation(spec, current, n) ||
           is_index(n) || find_assoc(TeldSpec_get_simple_symb_table(spec), key) != nullptr ||
           find_assoc(TeldComponent_get_simple_symb_table(current), key) != nullptr;
  }

  // The path without its first instance level: b.c of a.b.c.
  node_ptr drop_first(node_ptr path) {
    // Works from the innermost level outwards. For a.b.c, held as ((a . b) . c), the inner call on
    // a.b finds nothing to keep before b and returns b, which is then joined to c as b.c. A name
    // with no instance level gives Nil.
    if (path == Nil || node_get_type(path) != DOT || car(path) == Nil) return Nil;
    node_ptr inner = drop_first(car(path));
    return inner == Nil ? cdr(path) : NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, inner, cdr(path));
  }

  // inst.rest: the instance, then rest inside its type.
  void contextual(TeldComponent_ptr current, node_ptr n, bool iteratives) {
    // An empty context is stripped first, so what is really a single name goes back to walk in the
    // same component. Otherwise each round takes off one instance: a.b.c becomes b.c inside the
    // type of a, then c inside the type of b, which is why the recursion ends.
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, n);
    if (plain == Nil || node_get_type(plain) != DOT || car(plain) == Nil) {
      walk(current, plain, iteratives);
      return;
    }
    node_ptr instance = tsc_first_instance(car(plain));
    TeldComponent_ptr sub = instance_type(current, instance, n);
    walk(sub, drop_first(plain), iteratives);
  }

  TeldComponent_ptr instance_type(TeldComponent_ptr current, node_ptr instance, node_ptr symbol) {
    if (instance == Nil) not_defined(symbol);
    // The index of an instance is an expression of its own and is checked in the owner, even when
    // the instance itself is looked up deeper down. In a.s[i].p, the i is the writer's.
    if (node_get_type(instance) == ARRAY) walk(owner, cdr(instance), true);
    if (node_get_type(instance) != ATOM && node_get_type(instance) != ARRAY && node_get_type(instance) != DOT) {
      not_defined(symbol);
    }
    node_ptr type = TeldComponent_get_sub_type_name(current, instance);
    // An instance already present under this exact name, index included, settles the matter. The
    // parametric declarations are only consulted when there is none.
    if (type != Nil) {
      TeldComponent_ptr sub = TeldSpec_get_component(spec, type);
      if (sub == nullptr) not_defined(symbol);
      return sub;
    }
    // Parametric arrays are declared under their bare name, so the indexes are peeled off before
    // the lookup: s[2] is searched for as s.
    node_ptr base = instance;
    while (base != Nil && node_get_type(base) == ARRAY) base = car(base);
    if (!TeldComponent_is_param_subcomponent(current, base)) not_defined(symbol);
    if (is_false(TeldComponent_get_param_subcomp_guard(current, base))) not_defined(symbol);
    if (node_get_type(instance) == ARRAY && cdr(instance) != Nil && node_get_type(cdr(instance)) == NUMBER) {
      // A size of -1 switches the range test off. With size 3 the indexes 0 to 2 pass and 3 is
      // refused; an index that is not a literal number is not compared here.
      const int size = TeldComponent_get_sub_array_size(current, base);
      const int k = node_get_int(cdr(instance));
      if (size != -1 && (k < 0 || k >= size)) not_defined(symbol);
    }
    TeldComponent_ptr sub = TeldSpec_get_param_subcomponent(spec, current, base);
    if (sub == nullptr) not_defined(symbol);
    return sub;
  }

  void walk(TeldComponent_ptr current, node_ptr n, bool iteratives) {
    // The key built below is twice the scope, plus 1 when iterative formulas are barred: scope 3
    // gives 6 with them allowed and 7 without, so a visit under one rule does not hide the other.
    // Marking a node before its operands are read is enough, because a fault in them ends the
    // whole check.
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == PLUS_INFINITY) return;
    // Iterative formulas are allowed or not in a scope of its own.
    if (!walked.insert({n, current, 2 * scopes.back() + (iteratives ? 0 : 1)}).second) return;
    switch (node_get_type(n)) {
      case DOT:
        // With an instance in front, the name has to be resolved inside that instance's type.
        // Without one, a DOT is just a name with an empty context and shares the lookup of ATOM.
        if (car(n) != Nil) {
          contextual(current, n, iteratives);
          return;
        }
        [[fallthrough]];
      case ATOM:
        if (!known(current, n)) not_defined(n);
        return;
      case ARRAY: {
        // An element declared under its full name, such as p[2], is accepted at once, and its
        // index is not walked.
        if (TeldComponent_is_symbol_declared(current, n)) return;
        node_ptr a = car(n);
        node_ptr i = cdr(n);
        // s.t[i] is element i of the port t of instance s: looked at
        // inside s, as every other symbol with an instance context.
        // The rest is walked inside the instance as it is: put back together
        // as one path, s[k].t[i] would read as this same access again.
        if (node_ptr plain = TeldNode_remove_nil_context_from_expr(env, a);
            plain != Nil && node_get_type(plain) == DOT && car(plain) != Nil) {
          TeldComponent_ptr sub = instance_type(current, tsc_first_instance(car(plain)), n);
          walk(sub, NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ARRAY, drop_first(plain), i), iteratives);
          return;
        }
        // A declared array with a symbolic index is accepted, and only the index remains to be
        // checked. With a literal index the element would have been found declared above, so here
        // it must be justified by a parametric port or an array of instances.
        if (!(is_index(n) ||
              (TeldComponent_is_symbol_declared(current, a) && i != Nil && node_get_type(i) != NUMBER))) {
          // The entry pairs the port declaration with its guard. It is used only where iterative
          // formulas are allowed and the array's name is in the component's simple symbol table;
          // in other cases the name must be a parametric sub-component.
          node_ptr port = TeldComponent_get_param_port(current, a);
          if (port == Nil || !iteratives ||
              find_assoc(TeldComponent_get_simple_symb_table(current), tsc_normal(env, a)) == nullptr) {
            // An array of instances is looked at as a whole.
            if (!TeldComponent_is_param_subcomponent(current, a)) not_defined(n);
          } else {
            if (is_false(cdr(port))) not_defined(n);
            // A port declaration may come wrapped in a TELD_IO_PORT node, and the size lookup
            // needs the inner one.
            node_ptr decl = node_get_type(car(port)) == TELD_IO_PORT ? cdr(car(port)) : car(port);
            node_ptr size = TeldComponent_get_array_port_size_node(current, decl);
            // Bounds are compared only when both index and size are literals: a port of size 4
            // accepts element 3 and refuses element 4. With a parameter on either side the
            // comparison cannot be made yet.
            if (i != Nil && node_get_type(i) == NUMBER && size != Nil && node_get_type(size) == NUMBER &&
                node_get_int(i) >= node_get_int(size)) {
              not_defined(n);
            }
          }
        }
        // By now current may be the type of an instance several levels down, yet the index is
        // still checked in the owner, where its names were written.
        walk(owner, i, iteratives);
        return;
      }
      case TELD_COUNT:
      case TELD_BIG_OR:
      case TELD_BIG_AND: {
        if (!iteratives) {
          tsc_error(env, "Error at line %d: iterative formula '%N' should be expanded.\n", node_get_lineno(n), n);
        }
        node_ptr index = tsc_normal(env, TeldNode_get_iterative_formula_index_var(MarvoEnv_get_node_mgr(env), n));
        // Nested formulas may not reuse an index variable, nor one bound by the caller. Two
        // formulas side by side may, since each name is taken out again when its formula ends.
        if (is_index(index)) {
          tsc_error(env,
                    "Error at line %d:\nIndex variable '%N' is declared in different levels of the expression "
                    "'%N'\n",
                    node_get_lineno(n), index, whole);
        }
        // The name and its scope number go in together and come out together. A scope left behind
        // would make later operands look as if they sat inside this formula, and a name left
        // behind would count as defined for the rest of the expression.
        indexes->push_back(index);
        scopes.push_back(scopes_made++);
        walk(current, car(n), true);
        scopes.pop_back();
        indexes->pop_back();
        return;
      }
      default:
        walk(current, car(n), iteratives);
        walk(current, cdr(n), iteratives);
    }
  }
};

void tsc_check_param_expr(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr, bool iteratives,
                          std::vector<node_ptr>& indexes) {
  // Absent parts arrive as Nil, a missing guard for example, and count as correct.
  if (expr == Nil) return;
  // Each expression gets its own record of visited nodes. What was accepted for one depends on its
  // owner and index variables, and must not carry over to the next.
  TscParamExpr check{spec, comp, TeldSpec_get_environment(spec), expr, &indexes};
  check.walk(comp, expr, iteratives);
}

void tsc_check_iteration_bound(TeldSpec_ptr spec, TeldComponent_ptr comp, IterationBound_ptr bound,
                               std::vector<node_ptr>& indexes) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  node_ptr index = IterationBound_get_index_var(bound);
  node_ptr lower = IterationBound_get_lower_bound_node(bound);
  // The line of the lower bound stands for the whole iteration bound in the messages about its
  // index variable.
  const int line = node_get_lineno(lower);
  if (index == Nil || node_get_type(index) != ATOM) {
    tsc_error(env, "Error at line %d:\nIndex variable '%N' must be an atomic string", line, index);
  }
  if (TeldComponent_is_symbol_declared(comp, index)) {
    tsc_error(env, "Error at line %d:\nIndex variable '%N' has been already declared as COMPONENT's variable.\n", line,
              index);
  }
  // Iterative formulas are refused inside both bounds, so a count(...) as an upper limit ends in
  // the error that it should be expanded.
  tsc_check_param_expr(spec, comp, lower, false, indexes);
  tsc_check_param_expr(spec, comp, IterationBound_get_upper_bound_node(bound), false, indexes);
}

// Array accesses on a side of a parametric connection: plain indexes over
// bound index variables or declared symbols.
struct TscArraySides {
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  node_ptr side;
  const char* which;
  // A copy of the caller's list. walk adds the index variables of iterative formulas to it and
  // does not remove them, so sharing the list would let names from the left side pass on the
  // right.
  std::vector<node_ptr> indexes;

  bool is_plain_name(node_ptr n) { return node_get_type(n) == DOT && car(n) == Nil; }

  void index_symbols(node_ptr array, node_ptr n) {
    // Descends to the names in an index expression. ATOM and DOT are both taken as whole names and
    // not split, so the index i + n gives two lookups, each needing a bound index variable or a
    // declared symbol.
    if (n == Nil || node_is_leaf(n)) return;
    if (node_get_type(n) == ATOM || node_get_type(n) == DOT) {
      node_ptr key = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, n));
      for (node_ptr i : indexes) {
        if (i == key) return;
      }
      if (TeldComponent_is_symbol_declared(comp, n)) return;
      tsc_error(env,
                "Error:  no iterator is defined for index '%N' in array '%N' on %s side\n\tof parametric connection "
                "'%N' on component '%N \n",
                n, array, which, side, TeldComponent_get_name(comp));
    }
    index_symbols(array, car(n));
    index_symbols(array, cdr(n));
  }

  void forbidden(node_ptr array, node_ptr n) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM) return;
    const char* what = nullptr;
    switch (node_get_type(n)) {
      case DOT:
        // A DOT with an empty context is an ordinary name and passes; one with an instance in
        // front is refused. So p[n] is allowed as an access while p[s.n] is not.
        what = is_plain_name(n) ? nullptr : "DOT";
        break;
      case TELD_BIG_OR:
        what = "big_or";
        break;
      case TELD_BIG_AND:
        what = "big_and";
        break;
      case TELD_COUNT:
        what = "count iterator";
        break;
      default:
        break;
    }
    if (what != nullptr) {
      tsc_error(env, "Error at line %d: right side of array '%N' cannot contains %s expressions\n",
                node_get_lineno(array), car(array), what);
    }
    // Only a plain name gets this far as a DOT, and it has no operands worth searching.
    if (node_get_type(n) == DOT) return;
    forbidden(array, car(n));
    forbidden(array, cdr(n));
  }

  void walk(node_ptr n) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM) return;
    if (node_get_type(n) == ARRAY) {
      // The form of the index is judged before its names. An index like s.n is then reported as a
      // DOT expression and not as a missing iterator.
      forbidden(n, cdr(n));
      index_symbols(n, cdr(n));
      return;
    }
    if (TeldNode_is_iterative_formula(n)) {
      // Added before the operands are walked, so that an array access in the formula's body finds
      // its own index variable.
      indexes.push_back(tsc_normal(env, TeldNode_get_iterative_formula_index_var(MarvoEnv_get_node_mgr(env), n)));
    }
    walk(car(n));
    walk(cdr(n));
  }
};

void tsc_check_param_contract(MarvoEnv_ptr env, ParamTeldContract_ptr pc) {
  node_ptr index = ParamTeldContract_get_index_var(pc);
  IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc);
  // The contract and its iteration bound must agree on the index variable. With a bound, both
  // normalised names have to be the same node; without one, the contract may not name an index at
  // all, and the message shows Nil in the bound's place.
  if (bound != nullptr) {
    node_ptr bound_index = IterationBound_get_index_var(bound);
    if (tsc_normal(env, index) != tsc_normal(env, bound_index)) {
      tsc_error(env,
                "Error at line %d:\nIn ParamContract '%N', index var '%N' differs from iteration bound index var "
                "'%N'.\n",
                node_get_lineno(index), ParamTeldContract_get_id(pc), index, bound_index);
    }
  } else if (index != Nil) {
    tsc_error(env,
              "Error at line %d:\nIn ParamContract '%N', index var '%N' differs from iteration bound index var "
              "'%N'.\n",
              node_get_lineno(index), ParamTeldContract_get_id(pc), index, Nil);
  }
}

}  // namespace

// ==== Parametric declarations ===========================================================================

namespace {

// The steps of the check of parametric declarations, in its order: the
// sub-component types first, then each component's declarations.

// A sub-component of a type that does not exist is told as such before
// any expression names its ports.
void tsc_param_decl_sub_types(TeldSpec_ptr spec, MarvoEnv_ptr env) {
  for (TeldComponent_ptr comp : tsc_table_components(spec)) {
    for (node_ptr sub : tsc_olist<node_ptr>(TeldComponent_get_sub_list(comp))) {
      if (TeldSpec_get_component(spec, cdr(sub)) == nullptr) {
        tsc_error(env, "Error: SUB definition of %N over non existing component %N\n", car(sub), cdr(sub));
      }
    }
  }
}

// Parametric SUB declarations, sharing one index set.
void tsc_param_decl_subs(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  // walk removes each index variable it adds, so this list is empty again whenever one declaration
  // has been checked and the next begins.
  std::vector<node_ptr> sub_indexes;
  for (node_ptr guarded : tsc_olist<node_ptr>(TeldComponent_get_param_sub_list(comp))) {
    tsc_check_param_expr(spec, comp, cdr(guarded), true, sub_indexes);
    node_ptr decl = car(guarded);
    if (decl != Nil && node_get_type(decl) == TELD_SUB_ARRAY) tsc_check_sub_array(spec, comp, decl);
  }
}

// Parametric ports: guard, array size and type, sharing one index set.
void tsc_param_decl_ports(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  std::vector<node_ptr> port_indexes;
  for (node_ptr guarded : tsc_olist<node_ptr>(TeldComponent_get_param_ports(comp))) {
    tsc_check_param_expr(spec, comp, cdr(guarded), true, port_indexes);
    // The same unwrapping as in walk: the size and type lookups take the inner declaration,
    // whether or not the port was wrapped.
    node_ptr decl = node_get_type(car(guarded)) == TELD_IO_PORT ? cdr(car(guarded)) : car(guarded);
    tsc_check_param_expr(spec, comp, TeldComponent_get_array_port_size_node(comp, decl), true, port_indexes);
    tsc_check_param_expr(spec, comp, TeldParamUtil_get_param_port_type(comp, decl), true, port_indexes);
  }
}

// Parametric connections not yet instantiated: their bounds, the index
// variables their right side binds, and both sides.
void tsc_param_decl_param_connections(TeldSpec_ptr spec, MarvoEnv_ptr env, TeldComponent_ptr comp) {
  for (ParamTeldConnection_ptr pc : tsc_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
    if (TeldComponent_is_param_connection_instantiated(comp, pc)) continue;
    std::vector<node_ptr> indexes;
    Olist_ptr bounds = ParamTeldConnection_get_iteration_bounds(pc);
    if (bounds != nullptr) {
      for (IterationBound_ptr bound : tsc_olist<IterationBound_ptr>(bounds)) {
        // Each bound is checked with no index variable in scope, not even those of earlier bounds
        // of the same connection. A second bound 0..i, with i from the first, is refused unless i
        // is known in some other way.
        std::vector<node_ptr> none;
        tsc_check_iteration_bound(spec, comp, bound, none);
        node_ptr index = tsc_normal(env, IterationBound_get_index_var(bound));
        const int line = node_get_lineno(IterationBound_get_lower_bound_node(bound));
        for (node_ptr i : indexes) {
          if (i == index) {
            tsc_error(env, "Error at line %d:\nIndex variable '%N' declared twice in the same connection.\n", line,
                      index);
          }
        }
        indexes.push_back(index);
      }
    }
    node_ptr right = ParamTeldConnection_get_right_side(pc);
    // These names are compared with the bounds' variables but not added to indexes. The walk of
    // the right side adds each one itself on entering its formula, and would report it as declared
    // twice if it were already there.
    Set_t bound_by_right = TeldNode_get_it_index_vars_from_formula(MarvoEnv_get_node_mgr(env), right);
    TscSet held;
    held.set = bound_by_right;
    for (Set_Iterator_t it = Set_GetFirstIter(bound_by_right); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr index = tsc_normal(env, static_cast<node_ptr>(Set_GetMember(bound_by_right, it)));
      if (TeldComponent_is_symbol_declared(comp, index)) {
        tsc_error(env, "Error at line %d:\nIndex variable '%N' has been already declared as COMPONENT's variable.\n",
                  node_get_lineno(right), index);
      }
      for (node_ptr i : indexes) {
        if (i == index) {
          tsc_error(env,
                    "Error at line %d:\nIndex variable '%N' is declared in different levels of the same "
                    "connection.\n",
                    node_get_lineno(right), index);
        }
      }
    }
    // On each side the symbols are checked first and the array accesses after, so an undefined
    // name is reported as such before any complaint about the form of an index. Both sides see
    // only the variables of the bounds as already defined.
    tsc_check_param_expr(spec, comp, ParamTeldConnection_get_left_side(pc), true, indexes);
    TscArraySides left_rule{comp, env, ParamTeldConnection_get_left_side(pc), "left", indexes};
    left_rule.walk(ParamTeldConnection_get_left_side(pc));
    tsc_check_param_expr(spec, comp, right, true, indexes);
    TscArraySides right_rule{comp, env, right, "right", indexes};
    right_rule.walk(right);
  }
}

// Plain connections: a left side defined once, both sides checked.
void tsc_param_decl_connections(TeldSpec_ptr spec, MarvoEnv_ptr env, TeldComponent_ptr comp) {
  TscSet defined;
  for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
    // Normalised, so that two spellings of the same left side meet in the set and the second one
    // is refused.
    node_ptr left = tsc_normal(env, car(conn));
    if (Set_IsMember(defined.set, left)) {
      tsc_error(env, "\nError: in component %N, symbol %N is referenced in\n%N\nbut is has been already referenced\n\n",
                TeldComponent_get_name(comp), left, conn);
    }
    // The set is reassigned because adding a member returns the set to go on with; the old handle
    // must not be used after this.
    defined.set = Set_AddMember(defined.set, left);
    // No index variable is in scope for a plain connection. One that appears on either side must
    // be bound by an iterative formula within that same side.
    std::vector<node_ptr> none;
    tsc_check_param_expr(spec, comp, car(conn), true, none);
    tsc_check_param_expr(spec, comp, cdr(conn), true, none);
  }
}

// Contracts, sharing one index set unless a part names an assertion.
void tsc_param_decl_contracts(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  std::vector<node_ptr> contract_indexes;
  for (TeldContract_ptr c : tsc_olist<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    std::vector<node_ptr> own;
    tsc_check_param_expr(spec, comp, TeldContract_get_assumption(c), true,
                         TeldContract_is_assumption_assertion(c) ? own : contract_indexes);
    tsc_check_param_expr(spec, comp, TeldContract_get_guarantee(c), true,
                         TeldContract_is_guarantee_assertion(c) ? own : contract_indexes);
  }
}

// Parametric contracts with their iteration bounds.
void tsc_param_decl_param_contracts(TeldSpec_ptr spec, MarvoEnv_ptr env, TeldComponent_ptr comp) {
  for (ParamTeldContract_ptr pc : tsc_olist<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(comp))) {
    tsc_check_param_contract(env, pc);
    std::vector<node_ptr> indexes;
    if (IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc); bound != nullptr) {
      std::vector<node_ptr> none;
      tsc_check_iteration_bound(spec, comp, bound, none);
      // The agreement check above has already made this the contract's own index variable, so both
      // assumption and guarantee may use it. Without a bound there is no index, and the list stays
      // empty.
      indexes.push_back(tsc_normal(env, IterationBound_get_index_var(bound)));
    }
    tsc_check_param_expr(spec, comp, ParamTeldContract_get_assumption(pc), true, indexes);
    tsc_check_param_expr(spec, comp, ParamTeldContract_get_guarantee(pc), true, indexes);
  }
}

// An iteration bound of a refinedby body, checked; its index variable.
node_ptr tsc_check_bound_node(TeldSpec_ptr spec, MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr b) {
  IterationBound_ptr bound = IterationBound_create(env, b);
  node_ptr index = tsc_normal(env, IterationBound_get_index_var(bound));
  // The bound belongs to this function. An error raised by the check can leave as an exception, so
  // the bound is destroyed on that way out too before the exception goes on.
  try {
    std::vector<node_ptr> none;
    tsc_check_iteration_bound(spec, comp, bound, none);
  } catch (...) {
    IterationBound_destroy(bound);
    throw;
  }
  IterationBound_destroy(bound);
  return index;
}

// The refining references of a REFINE entry, under the index variable of
// a parametric header (Nil for none).
void tsc_check_refining(TeldSpec_ptr spec, MarvoEnv_ptr env, TeldComponent_ptr comp, Set_t refining,
                        node_ptr header_index) {
  // The members are copied out first, so the checks below run over a list of their own and not in
  // the middle of a set iteration.
  std::vector<node_ptr> refs;
  for (Set_Iterator_t it = Set_GetFirstIter(refining); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    refs.push_back(static_cast<node_ptr>(Set_GetMember(refining, it)));
  }
  for (node_ptr r : refs) {
    if (r != Nil && node_get_type(r) == TELD_REFINEDBY_BODY) {
      std::vector<node_ptr> indexes;
      // The header's variable goes in first, which makes a body that binds the same name fail the
      // redefinition test below.
      if (header_index != Nil) indexes.push_back(tsc_normal(env, header_index));
      node_ptr reference = car(r);
      node_ptr guard = Nil;
      // A guarded reference comes as (reference . guard). Without the CONS the node is the
      // reference itself and the guard stays Nil, which passes its check.
      if (reference != Nil && node_get_type(reference) == CONS) {
        guard = cdr(reference);
        reference = car(reference);
      }
      // This first pass only gathers index variables. The guard may use any of them, so all must
      // be known before it is checked; the bounds themselves are checked in a second pass after
      // the guard.
      for (node_ptr b : ParamNodes_get_refinedby_body_bounds(cdr(r))) {
        IterationBound_ptr bound = IterationBound_create(env, b);
        node_ptr index = tsc_normal(env, IterationBound_get_index_var(bound));
        IterationBound_destroy(bound);
        for (node_ptr i : indexes) {
          if (i == index) {
            tsc_error(env,
                      "Error: index variable `%N` has been redefined inside refined-by element `%N` inside the "
                      "component `%N`\n",
                      index, r, TeldComponent_get_name(comp));
          }
        }
        indexes.push_back(index);
      }
      tsc_check_param_expr(spec, comp, guard, false, indexes);
      for (node_ptr b : ParamNodes_get_refinedby_body_bounds(cdr(r))) tsc_check_bound_node(spec, env, comp, b);
      // The body is reduced to its bare reference, so guarded, iterated and plain references all
      // go through the same final test.
      r = reference;
    }
    if (tsc_is_symbol(r)) tsc_check_refinedby_reference(spec, comp, r, true);
  }
}

// REFINE entries: the refined contract exists, then its references.
void tsc_param_decl_refines(TeldSpec_ptr spec, MarvoEnv_ptr env, TeldComponent_ptr comp) {
  // The table stores its values as nodes, but here each value is the set of refining references
  // and is cast back to that when it is used.
  for (const auto& [refined, refining] : tsc_entries(TeldComponent_get_refine_assoc(comp))) {
    if (TeldComponent_get_contract(comp, refined) == nullptr) {
      tsc_error(env, "Error at line %d:\ncontract '%N' has not been defined in component '%N'\n",
                node_get_lineno(refined), refined, TeldComponent_get_name(comp));
    }
    tsc_check_refining(spec, env, comp, reinterpret_cast<Set_t>(refining), Nil);
  }
}

// Parametric REFINE entries: the parametric contract exists, then its
// references under the header's index variable.
void tsc_param_decl_param_refines(TeldSpec_ptr spec, MarvoEnv_ptr env, TeldComponent_ptr comp) {
  for (const auto& [header, refining] : tsc_entries(TeldComponent_get_param_refine_assoc(comp))) {
    node_ptr name = node_get_type(header) == CONS ? car(header) : header;
    // The parametric contracts are searched with the normalised name and the plain ones with the
    // name as written; either is enough.
    if (TeldComponent_get_param_contract(comp, tsc_normal(env, name)) == nullptr &&
        TeldComponent_get_contract(comp, name) == nullptr) {
      tsc_error(env, "Error at line %d:\ncontract '%N' has not been defined in component '%N'\n", node_get_lineno(name),
                name, TeldComponent_get_name(comp));
    }
    // The header: (name . ((index . guard) . bound)); its bound is the
    // parametric contract's, checked with it.
    node_ptr header_index = Nil;
    // A header of any other shape leaves header_index as Nil, and the references are then checked
    // with no header variable in scope.
    if (node_get_type(header) == CONS && cdr(header) != Nil && node_get_type(cdr(header)) == CONS) {
      node_ptr index_guard = car(cdr(header));
      if (index_guard != Nil && node_get_type(index_guard) == CONS) header_index = car(index_guard);
    }
    tsc_check_refining(spec, env, comp, reinterpret_cast<Set_t>(refining), header_index);
  }
}

}  // namespace

void TeldSyntacticCheck_check_param_declarations(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // Runs over the whole spec before the loop starts, because an expression in one component can
  // lead through its instances into components the loop has not reached yet.
  tsc_param_decl_sub_types(spec, env);
  for (TeldComponent_ptr comp : tsc_table_components(spec)) {
    tsc_param_decl_subs(spec, comp);
    tsc_param_decl_ports(spec, comp);
    tsc_check_parameter_assumptions(comp);
    tsc_param_decl_param_connections(spec, env, comp);
    tsc_param_decl_connections(spec, env, comp);
    tsc_param_decl_contracts(spec, comp);
    tsc_param_decl_param_contracts(spec, env, comp);
    tsc_param_decl_refines(spec, env, comp);
    tsc_param_decl_param_refines(spec, env, comp);
  }
}

namespace {

// An error about an assignment of -I or -p, which starts where it was read
// (the file and its line, or the text of -p); the operation then ends.
template <typename... Args>
[[noreturn]] void tsc_refuse_assignment(MarvoEnv_ptr env, const std::string& origin, const char* fmt, Args... args) {
  // The origin is passed as an argument of the leading %s and not pasted into the format. A
  // percent sign in a file name or in the text of -p would otherwise be read as a conversion. The
  // other arguments go through C varargs, so strings must come as char pointers.
  Teld_warning_or_error_message(env, false, (std::string("%s") + fmt).c_str(), origin.c_str(), args...);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// A parameter's type as an error shows it: a range as its bounds
// ("1..100000", not its hundred thousand values), any other type as the
// type printer writes it (the wff printer knows no types).
std::string param_type_text(MarvoEnv_ptr env, SymbType_ptr type) {
  if (type == nullptr) return std::string();
  if (SymbType_is_enum(type)) {
    // Held as long long so that high - low + 1 cannot overflow for int values far apart. The list
    // need not be sorted: 3, 1, 2 gives low 1, high 3 and count 3, shown as 1..3. For 1, 2, 4 the
    // span is 4 but the count 3, so the type printer writes it.
    long long low = 0;
    long long high = 0;
    long long count = 0;
    bool numbers = true;
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil && numbers; l = cdr(l)) {
      numbers = car(l) != Nil && node_get_type(car(l)) == NUMBER;
      if (!numbers) break;
      const long long v = node_get_int(car(l));
      low = count == 0 ? v : std::min(low, v);
      high = count == 0 ? v : std::max(high, v);
      ++count;
    }
    // Distinct values, as many as the bounds span: every one between them.
    if (numbers && count > 1 && high - low + 1 == count) {
      return std::to_string(low) + ".." + std::to_string(high);
    }
  }
  // The printer's buffer is copied into a string and then freed here; a null result becomes an
  // empty text.
  char* text = SymbType_sprint(type, MarvoEnv_get_wff_printer(env));
  std::string out = text != nullptr ? text : "";
  MMfree(text);
  return out;
}

}  // namespace

void TeldSyntacticCheck_param_file_instantiation(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  if (system == nullptr) return;
  // The handler's table, in its own order: the first fault met ends the
  // check.
  const auto assignments = tsc_entries(TeldParamFileHandler_get_param_assoc(handler));
  for (const auto& entry : assignments) {
    // Named apart from the pair: a lambda may not capture a structured
    // binding under every compiler the project builds with.
    node_ptr name = entry.first;
    node_ptr value = entry.second;
    // Ends the operation and does not return, so the code after each refusal can rely on the
    // tested condition. It looks up the origin by the full name, as that is the handler's key.
    auto refuse = [&](const char* fmt, auto... args) {
      tsc_refuse_assignment(env, TeldParamFileHandler_get_origin(handler, name), fmt, args...);
    };
    // Splits the name into instance path and parameter: a.b.n gives context a.b and parameter n,
    // to be looked up from the system down. A bare n has no context and belongs to the system
    // component itself.
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, name);
    node_ptr context = plain != Nil && node_get_type(plain) == DOT ? car(plain) : Nil;
    node_ptr param = context != Nil ? cdr(plain) : plain;
    TeldComponent_ptr comp = system;
    if (context != Nil) {
      comp = TeldSpec_get_subsubcomponent_by_symbol(spec, system, context);
      if (comp == nullptr) {
        refuse(
            "Error in param instantiation via file:\nunable to resolve '%N', component instance '%N' does not "
            "exist.\n",
            name, context);
      }
    }
    // Existence is tested before the kind of symbol, so a mistyped name and a port used as a
    // parameter get different messages.
    if (!TeldComponent_is_symbol_declared(comp, param)) {
      refuse(
          "Error in param instantiation via file:\nunable to resolve '%N', parameter '%N' does not belong to "
          "component '%N'.\n",
          name, param, TeldComponent_get_name(comp));
    }
    if (!TeldComponent_is_symbol_parameter(comp, param)) {
      refuse(
          "Error in param instantiation via file:\nAssignment refer to a symbol '%N' of component '%N' that is "
          "not a parameter.\n",
          param, TeldComponent_get_name(comp));
    }
    // A missing value is given kind 0 so that the type of Nil is not asked for; it then fails the
    // test below.
    const int kind = value == Nil ? 0 : node_get_type(value);
    // A name is a value of an enumeration, checked against the type below.
    if (kind != NUMBER && kind != TRUE && kind != FALSE && kind != ATOM) {
      refuse(
          "Error in param instantiation via file:\n'%N' has been assigned with value '%N' but '%N' is neither an "
          "integer, a boolean nor a value of an enumeration\n",
          name, value, value);
    }
    SymbType_ptr type = TeldComponent_get_symbol_type(comp, param, nullptr);
    // Made before the comparison because both refusals below quote it, and kept in a local so that
    // the char pointer they pass stays valid.
    const std::string type_text = param_type_text(env, type);
    bool fits = false;
    // A boolean takes only TRUE or FALSE; the numbers 0 and 1 are refused for it.
    if (type != nullptr && SymbType_is_boolean(type)) {
      fits = kind == TRUE || kind == FALSE;
    } else if (type != nullptr && SymbType_is_enum(type)) {
      NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
      // Numbers are compared by value and names by their atom, up to the first match. For a range
      // 1..5, which is held as an enumeration, 3 fits and 9 does not. TRUE and FALSE match neither
      // branch and so never fit an enumeration.
      for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil && !fits; l = cdr(l)) {
        if (kind == NUMBER) {
          fits = car(l) != Nil && node_get_type(car(l)) == NUMBER && node_get_int(car(l)) == node_get_int(value);
        } else if (kind == ATOM) {
          // Both sides are turned into atoms through the node manager, so the same name gives the
          // same node whatever form the type's list holds it in.
          fits = NodeMgr_find_atom(nodes, TeldNode_remove_nil_context_from_expr(env, car(l))) ==
                 NodeMgr_find_atom(nodes, value);
        }
      }
    } else if (type != nullptr && SymbType_is_integer(type)) {
      // An unbounded integer accepts any number. A type that is none of these three, or no type at
      // all, is refused whatever the value is.
      fits = kind == NUMBER;
    } else {
      refuse(
          "Error in param instantiation via file:\n'%N' has type '%s' which is not a permitted type for an "
          "architectural parameter.\n",
          name, type_text.c_str());
    }
    if (!fits) {
      refuse("Error in param instantiation via file:\n'%N' has type '%s' but its value is equal to '%N'.\n", name,
             type_text.c_str(), value);
    }
  }
}
