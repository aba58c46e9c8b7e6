// The parameter-synthesis and KLTL problem databases and the compilation
// of the declarations a model's flat hierarchy holds into them.
#include "extension/core/psynth/PSynthProbDb.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/prob/ProblemDbAccessor_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "kit/Owned.h"

namespace {

// Each tag is turned into a mask by make_accessor. That lets both accessors work on one database
// while each looks only at its own kind of problem.
constexpr const char* kPSynthTag = "_tags_psynth_problem";
constexpr const char* kKltlTag = "_tags_kltl_problem";

MarvoEnv_ptr accessor_env(ProblemDbAccessor_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// The print of both accessors: the count in words, then the problems.
template <const char* const* Words>
void counted_print(ProblemDbAccessor_ptr self, OStream_ptr stream, int64_t mask) {
  // The count comes from the accessor itself; the mask argument is only passed on to the base
  // print at the end.
  const int n = ProblemDbAccessor_count_problems(self);
  // A string literal cannot be a template argument, so Words is the address of a named constant.
  // Each instance is then a plain function that fits the accessor's print slot.
  const char* what = *Words;
  // Gives "There are no KLTL problems" for 0, "There is 1 KLTL problem:" for 1 and "There are 2
  // KLTL problems:" for 2. The base print runs in all three cases.
  if (n <= 0) {
    OStream_printf(stream, "There are no %s problems\n", what);
  } else if (n == 1) {
    OStream_printf(stream, "There is 1 %s problem:\n", what);
  } else {
    OStream_printf(stream, "There are %d %s problems:\n", n, what);
  }
  problem_db_accessor_print(self, stream, mask);
}

// These must stay named objects at namespace scope, because counted_print is instantiated with
// their addresses.
constexpr const char* kPSynthWords = "param synth";
constexpr const char* kKltlWords = "KLTL";

// The two kinds of accessor are the same type and differ only in the tag mask and the print
// function set here.
ProblemDbAccessor_ptr make_accessor(ProblemDb_ptr db, const char* tag, ProblemDbAccessor_print_fun print) {
  ProblemDbAccessor_ptr self = ProblemDbAccessor_create(db, ProblemDb_get_tags(db, tag));
  self->print = print;
  return self;
}

// The index of the visible problem whose name (by get_name) is name, -1
// when none.
template <typename Get>
int index_of_name(ProblemDbAccessor_ptr self, node_ptr name, Get get_name) {
  ProblemDb_ptr db = ProblemDbAccessor_get_db(self);
  ProblemDbIter it;
  // Iterating with the accessor's mask matters for more than speed: get_name casts to one problem
  // type, so problems of the other kind must not reach it.
  for (ProblemDb_iter_begin(db, ProblemDbAccessor_get_tags_mask(self), &it); !ProblemDb_iter_is_end(db, &it);
       ProblemDb_iter_next(db, &it)) {
    Problem_ptr p = ProblemDb_iter_get_problem(db, &it);
    // Names are compared as node pointers. Only the very same node matches; a separately built
    // node with the same text would count as another name.
    if (p != nullptr && get_name(p) == name) return it.index;
  }
  return -1;
}

// A name already taken gives -1 before the database is touched. The problem then still belongs to
// the caller, who has to destroy it.
template <typename Get>
int add_named(ProblemDbAccessor_ptr self, Problem_ptr problem, node_ptr name, Get get_name) {
  if (index_of_name(self, name, get_name) != -1) return -1;
  const int index = ProblemDbAccessor_add(self, problem);
  // Marks the problem with the mask that index_of_name searches by, so that a later problem of the
  // same name is found and refused.
  ProblemDb_add_problem_tags(ProblemDbAccessor_get_db(self), problem, ProblemDbAccessor_get_tags_mask(self));
  return index;
}

// The casts in these two getters hold only for problems selected by the matching accessor's mask.
node_ptr psynth_name(Problem_ptr p) { return PSynthProblem_get_name(PSYNTH_PROBLEM(p)); }
node_ptr kltl_name(Problem_ptr p) { return KltlProblem_get_name(KLTL_PROBLEM_OBJ(p)); }

// Null stands for "no accessor registered", which the two database updates treat as nothing to do.
ProblemDbAccessor_ptr accessor_at(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? PROBLEM_DB_ACCESSOR(MarvoEnv_get_value(env, key)) : nullptr;
}

// A declaration as the grammar builds it, its wrapper gone: the context
// (Nil at the top) and what it declares.
void unwrap(node_ptr decl, node_ptr* context, node_ptr* body) {
  *context = Nil;
  // Both layers are optional and come off in this order: PSYNTH_PROB over CONTEXT(c, b) gives
  // context c and body b, while a bare b gives Nil and b. A Nil declaration ends as a Nil body,
  // which callers test for.
  if (decl != Nil && (node_get_type(decl) == PSYNTH_PROB || node_get_type(decl) == KLTL_PROB)) decl = car(decl);
  if (decl != Nil && node_get_type(decl) == CONTEXT) {
    *context = car(decl);
    decl = cdr(decl);
  }
  *body = decl;
}

// The list's elements (the flattening leaves them in declaration order).
std::vector<node_ptr> in_declared_order(node_ptr list) {
  std::vector<node_ptr> out;
  // A Nil list gives an empty vector, so a model without declarations passes through the update
  // loops untouched.
  for (node_ptr l = list; l != Nil; l = cdr(l)) out.push_back(car(l));
  return out;
}

// Flattens and compiles one parameter-synthesis declaration; null after a
// report.
PSynthProblem_ptr compile_psynth(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr decl) {
  node_ptr context = Nil, body = Nil;
  unwrap(decl, &context, &body);
  if (body == Nil || node_get_type(body) != PSYNTH_PROBLEM) return nullptr;
  // The whole declaration is flattened in its context at once, and the next call takes the result
  // apart by position, so the outer shape has to survive flattening.
  node_ptr flat = Compile_FlattenSexp(st, body, context);
  return PSynthCompile_create_from_ast(env, context, flat);
}

}  // namespace

PSynthProbDbAccessor_ptr PSynthProbDbAccessor_create(ProblemDb_ptr db) {
  return make_accessor(db, kPSynthTag, counted_print<&kPSynthWords>);
}
void PSynthProbDbAccessor_destroy(PSynthProbDbAccessor_ptr self) { ProblemDbAccessor_destroy(self); }

int PSynthProbDbAccessor_add(PSynthProbDbAccessor_ptr self, PSynthProblem_ptr problem) {
  return add_named(self, PROBLEM(problem), PSynthProblem_get_name(problem), psynth_name);
}

// Returns the index of the new problem, or -1 when the text does not parse, does not compile or
// uses a name already taken.
int PSynthProbDbAccessor_parse_and_add(PSynthProbDbAccessor_ptr self, SymbTable_ptr st, const char* text) {
  MarvoEnv_ptr env = accessor_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const char* argv[] = {"", text};
  node_ptr tree = Nil;
  // The command grammar reads one command: a text holding more than one
  // declaration is no PARSYNTH expression.
  const int rc = Parser_ReadCmdFromString(env, 2, argv, "PARSYNTH ", ";\n", &tree);
  // A parse can succeed and still yield another kind of tree, so the root is tested as well as the
  // return code.
  if (rc != 0 || tree == Nil || node_get_type(tree) != PSYNTH_PROB) {
    StreamMgr_print_error(streams, "Parsing error: expected an \"SYNTH\" expression.\n");
    return -1;
  }
  PSynthProblem_ptr problem = compile_psynth(env, st, tree);
  if (problem == nullptr) return -1;
  const int index = PSynthProbDbAccessor_add(self, problem);
  if (index == -1) {
    // The message reads the name out of the problem, so it has to be printed before the problem is
    // destroyed. The database refused the problem, which leaves this function to free it.
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                           "ERROR: synth problems named \"%N\" already added in the database\n",
                           PSynthProblem_get_name(problem));
    PSynthProblem_destroy(problem);
  }
  return index;
}

void PSynthProbDbAccessor_print(PSynthProbDbAccessor_ptr self, OStream_ptr stream) {
  ProblemDbAccessor_print(self, stream, ProblemDbAccessor_get_tags_mask(self));
}

// Gives -1 when no parameter-synthesis problem has this name; a KLTL problem of the same name is
// not considered.
int PSynthProbDbAccessor_index_from_problem_name(PSynthProbDbAccessor_ptr self, node_ptr name) {
  return index_of_name(self, name, psynth_name);
}

KltlProbDbAccessor_ptr KltlProbDbAccessor_create(ProblemDb_ptr db) {
  return make_accessor(db, kKltlTag, counted_print<&kKltlWords>);
}
void KltlProbDbAccessor_destroy(KltlProbDbAccessor_ptr self) { ProblemDbAccessor_destroy(self); }

int KltlProbDbAccessor_add(KltlProbDbAccessor_ptr self, KltlProblem_ptr problem) {
  return add_named(self, PROBLEM(problem), KltlProblem_get_name(problem), kltl_name);
}

int KltlProbDbAccessor_parse_and_add(KltlProbDbAccessor_ptr, SymbTable_ptr, const char*) { return 0; }

void KltlProbDbAccessor_print(KltlProbDbAccessor_ptr self, OStream_ptr stream) {
  ProblemDbAccessor_print(self, stream, ProblemDbAccessor_get_tags_mask(self));
}

int KltlProbDbAccessor_index_from_problem_name(KltlProbDbAccessor_ptr self, node_ptr name) {
  return index_of_name(self, name, kltl_name);
}

// Expects a flattened body shaped ((quantifier, options), name), where the quantifier node holds
// the parameter list on its left and the property on its right. Returns null only when an option
// is repeated.
PSynthProblem_ptr PSynthCompile_create_from_ast(MarvoEnv_ptr env, node_ptr context, node_ptr body) {
  node_ptr name = cdr(body);
  node_ptr quantifier = car(car(body));
  int quant = PSYNTH_QUANT_UNIVERSAL;
  // The quantifier's kind decides how the parameters are read: PSYNTH_VALID asks for all values,
  // PSYNTH_SAT for some value.
  if (node_get_type(quantifier) == PSYNTH_VALID) {
    quant = PSYNTH_QUANT_UNIVERSAL;
  } else if (node_get_type(quantifier) == PSYNTH_SAT) {
    quant = PSYNTH_QUANT_EXISTENTIAL;
  } else {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid quantifier value: node %d",
                            node_get_type(quantifier));
  }
  // The grammar builds the option list newest first.
  std::vector<node_ptr> options;
  // Inserting at the front undoes the reversal: options written a, b arrive as b, a and end as a,
  // b. The error below then names the line of the second one written.
  for (node_ptr l = cdr(car(body)); l != Nil; l = cdr(l)) options.insert(options.begin(), car(l));
  int opt_kind = PSYNTH_OPT_NONE;
  node_ptr opt_function = Nil;
  int monotonicity = PSYNTH_MONO_NONE;
  bool has_monotonicity = false;
  for (node_ptr o : options) {
    // A Nil entry gets kind 0 so that node_get_type is not called on it.
    const int kind = o == Nil ? 0 : node_get_type(o);
    bool twice = false;
    if (kind == MINU || kind == MAXU) {
      // Tested before opt_kind is overwritten. With MINU followed by MAXU, the second pass finds
      // PSYNTH_OPT_MIN already set and reports a repeat; the same direction given twice is caught
      // too.
      twice = opt_kind != PSYNTH_OPT_NONE;
      opt_kind = kind == MINU ? PSYNTH_OPT_MIN : PSYNTH_OPT_MAX;
      opt_function = car(o);
    } else if (kind == PSYNTH_MONOPOS || kind == PSYNTH_MONONEG) {
      twice = has_monotonicity;
      has_monotonicity = true;
      monotonicity = kind == PSYNTH_MONOPOS ? PSYNTH_MONO_POS : PSYNTH_MONO_NEG;
    }
    if (twice) {
      // Two directions or two monotonicities are the model's error, not an
      // inconsistency of the tool.
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "ERROR: In param synth problem '%N' at line %d: an optimisation or monotonicity "
                             "option is given twice\n",
                             name, node_get_lineno(o));
      // Nothing has been created at this point, so there is nothing to release.
      return nullptr;
    }
  }
  // The parameters in the order written (the grammar lists them newest
  // first, as it does the options).
  teld::Owned<Olist_destroy> params(Olist_create());
  // Prepending turns the list round: parameters written p, q arrive as q, p, and putting q and
  // then p in front gives p, q.
  for (node_ptr l = car(quantifier); l != Nil; l = cdr(l)) Olist_prepend(params.get(), car(l));
  Prop_ptr property = Prop_create_partial(env, cdr(quantifier), Prop_Ltl);
  PSynthProblem_ptr problem =
      PSynthProblem_create(env, name, context, params.get(), quant, monotonicity, property, opt_kind, opt_function);
  // Hands the property to the problem, so callers that drop the problem have only that one object
  // to destroy.
  PSynthProblem_own_property(problem);
  return problem;
}

// The body is shaped (recall, (agents, formula)). The name is passed separately because the caller
// has already split it off.
KltlProblem_ptr KltlCompile_create_from_ast(MarvoEnv_ptr env, node_ptr context, node_ptr name, node_ptr body) {
  const int recall = node_get_int(car(body));
  teld::Owned<Olist_destroy> list(Olist_create());
  for (node_ptr l = car(cdr(body)); l != Nil; l = cdr(l)) {
    node_ptr agent = car(l);
    Olist_ptr observed = Olist_create();
    // Appending keeps the variables in the order the tree lists them. Each agent node has its name
    // on the left and its observed variables on the right.
    for (node_ptr v = cdr(agent); v != Nil; v = cdr(v)) Olist_append(observed, car(v));
    Olist_append(list.get(), KltlAgent_create(car(agent), observed));
  }
  KltlProblem_ptr problem = KltlProblem_create(env, name, context, recall, list.get(), cdr(cdr(body)));
  // The local list is released on return, but the agents in it have to live on with the problem,
  // which takes them over here.
  KltlProblem_own_agents(problem);
  return problem;
}

// Returns 0 when all declarations were added or there was nothing to do, and 1 at the first
// failure. Problems added before the failure stay in the database.
int PSynthCompile_AndUpdateDatabase(MarvoEnv_ptr env) {
  PSynthProbDbAccessor_ptr dba = accessor_at(env, PSYNTH_PROB_DBA_KEY);
  // Without the package or a model there is nothing to compile.
  if (dba == nullptr || !MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) return 0;
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  for (node_ptr decl : in_declared_order(FlatHierarchy_get_psynth_problems(fh))) {
    PSynthProblem_ptr problem = compile_psynth(env, st, decl);
    if (problem == nullptr) return 1;
    // Checked before the add, so a problem that fails never enters the database and can simply be
    // destroyed.
    if (!PSynthProblem_check_semantics(problem, SymbTable_get_type_checker(st))) {
      PSynthProblem_destroy(problem);
      return 1;
    }
    // After a successful add the problem is left to the database; only a refused one is destroyed
    // here, once its name has been printed.
    if (PSynthProbDbAccessor_add(dba, problem) == -1) {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "ERROR: In param synth problem '%N' at line %d: name must be unique\n",
                             PSynthProblem_get_name(problem), node_get_lineno(decl));
      PSynthProblem_destroy(problem);
      return 1;
    }
  }
  return 0;
}

// Follows the same steps and return values as the parameter-synthesis update, except that the body
// goes to the compile step without a Compile_FlattenSexp call here.
int KltlCompile_AndUpdateDatabase(MarvoEnv_ptr env) {
  KltlProbDbAccessor_ptr dba = accessor_at(env, KLTL_PROB_DBA_KEY);
  if (dba == nullptr || !MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) return 0;
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  for (node_ptr decl : in_declared_order(FlatHierarchy_get_kltl_problems(fh))) {
    node_ptr context = Nil, body = Nil;
    unwrap(decl, &context, &body);
    // A declaration must be an EQDEF node with the name on its left and the body on its right; any
    // other shape ends the whole update with 1.
    if (body == Nil || node_get_type(body) != EQDEF) return 1;
    KltlProblem_ptr problem = KltlCompile_create_from_ast(env, context, car(body), cdr(body));
    if (!KltlProblem_check_semantics(problem, SymbTable_get_type_checker(st))) {
      KltlProblem_destroy(problem);
      return 1;
    }
    // The search covers KLTL problems only, so sharing a name with a parameter-synthesis problem
    // is no clash.
    if (KltlProbDbAccessor_add(dba, problem) == -1) {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "ERROR: In KLTL problem '%N' at line %d: name must be unique\n",
                             KltlProblem_get_name(problem), node_get_lineno(decl));
      KltlProblem_destroy(problem);
      return 1;
    }
  }
  return 0;
}
