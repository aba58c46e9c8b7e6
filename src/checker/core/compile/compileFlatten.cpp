// Contexts, constant numbers, define chains, integer casts of words, and
// the public entry points of flattening.
#include <cstdint>
#include <cstdio>

#include "bdd/st.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"

namespace {

// Brings names and expressions into their absolute form and evaluates those that must be constant.
// The number walk and the define chain walk both resolve a name through the symbol table and then
// follow parameters and definitions; once an expression has been flattened they go on with an
// empty context, since its names are absolute. The public entry points run the environment's
// master flattener under error protection. Flattened define bodies are shared with the flattener
// through one cache and the symbols' own records. The word casts build plain integer expressions
// out of bit tests.
NodeMgr_ptr node_mgr(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

node_ptr normalise(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// Word constants count as numbers here; Nil does not.
bool is_number(node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  return k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD;
}

// The range test relies on the numeric order of the node kinds: the constants from
// NUMBER_UNSIGNED_WORD to NUMBER_EXP must stay next to each other.
bool is_leaf_kind(int k) {
  return k == FAILURE || k == FALSE || k == TRUE || k == NUMBER || (k >= NUMBER_UNSIGNED_WORD && k <= NUMBER_EXP) ||
         k == TIME;
}

// The environment's master, or a private one for this call when the
// environment was set up without the compiler package.
class MasterOf {
 public:
  // A private master lives as long as this object, so the pointer from get() must not be kept
  // after it. It gets a core walker registered before use, since a freshly created master is given
  // none here.
  explicit MasterOf(MarvoEnv_ptr env) : master_(MASTER_COMPILE_FLATTENER(MarvoEnv_get_value(env, ENV_FLATTENER))) {
    if (master_ == nullptr) {
      own_.reset(MasterCompileFlattener_create(env));
      MasterNodeWalker_register_walker(MASTER_NODE_WALKER(own_.get()),
                                       NODE_WALKER(FlattenerCore_create(env, "Flattener core")));
      master_ = own_.get();
    }
  }
  MasterOf(const MasterOf&) = delete;
  MasterOf& operator=(const MasterOf&) = delete;
  MasterCompileFlattener_ptr get() const { return master_; }

 private:
  MasterCompileFlattener_ptr master_;
  teld::Owned<MasterCompileFlattener_destroy> own_;
};

}  // namespace

// ---- Contexts --------------------------------------------------------------------------

node_ptr CompileFlatten_concat_contexts(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  NodeMgr_ptr nodes = node_mgr(env);
  // No name means the context itself, which also ends the recursion.
  if (name == Nil) return normalise(env, context);
  switch (node_get_type(name)) {
    case ATOM:
    case NUMBER:
      return normalise(env, NodeMgr_find_node(nodes, DOT, context, name));
    case DOT:
      if (car(name) == Nil) return normalise(env, NodeMgr_find_node(nodes, DOT, context, cdr(name)));
      // The context goes in front of the leftmost component: a.b in the context m becomes the
      // concatenation of m and a, followed by b, that is m.a.b.
      return NodeMgr_find_node(nodes, DOT, CompileFlatten_concat_contexts(env, context, car(name)),
                               normalise(env, cdr(name)));
    case BIT:
      return NodeMgr_find_node(nodes, BIT, CompileFlatten_concat_contexts(env, context, car(name)), cdr(name));
    default:
      // Only the left operand gets the context. For a[1] in m this gives m.a[1]; the index is
      // normalised but not moved into m.
      return NodeMgr_find_node(nodes, node_get_type(name), CompileFlatten_concat_contexts(env, context, car(name)),
                               normalise(env, cdr(name)));
  }
}

node_ptr CompileFlatten_pop_context(MarvoEnv_ptr env, node_ptr context) {
  node_ptr n = context;
  // Walks down the left side to the first dot that has something in front of it, and returns that
  // part. For m.a[1] the array node is passed, then m.a is found and m returned. A top-level name
  // has Nil before its dot, so the result is Nil.
  while (n != Nil && !node_is_leaf(n) && node_get_type(n) != ATOM) {
    if (node_get_type(n) == DOT && car(n) != Nil) return normalise(env, car(n));
    n = car(n);
  }
  return Nil;
}

// Has the shape of a callback for list mapping: the pair holds the node manager first and the
// context second, both borrowed. The node has the layout that the walks below unwrap, context in
// the car and expression in the cdr.
node_ptr put_in_context(node_ptr expression, void* pair) {
  Pair_ptr p = static_cast<Pair_ptr>(pair);
  return NodeMgr_find_node(static_cast<NodeMgr_ptr>(Pair_get_first(p)), CONTEXT,
                           static_cast<node_ptr>(Pair_get_second(p)), expression);
}

// ---- Numbers ----------------------------------------------------------------------------

namespace {

// The shared walk of resolve_number (numbers only) and eval_number (any
// result).
struct NumberWalk {
  SymbTable_ptr st;
  MasterCompileFlattener_ptr master;
  MarvoEnv_ptr env;
  bool numbers_only;

  // With numbers_only set, anything but a number turns into Nil, which callers read as not
  // constant.
  node_ptr keep(node_ptr n) const { return !numbers_only || is_number(n) ? n : Nil; }

  // Operands are evaluated without the number filter, whatever the outer walk wants: a condition
  // that comes out as TRUE is no number but is needed for the result. The filter then applies to
  // the final value only.
  node_ptr eval(node_ptr e, node_ptr ctx) {
    NumberWalk any{st, master, env, false};
    return any.run(e, ctx);
  }

  node_ptr run(node_ptr e, node_ptr ctx) {
    NodeMgr_ptr nodes = node_mgr(env);
    // Wrappers may be nested; the innermost context replaces the one passed in.
    while (e != Nil && node_get_type(e) == CONTEXT) {
      ctx = car(e);
      e = cdr(e);
    }
    if (e == Nil) return Nil;
    const int kind = node_get_type(e);
    if (is_leaf_kind(kind)) return keep(NodeMgr_find_atom(nodes, e));
    switch (kind) {
      case EBU:
      case ABU:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
        // The cdr holds the bounds of the operator and is passed on as it stands; only the formula
        // is evaluated.
        return keep(ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), st, kind, eval(car(e), ctx), cdr(e)));
      case ATOM:
      case DOT:
      case BIT:
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        // An element with no entry of its own may still be reachable after flattening, for
        // instance once its index expression has been worked out.
        if (kind == ARRAY && ResolveSymbol_is_undefined(rs)) {
          node_ptr flat = master_compile_flattener_flatten_mode0(e, ctx);
          // A flattening that gives back an undeclared element again cannot
          // be taken further.
          if (flat == Nil ||
              (node_get_type(flat) == ARRAY && ResolveSymbol_is_undefined(SymbTable_resolve_symbol(st, flat, Nil)))) {
            return keep(flat);
          }
          // The flattened expression has absolute names, so it must be walked without the old
          // context.
          return run(flat, Nil);
        }
        // Definitions and parameters are followed through their flattened bodies, so a constant
        // defined through several others is still found.
        if (ResolveSymbol_is_define(rs)) return run(SymbTable_get_define_flatten_body(st, name), Nil);
        if (ResolveSymbol_is_parameter(rs)) {
          return run(SymbTable_get_flatten_actual_parameter(st, name), Nil);
        }
        // What is left is a variable, a constant or the like, which stands for itself; a variable
        // used as a bound therefore gives Nil in the number walk.
        return keep(name);
      }
      default:
        // With N defined as 4, the operands of N - 1 evaluate to 4 and 1, and the expression
        // manager then combines them. A missing operand is passed on as Nil.
        return keep(ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), st, kind, eval(car(e), ctx), eval(cdr(e), ctx)));
    }
  }

  node_ptr master_compile_flattener_flatten_mode0(node_ptr e, node_ptr ctx) {
    return MasterCompileFlattener_flatten(master, st, e, ctx);
  }
};

}  // namespace

// Gives the number or word constant an expression stands for, or Nil. The master object must
// outlive the walk, as the walk keeps only its pointer.
node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expression, node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  MasterOf master(env);
  NumberWalk walk{st, master.get(), env, true};
  return walk.run(expression, context);
}

// Works with the caller's master and returns whatever the evaluation ends in, so the result need
// not be a number.
node_ptr compile_flatten_eval_number(MasterCompileFlattener_ptr master, SymbTable_ptr st, node_ptr expression,
                                     node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NumberWalk walk{st, master, env, false};
  return walk.run(expression, context);
}

// ---- Define chains -----------------------------------------------------------------------

node_ptr CompileFlatten_resolve_define_chains(SymbTable_ptr st, node_ptr expression, node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  // Remembers a next operator taken off on the way and puts it back around the end of the chain:
  // with d defined as x, next(d) gives next(x).
  bool in_next = false;
  node_ptr e = expression;
  node_ptr ctx = context;
  auto finish = [&](node_ptr n) { return in_next ? ExprMgr_next(em, n, st) : n; };
  while (true) {
    if (e == Nil) return finish(e);
    if (node_get_type(e) == NEXT) {
      in_next = true;
      e = car(e);
      continue;
    }
    if (node_get_type(e) == CONTEXT) {
      e = Compile_FlattenSexp(st, e, Nil);
      // Flattening has applied the context already; using it a second time would prefix the names
      // twice.
      ctx = Nil;
      continue;
    }
    const int kind = node_get_type(e);
    // A compound expression or a literal ends the chain: only names can lead on to another
    // definition.
    if (kind != ATOM && kind != DOT && kind != ARRAY) {
      node_ptr n = finish(e);
      return ctx != Nil ? Compile_FlattenSexp(st, n, ctx) : n;
    }
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    // Undeclared array elements are let through to the test further down, where flattening may
    // still turn them into something known.
    if (ResolveSymbol_is_undefined(rs) && node_get_type(e) != ARRAY) {
      return finish(Compile_FlattenSexp(st, e, ctx));
    }
    if (ResolveSymbol_is_parameter(rs)) {
      node_ptr actual = SymbTable_get_actual_parameter(st, name);
      node_ptr actual_ctx = SymbTable_get_actual_parameter_context(st, name);
      // An actual parameter belongs to the place of the instantiation, so it is flattened in its
      // own context and not in the one being walked.
      e = actual_ctx != Nil ? Compile_FlattenSexp(st, actual, actual_ctx) : actual;
      ctx = Nil;
      continue;
    }
    if (ResolveSymbol_is_define(rs)) {
      node_ptr body = SymbTable_get_define_body(st, name);
      node_ptr body_ctx = SymbTable_get_define_context(st, name);
      // The body is read in the context where the definition was made, for the same reason as with
      // parameters.
      e = body_ctx != Nil ? Compile_FlattenSexp(st, body, body_ctx) : body;
      ctx = Nil;
      continue;
    }
    // The end of the chain: these symbols stand for themselves, so the resolved name is the
    // answer.
    if (name == Nil || !Node_is_symbol(name) || ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) ||
        ResolveSymbol_is_array(rs) || ResolveSymbol_is_function(rs) || ResolveSymbol_is_array_def(rs)) {
      return finish(name != Nil ? name : e);
    }
    if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs)) {
      node_ptr flat = Compile_FlattenSexp(st, e, ctx);
      // A flattening that stays an undeclared element ends the walk.
      if (flat == e || (node_get_type(flat) == ARRAY && flat == name)) return finish(flat);
      e = flat;
      ctx = Nil;
      continue;
    }
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), name,
                         "\nUnknown (%s) identifier : ", ResolveSymbol_is_defined(rs) ? "declared" : "undeclared");
  }
}

// ---- Ranges and value lists ------------------------------------------------------------------

node_ptr CompileFlatten_expand_range(MarvoEnv_ptr env, int low, int high) {
  NodeMgr_ptr nodes = node_mgr(env);
  node_ptr list = Nil;
  // Built from the high end, as each step puts its value in front: 2..4 gives the list 2, 3, 4.
  // The 64-bit counter can go below the smallest int, so the loop ends for every low bound. An
  // empty range gives Nil.
  for (int64_t i = high; i >= low; --i) {
    list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT((int)i), Nil), list);
  }
  return list;
}

// Puts each normalised value in front of the result, so the list is reversed: a, b, c becomes c,
// b, a. New cells are made to keep the line of each original one for later reports; duplicates are
// kept.
node_ptr compile_flatten_normalise_value_list(MarvoEnv_ptr env, node_ptr values) {
  NodeMgr_ptr nodes = node_mgr(env);
  node_ptr result = Nil;
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    result = NodeMgr_new_lined_node(nodes, CONS, normalise(env, car(l)), result, node_get_lineno(l));
  }
  return result;
}

node_ptr CompileFlatten_normalise_value_list(MarvoEnv_ptr env, node_ptr values) {
  return compile_flatten_normalise_value_list(env, values);
}

// ---- Integer casts of words --------------------------------------------------------------------

namespace {

node_ptr uword(MarvoEnv_ptr env, uint64_t value, int width) {
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
  return NodeMgr_find_node(node_mgr(env), NUMBER_UNSIGNED_WORD,
                           (node_ptr)WordNumberMgr_integer_to_word_number(words, value, width), Nil);
}

node_ptr number(MarvoEnv_ptr env, int value) {
  return NodeMgr_find_node(node_mgr(env), NUMBER, NODE_FROM_INT(value), Nil);
}

// c_0 + ... + c_(count - 1), left-nested from c_0.
node_ptr bit_sum(MarvoEnv_ptr env, node_ptr w, int count, bool test_zero) {
  NodeMgr_ptr nodes = node_mgr(env);
  // The first term stands outside the loop, so the sum is never empty, even for a count below 1.
  node_ptr sum = compile_flatten_build_word_toint_ith_bit_case(env, w, 0, test_zero);
  for (int i = 1; i < count; ++i) {
    sum = NodeMgr_new_node(nodes, PLUS, sum, compile_flatten_build_word_toint_ith_bit_case(env, w, i, test_zero));
  }
  return sum;
}

}  // namespace

// Builds the value of one bit as a choice: for i = 3 it is 8 if bit 3 of the word is 1, and 0
// otherwise. With test_zero the weight counts when the bit is 0, which gives the complement needed
// for negative numbers.
node_ptr compile_flatten_build_word_toint_ith_bit_case(MarvoEnv_ptr env, node_ptr w, int i, bool test_zero) {
  NodeMgr_ptr nodes = node_mgr(env);
  node_ptr bit =
      NodeMgr_new_node(nodes, BIT_SELECTION, w, NodeMgr_new_node(nodes, COLON, number(env, i), number(env, i)));
  node_ptr test = NodeMgr_new_node(nodes, test_zero ? NOTEQUAL : EQUAL, bit, uword(env, 1, 1));
  const uint32_t weight = (uint32_t)1 << i;
  return NodeMgr_new_node(nodes, IFTHENELSE, NodeMgr_new_node(nodes, COLON, test, number(env, (int)weight)),
                          number(env, 0));
}

// Returns Nil for a missing type or one that is not a word, so callers can tell that there was
// nothing to rewrite.
node_ptr compile_flatten_rewrite_word_toint_cast(MarvoEnv_ptr env, node_ptr w, SymbType_ptr type) {
  if (type == nullptr || !SymbType_is_word(type)) return Nil;
  const int n = SymbType_get_word_width(type);
  NodeMgr_ptr nodes = node_mgr(env);
  if (SymbType_is_unsigned_word(type)) {
    // The largest unsigned word allowed has 31 bits, whose greatest value 2^31 - 1 is still a
    // positive int.
    if (n >= 32) ErrorMgr_error_out_of_bounds_word_toint_cast(MarvoEnv_get_error_mgr(env), w);
    return bit_sum(env, w, n, false);
  }
  if (n > 32) ErrorMgr_error_out_of_bounds_word_toint_cast(MarvoEnv_get_error_mgr(env), w);
  // The top bit is the sign and adds no weight. A word of one bit has nothing below the sign, so
  // its single bit is used in the sum.
  const int terms = n > 1 ? n - 1 : 1;
  node_ptr positive = bit_sum(env, w, terms, false);
  // Two's complement: the weights of the zero bits plus one, negated. For the 4-bit word 1101 the
  // lower bits 101 have one zero of weight 2, so the value is -(2 + 1) = -3.
  node_ptr negative =
      NodeMgr_new_node(nodes, UMINUS, NodeMgr_new_node(nodes, PLUS, bit_sum(env, w, terms, true), number(env, 1)), Nil);
  node_ptr sign =
      NodeMgr_new_node(nodes, BIT_SELECTION, w, NodeMgr_new_node(nodes, COLON, number(env, n - 1), number(env, n - 1)));
  node_ptr non_negative = NodeMgr_new_node(nodes, EQUAL, sign, uword(env, 0, 1));
  // The first branch is taken when the sign bit is 0; the negative sum is the rest of the case.
  return NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, non_negative, positive), negative);
}

void error_bit_selection_assignment_not_supported(MarvoEnv_ptr env, node_ptr expression) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // The report takes its line from this global, so it is set before the report is opened.
  if (expression != Nil) marvo_yylineno = node_get_lineno(expression);
  ErrorMgr_start_parsing_err(errmgr);
  std::FILE* err = node_env_error_file(node_env_stream_mgr(env));
  std::fprintf(err, "Bit selection '");
  print_node(MarvoEnv_get_wff_printer(env), err, expression);
  std::fprintf(err, "':\n");
  std::fprintf(err, "Error: Current version does not support assignment of bit selections.\n");
  ErrorMgr_finish_parsing_err(errmgr);
}

// ---- Entry points ------------------------------------------------------------------------------

namespace {

node_ptr flatten_protected(SymbTable_ptr st, node_ptr e, node_ptr context, MasterCompileFlattener_def_mode mode) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // Declared outside the protected region, so that a private master is still alive while the error
  // is handled and is released on the way out.
  MasterOf master(env);
  node_ptr result = Nil;
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    result = mode == Flattener_Expand_Def_Mode
                 ? MasterCompileFlattener_flatten_expand_define(master.get(), st, e, context)
                 : MasterCompileFlattener_flatten(master.get(), st, e, context);
  });
  // Reported again from here: a newline and the definitions being expanded,
  // then on to the caller's region.
  if (!ok) ErrorMgr_finish_parsing_err(errmgr);
  return result;
}

}  // namespace

node_ptr Compile_FlattenSexp(SymbTable_ptr st, node_ptr e, node_ptr context) {
  return flatten_protected(st, e, context, Flattener_Get_Def_Mode);
}

node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr e, node_ptr context) {
  return flatten_protected(st, e, context, Flattener_Expand_Def_Mode);
}

node_ptr Compile_FlattenDefineBody(SymbTable_ptr st, node_ptr name, node_ptr body, node_ptr context) {
  // The flattener expands a define through this same cache: the symbol
  // table's copy and the flattener's are then one expression, made once
  // (a circuit's gates each have a definition, asked for from both sides).
  hash_ptr cache = MasterCompileFlattener_get_define_cache(st);
  node_ptr known = static_cast<node_ptr>(find_assoc(cache, name));
  if (known != Nil && known != FLATTENER_DEFINE_IN_PROGRESS) return known;
  node_ptr flat = flatten_protected(st, body, context, Flattener_Expand_Def_Mode);
  // An expansion in progress (the name is being expanded below us) keeps
  // its marker: the flattener finishes it.
  if (known == Nil && flat != Nil && find_assoc(cache, name) == nullptr) insert_assoc(cache, name, flat);
  return flat;
}

// A body can sit in either of two places, the cache or the symbol's record. A marker for an
// expansion in progress counts as present too.
bool Compile_HasFlattenedDefineBody(SymbTable_ptr st, node_ptr name) {
  return find_assoc(MasterCompileFlattener_get_define_cache(st), name) != nullptr ||
         SymbTable_get_kept_define_flatten_body(st, name) != Nil;
}

void Compile_KeepFlattenedDefineBody(SymbTable_ptr st, node_ptr name, node_ptr flat) {
  // Kept in the symbol's record, where the flattener finds it as it would
  // an entry of its cache: a circuit has a define per gate. The cache is
  // made all the same: its removal trigger ends the kept bodies with it;
  // an entry it holds for the name gives way, as to an insertion.
  hash_ptr cache = MasterCompileFlattener_get_define_cache(st);
  // The count is tested first so that an empty cache costs no lookup. A stale entry has to go, or
  // the two places could give different bodies for one name.
  if (st_count(cache) != 0 && find_assoc(cache, name) != nullptr) remove_assoc(cache, name);
  SymbTable_keep_define_flatten_body(st, name, flat);
}

node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, int mode) {
  MasterOf master(SymbTable_get_environment(st));
  // Any mode other than the expanding one is treated as the plain one, so an unexpected integer
  // never reaches the master.
  return MasterCompileFlattener_get_definition(
      master.get(), st, name, mode == Flattener_Expand_Def_Mode ? Flattener_Expand_Def_Mode : Flattener_Get_Def_Mode);
}

void Flatten_remove_symbol_info(MarvoEnv_ptr env, node_ptr name) {
  hash_ptr modules = MarvoEnv_get_as<hash_ptr>(env, "compile_module_hash");
  // The entry is kept with an empty value instead of being removed, and a name without one doesn't
  // get one.
  if (modules != nullptr && find_assoc(modules, name) != nullptr) insert_assoc(modules, name, Nil);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // Without a symbol table there is no define information to drop, so the module entry is all that
  // needs clearing.
  if (st == nullptr) return;
  MasterOf master(env);
  MasterCompileFlattener_remove_define_info(master.get(), st, name);
}
