// The flat model writer: a flattened model (symbols of chosen layers and a
// flat hierarchy) written back as one model-language module, with its
// properties and, when sharing is on, the DEFINEs of shared
// sub-expressions. What it writes parses back.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileWrite_int.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

NodeMgr_ptr wr_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

void wr_node(CompileWriterCtx* ctx, node_ptr n) { print_node(MarvoEnv_get_wff_printer(ctx->env), ctx->out, n); }
void wr_text(CompileWriterCtx* ctx, const char* text) { std::fputs(text, ctx->out); }

// These kinds hold no symbol to resolve, so compile_get_rid_of_define_chain returns them as they
// are and spends no cache entry on them. The range test relies on the numeric order of the node
// kinds: a kind placed between NUMBER_UNSIGNED_WORD and NUMBER_EXP becomes a leaf too.
bool wr_chain_leaf(int k) {
  return k == FAILURE || k == FALSE || k == TRUE || k == NUMBER || (k >= NUMBER_UNSIGNED_WORD && k <= NUMBER_EXP) ||
         k == TIME;
}

// Which of the preparation steps apply to an expression.
enum Prep { PREP_C = 1, PREP_R = 2, PREP_S = 4 };

// The steps run in a fixed order whatever the caller combines: context flattening, then define
// chains, then sharing. Sharing has to stay last, because it works on the expression in the form
// in which it will be printed.
node_ptr prepare(CompileWriterCtx* ctx, node_ptr e, int steps) {
  // A CONTEXT node keeps its context in car and the expression in cdr. With a Nil context the
  // wrapper stays in place unless force_flattening is set, and an expression without a CONTEXT
  // wrapper is not flattened here even then.
  if ((steps & PREP_C) != 0 && e != Nil && node_get_type(e) == CONTEXT && (car(e) != Nil || ctx->force_flattening)) {
    e = Compile_FlattenSexp(ctx->st, cdr(e), car(e));
  }
  if ((steps & PREP_R) != 0) e = compile_get_rid_of_define_chain(ctx, e);
  // In this writer only write_model creates these two tables, and only with the daggifier enabled;
  // Compile_WriteFlattenFsm and Compile_WriteFlattenSpecs come through here without having created
  // them.
  if ((steps & PREP_S) != 0) e = Compile_convert_to_dag(ctx->env, ctx->st, e, ctx->dag_info, ctx->defines);
  return e;
}

bool is_true(node_ptr e) { return e != Nil && node_get_type(e) == TRUE; }

// INIT, INVAR, TRANS and URGENT: one section per conjunct.
bool write_split_constraint(CompileWriterCtx* ctx, const char* keyword, node_ptr e) {
  // The result tells whether the constraint was present, and the caller uses it to add a closing
  // blank line. Splitting looks at the expression before prepare runs, so an AND beneath a CONTEXT
  // is not split and ends up in a single section.
  if (e == Nil) return false;
  const int k = node_get_type(e);
  if (k == CONS || k == AND) {
    // Both sides are evaluated into locals first. Writing the two calls directly around || would
    // skip the right side whenever the left returned true, and its conjuncts would be lost from
    // the output.
    const bool left = write_split_constraint(ctx, keyword, car(e));
    const bool right = write_split_constraint(ctx, keyword, cdr(e));
    return left || right;
  }
  // A TRUE conjunct adds nothing to the model, so no section is written, yet it counts as present.
  // For example, AND(a, AND(TRUE, b)) gives two sections, one for a and one for b.
  if (is_true(e)) return true;
  wr_text(ctx, keyword);
  wr_text(ctx, " ");
  wr_node(ctx, prepare(ctx, e, PREP_C | PREP_R | PREP_S));
  wr_text(ctx, "\n\n");
  return true;
}

// A hierarchy put together from parts without the section joins their
// absent (Nil) sections too: an OR or AND with an absent side stands for
// the other side, and nothing is left when every side is absent.
node_ptr without_absent(NodeMgr_ptr nodes, node_ptr e) {
  if (e == Nil) return Nil;
  const int k = node_get_type(e);
  if (k != OR && k != AND) return e;
  // The sides are cleaned before they are tested, so absence travels upwards: OR(Nil, OR(u, Nil))
  // first reduces its right side to u and then becomes u itself.
  node_ptr l = without_absent(nodes, car(e));
  node_ptr r = without_absent(nodes, cdr(e));
  if (l == Nil) return r;
  if (r == Nil) return l;
  // An unchanged node is returned as it is; a new one is looked up only when something below it
  // was dropped.
  if (l == car(e) && r == cdr(e)) return e;
  return NodeMgr_find_node(nodes, k, l, r);
}

bool write_justice(CompileWriterCtx* ctx) {
  // The keyword depends on the other fairness list: with at least one compassion constraint the
  // entries are written as JUSTICE, otherwise as FAIRNESS.
  const char* keyword = FlatHierarchy_get_compassion(ctx->fh) != Nil ? "JUSTICE\n" : "FAIRNESS\n";
  bool written = false;
  for (node_ptr l = FlatHierarchy_get_justice(ctx->fh); l != Nil; l = cdr(l)) {
    node_ptr e = car(l);
    // Unlike in write_split_constraint, a TRUE entry does not count as written, so a list of TRUE
    // entries alone returns false. The entries are not split at AND either: each one gives a
    // single section.
    if (e == Nil || is_true(e)) continue;
    wr_text(ctx, keyword);
    wr_text(ctx, " ");
    wr_node(ctx, prepare(ctx, e, PREP_C | PREP_R | PREP_S));
    wr_text(ctx, "\n\n");
    wr_text(ctx, "\n");
    written = true;
  }
  return written;
}

bool write_compassion(CompileWriterCtx* ctx) {
  node_ptr list = FlatHierarchy_get_compassion(ctx->fh);
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    wr_text(ctx, "COMPASSION\n (");
    // Each list element is a pair with the first condition in car and the second in cdr. Only
    // sharing is applied, so CONTEXT wrappers and define chains are left as they stand in the
    // hierarchy.
    wr_node(ctx, prepare(ctx, car(car(l)), PREP_S));
    wr_text(ctx, ", ");
    wr_node(ctx, prepare(ctx, cdr(car(l)), PREP_S));
    wr_text(ctx, ")\n\n");
  }
  return list != Nil;
}

bool write_spec_list(CompileWriterCtx* ctx, const char* keyword, node_ptr list) {
  if (list == Nil) return false;
  const int k = node_get_type(list);
  // CONS and AND are the list structure here; any other node is one property, with its expression
  // in car and its name in cdr. An AND inside a property is therefore not split, since it sits
  // below that node.
  if (k == CONS || k == AND) {
    const bool left = write_spec_list(ctx, keyword, car(list));
    const bool right = write_spec_list(ctx, keyword, cdr(list));
    return left || right;
  }
  if (is_true(list)) return true;
  wr_text(ctx, keyword);
  wr_text(ctx, " ");
  // A Nil name means an unnamed property, which is written without the NAME part.
  if (cdr(list) != Nil) {
    wr_text(ctx, "NAME ");
    wr_node(ctx, cdr(list));
    wr_text(ctx, " := ");
  }
  // PREP_R is left out, so define chains inside properties are not resolved here, in contrast to
  // the constraints.
  wr_node(ctx, prepare(ctx, car(list), PREP_C | PREP_S));
  wr_text(ctx, ";\n\n");
  return true;
}

void write_psl_list(CompileWriterCtx* ctx, node_ptr list) {
  if (list == Nil) return;
  const int k = node_get_type(list);
  if (k == CONS || k == AND) {
    write_psl_list(ctx, car(list));
    write_psl_list(ctx, cdr(list));
    return;
  }
  // The property goes behind a comment marker, so it is shown to the reader without becoming a
  // section of the module.
  wr_text(ctx, "-- PSLSPEC\n--   ");
  if (cdr(list) != Nil) {
    wr_text(ctx, "NAME ");
    wr_node(ctx, cdr(list));
    wr_text(ctx, " := ");
  }
  wr_node(ctx, prepare(ctx, car(list), PREP_S));
  wr_text(ctx, "\n\n");
}

struct FilterArg {
  CompileWriterCtx* ctx;
};

// This is the filter callback for layer iterators; arg is the writer context that gen_iter passes
// along, and restrict_to must be set by then.
bool in_restriction(SymbLayer_ptr, node_ptr symbol, void* arg) {
  CompileWriterCtx* ctx = static_cast<CompileWriterCtx*>(arg);
  return Set_IsMember(ctx->restrict_to, symbol);
}

void gen_iter(CompileWriterCtx* ctx, SymbLayer_ptr layer, SymbLayerIter* it, unsigned mask) {
  // The iterator has to be initialised before a filter can be attached to it. Without a
  // restriction no filter is set and the whole layer is visited.
  SymbLayer_gen_iter(layer, it, mask);
  if (ctx->restrict_to != nullptr) SymbLayer_iter_set_filter(layer, it, in_restriction, ctx);
}

// The outermost variable array an element belongs to, or null.
node_ptr enclosing_array(SymbTable_ptr st, node_ptr var) {
  node_ptr array = Nil;
  // The walk goes outwards through car and overwrites the result at each step, so the last match
  // wins: for m[1][2], where both m[1] and m are variable arrays, the result is m. A plain
  // variable gives Nil.
  for (node_ptr n = var; n != Nil && node_get_type(n) == ARRAY && SymbTable_is_symbol_variable_array(st, car(n));
       n = car(n)) {
    array = car(n);
  }
  return array;
}

void write_var_type(CompileWriterCtx* ctx, node_ptr name, SymbType_ptr type) {
  wr_node(ctx, name);
  wr_text(ctx, " : ");
  SymbType_print(type, MarvoEnv_get_wff_printer(ctx->env), ctx->out);
  // The flag is looked up under the name being declared, which for an array is the array itself
  // and not the element that led to it.
  if (SymbTable_is_var_non_continuous(ctx->st, name)) wr_text(ctx, " noncontinuous");
  wr_text(ctx, ";\n");
}

bool write_vars(CompileWriterCtx* ctx, SymbLayer_ptr layer, unsigned mask) {
  SymbTable_ptr st = ctx->st;
  SymbLayerIter it;
  bool any = false;
  // No kind has the value -1, so the first variable always gets a section header; later ones get
  // one only when the kind changes.
  int previous = -1;
  std::set<node_ptr> arrays;
  for (gen_iter(ctx, layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    node_ptr var = SymbLayer_iter_get_symbol(layer, &it);
    any = true;
    if (!SymbTable_is_symbol_var(st, var)) continue;
    // 0 is state, 1 is frozen, and whatever variable is neither counts as input.
    const int kind = SymbTable_is_symbol_state_var(st, var) ? 0 : SymbTable_is_symbol_frozen_var(st, var) ? 1 : 2;
    if (kind != previous) wr_text(ctx, kind == 0 ? "VAR\n" : kind == 1 ? "FROZENVAR\n" : "IVAR\n");
    previous = kind;
    node_ptr array = enclosing_array(st, var);
    if (array != Nil) {
      // The layer lists elements, but the array is declared once, at the first element met. With
      // a[0], a[1] and a[2] in the layer, only a[0] leads to a declaration, and it is one of a.
      if (!arrays.insert(array).second) continue;
      write_var_type(ctx, array, SymbTable_get_variable_array_type(st, array));
    } else {
      write_var_type(ctx, var, SymbTable_get_var_type(st, var));
    }
  }
  if (any) wr_text(ctx, "\n");
  return any;
}

bool write_functions(CompileWriterCtx* ctx, SymbLayer_ptr layer) {
  SymbTable_ptr st = ctx->st;
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(ctx->env);
  SymbLayerIter it;
  bool any = false;
  for (gen_iter(ctx, layer, &it, STT_FUNCTION); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    node_ptr fun = SymbLayer_iter_get_symbol(layer, &it);
    any = true;
    NFunction_ptr signature = SymbType_get_nfunction_type(SymbTable_get_function_type(st, fun));
    // Each function gets its own FUN section. The argument types are joined by " * " and the
    // return type follows " -> ", as in f : boolean * boolean -> boolean;
    wr_text(ctx, "FUN\n");
    wr_node(ctx, fun);
    wr_text(ctx, " : ");
    NodeList_ptr args = NFunction_get_args(signature);
    bool first = true;
    for (ListIter a = NodeList_get_first_iter(args); !ListIter_is_end(a); a = ListIter_get_next(a)) {
      if (!first) wr_text(ctx, " * ");
      first = false;
      // The argument list stores type pointers in node slots, hence the cast back before printing.
      SymbType_print(reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(args, a)), printer, ctx->out);
    }
    wr_text(ctx, " -> ");
    SymbType_print(NFunction_get_return_type(signature), printer, ctx->out);
    wr_text(ctx, ";\n");
  }
  if (any) wr_text(ctx, "\n");
  return any;
}

// Whether a DEFINE's body depends on the restricted variables only.
bool define_kept(CompileWriterCtx* ctx, node_ptr define) {
  if (ctx->restrict_to == nullptr) return true;
  Set_t deps = Formula_GetDependencies(ctx->st, SymbTable_get_define_body(ctx->st, define),
                                       SymbTable_get_define_context(ctx->st, define));
  // A body without dependencies, such as a constant, is kept. The loop runs to its end instead of
  // returning at the first miss, so that the set is released on the way out.
  bool kept = true;
  for (Set_Iterator_t i = Set_GetFirstIter(deps); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
    if (!Set_IsMember(ctx->restrict_to, Set_GetMember(deps, i))) kept = false;
  }
  Set_ReleaseSet(deps);
  return kept;
}

// The array define an element a[i] of a DEFINE belongs to, or null.
node_ptr defined_array_of(SymbTable_ptr st, node_ptr define) {
  if (node_get_type(define) != ARRAY) return Nil;
  node_ptr array = car(define);
  node_ptr index = cdr(define);
  if (!SymbTable_is_symbol_array_define(st, array) || index == Nil || node_get_type(index) != NUMBER) return Nil;
  // The size of the array is the length of the element list in its ARRAY_DEF body; any other body
  // leaves the count at 0, so that no index matches. With the body [p, q, r] the count is 3: a[2]
  // belongs to a, while a[3] gives Nil and is handled as an ordinary DEFINE.
  int count = 0;
  node_ptr body = SymbTable_get_array_define_body(st, array);
  if (body != Nil && node_get_type(body) == ARRAY_DEF) {
    for (node_ptr l = car(body); l != Nil; l = cdr(l)) ++count;
  }
  const int i = node_get_int(index);
  return i >= 0 && i < count ? array : Nil;
}

bool write_defines(CompileWriterCtx* ctx, SymbLayer_ptr layer) {
  SymbTable_ptr st = ctx->st;
  SymbLayerIter it;
  std::vector<node_ptr> defines;
  // The restriction filter of gen_iter is not used because restrict_to is compared with what a
  // DEFINE depends on, not with its name; define_kept makes that choice. The kept ones are
  // collected first so that an empty result writes no DEFINE header.
  for (SymbLayer_gen_iter(layer, &it, STT_DEFINE); !SymbLayer_iter_is_end(layer, &it);
       SymbLayer_iter_next(layer, &it)) {
    node_ptr define = SymbLayer_iter_get_symbol(layer, &it);
    if (define_kept(ctx, define)) defines.push_back(define);
  }
  if (defines.empty()) return false;
  wr_text(ctx, "DEFINE\n");
  std::set<node_ptr> written_arrays;
  for (node_ptr define : defines) {
    node_ptr name = define;
    node_ptr body;
    node_ptr context;
    node_ptr array = defined_array_of(st, define);
    // An array define is written whole: its innermost element DEFINEs
    // lead up to it.
    while (array != Nil && defined_array_of(st, array) != Nil) array = defined_array_of(st, array);
    if (array != Nil) {
      // Every element of an array leads to the same outermost array, so only the first one writes
      // it and the others are skipped.
      if (!written_arrays.insert(array).second) continue;
      name = array;
      body = SymbTable_get_array_define_body(st, array);
      // The context is asked of the element DEFINE that led here, not of the array, so the first
      // element visited supplies it for the whole body.
      context = SymbTable_get_define_context(st, define);
    } else {
      body = SymbTable_get_define_body(st, define);
      context = SymbTable_get_define_context(st, define);
    }
    wr_node(ctx, name);
    wr_text(ctx, " := ");
    if (array != Nil) {
      // Array bodies are flattened under the same condition as plain ones, but they get neither
      // chain resolution nor sharing.
      Compile_print_array_define(
          ctx->env, ctx->out, context != Nil || ctx->force_flattening ? Compile_FlattenSexp(st, body, context) : body);
    } else {
      if (context != Nil || ctx->force_flattening) body = Compile_FlattenSexp(st, body, context);
      // Nil is the right context at this point: the body has either just been flattened with its
      // own context or had none.
      body = CompileFlatten_resolve_define_chains(st, body, Nil);
      wr_node(ctx, Compile_convert_to_dag(ctx->env, st, body, ctx->dag_info, ctx->defines));
    }
    wr_text(ctx, ";\n");
  }
  wr_text(ctx, "\n");
  return true;
}

bool write_constants(CompileWriterCtx* ctx) {
  SymbTable_ptr st = ctx->st;
  SymbTableIter it;
  bool any = false;
  // Constants come from the whole symbol table, not from the chosen layers.
  for (SymbTable_gen_iter(st, &it, STT_CONSTANT); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    node_ptr c = SymbTable_iter_get_symbol(st, &it);
    // Only constants whose node is a plain or dotted name are declared; the other kinds are passed
    // over.
    if (node_get_type(c) != ATOM && node_get_type(c) != DOT) continue;
    // The first constant opens the section and later ones are preceded by a comma, so red and
    // green give "CONSTANTS", then " red, green ;". With no constant at all nothing is written.
    wr_text(ctx, any ? ", " : "CONSTANTS\n ");
    wr_node(ctx, c);
    any = true;
  }
  if (any) wr_text(ctx, " ;\n");
  return any;
}

void write_assignments(CompileWriterCtx* ctx, const std::vector<node_ptr>& vars) {
  NodeMgr_ptr nodes = wr_nodes(ctx->env);
  for (node_ptr x : vars) {
    // These are the keys of the initial, current and next value of x. The same index is used for
    // keys and values below.
    node_ptr keys[3] = {NodeMgr_find_node(nodes, SMALLINIT, x, Nil), x, NodeMgr_find_node(nodes, NEXT, x, Nil)};
    node_ptr values[3];
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      // A missing assignment comes back from the lookup as Nil and passes through unchanged.
      // Define chains are resolved here already, which is why only sharing remains to be done when
      // the value is printed.
      values[i] = compile_get_rid_of_define_chain(ctx, FlatHierarchy_lookup_assign(ctx->fh, keys[i]));
      any = any || values[i] != Nil;
    }
    // All three values are looked up before anything is written, so a variable without assignments
    // leaves no empty ASSIGN section.
    if (!any) continue;
    wr_text(ctx, "ASSIGN\n");
    for (int i = 0; i < 3; ++i) {
      if (values[i] == Nil) continue;
      wr_node(ctx, keys[i]);
      wr_text(ctx, " := ");
      wr_node(ctx, prepare(ctx, values[i], PREP_S));
      wr_text(ctx, ";\n");
    }
    wr_text(ctx, "\n");
  }
  wr_text(ctx, "\n");
}

int env_time_domain(MarvoEnv_ptr env) {
  // write_fsm checks for the value itself before it switches on the code, since -1 would end in
  // its default branch.
  if (!MarvoEnv_has_value(env, ENV_TIME_DOMAIN_TYPE)) return -1;
  return MarvoEnv_get_time_domain_code(env);
}

// The restricted flag does two things here: it lets a FALSE urgent section through, and it ends
// the output before predicates and mirrors. The choice of variables and DEFINEs depends on
// ctx->restrict_to instead.
void write_fsm(CompileWriterCtx* ctx, bool restricted) {
  MarvoEnv_ptr env = ctx->env;
  SymbTable_ptr st = ctx->st;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  const char* input = get_input_file(opts);
  std::fprintf(ctx->out,
               "-- Flattened FSM model generated from %s\n-- Dumped layers are: ", input != nullptr ? input : "stdin");
  for (const std::string& name : ctx->layer_names) std::fprintf(ctx->out, "%s ", name.c_str());
  wr_text(ctx, "\n\n");

  if (MarvoEnv_has_value(env, ENV_TIME_DOMAIN_TYPE)) {
    // Code 1 writes no annotation, 2 and 3 write theirs, and any other code is treated as an
    // internal error.
    switch (env_time_domain(env)) {
      case 1:
        break;
      case 2:
        wr_text(ctx, "@TIME_DOMAIN discrete\n\n");
        break;
      case 3:
        wr_text(ctx, "@TIME_DOMAIN continuous\n\n");
        break;
      default:
        error_unreachable_code();
    }
  }
  std::fprintf(ctx->out, "%s\n", ctx->fsm_name);

  // The header is used as a printf format and gets the layer name, so each must contain exactly
  // one %s.
  struct VarPass {
    const char* header;
    unsigned mask;
  } passes[] = {{"-- Input variables from layer '%s'\n", STT_INPUT_VAR},
                {"-- State variables from layer '%s'\n", STT_STATE_VAR},
                {"-- Frozen variables from layer '%s'\n", STT_FROZEN_VAR}};
  // The outer loop runs over the variable kinds, the inner one over the layers: for layers A and
  // B, the inputs of A and B come before the state variables of A.
  for (const VarPass& pass : passes) {
    for (const std::string& name : ctx->layer_names) {
      std::fprintf(ctx->out, pass.header, name.c_str());
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      // A layer name unknown to the symbol table leaves just its header comment; the later loops
      // over layers behave the same way.
      if (layer != nullptr) write_vars(ctx, layer, pass.mask);
    }
  }
  for (const std::string& name : ctx->layer_names) {
    std::fprintf(ctx->out, "-- Functions from layer '%s'\n", name.c_str());
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer != nullptr) write_functions(ctx, layer);
  }
  for (const std::string& name : ctx->layer_names) {
    std::fprintf(ctx->out, "-- Defines from layer '%s'\n", name.c_str());
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer != nullptr) write_defines(ctx, layer);
  }
  // With the backward compatibility option set, the left test fails and write_constants is not
  // called at all.
  if (!opt_backward_comp(opts) && write_constants(ctx)) wr_text(ctx, "\n");

  for (const std::string& name : ctx->layer_names) {
    std::fprintf(ctx->out, "-- Assignments from layer '%s'\n", name.c_str());
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    if (layer == nullptr) continue;
    std::vector<node_ptr> vars;
    SymbLayerIter it;
    for (gen_iter(ctx, layer, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      vars.push_back(SymbLayer_iter_get_symbol(layer, &it));
    }
    write_assignments(ctx, vars);
  }

  FlatHierarchy_ptr fh = ctx->fh;
  if (write_split_constraint(ctx, "INIT\n", FlatHierarchy_get_init(fh))) wr_text(ctx, "\n");
  if (write_split_constraint(ctx, "INVAR\n", FlatHierarchy_get_invar(fh))) wr_text(ctx, "\n");
  if (write_split_constraint(ctx, "TRANS\n", FlatHierarchy_get_trans(fh))) wr_text(ctx, "\n");
  // Absent sides are removed first, because the test below looks only at the top node: OR(Nil,
  // FALSE) has to become FALSE to be recognised and left out of an unrestricted model.
  node_ptr urgent = without_absent(wr_nodes(env), FlatHierarchy_get_urgent(fh));
  if (urgent != Nil && (restricted || node_get_type(urgent) != FALSE)) {
    if (write_split_constraint(ctx, "URGENT\n", urgent)) wr_text(ctx, "\n");
  }
  write_justice(ctx);
  if (write_compassion(ctx)) wr_text(ctx, "\n");
  if (restricted) return;

  // The predicate's cdr goes between the square brackets; its car is a pair with an optional part
  // for the angle brackets and the expression. All are printed as stored, without prepare.
  for (node_ptr l = FlatHierarchy_get_preds(fh); l != Nil; l = cdr(l)) {
    node_ptr pred = car(l);
    wr_text(ctx, "PRED [");
    wr_node(ctx, cdr(pred));
    wr_text(ctx, "] ");
    if (car(car(pred)) != Nil) {
      wr_text(ctx, "<");
      wr_node(ctx, car(car(pred)));
      wr_text(ctx, "> := ");
    }
    wr_node(ctx, cdr(car(pred)));
    wr_text(ctx, ";\n");
  }
  wr_text(ctx, "\n");
  for (node_ptr l = FlatHierarchy_get_mirrors(fh); l != Nil; l = cdr(l)) {
    wr_text(ctx, "MIRROR ");
    wr_node(ctx, car(car(l)));
    wr_text(ctx, ";\n");
  }
}

void write_specs(CompileWriterCtx* ctx) {
  MarvoEnv_ptr env = ctx->env;
  SymbTable_ptr st = ctx->st;
  FlatHierarchy_ptr fh = ctx->fh;
  if (write_spec_list(ctx, "CTLSPEC\n", FlatHierarchy_get_spec(fh))) wr_text(ctx, "\n");
  if (write_spec_list(ctx, "COMPUTE\n", FlatHierarchy_get_compute(fh))) wr_text(ctx, "\n");
  if (write_spec_list(ctx, "LTLSPEC\n", FlatHierarchy_get_ltlspec(fh))) wr_text(ctx, "\n");
  if (write_spec_list(ctx, "INVARSPEC\n", FlatHierarchy_get_invarspec(fh))) wr_text(ctx, "\n");
  // The warning goes to the error stream and the note into the model, both only when there are PSL
  // properties.
  if (FlatHierarchy_get_pslspec(fh) != Nil) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_error(streams, "\n********   WARNING   ********\n");
    StreamMgr_print_error(streams,
                          "This version does not support the flattening of PSL properties.\n"
                          "However, for user's convenience all the PSL properties will be dumped\n"
                          "as comments in the output file.\n");
    StreamMgr_print_error(streams, "******** END WARNING ********\n\n");
    wr_text(ctx,
            "--- Dumping of PSL properties is not supported by this version of the system.\n"
            "--- However, the PSL properties had been dumped here for user's convenience,\n"
            "--- as the occurred in the original model. \n");
    write_psl_list(ctx, FlatHierarchy_get_pslspec(fh));
  }
  wr_text(ctx, "\n");

  for (node_ptr l = FlatHierarchy_get_psynth_problems(fh); l != Nil; l = cdr(l)) {
    // The whole entry is flattened before it is taken apart, so the printed car is already flat.
    // KLTL problems below are printed as stored, without this step.
    node_ptr flat = Compile_FlattenSexp(st, car(l), Nil);
    wr_text(ctx, "PARSYNTH ");
    wr_node(ctx, car(flat));
    wr_text(ctx, ";\n");
    // The blank line separates entries and is not written after the last one.
    if (cdr(l) != Nil) wr_text(ctx, "\n");
  }
  wr_text(ctx, "\n");
  for (node_ptr l = FlatHierarchy_get_kltl_problems(fh); l != Nil; l = cdr(l)) {
    wr_text(ctx, "KLTLPROBLEM ");
    wr_node(ctx, car(car(l)));
    wr_text(ctx, ";\n");
    if (cdr(l) != Nil) wr_text(ctx, "\n");
  }
  wr_text(ctx, "\n");
  for (node_ptr l = FlatHierarchy_get_property_patterns(fh); l != Nil; l = cdr(l)) {
    node_ptr flat = Compile_FlattenSexp(st, car(l), Nil);
    wr_text(ctx, "DEFINE_PROPERTY ");
    // In a property pattern the name is the cdr and the body the car, so the two are written in
    // reverse of their order in the node.
    wr_node(ctx, cdr(flat));
    wr_text(ctx, " := ");
    wr_node(ctx, car(flat));
    wr_text(ctx, ";\n");
    if (cdr(l) != Nil) wr_text(ctx, "\n");
  }
  wr_text(ctx, "\n");
}

// The per-call tables: released on every exit, also when a report leaves
// the writer half way.
class WriterTables {
 public:
  // Only the chain cache is created here, as every entry point needs it; the sharing tables are
  // left to write_model. The context must outlive this object, which keeps a pointer to it.
  explicit WriterTables(CompileWriterCtx* ctx) : ctx_(ctx) { ctx_->chain_cache = new_assoc(); }
  ~WriterTables() {
    if (ctx_->dag_info != nullptr || ctx_->defines != nullptr) {
      // This call takes both tables as arguments, so it must come before they are freed below.
      Compile_destroy_dag_info(ctx_->env, ctx_->dag_info, ctx_->defines);
    }
    if (ctx_->dag_info != nullptr) free_assoc(ctx_->dag_info);
    if (ctx_->defines != nullptr) free_assoc(ctx_->defines);
    free_assoc(ctx_->chain_cache);
    // The context outlives this object, so its pointers are cleared to keep them from referring to
    // freed tables.
    ctx_->dag_info = ctx_->defines = ctx_->chain_cache = nullptr;
  }
  // A copy would free the same tables a second time.
  WriterTables(const WriterTables&) = delete;
  WriterTables& operator=(const WriterTables&) = delete;

 private:
  CompileWriterCtx* ctx_;
};

CompileWriterCtx make_ctx(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                          const char* fsm_name, FlatHierarchy_ptr fh, bool force) {
  CompileWriterCtx ctx;
  ctx.env = env;
  ctx.st = st;
  ctx.out = out;
  ctx.force_flattening = force;
  ctx.fsm_name = fsm_name;
  ctx.fh = fh;
  // The array of names ends with a null pointer. A null array is accepted as well and gives no
  // layers, which Compile_WriteFlattenSpecs relies on.
  for (const char** l = layer_names; l != nullptr && *l != nullptr; ++l) ctx.layer_names.emplace_back(*l);
  return ctx;
}

int write_model(CompileWriterCtx& ctx, bool restricted) {
  MarvoEnv_ptr env = ctx.env;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // The guard stands before the sharing tables are created, so they are released even when
  // building or writing them is cut short.
  WriterTables tables(&ctx);
  // The counter is global and would otherwise carry hits over from an earlier call.
  compile_dag_hits = 0;
  if (opt_is_daggifier_enabled(opts)) {
    // The sharing information is built from the whole hierarchy before the first line is written,
    // because prepare consults it for each expression.
    ctx.dag_info = compile_create_dag_info_from_hierarchy(&ctx);
    ctx.defines = new_assoc();
  }
  write_fsm(&ctx, restricted);
  write_specs(&ctx);
  if (ctx.defines != nullptr) {
    // The DEFINEs of shared sub-expressions come last, since ctx.defines is handed to every
    // conversion during writing and is complete only after the properties are done. They therefore
    // follow their uses in the module.
    Compile_write_dag_defines(env, ctx.out, ctx.defines);
    if (opt_get_daggifier_statistics(opts)) compile_print_dag_statistics(env, ctx.defines);
  }
  return 0;
}

}  // namespace

// The expression is rebuilt from the leaves up, with names replaced by what they resolve to.
// Results are remembered per node in ctx->chain_cache, which must exist before the call, so a
// sub-expression shared by many parents is worked out once.
node_ptr compile_get_rid_of_define_chain(CompileWriterCtx* ctx, node_ptr expr) {
  if (expr == Nil) return Nil;
  const int k = node_get_type(expr);
  if (wr_chain_leaf(k)) return expr;
  node_ptr cached = static_cast<node_ptr>(find_assoc(ctx->chain_cache, expr));
  // Nil stands for "not in the cache", which is unambiguous as long as no result is Nil.
  if (cached != Nil) return cached;
  SymbTable_ptr st = ctx->st;
  node_ptr result;
  // These kinds can be names as a whole, so they are resolved as a unit and their children are not
  // visited.
  if (k == ARRAY || k == ATOM || k == DOT || k == BIT || k == NFUNCTION) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, Nil);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs)) return name;
    // A DEFINE is followed along its chain; an expression that resolves to none of the known
    // symbol kinds is kept as it was.
    result = ResolveSymbol_is_define(rs) ? CompileFlatten_resolve_define_chains(st, name, Nil) : expr;
  } else {
    // Any other operator is rebuilt from its treated sides. For AND(d, TRUE), d is resolved as a
    // name, TRUE returns at the leaf test, and the AND is looked up again with the two results.
    result = NodeMgr_find_node(wr_nodes(ctx->env), k, compile_get_rid_of_define_chain(ctx, car(expr)),
                               compile_get_rid_of_define_chain(ctx, cdr(expr)));
  }
  insert_assoc(ctx->chain_cache, expr, result);
  return result;
}

// The steps are the bit values of Prep, which is local to this file: 1 flattens contexts, 2
// resolves define chains, 4 shares, so 5 is the combination used for properties. Step 2 needs a
// context whose chain_cache is already set.
node_ptr compile_write_prepare(CompileWriterCtx* ctx, node_ptr e, int steps) { return prepare(ctx, e, steps); }
bool compile_write_constraint(CompileWriterCtx* ctx, const char* keyword, node_ptr e) {
  return write_split_constraint(ctx, keyword, e);
}
bool compile_write_constants(CompileWriterCtx* ctx) { return write_constants(ctx); }
void compile_write_psl_list(CompileWriterCtx* ctx, node_ptr list) { write_psl_list(ctx, list); }

int Compile_WriteFlattenModel(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                              const char* fsm_name, FlatHierarchy_ptr fh, bool force_flattening) {
  CompileWriterCtx ctx = make_ctx(env, out, st, layer_names, fsm_name, fh, force_flattening);
  return write_model(ctx, false);
}

int Compile_WriteRestrictedFlattenModel(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                                        const char* fsm_name, FlatHierarchy_ptr fh, bool force_flattening) {
  CompileWriterCtx ctx = make_ctx(env, out, st, layer_names, fsm_name, fh, force_flattening);
  // Setting this turns on the variable filter in gen_iter and the dependency test in define_kept.
  // It has to happen before write_model starts iterating.
  ctx.restrict_to = FlatHierarchy_get_vars(fh);
  return write_model(ctx, true);
}

int Compile_WriteFlattenFsm(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                            const char* fsm_name, FlatHierarchy_ptr fh, bool force_flattening) {
  CompileWriterCtx ctx = make_ctx(env, out, st, layer_names, fsm_name, fh, force_flattening);
  WriterTables tables(&ctx);
  // This bypasses write_model, so no sharing tables are built and no shared DEFINEs are appended,
  // whatever the daggifier option says.
  write_fsm(&ctx, false);
  return 0;
}

int Compile_WriteFlattenSpecs(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, FlatHierarchy_ptr fh,
                              bool force_flattening) {
  // Layer names and module name can be null because write_specs reads neither.
  CompileWriterCtx ctx = make_ctx(env, out, st, nullptr, nullptr, fh, force_flattening);
  WriterTables tables(&ctx);
  write_specs(&ctx);
  return 0;
}

// Nested arrays are printed by recursion, so a two by two array comes out as [ [ 1, 2 ], [ 3, 4 ]
// ]. Elements are printed as given, which is why write_defines flattens the body beforehand.
void Compile_print_array_define(MarvoEnv_ptr env, std::FILE* out, node_ptr expr) {
  if (expr != Nil && node_get_type(expr) == ARRAY_DEF) {
    std::fputs("[ ", out);
    for (node_ptr l = car(expr); l != Nil; l = cdr(l)) {
      Compile_print_array_define(env, out, car(l));
      if (cdr(l) != Nil) std::fputs(", ", out);
    }
    std::fputs(" ]", out);
    return;
  }
  print_node(MarvoEnv_get_wff_printer(env), out, expr);
}
