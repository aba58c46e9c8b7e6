// Checks of NEXT and of input variables, of case expressions, and of the
// assignments of a flat hierarchy.
#include "checker/core/compile/compileCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"

namespace {

NodeMgr_ptr chk_nodes(SymbTable_ptr st) { return node_env_node_mgr(SymbTable_get_environment(st)); }
// A symbol table whose environment has no options handler counts as not verbose, so callers may
// ask without testing for one.
bool chk_verbose(SymbTable_ptr st, int level) {
  auto* opts = MarvoEnv_get_opts_handler(SymbTable_get_environment(st));
  return opts != nullptr && opt_verbose_level_gt(opts, level);
}
// With a node, fmt must hold one %s, which takes the node's printed form; that text belongs to
// this function and is freed after logging. Without a node, a fmt lacking %s is itself passed as
// an argument, so a stray percent sign in it is not read as a conversion.
void chk_log(SymbTable_ptr st, const char* fmt, node_ptr n = Nil) {
  Logger_ptr logger = MarvoEnv_get_logger(SymbTable_get_environment(st));
  if (n == Nil) {
    // The main process has no name: its lines name nothing rather than
    // print the format's placeholder.
    if (std::strstr(fmt, "%s") != nullptr) {
      Logger_log(logger, fmt, "");
    } else {
      Logger_log(logger, "%s", fmt);
    }
    return;
  }
  char* text = sprint_node(MarvoEnv_get_wff_printer(SymbTable_get_environment(st)), n);
  Logger_log(logger, fmt, text);
  MMfree(text);
}

// Saves the global line number that error reports use and puts it back when the scope ends, also
// when a report unwinds through it. The walks below set marvo_yylineno freely and rely on a guard
// held by the entry point that called them. Copying is disabled so that a saved value is restored
// by one owner.
struct ChkLineGuard {
  int saved;
  ChkLineGuard() : saved(marvo_yylineno) {}
  explicit ChkLineGuard(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~ChkLineGuard() { marvo_yylineno = saved; }
  ChkLineGuard(const ChkLineGuard&) = delete;
  ChkLineGuard& operator=(const ChkLineGuard&) = delete;
};

// Leaves at which the walk for next stops at once. UWCONST, SWCONST and TYPEOF are not listed, so
// NextCheck goes on into their operands, while the walks of InputCheck and AssignCheck stop at
// them.
bool is_constant_leaf(node_ptr e) {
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
    case TIME:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- next

enum NextMark { NEXT_FREE = 1, NEXT_FOUND = 2, NEXT_VISITING = 3 };

// The cache holds a NextMark per resolved name and outlives this object, since it comes from the
// symbol table. next_allowed is fixed for one check and is not part of the cache key, so a name
// cached as holding a next must be tested against it again on a hit.
struct NextCheck {
  SymbTable_ptr st;
  bool next_allowed;
  hash_ptr cache;

  // Drops all marks before reporting, so no name on the path to the error stays marked as
  // visiting. The Unwind guard in check() then finds nothing left to remove.
  [[noreturn]] void report(const char* text) {
    clear_assoc(cache);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), "%s", text);
  }

  // Whether e (in context, under next or not) holds a next operator,
  // through the definitions it names. The walk keeps its own stack, since
  // chains of definitions may be as long as a model (a circuit's gates):
  // each frame is an expression, the body of a name being checked (the
  // name marked visiting meanwhile), or the second operand still to do.
  bool check(node_ptr e0, node_ptr context0, bool in_next0) {
    // An EXPR frame is still to be examined; the other stages run once the frames pushed above
    // them are finished. For AND(a, next(b)) the left operand leaves ret false, LEFT_DONE saves
    // that in found, the right operand leaves ret true, and RIGHT_DONE combines them as false ||
    // true.
    enum Stage { EXPR, BODY_DONE, NEXT_DONE, LEFT_DONE, RIGHT_DONE };
    struct Frame {
      node_ptr e;
      node_ptr context;
      bool in_next;
      Stage stage;
      node_ptr name;  // BODY_DONE: the name whose body was checked
      bool found;     // RIGHT_DONE: the left operand's answer
    };
    std::vector<Frame> stack{Frame{e0, context0, in_next0, EXPR, Nil, false}};
    // Answer of the subtree finished last. It acts as the return value between frames: a frame
    // that resumes reads here what the work above it found, so it must do so before another EXPR
    // frame resets it.
    bool ret = false;
    // The answers for shared operators, by operator, context and next: a
    // found node stands for all its occurrences, and so does a case, which
    // the flattener copies once for all of them. An expression built by a
    // rewriter that shares its subterms (a tableau's atoms, their lifted
    // cases sharing branches) is checked once per node, not once per path.
    // Checked again, a node would report nothing it did not report then.
    struct SharedKey {
      // The next flag belongs in the key because the same node may pass outside a next and be an
      // error below one. Without it, an answer stored at the first place would hide the nested
      // operator at the second.
      node_ptr e;
      node_ptr context;
      bool in_next;
      bool operator==(const SharedKey&) const = default;
    };
    struct SharedHash {
      // The flag takes the lowest bit after doubling, so the two variants of one node and context
      // never hash alike.
      std::size_t operator()(const SharedKey& k) const {
        return (std::hash<node_ptr>()(k.e) * 1000003u ^ std::hash<node_ptr>()(k.context)) * 2 + (k.in_next ? 1 : 0);
      }
    };
    // Lives for one call of check(), unlike the cache of names, which is kept between calls.
    std::unordered_map<SharedKey, bool, SharedHash> shared;
    auto shareable = [](node_ptr n) {
      return node_is_found(n) || node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE;
    };
    // A report unwinding through a definition removes its visiting mark:
    // left behind, it would make the next check of the name report a
    // circular definition.
    struct Unwind {
      // Covers errors thrown by the functions called here, which do not pass through report() and
      // so leave the cache filled. It must be declared after the stack, because it reads the stack
      // in its destructor and so has to be destroyed first. After a normal walk the stack is empty
      // and nothing is done.
      NextCheck& self;
      std::vector<Frame>& stack;
      ~Unwind() {
        for (const Frame& f : stack) {
          if (f.stage == BODY_DONE && find_assoc(self.cache, f.name) == NODE_FROM_INT(NEXT_VISITING)) {
            remove_assoc(self.cache, f.name);
          }
        }
      }
    } unwind{*this, stack};
    while (!stack.empty()) {
      // Taken by value, since the pushes below may reallocate the vector and would leave a
      // reference dangling.
      Frame f = stack.back();
      stack.pop_back();
      switch (f.stage) {
        case BODY_DONE:
          // Replaces the visiting mark with the final one. ret is left as it is, because the
          // body's answer is also the answer for the name that led to it.
          insert_assoc(cache, f.name, NODE_FROM_INT(ret ? NEXT_FOUND : NEXT_FREE));
          continue;
        case NEXT_DONE:
          // The operand has just left its own answer in ret; the operator itself is a next,
          // whatever its operand held.
          ret = true;
          continue;
        case LEFT_DONE:
          // The resuming frame goes in first so that it is popped after the right operand. It
          // carries the left answer along, as the right operand overwrites ret.
          stack.push_back(Frame{f.e, f.context, f.in_next, RIGHT_DONE, Nil, ret});
          stack.push_back(Frame{cdr(f.e), f.context, f.in_next, EXPR, Nil, false});
          continue;
        case RIGHT_DONE:
          ret = f.found || ret;
          if (shareable(f.e)) shared.emplace(SharedKey{f.e, f.context, f.in_next}, ret);
          continue;
        case EXPR:
          break;
      }
      node_ptr e = f.e;
      node_ptr context = f.context;
      // Contexts may be nested, and the innermost one wins. Peeling them here also means that the
      // key for shared operators is built from the bare expression and its effective context.
      while (e != Nil && node_get_type(e) == CONTEXT) {
        context = car(e);
        e = cdr(e);
      }
      // Reset for each new expression, so that the cases below that just continue answer "no
      // next". An empty expression and a constant end here.
      ret = false;
      if (e == Nil || is_constant_leaf(e)) continue;
      switch (node_get_type(e)) {
        case ATOM:
        case DOT:
        case BIT: {
          ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
          node_ptr name = ResolveSymbol_get_resolved_name(rs);
          // A define its maker marked holds no next: as if cached free.
          if (SymbTable_define_holds_no_next(st, name)) continue;
          // A mark holds for any later use of the name, whatever in_next and next_allowed were
          // when it was set: a body whose next broke either rule was reported and never reached
          // BODY_DONE. What remains is to test a found next against the rules of the present use,
          // without walking the body again. With d := next(x) cached as found, next(d) is reported
          // here as nested.
          const intptr_t mark = reinterpret_cast<intptr_t>(find_assoc(cache, name));
          if (mark == NEXT_FOUND) {
            if (f.in_next) report("Nested next operator.\n");
            if (!next_allowed) report("Unexpected next operator.\n");
            ret = true;
            continue;
          }
          // The name was reached again from inside its own body, as with a := b and b := a: a is
          // marked, then b, and the use of a in b's body ends here. The cache is emptied first
          // because both names are still marked as visiting, and the line is set to that of the
          // use that closes the circle.
          if (mark == NEXT_VISITING) {
            clear_assoc(cache);
            marvo_yylineno = node_get_lineno(e);
            ErrorMgr_error_circular(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), e);
          }
          if (mark == NEXT_FREE) continue;
          // Tested after the marks, so a name that already has one does not come this far.
          if (ResolveSymbol_is_ambiguous(rs)) {
            clear_assoc(cache);
            ErrorMgr_error_ambiguous(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), name);
          }
          if (ResolveSymbol_is_constant(rs)) continue;
          node_ptr body = Nil, body_context = Nil;
          // Definitions, actual parameters and array definitions are followed alike: each gives an
          // expression together with the context in which its names must be resolved, which may
          // differ from the context of the use.
          if (ResolveSymbol_is_define(rs)) {
            body = SymbTable_get_define_body(st, name);
            body_context = SymbTable_get_define_context(st, name);
          } else if (ResolveSymbol_is_parameter(rs)) {
            body = SymbTable_get_actual_parameter(st, name);
            body_context = SymbTable_get_actual_parameter_context(st, name);
          } else if (ResolveSymbol_is_array_def(rs)) {
            body = SymbTable_get_array_define_body(st, name);
            // The array's definition has a context of its own too; its elements are then walked
            // like the operands of any other operator.
            body_context = SymbTable_get_array_define_context(st, name);
          } else if (ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs) || ResolveSymbol_is_array(rs)) {
            insert_assoc(cache, name, NODE_FROM_INT(NEXT_FREE));
            continue;
          } else if (ResolveSymbol_is_defined(rs)) {
            std::printf("Compile_check_next: Unsupported symbol found.");
            fatal_unreachable_code("checker/core/compile/compileCheck", __LINE__, "check_next");
          } else {
            // A name that resolves to nothing known is not reported by this check. It is cached as
            // free of next, like a variable.
            insert_assoc(cache, name, NODE_FROM_INT(NEXT_FREE));
            continue;
          }
          // The mark must be in place before the body is walked, or a circular definition would go
          // unnoticed and the walk would not end. in_next is handed on to the body, so that a next
          // inside a definition used below a next is reported as nested.
          insert_assoc(cache, name, NODE_FROM_INT(NEXT_VISITING));
          stack.push_back(Frame{e, context, f.in_next, BODY_DONE, name, false});
          stack.push_back(Frame{body, body_context, f.in_next, EXPR, Nil, false});
          continue;
        }
        case NEXT:
          // Nesting is tested first, so an operator that breaks both rules is reported as nested.
          if (f.in_next) report("Nested next operator.\n");
          if (!next_allowed) report("Unexpected next operator.\n");
          stack.push_back(Frame{e, context, f.in_next, NEXT_DONE, Nil, false});
          // The operand is walked with in_next set, which is how a further next below it, direct
          // or through a definition, is recognised.
          stack.push_back(Frame{car(e), context, true, EXPR, Nil, false});
          continue;
        default:
          if (shareable(e)) {
            // Looked up before the operands are pushed. The context here is the one left after
            // peeling, and the LEFT_DONE and RIGHT_DONE frames keep it, so the answer is stored
            // under the same key it is sought by.
            auto known = shared.find(SharedKey{e, context, f.in_next});
            if (known != shared.end()) {
              ret = known->second;
              continue;
            }
          }
          stack.push_back(Frame{e, context, f.in_next, LEFT_DONE, Nil, false});
          stack.push_back(Frame{car(e), context, f.in_next, EXPR, Nil, false});
          continue;
      }
    }
    return ret;
  }
};

// The table is kept under its own key in the symbol table, so names checked once need no second
// walk in later calls on the same table.
hash_ptr next_cache(SymbTable_ptr st) {
  return SymbTable_get_handled_hash_ptr(st, "ccnh", nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

// ---------------------------------------------------------------- inputs

struct InputCheck {
  // Presence in the cache is the whole mark: the key was walked to the end and no next below it
  // reads an input. Resolved names, operators and CONTEXT nodes share this one table, so the key
  // functions have to keep them apart.
  SymbTable_ptr st;
  hash_ptr cache;

  bool marked(node_ptr key) const { return find_assoc(cache, key) != nullptr; }
  void mark(node_ptr key) { insert_assoc(cache, key, NODE_FROM_INT(1)); }
  // The key of an operator e checked in context. Without a context the
  // operator itself is the key (no name and no CONTEXT node is such a key),
  // which spares a node per operator of a flattened body: those are the
  // whole model.
  node_ptr key_of(node_ptr e, node_ptr context) const {
    return context == Nil ? e : NodeMgr_find_node(chk_nodes(st), CONTEXT, context, e);
  }
  // Wrapped in CONTEXT even when the context is Nil, unlike key_of(). An ARRAY node can also be
  // the resolved name of an element, and names are marked under their own node.
  node_ptr array_key_of(node_ptr e, node_ptr context) const {
    return NodeMgr_find_node(chk_nodes(st), CONTEXT, context, e);
  }

  // True when at least one symbol in the dependency set of e is an input variable. The loop has no
  // early exit, and the set obtained here is released on the single way out.
  bool reads_input(node_ptr e, node_ptr context) const {
    Set_t deps = Formula_GetDependencies(st, e, context);
    bool found = false;
    Set_Iterator_t it;
    SET_FOREACH(deps, it) {
      if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it)))) found = true;
    }
    Set_ReleaseSet(deps);
    return found;
  }

  // No next(...) of e (in context) reads an input variable, through the
  // definitions e names. The walk keeps its own stack (definitions may
  // chain as long as a model is); a key is marked checked only once all
  // below it is, so that a report leaves nothing marked that was not.
  void no_next_inputs(node_ptr e0, node_ptr context0) {
    struct Frame {
      node_ptr e;
      node_ptr context;
      node_ptr mark;  // non-null: mark this key, the walk below it done
    };
    std::vector<Frame> stack{Frame{e0, context0, Nil}};
    // Puts the mark beneath the expression, so the key is marked when the walk of e is complete.
    // Until then the key counts as unchecked, which means the walk expects definitions that are
    // not circular.
    auto visit = [&](node_ptr e, node_ptr context, node_ptr key) {
      stack.push_back(Frame{Nil, Nil, key});
      stack.push_back(Frame{e, context, Nil});
    };
    while (!stack.empty()) {
      const Frame f = stack.back();
      stack.pop_back();
      if (f.mark != Nil) {
        mark(f.mark);
        continue;
      }
      node_ptr e = f.e;
      node_ptr context = f.context;
      if (e == Nil) continue;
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
        case UWCONST:
        case SWCONST:
        case TYPEOF:
        case TIME:
          continue;
        // The CONTEXT node itself serves as the key, and its left side becomes the context for
        // what it wraps.
        case CONTEXT:
          visit(cdr(e), car(e), e);
          continue;
        case ARRAY:
        case ATOM:
        case DOT:
        case BIT: {
          ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
          node_ptr name = ResolveSymbol_get_resolved_name(rs);
          // An ARRAY that names no symbol, such as one whose index is an expression, is not an
          // error here: its index is walked instead. Any other failure to resolve is raised.
          if (ResolveSymbol_is_error(rs)) {
            if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs)) {
              node_ptr key = array_key_of(e, context);
              if (!marked(key)) visit(cdr(e), Nil, key);
              continue;
            }
            ResolveSymbol_throw_error(rs, SymbTable_get_environment(st));
          }
          // A define its maker marked holds no next below it, and so no
          // next that reads an input.
          if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs) ||
              ResolveSymbol_is_array(rs) || SymbTable_define_holds_no_next(st, name) || marked(name)) {
            continue;
          }
          // These are the flattened forms, in which names need no context, hence the Nil passed
          // along. Marking by resolved name lets uses from different contexts share one walk of
          // the body.
          if (ResolveSymbol_is_define(rs)) {
            visit(SymbTable_get_define_flatten_body(st, name), Nil, name);
          } else if (ResolveSymbol_is_array_def(rs)) {
            visit(SymbTable_get_array_define_flatten_body(st, name), Nil, name);
          } else if (ResolveSymbol_is_parameter(rs)) {
            visit(SymbTable_get_flatten_actual_parameter(st, name), Nil, name);
          } else {
            ErrorMgr_internal_error(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)),
                                    "impossible code in function compileCheckNoNextInputs");
          }
          continue;
        }
        // Nothing below a next is walked: its dependencies are computed as a whole and decide the
        // matter. The mark follows the test, so an operator that is reported stays unmarked and
        // would be reported again.
        case NEXT: {
          node_ptr key = key_of(e, context);
          if (marked(key)) continue;
          // Inside NEXT the dependencies include the input variables.
          if (reads_input(e, context)) {
            marvo_yylineno = node_get_lineno(e);
            ErrorMgr_error_next_exp_contains_input_vars(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), e);
          }
          mark(key);
          continue;
        }
        default: {
          // A tree its maker marked (a gate's flattened body) holds no next.
          if (node_holds_no_next(e)) continue;
          node_ptr key = key_of(e, context);
          if (marked(key)) continue;
          // Pushed in reverse: the left operand is walked first, then the right one, and the mark
          // is set last. Of two offending operands the left one is therefore reported.
          stack.push_back(Frame{Nil, Nil, key});
          stack.push_back(Frame{cdr(e), context, Nil});
          stack.push_back(Frame{car(e), context, Nil});
        }
      }
    }
  }

  // The right-hand side is taken from the hierarchy's table under the shared node of the left
  // side, not from eqdef itself. What it may read depends on the kind of assignment: with an input
  // i, next(x) := i passes while next(x) := next(i) is reported, and both init(x) := i and x := i
  // are reported. A plain variable must come as a DOT here; an ATOM ends in the internal error.
  void check_assign_eqdef(node_ptr eqdef, FlatHierarchy_ptr fh) {
    NodeMgr_ptr nodes = chk_nodes(st);
    node_ptr lhs = car(eqdef);
    switch (node_get_type(lhs)) {
      case NEXT: {
        node_ptr rhs = FlatHierarchy_lookup_assign(fh, NodeMgr_find_atom(nodes, lhs));
        if (rhs != Nil) no_next_inputs(rhs, Nil);
        break;
      }
      case SMALLINIT:
      case DOT: {
        node_ptr rhs = FlatHierarchy_lookup_assign(fh, NodeMgr_find_atom(nodes, lhs));
        if (rhs != Nil && reads_input(rhs, Nil))
          ErrorMgr_error_assign_exp_contains_input_vars(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), lhs);
        break;
      }
      case ARRAY:
        if (SymbTable_is_symbol_input_var(st, NodeMgr_find_atom(nodes, lhs))) {
          ErrorMgr_error_assign_exp_contains_input_vars(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), lhs);
        }
        break;
      default:
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(SymbTable_get_environment(st)),
                              "compileCheckAssignForInputVars: unrecognised token (%d)\n", node_get_type(lhs));
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), "%s", "");
    }
  }

  // Recurses into the left side and loops over the right, so a long list chained to the right
  // needs no deeper call stack. Bare names in the list are skipped.
  void assign_for_input_vars(node_ptr l, FlatHierarchy_ptr fh) {
    while (l != Nil) {
      switch (node_get_type(l)) {
        case ARRAY:
        case DOT:
          return;
        case CONS:
        case AND:
          assign_for_input_vars(car(l), fh);
          l = cdr(l);
          break;
        case EQDEF: {
          // Reports on this assignment carry its own line; the previous line is back before the
          // next element is taken.
          ChkLineGuard line(node_get_lineno(l));
          check_assign_eqdef(l, fh);
          return;
        }
        default:
          StreamMgr_print_error(MarvoEnv_get_stream_mgr(SymbTable_get_environment(st)),
                                "compileCheckAssignForInputVars: unknown token (%d)\n", node_get_type(l));
          ErrorMgr_internal_error(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), "%s", "");
      }
    }
  }
};

// Kept apart from the table of next_cache(), since the marks mean different things: a definition
// holding next(x) is clean here if x is a state variable, but is marked as found there.
hash_ptr input_cache(SymbTable_ptr st) {
  return SymbTable_get_handled_hash_ptr(st, "ccih", nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

// ---------------------------------------------------------------- case

void check_case(SymbTable_ptr st, node_ptr e) {
  // Warns by form alone, without evaluating conditions. Names end the walk, so the bodies of
  // definitions they stand for are not entered.
  while (e != Nil) {
    switch (node_get_type(e)) {
      // The closing FAILURE of a case is where the walk of its rest ends.
      case FAILURE:
      case FALSE:
      case TRUE:
      case ATOM:
      case NUMBER:
      case DOT:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case UWCONST:
      case SWCONST:
      case TIME:
        return;
      case CASE:
      case IFTHENELSE: {
        node_ptr branch = car(e);
        node_ptr rest = cdr(e);
        node_ptr cond = branch != Nil ? car(branch) : Nil;
        // Holds for the last branch alone, the one followed by FAILURE. In "a : 1; b : 2" the
        // second branch has the condition b and draws a warning; with TRUE or the number 1 in
        // place of b there is none. A last condition that merely completes the others, such as !a
        // after a, is still warned about.
        if (rest != Nil && node_get_type(rest) == FAILURE && cond != Nil && node_get_type(cond) != TRUE &&
            !(node_get_type(cond) == NUMBER && node_get_int(cond) == 1)) {
          ErrorMgr_warning_case_not_exhaustive(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), rest);
        }
        if (branch != Nil) check_case(st, cdr(branch));
        check_case(st, rest);
        e = branch;
        break;
      }
      default:
        check_case(st, cdr(e));
        e = car(e);
    }
  }
}

// ---------------------------------------------------------------- assignments

enum AssignMark { MARK_BUSY = -1, MARK_DONE = -2 };

// Works in two passes over the assignments of a process: the first records them in assigns and
// lines, the second follows each one through the names it reads. Keys are the name itself for x :=
// ..., and SMALLINIT or NEXT nodes around the name for the other two forms.
struct AssignCheck {
  SymbTable_ptr st;
  std::unordered_map<node_ptr, int> lines;         // all processes
  std::unordered_map<node_ptr, node_ptr> assigns;  // this process
  // Visit marks keyed by the key and by whether NEXT is allowed on the
  // walk: a DEFINE or assignment checked where NEXT was allowed is not
  // thereby checked for a walk where it is not.
  std::map<std::pair<node_ptr, bool>, int> marks;

  // Returns the manager's shared node, which is what allows the maps here to be keyed by pointer:
  // a key built again from the same parts must find the earlier entry.
  node_ptr find(int kind, node_ptr a, node_ptr b = Nil) const { return NodeMgr_find_node(chk_nodes(st), kind, a, b); }

  // Marks go together with the assignments they were computed from. The lines stay, because the
  // comparison at the end of Compile_CheckAssigns spans all processes.
  void clear_process() {
    assigns.clear();
    marks.clear();
  }

  // Empties the stack of keys that walk_marked() filled, printing the innermost first. A line
  // number is added for keys that have a recorded assignment; a DEFINE has none and appears by
  // name alone.
  void print_chain() {
    ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(SymbTable_get_environment(st));
    while (!ErrorMgr_io_atom_is_empty(errmgr)) {
      node_ptr key = ErrorMgr_io_atom_pop(errmgr);
      StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(SymbTable_get_environment(st)), "in definition of %N",
                             key);
      auto it = lines.find(key);
      if (it != lines.end()) StreamMgr_print_error(streams, " at line %d", it->second);
      StreamMgr_print_error(streams, "\n");
    }
  }

  // The chain has to be printed before the state is cleared, and finishing the report comes last
  // because control does not come back from it.
  [[noreturn]] void fatal(const char* before, node_ptr n) {
    ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
    ErrorMgr_start_parsing_err(errmgr);
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(SymbTable_get_environment(st)),
                           MarvoEnv_get_wff_printer(SymbTable_get_environment(st)), "%s%N\n", before, n);
    print_chain();
    clear_process();
    ErrorMgr_finish_parsing_err(errmgr);
  }

  // Follows one key through the DEFINEs and assignments it stands for,
  // marking it busy on the way.
  void walk_marked(node_ptr key, bool next_allowed, node_ptr body, node_ptr context, bool is_next) {
    // Mark and push come before the walk: the busy mark exposes a cycle, and the pushed key gives
    // the chain that fatal() prints. The key is popped here on normal return; after a fatal report
    // print_chain() has already removed it.
    marks[{key, next_allowed}] = MARK_BUSY;
    ErrorMgr_io_atom_push(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), key);
    circ(body, context, is_next, next_allowed);
    ErrorMgr_io_atom_pop(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)));
    marks[{key, next_allowed}] = MARK_DONE;
  }

  // Finds what n stands for: below a next, its next assignment; otherwise its plain assignment or,
  // failing that, its init assignment. For init(x) := x the key init(x) is busy first, then
  // reading x finds the same right side under the key x, and reading x once more meets its busy
  // mark and is fatal. By contrast next(x) := x is no cycle through next(x), because the two reads
  // have different keys.
  void circular_assign(node_ptr n, node_ptr context, bool is_next, bool is_lhs, bool next_allowed) {
    node_ptr entry = Nil;
    if (is_next) {
      if (n != Nil && node_get_type(n) == NUMBER) return;
      auto it = assigns.find(find(NEXT, n));
      if (it != assigns.end()) entry = it->second;
    } else {
      auto it = assigns.find(n);
      if (it == assigns.end()) it = assigns.find(find(SMALLINIT, n));
      if (it != assigns.end()) entry = it->second;
    }
    node_ptr key = is_next ? find(NEXT, n) : n;
    auto mark = marks.find({key, next_allowed});
    if (mark != marks.end()) {
      // A finished key needs no second walk; a busy one is an ancestor of the present position, so
      // n depends on itself.
      if (mark->second == MARK_DONE) return;
      fatal("recursively defined: ", n);
    }
    // Without an assignment, a variable ends the walk and a DEFINE is followed into its body. A
    // symbol that counts as a DEFINE but has no body is accepted if it is a constant and undefined
    // otherwise.
    if (entry == Nil) {
      if (!SymbTable_is_symbol_define(st, n)) return;
      node_ptr body = SymbTable_get_define_body(st, n);
      if (body == Nil) {
        if (SymbTable_is_symbol_constant(st, n)) return;
        ErrorMgr_error_undefined(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), n);
      }
      // A DEFINE read below a next has its whole body read in the next state, so the flag is
      // passed on and a next inside that body is reported as nested.
      walk_marked(key, next_allowed, body, SymbTable_get_define_context(st, n), is_next && !is_lhs);
      (void)context;
      return;
    }
    // The stored right side already carries its context in a CONTEXT node, hence Nil. It starts
    // outside any next, even when it belongs to a next assignment: in next(x) := y, the y is the
    // current one.
    walk_marked(key, next_allowed, entry, Nil, false);
  }

  // Walks an expression and hands each name it reads to circular_assign(), which calls back here
  // for what the name stands for. is_next tells whether the position is below a next operator,
  // next_allowed whether one may appear.
  void circ(node_ptr e, node_ptr context, bool is_next, bool next_allowed) {
    if (e == Nil) return;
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
      case UWCONST:
      case SWCONST:
      case TYPEOF:
      case TIME:
        return;
      case CONTEXT:
        circ(cdr(e), car(e), is_next, next_allowed);
        return;
      case ATOM:
      case DOT:
      case BIT: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
        if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, SymbTable_get_environment(st));
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        // A parameter gets no mark or chain entry of its own; the walk passes straight to the
        // actual expression in the context that belongs to it.
        if (ResolveSymbol_is_parameter(rs)) {
          circ(SymbTable_get_actual_parameter(st, name), SymbTable_get_actual_parameter_context(st, name), is_next,
               next_allowed);
        } else if (!ResolveSymbol_is_constant(rs)) {
          circular_assign(name, context, is_next, false, next_allowed);
        }
        return;
      }
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
        // An element that is a symbol is followed as one name. Otherwise the array and its index
        // are both walked, since the value depends on each.
        if (!ResolveSymbol_is_undefined(rs)) {
          circular_assign(ResolveSymbol_get_resolved_name(rs), context, is_next, false, next_allowed);
          return;
        }
        circ(car(e), context, is_next, next_allowed);
        circ(cdr(e), context, is_next, next_allowed);
        return;
      }
      case NEXT:
        // Nesting is tested before permission, as in NextCheck. Once inside a permitted next, the
        // flag is_next alone is enough to refuse another.
        if (is_next) fatal("nested NEXT operators: ", e);
        if (!next_allowed) fatal("found unexpected next operator: ", e);
        circ(car(e), context, true, true);
        return;
      default:
        circ(car(e), context, is_next, next_allowed);
        circ(cdr(e), context, is_next, next_allowed);
    }
  }

  // Handles one assignment, recording it in pass 0 and following it in pass 1.
  void eqdef(node_ptr e, node_ptr context, int pass) {
    ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
    node_ptr lhs = car(e);
    const int lhs_kind = node_get_type(lhs);
    node_ptr name;
    node_ptr key;
    if (lhs_kind == SMALLINIT || lhs_kind == NEXT) {
      name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, car(lhs), context));
      key = find(lhs_kind, name);
    } else {
      name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, lhs, context));
      key = name;
    }
    // The assigned name itself must not stand for something that holds a next. This runs in both
    // passes and leaves the current line as it was.
    Compile_check_next(st, name, Nil, false);
    // Order decides which error a bad target gets: undeclared, then input, then a frozen variable
    // assigned other than by init. What is left and is neither state nor frozen, such as a DEFINE,
    // counts as redefined. The duplicate test sees just the same form twice; x := ... beside
    // init(x) := ... has two different keys and is caught at the end of Compile_CheckAssigns.
    if (pass == 0) {
      if (!SymbTable_is_symbol_declared(st, name)) ErrorMgr_error_undefined(errmgr, name);
      if (SymbTable_is_symbol_input_var(st, name)) ErrorMgr_error_assign_input_var(errmgr, key);
      if (SymbTable_is_symbol_frozen_var(st, name) && lhs_kind != SMALLINIT) {
        ErrorMgr_error_assign_frozen_var(errmgr, key);
      }
      if (!SymbTable_is_symbol_state_frozen_var(st, name)) ErrorMgr_error_redefining(errmgr, name);
      if (assigns.count(key) != 0) ErrorMgr_error_multiple_assignment(errmgr, key);
      // The right side is stored wrapped in its context, so that it can later be walked from any
      // place that reads the name.
      assigns[key] = find(CONTEXT, context, cdr(e));
      lines[key] = marvo_yylineno;
      return;
    }
    // A next assignment is looked up by bare name with is_next set, and its right side may use
    // next. The other forms pass their key directly and forbid it, so init(x) := next(y) is fatal.
    if (lhs_kind == NEXT) {
      circular_assign(name, context, true, true, true);
    } else {
      circular_assign(key, context, false, true, false);
    }
  }

  // The context is a local copy: one found inside the left operand of an AND does not leak into
  // the right one. The line is set at every node, so that eqdef() can record the line of its own
  // assignment.
  void walk(node_ptr e, node_ptr context, int pass) {
    while (e != Nil) {
      marvo_yylineno = node_get_lineno(e);
      switch (node_get_type(e)) {
        case AND:
          walk(car(e), context, pass);
          e = cdr(e);
          break;
        case CONTEXT:
          context = car(e);
          e = cdr(e);
          break;
        case EQDEF:
          eqdef(e, context, pass);
          return;
        default:
          ErrorMgr_internal_error(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), "check_assign: type = %d",
                                  node_get_type(e));
      }
    }
  }
};

}  // namespace

// Starts outside any next. The answer of the walk is dropped: callers learn of a problem through
// the error it reports.
void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool next_allowed) {
  if (expr == Nil) return;
  ChkLineGuard line(node_get_lineno(expr));
  NextCheck check{st, next_allowed, next_cache(st)};
  check.check(expr, context, false);
}

void compileCheckForInputVars(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  InputCheck check{st, input_cache(st)};
  // Without input variables no expression can break these rules, so the walks are saved
  // altogether.
  if (SymbTable_get_input_vars_num(st) == 0) {
    if (chk_verbose(st, 2)) chk_log(st, "No check for input vars\n");
    return;
  }
  if (chk_verbose(st, 2)) chk_log(st, "Check for input vars\n");
  // Keeps the caller's line number, since the walks below set it to that of an offending next
  // before reporting.
  ChkLineGuard line;
  node_ptr init = FlatHierarchy_get_init(fh);
  // Initial and invariant constraints may not read an input at all, whereas the transition
  // relation may read one outside next: with an input i, next(x) = i passes and next(i) = x is
  // reported.
  if (check.reads_input(init, Nil))
    ErrorMgr_error_init_exp_contains_input_vars(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), init);
  node_ptr invar = FlatHierarchy_get_invar(fh);
  if (check.reads_input(invar, Nil))
    ErrorMgr_error_invar_exp_contains_input_vars(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), invar);
  if (FlatHierarchy_get_trans(fh) != Nil) check.no_next_inputs(FlatHierarchy_get_trans(fh), Nil);
  check.assign_for_input_vars(FlatHierarchy_get_assign(fh), fh);
  if (FlatHierarchy_get_urgent(fh) != Nil) check.no_next_inputs(FlatHierarchy_get_urgent(fh), Nil);
}

void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  InputCheck check{st, input_cache(st)};
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
  ChkLineGuard line;
  // Reported again from here: a new line and the definitions being
  // expanded, then on to the caller's region.
  if (!ErrorMgr_protect(errmgr, [&] { check.no_next_inputs(expr, context); })) ErrorMgr_finish_parsing_err(errmgr);
}

// The caller vouches that the definition holds no next; nothing here verifies it. Both walks trust
// the mark on the name and skip the definition, and the input walk also skips the marked tree, so
// a wrong mark would hide a next from them.
void Compile_check_note_next_free_define(SymbTable_ptr st, node_ptr name, node_ptr flat) {
  // Marks on the define and on its flattened body rather than entries in
  // the two caches: a circuit has a define per gate, and the entries were
  // most of the memory its reading touched for these checks.
  // A found body is shared, and its names' meaning may change: it is left
  // to the walk.
  SymbTable_mark_define_no_next(st, name);
  if (flat != Nil && !node_is_found(flat)) node_mark_no_next(flat);
}

void Compile_check_case(SymbTable_ptr st, node_ptr expr) { check_case(st, expr); }

// Takes a list whose elements pair a process with its assignments. Conflicts within a process are
// found by the two passes, those between the forms of assignment by the loop at the end.
void Compile_CheckAssigns(SymbTable_ptr st, node_ptr assign_list) {
  AssignCheck check{st, {}, {}, {}};
  ChkLineGuard line;
  for (node_ptr l = assign_list; l != Nil; l = cdr(l)) {
    node_ptr process = car(car(l));
    node_ptr assignments = cdr(car(l));
    if (chk_verbose(st, 1)) chk_log(st, "checking for multiple assignments in process %s...\n", process);
    // Must run to the end before the second pass, because an assignment may read a name that is
    // assigned further down the list.
    check.walk(assignments, Nil, 0);
    if (chk_verbose(st, 1)) chk_log(st, "Done\n");
    if (chk_verbose(st, 1)) chk_log(st, "checking for circular assignments in process %s...\n", process);
    check.walk(assignments, Nil, 1);
    if (chk_verbose(st, 1)) chk_log(st, "Done\n");
    check.clear_process();
  }
  SymbTableIter iter;
  // Going through the symbol table rather than through lines, whose order depends on node
  // addresses, makes the conflict reported first follow the table's order.
  for (SymbTable_gen_iter(st, &iter, 10); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr x = SymbTable_iter_get_symbol(st, &iter);
    // A plain assignment fixes the variable in every state and so excludes both other forms.
    // Symbols without one are skipped, which leaves init(x) together with next(x) permitted.
    auto direct = check.lines.find(x);
    if (direct == check.lines.end()) continue;
    node_ptr next_x = check.find(NEXT, x);
    auto next = check.lines.find(next_x);
    if (next != check.lines.end()) {
      ErrorMgr_error_assign_both(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), x, next_x, direct->second,
                                 next->second);
    }
    node_ptr init_x = check.find(SMALLINIT, x);
    auto init = check.lines.find(init_x);
    if (init != check.lines.end()) {
      ErrorMgr_error_assign_both(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), x, init_x, direct->second,
                                 init->second);
    }
  }
}
