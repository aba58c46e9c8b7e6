// Shared sub-expressions of a model being written: an analysis counts how
// often and how deep every sub-expression occurs; the conversion replaces
// those past the thresholds by fresh "__expr" DEFINEs, written once after
// the model.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileWrite_int.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

// Counts uses of already introduced names across all conversions, for the statistics. The work
// runs in two passes over the same normalised nodes: Compile_make_dag_info fills dag_info with
// counts and depths, then Compile_convert_to_dag reads them and collects new names in defines. All
// expressions should be analysed before the first is converted, since the thresholds are tested
// against the counts reached so far. The definitions are then printed or declared in a layer, and
// Compile_destroy_dag_info frees the entries of both tables.
int compile_dag_hits = 0;

namespace {

NodeMgr_ptr dag_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

// Both passes normalise first, so equal expressions become the same node and are found in the
// tables by pointer.
node_ptr dag_normalise(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// Kinds not worth a name of their own. DOT and ARRAY are among them, so a qualified or indexed
// name is kept whole. The last test relies on the number kinds being numbered without a gap.
bool dag_leaf(int k) {
  switch (k) {
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case UWCONST:
    case SWCONST:
    case TIME:
      return true;
    default:
      return k >= NUMBER_UNSIGNED_WORD && k <= NUMBER_EXP;
  }
}

// Tests ranges of kind numbers, so renumbering the kinds changes what is taken as temporal.
bool dag_temporal(int k) { return (k >= 135 && k <= 140) || (k >= EX && k <= 197); }

// An entry: ((count . depth) . shareable), in fresh cells.
struct DagStat {
  // Times the expression was met, starting at 1.
  unsigned count;
  // Height above the leaves, which have depth 0: a + b has 1 and (a + b) * c has 2.
  unsigned depth;
  // False once a temporal operator or an array write occurs anywhere inside, since such an
  // expression may not become a DEFINE.
  bool shareable;
};

// Uses new_node, not find_node: the count is later changed in place, and a cell shared with
// another entry would change that one too.
node_ptr dag_entry_make(MarvoEnv_ptr env, const DagStat& s) {
  NodeMgr_ptr nodes = dag_nodes(env);
  return NodeMgr_new_node(nodes, CONS,
                          NodeMgr_new_node(nodes, CONS, NODE_FROM_INT((int)s.count), NODE_FROM_INT((int)s.depth)),
                          NODE_FROM_INT(s.shareable ? 1 : 0));
}
unsigned entry_count(node_ptr e) { return (unsigned)NODE_TO_INT(car(car(e))); }
unsigned entry_depth(node_ptr e) { return (unsigned)NODE_TO_INT(cdr(car(e))); }
bool entry_shareable(node_ptr e) { return NODE_TO_INT(cdr(e)) != 0; }

// Returns the figures of e and records them in the table, except for leaves and the kinds that
// return early below.
DagStat dag_analyse(MarvoEnv_ptr env, node_ptr e, hash_ptr table) {
  if (e == Nil || dag_leaf(node_get_type(e))) return {1, 0, true};
  node_ptr recorded = static_cast<node_ptr>(find_assoc(table, e));
  if (recorded != Nil) {
    // A repeated expression raises its own count and its operands are not walked again. If (a + b)
    // * c occurs twice, the product gets count 2 while a + b stays at 1, as one name for the
    // product already covers both.
    setcar(car(recorded), NODE_FROM_INT((int)entry_count(recorded) + 1));
    return {entry_count(recorded), entry_depth(recorded), entry_shareable(recorded)};
  }
  const int k = node_get_type(e);
  // The right child is a pair of index and value, not an expression, so it is taken apart here and
  // gets no entry. The false flag passes on to whatever contains the write.
  if (k == WAWRITE) {
    node_ptr rest = cdr(e);
    DagStat a = dag_analyse(env, car(e), table);
    DagStat i = rest != Nil ? dag_analyse(env, car(rest), table) : DagStat{1, 0, true};
    DagStat v = rest != Nil ? dag_analyse(env, cdr(rest), table) : DagStat{1, 0, true};
    return {1, std::max({a.depth, i.depth, v.depth}) + 1, false};
  }
  DagStat l = dag_analyse(env, car(e), table);
  DagStat r = dag_analyse(env, cdr(e), table);
  DagStat s{1, std::max(l.depth, r.depth) + 1, l.shareable && r.shareable};
  // Returns before the insertion, so a temporal expression has no entry and its operands are
  // counted again on each occurrence.
  if (dag_temporal(k)) {
    s.shareable = false;
    return s;
  }
  // No entry for these two, so they do not get a name themselves: a COLON is a branch of a case,
  // not an expression. Their flag is kept, so an enclosing expression can still be shared.
  if (k == COLON || k == NEXT) return s;
  insert_assoc(table, e, dag_entry_make(env, s));
  return s;
}

// One conversion run. The tables belong to the caller and outlive it, so names introduced for one
// expression are reused in the next.
struct DagConvert {
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  hash_ptr dag_info;
  // Maps an expression to ((name EQDEF body) . uses).
  hash_ptr defines;
  unsigned counter_threshold;
  unsigned depth_threshold;

  // Builds e anew from its converted operands, without asking whether e itself deserves a name;
  // run decides that.
  node_ptr rebuild(node_ptr e) {
    NodeMgr_ptr nodes = dag_nodes(env);
    if (node_get_type(e) == WAWRITE) {
      node_ptr rest = cdr(e);
      node_ptr index = rest != Nil ? run(car(rest)) : Nil;
      node_ptr value = rest != Nil ? run(cdr(rest)) : Nil;
      // The inner pair is made by hand, because run must see the index and value but not the pair
      // that holds them.
      return NodeMgr_find_node(nodes, WAWRITE, run(car(e)), NodeMgr_find_node(nodes, WAWRITE, index, value));
    }
    node_ptr left = run(car(e));
    node_ptr right = run(cdr(e));
    return NodeMgr_find_node(nodes, node_get_type(e), left, right);
  }

  node_ptr run(node_ptr e) {
    // Function applications are returned untouched, so nothing inside their arguments is replaced.
    if (e == Nil || dag_leaf(node_get_type(e)) || node_get_type(e) == NFUNCTION) return e;
    node_ptr def = static_cast<node_ptr>(find_assoc(defines, e));
    if (def != Nil) {
      ++compile_dag_hits;
      setcdr(def, NODE_FROM_INT(NODE_TO_INT(cdr(def)) + 1));
      return car(car(def));
    }
    node_ptr info = static_cast<node_ptr>(find_assoc(dag_info, e));
    // Enough occurrences suffice alone; a deep expression needs just two. With a count threshold
    // of 3 and a depth threshold of 2, count 2 qualifies at depth 2 but not at depth 1, and count
    // 1 does not qualify at any depth.
    if (info != Nil && entry_shareable(info) &&
        (entry_count(info) >= counter_threshold || (entry_depth(info) >= depth_threshold && entry_count(info) > 1))) {
      // The body comes before the name, so shared parts inside it take their names first. Sorted
      // by number, a definition then follows those it uses.
      node_ptr body = rebuild(e);
      node_ptr name = SymbTable_get_fresh_symbol_name(st, "__expr");
      NodeMgr_ptr nodes = dag_nodes(env);
      // Entered with one use, for the occurrence being replaced now; later ones are counted in the
      // lookup above.
      insert_assoc(defines, e,
                   NodeMgr_new_node(nodes, CONS, NodeMgr_new_node(nodes, EQDEF, name, body), NODE_FROM_INT(1)));
      return name;
    }
    return rebuild(e);
  }
};

// The definitions in the order their names were taken.
std::vector<node_ptr> dag_definitions(hash_ptr defines) {
  std::vector<node_ptr> entries;
  // The table yields its entries in no useful order, hence the collecting and sorting.
  assoc_foreach(
      defines,
      [](void*, void* value, void* arg) -> assoc_retval {
        static_cast<std::vector<node_ptr>*>(arg)->push_back(static_cast<node_ptr>(value));
        return ASSOC_CONTINUE;
      },
      &entries);
  // Reads the number behind the prefix, looking past a DOT to the last part of the name. Comparing
  // numbers puts __expr9 before __expr10, which comparing text would not. A name with nothing
  // after the prefix counts as 0.
  auto serial = [](node_ptr entry) {
    node_ptr name = car(car(entry));
    if (name != Nil && node_get_type(name) == DOT) name = cdr(name);
    const char* text = name != Nil && node_get_type(name) == ATOM
                           ? UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(name)))
                           : "";
    const size_t prefix = std::strlen("__expr");
    return std::strlen(text) > prefix ? std::atol(text + prefix) : 0L;
  };
  std::sort(entries.begin(), entries.end(), [&](node_ptr a, node_ptr b) { return serial(a) < serial(b); });
  return entries;
}

}  // namespace

node_ptr Compile_make_dag_info(MarvoEnv_ptr env, node_ptr expr, hash_ptr dag_info) {
  node_ptr e = dag_normalise(env, expr);
  DagStat s = dag_analyse(env, e, dag_info);
  node_ptr recorded = e != Nil ? static_cast<node_ptr>(find_assoc(dag_info, e)) : Nil;
  // An expression without an entry, such as a leaf or a temporal one, is answered with a new entry
  // that is not in the table.
  return recorded != Nil ? recorded : dag_entry_make(env, s);
}

node_ptr Compile_convert_to_dag(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr dag_info,
                                hash_ptr defines) {
  node_ptr e = dag_normalise(env, expr);
  // Without both tables there is no sharing, and the expression is returned merely normalised.
  if (dag_info == nullptr || defines == nullptr) return e;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  DagConvert convert{env,
                     st,
                     dag_info,
                     defines,
                     (unsigned)opt_get_daggifier_counter_threshold(opts),
                     (unsigned)opt_get_daggifier_depth_threshold(opts)};
  return convert.run(e);
}

void Compile_write_dag_defines(MarvoEnv_ptr env, std::FILE* out, hash_ptr defines) {
  if (defines == nullptr) return;
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0);
  bool first = true;
  for (node_ptr entry : dag_definitions(defines)) {
    if (NODE_TO_INT(cdr(entry)) == 0) continue;
    // Written just before the first definition, so a model without any gets no heading.
    if (first) std::fputs("-- Symbols introduced by the dumper:\n", out);
    first = false;
    std::fputs("DEFINE ", out);
    print_node(printer, out, car(entry));
    std::fputs(" ;\n\n", out);
    if (verbose) {
      Logger_log(MarvoEnv_get_logger(env), "-- occurrences: %d\n", NODE_TO_INT(cdr(entry)) + 1);
    }
  }
}

void Compile_declare_dag_defines_in_layer(SymbLayer_ptr layer, hash_ptr defines) {
  for (node_ptr entry : dag_definitions(defines)) {
    // The context is Nil and the body is the converted one, so it may refer to other introduced
    // names.
    SymbLayer_declare_define(layer, car(car(entry)), Nil, cdr(car(entry)));
  }
}

void Compile_destroy_dag_info(MarvoEnv_ptr env, hash_ptr dag_info, hash_ptr defines) {
  NodeMgr_ptr nodes = dag_nodes(env);
  // Entries of both tables consist of two cells made with new_node, so one routine serves both.
  // The names and bodies they point to are left to the node manager, and the emptied tables to the
  // caller.
  auto free_entry = [](void*, void* value, void* arg) -> assoc_retval {
    node_ptr entry = static_cast<node_ptr>(value);
    NodeMgr_ptr mgr = static_cast<NodeMgr_ptr>(arg);
    NodeMgr_free_node(mgr, car(entry));
    NodeMgr_free_node(mgr, entry);
    return ASSOC_DELETE;
  };
  if (dag_info != nullptr) assoc_foreach(dag_info, free_entry, nodes);
  if (defines != nullptr) assoc_foreach(defines, free_entry, nodes);
}

// Runs the analysis over what the hierarchy and the defines contribute to the written model. The
// caller gets a new table to hand to the conversion and to destroy afterwards.
hash_ptr compile_create_dag_info_from_hierarchy(CompileWriterCtx* ctx) {
  MarvoEnv_ptr env = ctx->env;
  hash_ptr table = new_assoc();
  FlatHierarchy_ptr fh = ctx->fh;
  // The returned entry is ignored; what counts is the table filled on the way.
  auto analyse = [&](node_ptr e) { Compile_make_dag_info(env, compile_get_rid_of_define_chain(ctx, e), table); };
  analyse(FlatHierarchy_get_init(fh));
  analyse(FlatHierarchy_get_invar(fh));
  analyse(FlatHierarchy_get_trans(fh));
  analyse(FlatHierarchy_get_urgent(fh));
  analyse(FlatHierarchy_get_justice(fh));
  analyse(FlatHierarchy_get_compassion(fh));
  NodeMgr_ptr nodes = dag_nodes(env);
  Set_t vars = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    // The assignments to the current, initial and next value are filed under separate keys and
    // looked up one by one. Nil is harmless, as the analysis treats it like a leaf.
    analyse(FlatHierarchy_lookup_assign(fh, v));
    analyse(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, SMALLINIT, v, Nil)));
    analyse(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, NEXT, v, Nil)));
  }
  SymbTable_ptr st = ctx->st;
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_DEFINE); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr define = SymbTable_iter_get_symbol(st, &iter);
    node_ptr body = SymbTable_get_define_body(st, define);
    node_ptr context = SymbTable_get_define_context(st, define);
    // A define with a context has names relative to it, which must be resolved before they can
    // match the same names elsewhere.
    if (context != Nil || ctx->force_flattening) body = Compile_FlattenSexp(st, body, context);
    analyse(body);
  }
  // The boolean writer shares sub-expressions of the booleanised
  // properties too; booleanising them declares their determinisation
  // variables in the context's layer.
  if (ctx->det_layer != nullptr) {
    // Formula by formula, as the writer booleanises them: the list cells
    // themselves are never written.
    std::vector<node_ptr> pending;
    for (node_ptr list : {FlatHierarchy_get_invarspec(fh), FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_compute(fh),
                          FlatHierarchy_get_spec(fh)}) {
      pending.push_back(list);
    }
    // An explicit stack replaces recursion over lists that may be long. The right part is pushed
    // before the left, so formulas within a list are taken in their order; of the four lists, the
    // last pushed is taken first.
    while (!pending.empty()) {
      node_ptr l = pending.back();
      pending.pop_back();
      // Nil and TRUE close a list and carry no formula.
      if (l == Nil || node_get_type(l) == TRUE) continue;
      if (node_get_type(l) == CONS || node_get_type(l) == AND) {
        pending.push_back(cdr(l));
        pending.push_back(car(l));
        continue;
      }
      // What is left is a property node with its formula in car. It is flattened before it is
      // booleanised.
      analyse(Compile_expr2bexpr(ctx->bdd_enc, ctx->det_layer, Compile_FlattenSexp(st, car(l), Nil)));
    }
  }
  return table;
}

// Counts the entries of defines, while the hits come from the global counter and so include
// earlier conversions. A null table is reported as 0 defines.
void compile_print_dag_statistics(MarvoEnv_ptr env, hash_ptr defines) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  int count = 0;
  if (defines != nullptr) {
    assoc_foreach(
        defines,
        [](void*, void*, void* arg) -> assoc_retval {
          ++*static_cast<int*>(arg);
          return ASSOC_CONTINUE;
        },
        &count);
  }
  const std::string stars(80, '*');
  StreamMgr_print_error(streams, "%s\n DAG Statistics:\n", stars.c_str());
  StreamMgr_print_error(streams, "\tNumber of introduced defines: %d\n", count);
  StreamMgr_print_error(streams, "\tNumber of hits: %d\n", compile_dag_hits);
  StreamMgr_print_error(streams, "%s\n", stars.c_str());
}
