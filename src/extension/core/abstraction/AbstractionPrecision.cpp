// The precision of an abstraction: predicates and mirrors from the PRED
// and MIRROR declarations of the flat model and from precision files, and
// their printing and saving.
#include "extension/core/abstraction/AbstractionPrecision.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/AbstractionMgr.h"
#include "kit/OutputFile.h"

namespace {

// Fills the abstraction manager stored in the environment with predicates and mirrors, taken
// either from the model's declarations by index or from a precision file, and prints or writes
// back what it holds. On both ways in, a predicate is brought to one normal form and a scalar
// variable is split into bits before the manager is asked whether it has them, so repeats add
// nothing. Written files hold the same entries in the manager's order, and reading them restores
// that order. The manager must be installed in the environment before any of this runs.
AbstractionMgr_ptr manager_of(MarvoEnv_ptr env) {
  return static_cast<AbstractionMgr_ptr>(MarvoEnv_get_value(env, ABSTRACTION_MGR));
}

// Owns a predicate normaliser for one operation, on every way out.
class Normaliser {
 public:
  explicit Normaliser(SymbTable_ptr st) : pn_(MasterCompilePredicateNormaliser_create(st)) {}
  ~Normaliser() { MasterCompilePredicateNormaliser_destroy(pn_); }
  Normaliser(const Normaliser&) = delete;
  Normaliser& operator=(const Normaliser&) = delete;
  MasterCompilePredicateNormaliser_ptr get() const { return pn_; }

 private:
  MasterCompilePredicateNormaliser_ptr pn_;
};

// Copies the list into a vector, which unlike the node list can also be walked from its end; Nil
// gives an empty one.
std::vector<node_ptr> list_of(node_ptr list) {
  std::vector<node_ptr> out;
  for (node_ptr l = list; l != Nil; l = cdr(l)) out.push_back(car(l));
  return out;
}

// The name and the expression of a PRED declaration (PRED(EQDEF(name,
// expression), index)); the name is null when none was given.
void split_pred(node_ptr pred, node_ptr* name, node_ptr* expr) {
  node_ptr def = car(pred);
  if (def != Nil && node_get_type(def) == EQDEF) {
    *name = car(def);
    *expr = cdr(def);
  } else {
    *name = Nil;
    *expr = def;
  }
}

// The normal form under which a predicate is kept in the manager.
node_ptr predicate_form(MarvoEnv_ptr env, MasterCompilePredicateNormaliser_ptr pn, node_ptr expr) {
  // Defines are expanded and the node normalised before the predicate normaliser sees it, so
  // spellings that reduce to one form count as one predicate. The manager normalises nothing
  // itself: a predicate that skipped these steps could be missed by AbstractionMgr_has_predicate
  // and added twice.
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr flat = Compile_FlattenSexpExpandDefine(st, expr, Nil);
  flat = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), flat);
  return MasterCompilePredicateNormaliser_normalise_expr(pn, flat, true);
}

// Mirrors the variable whole (boolean) or bit by bit.
void add_mirror_bits(MarvoEnv_ptr env, AbstractionMgr_ptr mgr, node_ptr var) {
  // A boolean variable is one mirror. A scalar one encoded in two bits gives two, because the
  // manager refuses a scalar variable taken whole. Bits already mirrored are passed over, so a
  // variable can follow one of its own bits. The list of bits is owned and destroyed here.
  if (SymbTable_is_symbol_bool_var(MarvoEnv_get_symb_table(env), var)) {
    if (!AbstractionMgr_has_mirror(mgr, var)) AbstractionMgr_add_mirror(mgr, var);
    return;
  }
  NodeList_ptr bits = BoolEnc_get_var_bits(MarvoEnv_get_bool_enc(env), var);
  for (ListIter it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
    if (!AbstractionMgr_has_mirror(mgr, bit)) AbstractionMgr_add_mirror(mgr, bit);
  }
  NodeList_destroy(bits);
}

node_ptr mirror_var(MarvoEnv_ptr env, node_ptr entry) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  node_ptr name = car(entry);
  // The writer prints a mirrored bit as the variable's name, a dot and the
  // bit's position: read back, it names that bit again.
  if (name != Nil && node_get_type(name) == DOT && cdr(name) != Nil && node_get_type(cdr(name)) == NUMBER) {
    node_ptr base = MasterNormalizer_normalize_node(normalizer, Compile_FlattenSexp(st, car(name), Nil));
    BoolEnc_ptr bools = MarvoEnv_get_bool_enc(env);
    // x.1 is read as bit 1 of x only when x is a declared non-boolean variable that has such a
    // bit; otherwise the whole name is flattened like any other.
    if (SymbTable_is_symbol_var(st, base) && !SymbTable_is_symbol_bool_var(st, base)) {
      node_ptr bit = BoolEnc_make_var_bit(bools, base, node_get_int(cdr(name)));
      if (BoolEnc_is_var_bit(bools, bit)) return bit;
    }
  }
  return MasterNormalizer_normalize_node(normalizer, Compile_FlattenSexp(st, name, Nil));
}

std::string printed(MasterPrinter_ptr printer, node_ptr node) {
  char* text = sprint_node(printer, node);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

}  // namespace

// Indices count from 0 along each declaration list, and a negative one skips its kind: with all
// false, 2 and -1 take the third predicate and no mirror. The first error ends the work, and one
// among the predicates keeps the mirrors from being looked at; entries added before it stay in the
// manager. Returns 1 on error and 0 otherwise.
int Abstraction_compute_precision(MarvoEnv_ptr env, bool all, int predicate_index, int mirror_index) {
  AbstractionMgr_ptr mgr = manager_of(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
  bool error = false;

  if (all || predicate_index >= 0) {
    Normaliser pn(st);
    int visited = 0;
    for (node_ptr entry : list_of(FlatHierarchy_get_preds(fh))) {
      if (error) break;
      // Counted before the filter, so that number is the declaration's place in the list and
      // visited ends up as the length of the list.
      const int number = visited++;
      if (!all && number != predicate_index) continue;
      node_ptr name = Nil;
      node_ptr expr = Nil;
      split_pred(entry, &name, &expr);
      if (name != Nil) {
        // A CONTEXT node is rebuilt as a DOT node with the same two parts, so that the lookup sees
        // one notation for qualified names.
        if (node_get_type(name) == CONTEXT)
          name = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, car(name), cdr(name));
        name = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), name);
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, Nil);
        if (!ResolveSymbol_is_undefined(rs)) {
          StreamMgr_nprint_error(streams, printer,
                                 "Error: found a predicate name with same name of another previously\n"
                                 "       declared symbol: '%N'\n",
                                 name);
          error = true;
          continue;
        }
      }
      // Becomes true only for a boolean type. A report inside the region makes finished false,
      // while an error type returned without a report leaves checked false; either way the
      // predicate is dropped. The message here is only for a well-typed expression that is not
      // boolean.
      bool checked = false;
      const bool finished = ErrorMgr_protect(errmgr, [&] {
        Compile_check_next(st, expr, Nil, false);
        SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
        if (SymbType_is_boolean(type)) {
          checked = true;
        } else if (!SymbType_is_error(type)) {
          StreamMgr_nprint_error(streams, printer, "Error: found non boolean predicate\n%N\n", expr);
        }
      });
      if (!finished || !checked) {
        error = true;
        continue;
      }
      node_ptr pred = predicate_form(env, pn.get(), expr);
      // A predicate already held keeps its first variable, even if this declaration gives another
      // name. The additions below run outside the protected region, so a refusal by the manager
      // goes on to the caller.
      if (AbstractionMgr_has_predicate(mgr, pred)) continue;
      if (name != Nil) {
        AbstractionMgr_add_predicate_with_name(mgr, pred, printed(printer, name).c_str());
      } else {
        AbstractionMgr_add_predicate(mgr, pred);
      }
    }
    // With three declarations visited is 3, so index 2 is the last valid one and 3 is refused.
    // After an error the loop may have stopped early and the count says nothing, hence the first
    // test.
    if (!error && !all && predicate_index >= visited) {
      StreamMgr_print_error(streams, "Invalid predicate index.\n");
      error = true;
    }
  }

  if (!error && (all || mirror_index >= 0)) {
    int visited = 0;
    for (node_ptr entry : list_of(FlatHierarchy_get_mirrors(fh))) {
      if (error) break;
      const int number = visited++;
      if (!all && number != mirror_index) continue;
      node_ptr var = Compile_FlattenSexp(st, car(entry), Nil);
      if (!SymbTable_is_symbol_var(st, var)) {
        StreamMgr_nprint_error(streams, printer, "Error: mirror %N is not a variable\n", var);
        error = true;
        continue;
      }
      // Checked before the bits are asked for, since an infinite domain has no finite set of bits
      // to mirror.
      if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, var))) {
        StreamMgr_nprint_error(streams, printer,
                               "Error: mirror %N has infinite precision domain, which is not supported yet\n", var);
        error = true;
        continue;
      }
      add_mirror_bits(env, mgr, MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), var));
    }
    if (!error && !all && mirror_index >= visited) {
      StreamMgr_print_error(streams, "Invalid mirror index.\n");
      error = true;
    }
  }
  return error ? 1 : 0;
}

int Abstraction_print_precision(MarvoEnv_ptr env) {
  AbstractionMgr_ptr mgr = manager_of(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  MasterPrinter_ptr abstract_printer = MarvoEnv_get_wff_printer(AbstractionMgr_get_abstract_environment(mgr));
  NodeList_ptr preds = abstractionmgr_get_predicates(mgr);
  StreamMgr_print_output(streams, "Predicates:\n");
  if (NodeList_is_empty(preds)) StreamMgr_print_output(streams, "  ---\n");
  for (ListIter it = NodeList_get_first_iter(preds); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto pred = static_cast<node_ptr>(NodeList_get_elem_at(preds, it));
    // The variable lives in the abstract environment and the predicate in the concrete one, each
    // with its own printer. One print call takes a single printer, so the variable is turned into
    // text beforehand.
    const std::string var = printed(abstract_printer, AbstractionMgr_get_abstract_variable(mgr, pred));
    StreamMgr_nprint_output(streams, printer, "  %s <=> %N\n", var.c_str(), pred);
  }
  NodeList_ptr mirrors = abstractionmgr_get_mirrors(mgr);
  StreamMgr_print_output(streams, "Mirrors:\n");
  if (NodeList_is_empty(mirrors)) StreamMgr_print_output(streams, "  ---\n");
  for (ListIter it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    StreamMgr_nprint_output(streams, printer, "  %N \n", static_cast<node_ptr>(NodeList_get_elem_at(mirrors, it)));
  }
  return 0;
}

int write_precision_to_file(MarvoEnv_ptr env, const char* path) {
  AbstractionMgr_ptr mgr = manager_of(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // Moved into place only when whole; a refusal or a failed write is told
  // with its reason and keeps what was there.
  teld::OutputBatch batch;
  teld::OutputOpen why;
  // A null path fails without a message; a path that cannot be opened is reported with the reason
  // left in why.
  std::FILE* file = path != nullptr ? batch.open(path, teld::OutputMode::kReplace, {}, &why) : nullptr;
  if (file == nullptr) {
    if (path != nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", path,
                            why.error.c_str());
    }
    return 1;
  }
  std::fprintf(file, "PREDICATES\n");
  NodeList_ptr preds = abstractionmgr_get_predicates(mgr);
  for (ListIter it = NodeList_get_first_iter(preds); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // Only the expression is written, not the name of its abstract variable; when the file is read
    // back the predicate gets a fresh name.
    std::fprintf(file, "PRED %s;\n", printed(printer, static_cast<node_ptr>(NodeList_get_elem_at(preds, it))).c_str());
  }
  NodeList_ptr mirrors = abstractionmgr_get_mirrors(mgr);
  for (ListIter it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    std::fprintf(file, "MIRROR %s;\n",
                 printed(printer, static_cast<node_ptr>(NodeList_get_elem_at(mirrors, it))).c_str());
  }
  if (!batch.commit()) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", path,
                          batch.failure().c_str());
    return 1;
  }
  return 0;
}

int read_precision_from_file(MarvoEnv_ptr env, const char* path) {
  AbstractionMgr_ptr mgr = manager_of(env);
  node_ptr tree = Nil;
  // A file the parser cannot open or read is one that does not parse:
  // its report stays on the error stream and nothing is added.
  int status = 1;
  const bool read = path != nullptr && ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                                        [&] { status = Parser_ReadCmdFromFile(env, path, &tree); });
  // 1 means the file could not be read or parsed, 2 below that it parsed as something other than a
  // precision. Both tests are needed, as the parser can fail by a report or by its return value.
  if (!read || status != 0) return 1;
  if (tree == Nil || node_get_type(tree) != PREDS_LIST) return 2;
  Normaliser pn(MarvoEnv_get_symb_table(env));
  // The parser gathers the section's entries last first.
  std::vector<node_ptr> entries = list_of(car(tree));
  // Walking backwards restores the file's order: entries A, B arrive as B, A and are added as A,
  // B.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    node_ptr entry = *it;
    if (node_get_type(entry) == PRED) {
      node_ptr name = Nil;
      node_ptr expr = Nil;
      split_pred(entry, &name, &expr);
      node_ptr pred = predicate_form(env, pn.get(), expr);
      if (!AbstractionMgr_has_predicate(mgr, pred)) AbstractionMgr_add_predicate(mgr, pred);
    } else {
      node_ptr var = mirror_var(env, entry);
      // A single bit is mirrored alone, without the variable's other bits; a whole variable goes
      // through add_mirror_bits.
      if (node_get_type(var) == BIT) {
        if (!AbstractionMgr_has_mirror(mgr, var)) AbstractionMgr_add_mirror(mgr, var);
      } else {
        add_mirror_bits(env, mgr, var);
      }
    }
  }
  return 0;
}
