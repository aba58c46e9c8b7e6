// Predicate clusters: the variables of a flat model grouped by the
// predicates they share, the flat model restricted to one cluster, and the
// writer of clustering information and per-cluster models; with the
// named predicate record.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/simp/simp.h"
#include "kit/CpuTime.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"

// ---- Named predicates ----------------------------------------------------------------------

node_ptr pred_create(MarvoEnv_ptr env, node_ptr name, node_ptr expr, int time) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // A predicate without a name is named after its own printed text, so x = 1 gets a name whose
  // atom spells that expression. The text is interned before the name is built, which is why the
  // buffer can be freed at once.
  if (name == Nil) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), expr);
    string_ptr s = UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text != nullptr ? text : "");
    std::free(text);
    name = NodeMgr_find_node(nodes, DOT, Nil, NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(s), Nil));
  }
  // The layout is PRED(EQDEF(name, expr), NUMBER(time)). The four accessors below read these
  // positions directly and check no node kinds, so a change here must be matched there.
  return NodeMgr_find_node(nodes, PRED, NodeMgr_find_node(nodes, EQDEF, name, expr),
                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(time), Nil));
}
node_ptr pred_get_eqdef(node_ptr pred) { return car(pred); }
node_ptr pred_get_name(node_ptr pred) { return car(car(pred)); }
node_ptr pred_get_expr(node_ptr pred) { return cdr(car(pred)); }
int pred_get_time(node_ptr pred) { return node_get_int(cdr(pred)); }

namespace {

// Depth-first search that stops at the first match. The kind is compared before the leaf test, so
// a leaf of the wanted kind, or the root itself, counts as found.
bool contains_kind(node_ptr e, int kind) {
  if (e == Nil) return false;
  const int k = node_get_type(e);
  if (k == kind) return true;
  if (k == ATOM || node_is_leaf(e)) return false;
  // Only the left child of a BIT node is followed; its right field is not treated as an
  // expression.
  if (k == BIT) return contains_kind(car(e), kind);
  return contains_kind(car(e), kind) || contains_kind(cdr(e), kind);
}

// Every predicate of the model: of its sections and of its assignments.
Set_t extract_predicates(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  teld::Owned<MasterCompilePredicateNormaliser_destroy> pn(MasterCompilePredicateNormaliser_create(st));
  Set_t preds = Set_MakeEmpty();
  // The lambda takes the set by reference and passes its address on, so predicates from successive
  // calls gather in one set. Nil sections are skipped.
  auto add = [&](node_ptr e) {
    if (e == Nil) return;
    MasterCompilePredicateNormaliser_get_predicates_only(
        pn.get(), &preds, MasterCompilePredicateNormaliser_normalise_expr(pn.get(), e, true));
  };
  for (node_ptr e : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh),
                     FlatHierarchy_get_input(fh), FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)}) {
    add(e);
  }
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers != nullptr) {
    for (const std::string& name : *layers) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer == nullptr) continue;
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
        // A variable may be assigned under three keys: its current value, its initial value and
        // its next value.
        for (node_ptr key : {v, NodeMgr_find_node(nodes, SMALLINIT, v, Nil), NodeMgr_find_node(nodes, NEXT, v, Nil)}) {
          node_ptr rhs = FlatHierarchy_lookup_assign(fh, key);
          // The right side is wrapped together with its key before normalising, so the predicates
          // found relate the assigned variable to what it depends on. From next(x) := y alone, the
          // link between x and y would be lost if just y were added.
          if (rhs != Nil) add(MasterNormalizer_normalize_node(normalizer, NodeMgr_find_node(nodes, EQDEF, key, rhs)));
        }
      }
    }
  }
  // The caller owns this set and releases it.
  return preds;
}

// The conjunction with its assignments replaced by TRUE.
node_ptr without_assignments(ExprMgr_ptr em, node_ptr e) {
  // Nil stays Nil, so an absent section remains absent. The walk goes through conjunctions alone:
  // (init(x) := 0) & (y = 1) turns into the conjunction of TRUE and y = 1, while a node of any
  // other kind is returned whole.
  if (e == Nil) return Nil;
  if (node_get_type(e) == EQDEF) return ExprMgr_true(em);
  if (node_get_type(e) == AND) return ExprMgr_and(em, without_assignments(em, car(e)), without_assignments(em, cdr(e)));
  return e;
}

// The lead and trail let one loop serve both the indented report and a VAR section; an empty lead
// with a trail of ";\n" gives lines such as x : boolean;
void write_vars(std::FILE* out, MasterPrinter_ptr printer, SymbTable_ptr st, Set_t vars, const char* lead,
                const char* trail) {
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    std::fprintf(out, "%s", lead);
    print_node(printer, out, v);
    std::fprintf(out, " : ");
    SymbType_print(SymbTable_get_var_type(st, v), printer, out);
    std::fprintf(out, "%s", trail);
  }
}

// "<prefix>_<n>.duz" staged in batch after the announcement on out; null
// after the error message (which names what is cancelled and why).
std::FILE* open_cluster_file(StreamMgr_ptr streams, std::FILE* out, teld::OutputBatch& batch, const char* prefix, int n,
                             const char* what, const char* cancelled) {
  // Names have no length limit: any prefix and number fit.
  const std::string name = std::string(prefix) + "_" + std::to_string(n) + ".duz";
  // The announcement goes out before the open, so it also appears for a file that then fails to
  // open.
  std::fprintf(out, "---- Printing %s for Cluster %d on file \"%s\"\n", what, n, name.c_str());
  teld::OutputOpen why;
  std::FILE* file = batch.open(name.c_str(), teld::OutputMode::kReplace, {}, &why);
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", name.c_str(), why.error.c_str());
    StreamMgr_print_error(streams, "Error: unable to open file '%s'.\n%s output is cancelled\n", name.c_str(),
                          cancelled);
  }
  // The stream belongs to the batch; callers write to it and then commit the batch instead of
  // closing it.
  return file;
}

// Moves the batch's files into place; false after naming the one that
// could not be written.
bool commit_cluster_files(StreamMgr_ptr streams, teld::OutputBatch& batch) {
  if (batch.commit()) return true;
  StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", batch.failed_target().c_str(),
                        batch.failure().c_str());
  return false;
}

}  // namespace

bool expr_contains_next(node_ptr e) { return contains_kind(e, NEXT); }
bool expr_contains_init(node_ptr e) { return contains_kind(e, SMALLINIT); }

// Builds the clusters by merging: variables that occur in one predicate end up together, and so do
// those linked through a chain of predicates. Take x = y, then z = 1, then y = z: the first gives
// {x, y}, the second {z}, and the third, meeting y first, folds {x, y} into the set of z, leaving
// {x, y, z}. A predicate without variables adds no cluster.
Set_t Simp_Abs_compute_clusters(FlatHierarchy_ptr fh) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  Set_t preds = extract_predicates(st, fh);
  Set_t clusters = Set_MakeEmpty();
  // A variable to the cluster that holds it; merging moves every member of
  // the smaller-numbered side into the other, so each variable is in one.
  std::map<node_ptr, Set_t> of;
  Set_Iterator_t it;
  SET_FOREACH(preds, it) {
    Set_t deps = Formula_GetDependencies(st, static_cast<node_ptr>(Set_GetMember(preds, it)), Nil);
    Set_t current = nullptr;
    Set_Iterator_t d;
    SET_FOREACH(deps, d) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, d));
      auto found = of.find(v);
      // The first variable of a predicate picks the cluster that the remaining ones are joined to,
      // starting a new one if it has none yet.
      if (current == nullptr) {
        if (found == of.end()) {
          current = Set_MakeSingleton(v);
          of[v] = current;
          clusters = Set_AddMember(clusters, current);
        } else {
          current = found->second;
        }
      } else if (found == of.end()) {
        current = Set_AddMember(current, v);
        of[v] = current;
      } else if (found->second != current) {
        // The cluster gathered so far is folded into the one already holding v, whatever their
        // sizes.
        Set_t other = found->second;
        Set_Iterator_t m;
        SET_FOREACH(current, m) {
          node_ptr w = static_cast<node_ptr>(Set_GetMember(current, m));
          other = Set_AddMember(other, w);
        }
        // Every member must point at the merged set before the old one is released, or a later
        // predicate would look up a freed cluster.
        SET_FOREACH(other, m) of[static_cast<node_ptr>(Set_GetMember(other, m))] = other;
        clusters = Set_RemoveMember(clusters, current);
        Set_ReleaseSet(current);
        current = other;
      }
    }
    Set_ReleaseSet(deps);
  }
  Set_ReleaseSet(preds);
  // The surviving clusters are not released here; they pass to the caller inside the returned set.
  return clusters;
}

Set_t Simp_Abs_get_clusters_and_predicates(MarvoEnv_ptr env, FlatHierarchy_ptr fh) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The extractor owns the clusters and predicates it hands out and goes away on return, so both
  // are copied below.
  teld::Owned<MasterCompilePredicateExtractor_destroy> pe(MasterCompilePredicateExtractor_create(st, true));
  MasterCompilePredicateExtractor_compute_preds_from_hierarchy(pe.get(), fh);
  Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(pe.get());
  Set_t out = Set_MakeEmpty();
  Set_Iterator_t it;
  SET_FOREACH(clusters, it) {
    Set_t c = static_cast<Set_t>(Set_GetMember(clusters, it));
    Set_t preds = MasterCompilePredicateExtractor_get_preds_of_a_cluster(pe.get(), c);
    // Each element is a pair whose halves are sets cast to node pointers: the cluster on the left
    // and its predicates on the right. They have to be cast back to Set_t and must not be walked
    // or printed as expressions.
    out = Set_AddMember(
        out, NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(Set_Copy(c)), reinterpret_cast<node_ptr>(Set_Copy(preds))));
  }
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(MarvoEnv_get_logger(env), "\nNEW predicate computation is done:\n  computation %d preds,  %d cluster\n",
               Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(pe.get())),
               Set_GiveCardinality(clusters));
  }
  return out;
}

FlatHierarchy_ptr Simp_Abs_ComputeClusterFlatHierarchy(SymbTable_ptr st, FsmBuilder_ptr builder, FlatHierarchy_ptr fh,
                                                       Set_t cluster) {
  (void)st;
  MarvoEnv_ptr env = FlatHierarchy_get_environment(fh);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The builder restricts the model to the cluster. The hierarchy h is borrowed from this machine,
  // so it can be read only while the guard lives; out is a separate hierarchy built from its
  // parts.
  teld::Owned<SexpFsm_destroy> fsm(FsmBuilder_create_scalar_sexp_fsm(builder, fh, cluster));
  FlatHierarchy_ptr h = SexpFsm_get_hierarchy(fsm.get());
  SymbTable_ptr hst = FlatHierarchy_get_symb_table(h);
  // Assignments are taken out of these sections because those of the cluster's variables are
  // inserted one by one further down; left in, they would appear twice.
  FlatHierarchy_ptr out = FlatHierarchy_create_from_members_timed(
      hst, without_assignments(em, FlatHierarchy_get_init(h)), without_assignments(em, FlatHierarchy_get_invar(h)),
      without_assignments(em, FlatHierarchy_get_trans(h)), without_assignments(em, FlatHierarchy_get_urgent(h)),
      FlatHierarchy_get_input(h), FlatHierarchy_get_justice(h), FlatHierarchy_get_compassion(h));
  // Variables are collected from the sections before stripping, so one that occurs only inside an
  // assignment is still added to the result.
  for (node_ptr e : {FlatHierarchy_get_init(h), FlatHierarchy_get_trans(h), FlatHierarchy_get_invar(h),
                     FlatHierarchy_get_input(h), FlatHierarchy_get_justice(h), FlatHierarchy_get_compassion(h)}) {
    if (e == Nil) continue;
    Set_t deps = Formula_GetDependencies(hst, e, Nil);
    Set_Iterator_t it;
    SET_FOREACH(deps, it) FlatHierarchy_add_var(out, static_cast<node_ptr>(Set_GetMember(deps, it)));
    Set_ReleaseSet(deps);
  }
  Set_Iterator_t it;
  SET_FOREACH(cluster, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(cluster, it));
    node_ptr invar = FlatHierarchy_lookup_assign(h, v);
    // A variable with an assignment to its current value is done at this point; its initial and
    // next assignments are not looked up.
    if (invar != Nil) {
      FlatHierarchy_insert_assign(out, v, invar);
      continue;
    }
    for (node_ptr key : {NodeMgr_find_node(nodes, SMALLINIT, v, Nil), NodeMgr_find_node(nodes, NEXT, v, Nil)}) {
      node_ptr rhs = FlatHierarchy_lookup_assign(h, key);
      if (rhs != Nil) FlatHierarchy_insert_assign(out, key, rhs);
    }
  }
  return out;
}

void Simp_Abs_compute_clusters_and_write(MarvoEnv_ptr env, SymbTable_ptr st, FsmBuilder_ptr builder,
                                         FlatHierarchy_ptr fh, std::FILE* out, bool print_preds, Set_t cluster_indices,
                                         Set_t var_filter, const char* model_prefix, bool abstract, bool aggressive,
                                         const char* map_prefix, const char* cegar_prefix) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // A null stream selects the program's standard output stream.
  if (out == nullptr) out = StreamMgr_get_output_stream(streams);
  teld::Owned<MasterCompilePredicateExtractor_destroy> pe(MasterCompilePredicateExtractor_create(st, true));
  // The three readings bracket two steps: t1 - t0 is the time for the predicates and t2 - t1 the
  // time for fetching the clusters.
  const double t0 = teld::cpu_seconds();
  MasterCompilePredicateExtractor_compute_preds_from_hierarchy(pe.get(), fh);
  const double t1 = teld::cpu_seconds();
  Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(pe.get());
  const double t2 = teld::cpu_seconds();
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 1)) {
    Logger_log(MarvoEnv_get_logger(env),
               "\nPredicateExtractor compute done:\n  %d preds (done in %.2f sec), %d cluster (done in %.2f sec)\n",
               Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(pe.get())), t1 - t0,
               Set_GiveCardinality(clusters), t2 - t1);
  }
  std::fprintf(out, "------------ Predicate Clustering Information ------------\n");
  int n = -1;
  Set_Iterator_t it;
  SET_FOREACH(clusters, it) {
    // Counting comes before the filters, so a number is the cluster's position in the whole set
    // and does not shift with the selection. Asking for index 2 alone still prints Cluster 2 and
    // writes files ending in _2.
    ++n;
    Set_t c = static_cast<Set_t>(Set_GetMember(clusters, it));
    // A null filter lets everything through. If both are given, a cluster needs its index listed
    // and at least one variable in common with var_filter.
    if (cluster_indices != nullptr && !Set_IsMember(cluster_indices, NODE_FROM_INT(n))) continue;
    if (var_filter != nullptr && !Set_Intersects(var_filter, c)) continue;
    std::fprintf(out, "\n--------------------------------------------------\n---- Cluster %d \n \t [\n", n);
    write_vars(out, printer, st, c, " \t   ", "\n");
    std::fprintf(out, " \t ]\n");
    if (print_preds) {
      std::fprintf(out, " \t Predicates for Cluster %d\n \t (\n", n);
      Set_t preds = MasterCompilePredicateExtractor_get_preds_of_a_cluster(pe.get(), c);
      Set_Iterator_t p;
      SET_FOREACH(preds, p) {
        std::fprintf(out, " \t   ");
        print_node(printer, out, static_cast<node_ptr>(Set_GetMember(preds, p)));
        std::fprintf(out, "\n");
      }
      std::fprintf(out, " \t )\n\n");
    }
    if (model_prefix != nullptr) {
      // The model and its map are moved into place together, when whole.
      teld::OutputBatch batch;
      std::FILE* file = open_cluster_file(streams, out, batch, model_prefix, n, "FSM DUZ model", "FSM SVM model");
      // A model that cannot be opened ends the loop over the clusters, but the closing rule of the
      // report is still printed.
      if (file == nullptr) break;
      FlatHierarchy_ptr model = Simp_Abs_ComputeClusterFlatHierarchy(st, builder, fh, c);
      SymbTable_ptr model_st = st;
      // Asking for the aggressive form is enough to turn abstraction on, even if abstract is
      // false.
      if (abstract || aggressive) {
        std::FILE* map = nullptr;
        if (map_prefix != nullptr) {
          const std::string map_name = std::string(map_prefix) + "_" + std::to_string(n) + ".map";
          teld::OutputOpen why;
          map = batch.open(map_name.c_str(), teld::OutputMode::kReplace, {}, &why);
          // Losing the map is not fatal: map stays null, which makes the abstraction skip writing
          // it, and the model itself is still produced.
          if (map == nullptr) {
            StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", map_name.c_str(),
                                  why.error.c_str());
            StreamMgr_print_error(streams,
                                  "Warning: unable to open file '%s'.\nThe boolean abstraction map will not be "
                                  "produced.\n",
                                  map_name.c_str());
          }
        }
        // The restricted model is just the input of the abstraction, which works on its own copy,
        // so it is destroyed at the end of this block.
        teld::Owned<FlatHierarchy_destroy> cluster_model(model);
        FlatHierarchy_ptr abstracted = Simp_Abs_boolean_abstract(env, model, c, aggressive, map);
        model = abstracted;
        // The abstracted model comes with its own symbol table, holding the fresh variables. The
        // writer needs that table to declare them.
        model_st = FlatHierarchy_get_symb_table(abstracted);
      }
      std::vector<const char*> layers;
      const std::vector<std::string>* names = SymbTable_get_class_layer_names(model_st, nullptr);
      if (names != nullptr) {
        // These pointers refer to strings held by the names list of model_st, so the table must
        // outlive the write.
        for (const std::string& l : *names) layers.push_back(l.c_str());
      }
      // The writer takes a plain array, and the null entry marks its end.
      layers.push_back(nullptr);
      Compile_WriteRestrictedFlattenModel(env, file, model_st, layers.data(), "MODULE main", model, false);
      FlatHierarchy_destroy(model);
      // The table is destroyed only if abstraction made a new one; otherwise it is the caller's.
      if (model_st != st) SymbTable_destroy(model_st);
      if (!commit_cluster_files(streams, batch)) break;
    }
    if (cegar_prefix != nullptr) {
      teld::OutputBatch batch;
      std::FILE* file = open_cluster_file(streams, out, batch, cegar_prefix, n, "CEGAR test model", "Cegar Test Model");
      if (file == nullptr) break;
      std::fprintf(file, "MODULE main\nVAR\n");
      write_vars(file, printer, st, c, "", ";\n");
      std::fprintf(file, "\n");
      // The predicates over the cluster alone.
      Set_t preds = extract_predicates(st, fh);
      TypeChecker_ptr tc = SymbTable_get_type_checker(st);
      Set_Iterator_t p;
      SET_FOREACH(preds, p) {
        node_ptr e = static_cast<node_ptr>(Set_GetMember(preds, p));
        SymbType_ptr type = nullptr;
        // An error raised while checking is caught here, so one bad predicate does not unwind out
        // of this function.
        if (!ErrorMgr_protect(errmgr, [&] {
              Compile_check_next(st, e, Nil, true);
              type = TypeChecker_get_expression_type(tc, e, Nil);
            })) {
          break;
        }
        if (type == nullptr || !SymbType_is_boolean(type)) {
          // A predicate whose type is already the error type gets no second message.
          if (type == nullptr || !SymbType_is_error(type)) {
            StreamMgr_nprint_error(streams, printer, "Error: found non boolean predicate\n%N\n", e);
          }
          break;
        }
        // Just predicates over current values are listed. For the cluster {x, y}, x = y passes,
        // whereas next(x) = y is left out.
        if (expr_contains_next(e) || expr_contains_init(e)) continue;
        Set_t deps = Formula_GetDependencies(st, e, Nil);
        // All the variables of the predicate must lie in the cluster; sharing some of them is not
        // enough.
        const bool inside = Set_Contains(c, deps);
        Set_ReleaseSet(deps);
        if (!inside) continue;
        std::fprintf(file, "PRED (");
        print_node(printer, file, e);
        std::fprintf(file, ");\n");
      }
      Set_ReleaseSet(preds);
      std::fprintf(file, "\nINVARSPEC TRUE;\n");
      if (!commit_cluster_files(streams, batch)) break;
    }
  }
  std::fprintf(out, "--------------------------------------------------\n");
  std::fflush(out);
}
