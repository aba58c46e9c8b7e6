// Name resolution.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"

#include "checker/core/compile/symb_table/SymbTable.h"
#include <string>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"

// Turns a name and its context into a candidate qualified name, asks the symbol table what it is,
// and keeps the answers as flags. ResolveSymbol_resolve forms the candidate of plain atoms and
// shared top-level names directly and leaves other shapes to the recursive Resolver. Each call
// resets the record, so one record can serve many names, and the predicates and messages describe
// the last call. Undefined and ambiguous are not stored but counted from the flags. Nodes are
// compared by address, which relies on the node manager giving one shared node for equal contents.
struct ResolveSymbol_TAG {
  bool initialized = false;
  bool is_var = false, is_define = false, is_array_def = false, is_array = false;
  // is_constant1 is about the name as written or the last part of the candidate, is_constant2
  // about the whole candidate.
  bool is_parameter = false, is_constant1 = false, is_constant2 = false, is_function = false;
  node_ptr resolved_name = Nil, name = Nil, context = Nil;
};

ResolveSymbol_ptr ResolveSymbol_create() { return new ResolveSymbol_TAG(); }
void ResolveSymbol_destroy(ResolveSymbol_ptr self) { delete self; }

namespace {

struct Resolver {
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;

  node_ptr mk(int kind, node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, kind, a, b); }
  // The found node of n: n itself when it is one, without the look-up.
  node_ptr own(node_ptr n) { return n == Nil || node_is_found(n) ? n : NodeMgr_find_atom(nodes, n); }

  // Replaces a formal parameter by the resolution of its actual.
  node_ptr follow_parameters(node_ptr n) {
    // Loops because an actual may itself be a parameter of the enclosing instance. An actual that
    // names nothing gives Nil and ends the loop.
    while (n != Nil && SymbTable_is_symbol_parameter(st, n)) {
      node_ptr actual = SymbTable_get_flatten_actual_parameter(st, n);
      const int saved = marvo_yylineno;
      marvo_yylineno = node_get_lineno(actual);
      n = candidate(actual, Nil);
      marvo_yylineno = saved;
    }
    return n;
  }

  // Null when there is no candidate.
  node_ptr candidate(node_ptr n, node_ptr ctx) {
    if (n == Nil) return Nil;
    switch (node_get_type(n)) {
      case CONTEXT:
        // The context stored in the node replaces the one passed in.
        return candidate(cdr(n), car(n));
      case ATOM:
        return mk(DOT, ctx, own(n));
      case NUMBER:
        return own(n);
      case SELF:
        return ctx;
      case DOT: {
        // A name of the top level met before resolves to itself: without
        // this, each flattened name would be resolved level by level, and
        // the names of a hierarchy are as deep as the hierarchy.
        if (node_is_found(n) && SymbTable_is_self_resolved(st, n)) return n;
        node_ptr prefix = Nil;
        if (car(n) != Nil) {
          // For a.b in context c, a becomes c.a; if that is a parameter whose actual resolves to
          // d.e, the result is d.e.b. Only the prefix is followed: when the whole name is a
          // parameter it stays, and is_parameter reports it.
          prefix = follow_parameters(candidate(car(n), ctx));
          if (prefix == Nil) ErrorMgr_rpterr(errmgr, "error in name resolution, operator = .");
        }
        node_ptr resolved = mk(DOT, prefix, own(cdr(n)));
        // Only a chain of DOT nodes from the top, whose prefix is in the
        // set: the resolution then took no context and no parameter.
        if (resolved == n && (car(n) == Nil || SymbTable_is_self_resolved(st, car(n)))) {
          SymbTable_note_self_resolved(st, n);
        }
        return resolved;
      }
      case BIT: {
        node_ptr base = candidate(car(n), ctx);
        if (base == Nil) ErrorMgr_rpterr(errmgr, "error in name resolution, operator bit");
        return mk(BIT, base, cdr(n));
      }
      case ARRAY: {
        node_ptr base = follow_parameters(candidate(car(n), ctx));
        // No error is raised here, unlike for DOT and BIT: Nil goes back to the caller.
        if (base == Nil) return Nil;
        node_ptr index = cdr(n);
        if (index != Nil) {
          const int k = node_get_type(index);
          if (k == NUMBER || k == NUMBER_UNSIGNED_WORD) {
            index = NodeMgr_find_atom(nodes, index);
          } else if (k == UMINUS && car(index) != Nil && node_get_type(car(index)) == NUMBER) {
            // Folds the sign into the number, so that a minus applied to 3 gives the same index
            // node as the number -3. Other index expressions are kept unevaluated.
            index = mk(NUMBER, NODE_FROM_INT(-node_get_int(car(index))), Nil);
          }
        }
        return mk(ARRAY, base, index);
      }
      case BIT_SELECTION: {
        node_ptr base = candidate(car(n), ctx);
        if (base == Nil || cdr(n) == Nil) return Nil;
        // The bounds are resolved like names: numbers stay themselves and atoms are qualified with
        // ctx. A bound built with an arithmetic operator has no candidate, so the whole selection
        // has none.
        node_ptr high = candidate(car(cdr(n)), ctx);
        node_ptr low = candidate(cdr(cdr(n)), ctx);
        if (high == Nil || low == Nil) return Nil;
        return mk(BIT_SELECTION, base, mk(COLON, high, low));
      }
      default:
        // Other expressions name no symbol.
        return Nil;
    }
  }
};

}  // namespace

node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr st, node_ptr name, node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Resolver r{st, nodes, MarvoEnv_get_error_mgr(env)};
  *self = ResolveSymbol_TAG();

  // Names are found nodes mostly (every name of a circuit's gates is
  // resolved several times while it is read): those are taken as they are.
  node_ptr n = r.own(name);
  node_ptr cand = Nil;
  if (n != Nil && node_get_type(n) == ATOM) {
    // The same node the ATOM case of candidate would build.
    cand = NodeMgr_find_node(nodes, DOT, context, n);
  } else if (n != Nil && node_get_type(n) == DOT && car(n) == Nil && cdr(n) != Nil && r.own(cdr(n)) == cdr(n)) {
    // A name of the top level is its own candidate in every context: n is
    // the shared node of DOT over its shared atom.
    cand = n;
  } else if (n != Nil) {
    const int saved = marvo_yylineno;
    // The line is read from name, as n may be a shared node rather than the one written here.
    marvo_yylineno = node_get_lineno(name);
    // The destructor puts the line back on every way out of this block, an exception included.
    struct Restore {
      int line;
      ~Restore() { marvo_yylineno = line; }
    } restore{saved};
    cand = r.candidate(n, context);
  }
  self->name = n;
  self->context = context;

  // One lookup per name asked: the kind answers every question on it.
  const SymbTableType kind = cand != Nil ? SymbTable_get_symbol_kind(st, cand) : STT_NONE;
  bool last_constant = false, last_asked = false;
  node_ptr last = cand;
  if (cand != Nil) {
    self->is_var = (kind & STT_VAR) != 0;
    self->is_define = (kind & STT_DEFINE) != 0;
    self->is_array = (kind & STT_VARIABLE_ARRAY) != 0;
    self->is_array_def = (kind & STT_ARRAY_DEFINE) != 0;
    self->is_parameter = (kind & STT_PARAMETER) != 0;
    self->is_function = (kind & STT_FUNCTION) != 0;
    while (last != Nil && node_get_type(last) == DOT) last = cdr(last);
    // The atom red in context m has the candidate m.red, whose kind says nothing of a constant
    // red. The last part is therefore asked about separately.
    if (last != Nil && node_get_type(last) == ATOM) {
      last_constant = SymbTable_is_symbol_constant(st, last);
      last_asked = true;
      self->is_constant1 = last_constant;
    }
  }
  if (n != cand && n != Nil) {
    // For a plain atom n is the last part itself, and the answer just obtained is reused. Other
    // shapes, such as a qualified constant, need their own look-up.
    const bool n_constant = last_asked && n == last ? last_constant : SymbTable_is_symbol_constant(st, n);
    if (n_constant) self->is_constant1 = true;
  }
  self->is_constant2 = cand != Nil && (kind & STT_CONSTANT) != 0;
  self->initialized = true;
  // A constant keeps the name as written: red in context m resolves to red, not m.red. The other
  // flags still describe m.red.
  self->resolved_name = self->is_constant1 ? n : cand;
  return self->resolved_name;
}

bool ResolveSymbol_is_var(ResolveSymbol_ptr self) { return self->is_var; }
bool ResolveSymbol_is_define(ResolveSymbol_ptr self) { return self->is_define; }
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self) { return self->is_array_def; }
bool ResolveSymbol_is_array(ResolveSymbol_ptr self) { return self->is_array; }
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self) { return self->is_parameter; }
bool ResolveSymbol_is_function(ResolveSymbol_ptr self) { return self->is_function; }
bool ResolveSymbol_is_constant(ResolveSymbol_ptr self) { return self->is_constant1 != self->is_constant2; }

static int flag_count(ResolveSymbol_ptr self) {
  // Each flag adds 0 or 1. If red is a constant and m.red a variable, the count is 2 and the name
  // is ambiguous.
  return self->is_var + self->is_define + self->is_array_def + self->is_array + self->is_parameter +
         self->is_constant1 + self->is_constant2 + self->is_function;
}

bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self) { return flag_count(self) == 0; }
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self) { return flag_count(self) > 0; }
bool ResolveSymbol_is_ambiguous(ResolveSymbol_ptr self) { return flag_count(self) > 1; }
bool ResolveSymbol_is_error(ResolveSymbol_ptr self) {
  return ResolveSymbol_is_undefined(self) || ResolveSymbol_is_ambiguous(self);
}
node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self) { return self->resolved_name; }

char* ResolveSymbol_get_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer) {
  auto text = [printer](node_ptr n) {
    // The printed text is a heap string, copied and freed here; a null one becomes empty.
    char* s = sprint_node(printer, n);
    std::string out = s != nullptr ? s : "";
    MMfree(s);
    return out;
  };
  std::string message;
  if (ResolveSymbol_is_undefined(self)) {
    message.append("\"").append(text(self->resolved_name)).append("\" undefined");
  } else if (ResolveSymbol_is_ambiguous(self)) {
    message.append("Symbol \"").append(text(self->name)).append("\" is ambiguous in \"");
    message.append(text(self->context)).append("\"");
  } else {
    // Exactly one flag is set, so there is no error to describe.
    return nullptr;
  }
  return util_strsav(message.c_str());
}

void ResolveSymbol_print_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  char* message = ResolveSymbol_get_error_message(self, printer);
  // Without an error only the newline is written.
  std::fprintf(file, "%s\n", message != nullptr ? message : "");
  MMfree(message);
}

void ResolveSymbol_throw_error(ResolveSymbol_ptr self, MarvoEnv_ptr env) {
  char* message = ResolveSymbol_get_error_message(self, MarvoEnv_get_wff_printer(env));
  // Copied so that the heap message can be freed before the report, which does not return.
  const std::string text = message != nullptr ? message : "";
  MMfree(message);
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", text.c_str());
}
