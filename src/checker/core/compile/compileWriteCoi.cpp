// The cone-of-influence writers: for properties of the property database,
// the variables of their cone as a listing, or a model restricted to the
// cone with those properties, one per group of properties sharing a cone.
#include <string>
#include <vector>

#include "kit/OutputFile.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Writes, for properties of the database, either the variables of their cone or a model cut down
// to that cone. Compile_write_properties_coi goes through the groups of properties that share a
// cone and sends each to Compile_write_coi_prop for a listing or to Compile_write_coi_prop_fsm for
// a model. Compile_write_global_coi_fsm instead merges the cones of all chosen properties into a
// single model. The model path builds a machine over the cone, copies its constraints and
// assignments into a new hierarchy, adds the properties and hands the result to the flat model
// writer. A property type without a section keyword maps to 0, and this is checked before any
// model text is written.
int property_kind(PropType type) {
  switch (type) {
    case Prop_Ctl:
      return SPEC;
    case Prop_Ltl:
      return LTLSPEC;
    case Prop_Psl:
      return PSLSPEC;
    case Prop_Invar:
      return INVARSPEC;
    case Prop_Compute:
      return COMPUTE;
    default:
      return 0;
  }
}

bool has_urgent(FlatHierarchy_ptr fh) {
  // Nil and the constant FALSE both count as having no urgent constraint.
  node_ptr urgent = FlatHierarchy_get_urgent(fh);
  return urgent != Nil && node_get_type(urgent) != FALSE;
}

}  // namespace

// Replaces each assignment (EQDEF) along the top-level conjunction by true. The caller enters the
// assignments into the new hierarchy separately, so leaving them in the constraints would state
// them twice. Only AND nodes are descended into: AND(x := 1, AND(p, Nil)) is rebuilt from true, p
// and true, while an EQDEF below another operator stays.
node_ptr Compile_remove_assignments(MarvoEnv_ptr env, node_ptr expr) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (expr == Nil) return ExprMgr_true(em);
  switch (node_get_type(expr)) {
    case AND:
      return ExprMgr_and(em, Compile_remove_assignments(env, car(expr)), Compile_remove_assignments(env, cdr(expr)));
    case EQDEF:
      return ExprMgr_true(em);
    default:
      return expr;
  }
}

// Prints the properties and then the variables of their cone in braces, separated by commas. For
// one property p the text runs "Property p has COI:"-like on the singular branch; for p and q it
// is a numbered list, 1) and 2), followed by "share COI:".
void Compile_write_coi_prop(MarvoEnv_ptr env, Set_t cone, Set_t props, OStream_ptr out) {
  const int method = get_prop_print_method(MarvoEnv_get_opts_handler(env));
  const bool one = Set_GiveCardinality(props) < 2;
  OStream_printf(out, "Propert%s", one ? "y " : "ies\n");
  int k = 1;
  for (Set_Iterator_t it = Set_GetFirstIter(props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Prop_ptr p = PROP(Set_GetMember(props, it));
    if (one) {
      Prop_print(p, out, method);
      break;
    }
    OStream_printf(out, "\t%d) ", k++);
    Prop_print(p, out, method);
    OStream_printf(out, "\n");
  }
  OStream_printf(out, "%s COI:\n", one ? "has" : "share");
  OStream_printf(out, "   {\n   ");
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  bool first = true;
  for (Set_Iterator_t it = Set_GetFirstIter(cone); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    if (!first) OStream_printf(out, ",\n   ");
    first = false;
    // sprint_node returns an allocated string, which has to be released once printed.
    char* text = sprint_node(printer, static_cast<node_ptr>(Set_GetMember(cone, it)));
    OStream_printf(out, "%s", text);
    MMfree(text);
  }
  OStream_printf(out, "\n   }");
  OStream_printf(out, "\n");
}

// Writes a model reduced to cone, with props as its only properties. It returns 1, with a message
// and no model text, if the machine has urgent constraints or a property has no section keyword,
// and 0 otherwise.
int Compile_write_coi_prop_fsm(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, Set_t cone, Set_t props,
                               OStream_ptr out) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  // The builder, the machine and the new hierarchy go on every way out.
  struct Owned {
    FsmBuilder_ptr builder = nullptr;
    SexpFsm_ptr fsm = nullptr;
    FlatHierarchy_ptr fh = nullptr;
    ~Owned() {
      // Released in the reverse of the order in which they were made; each test covers a return
      // before that object existed.
      if (fh != nullptr) FlatHierarchy_destroy(fh);
      if (fsm != nullptr) SexpFsm_destroy(fsm);
      if (builder != nullptr) FsmBuilder_destroy(builder);
    }
  } owned;
  owned.builder = FsmBuilder_create(env);
  owned.fsm = FsmBuilder_create_scalar_sexp_fsm(owned.builder, hierarchy, cone);
  // This hierarchy is obtained from the machine and read until the copy is complete, so owned.fsm
  // has to stay alive throughout. It is not released separately.
  FlatHierarchy_ptr h = SexpFsm_get_hierarchy(owned.fsm);
  if (has_urgent(h)) {
    StreamMgr_print_output(streams, "COI of models with URGENT constraints is not supported");
    return 1;
  }
  // Every property must have a section before anything is written.
  for (Set_Iterator_t it = Set_GetFirstIter(props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Prop_ptr p = PROP(Set_GetMember(props, it));
    // Besides refusing such a property early, this check lets the switch further down treat its
    // default case as Prop_Compute, the only type then left.
    if (property_kind(Prop_get_type(p)) == 0) {
      StreamMgr_print_error(streams, "Unhandled property \"");
      Prop_print(p, StreamMgr_get_error_ostream(streams), get_prop_print_method(MarvoEnv_get_opts_handler(env)));
      StreamMgr_print_error(streams, "\"\n");
      return 1;
    }
  }
  // A new hierarchy is filled instead of changing the one in the machine. Input, justice and
  // compassion are passed on unchanged; only init, invar and trans can hold assignments to strip.
  owned.fh = FlatHierarchy_create_from_members(st, Compile_remove_assignments(env, FlatHierarchy_get_init(h)),
                                               Compile_remove_assignments(env, FlatHierarchy_get_invar(h)),
                                               Compile_remove_assignments(env, FlatHierarchy_get_trans(h)),
                                               FlatHierarchy_get_input(h), FlatHierarchy_get_justice(h),
                                               FlatHierarchy_get_compassion(h));
  FlatHierarchy_ptr fh = owned.fh;
  for (Set_Iterator_t it = Set_GetFirstIter(cone); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr x = static_cast<node_ptr>(Set_GetMember(cone, it));
    FlatHierarchy_add_var(fh, x);
    node_ptr plain = FlatHierarchy_lookup_assign(h, x);
    // A variable with a plain assignment needs no look at init or next. Without one, the two are
    // looked up separately, so a variable may bring both, one or neither.
    if (plain != Nil) {
      FlatHierarchy_insert_assign(fh, x, plain);
      continue;
    }
    for (int kind : {int(SMALLINIT), int(NEXT)}) {
      // Assignments are stored under the node init(x) or next(x). NodeMgr_find_node yields the
      // shared node for that shape, which can then serve as the lookup key.
      node_ptr key = NodeMgr_find_node(nodes, kind, x, Nil);
      node_ptr value = FlatHierarchy_lookup_assign(h, key);
      if (value != Nil) FlatHierarchy_insert_assign(fh, key, value);
    }
  }
  // The lists must start as Nil, because the loop below puts each entry in front of what the
  // getter returns.
  FlatHierarchy_set_spec(fh, Nil);
  FlatHierarchy_set_ltlspec(fh, Nil);
  FlatHierarchy_set_pslspec(fh, Nil);
  FlatHierarchy_set_compute(fh, Nil);
  FlatHierarchy_set_invarspec(fh, Nil);
  for (Set_Iterator_t it = Set_GetFirstIter(props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Prop_ptr p = PROP(Set_GetMember(props, it));
    // An entry is a node of the property's kind with the expression on the left and the name on
    // the right. As entries are added at the front, p followed by q ends up as the list q, p.
    node_ptr entry = NodeMgr_find_node(nodes, property_kind(Prop_get_type(p)), Prop_get_expr(p), Prop_get_name(p));
    switch (Prop_get_type(p)) {
      case Prop_Ctl:
        FlatHierarchy_set_spec(fh, NodeMgr_cons(nodes, entry, FlatHierarchy_get_spec(fh)));
        break;
      case Prop_Ltl:
        FlatHierarchy_set_ltlspec(fh, NodeMgr_cons(nodes, entry, FlatHierarchy_get_ltlspec(fh)));
        break;
      case Prop_Psl:
        FlatHierarchy_set_pslspec(fh, NodeMgr_cons(nodes, entry, FlatHierarchy_get_pslspec(fh)));
        break;
      case Prop_Invar:
        FlatHierarchy_set_invarspec(fh, NodeMgr_cons(nodes, entry, FlatHierarchy_get_invarspec(fh)));
        break;
      default:
        FlatHierarchy_set_compute(fh, NodeMgr_cons(nodes, entry, FlatHierarchy_get_compute(fh)));
        break;
    }
  }
  std::vector<const char*> names;
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers != nullptr) {
    for (const std::string& name : *layers) names.push_back(name.c_str());
  }
  // The writer finds the end of the array by this null. The other pointers borrow the symbol
  // table's strings, which must stay in place until the call returns.
  names.push_back(nullptr);
  Compile_WriteRestrictedFlattenModel(env, OStream_get_stream(out), st, names.data(), "MODULE main", fh, true);
  return 0;
}

// Writes one model for the union of the cones of all properties that pass the accessor's tag mask
// and have type prop_type; Prop_NoType accepts every type. If none matches, both sets stay empty
// and are still passed on.
int Compile_write_global_coi_fsm(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type, OStream_ptr out) {
  PropDbAccessor_ptr dba = MarvoEnv_get_prop_db(env);
  ProblemDbAccessor_ptr acc = reinterpret_cast<ProblemDbAccessor_ptr>(dba);
  ProblemDb_ptr db = ProblemDbAccessor_get_db(acc);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  Set_t cone = Set_MakeEmpty();
  Set_t props = Set_MakeEmpty();
  struct Release {
    // Pointers to the variables, not copies of the sets: cone and props are reassigned in the
    // loop, and the final values are the ones to release.
    Set_t* cone;
    Set_t* props;
    ~Release() {
      Set_ReleaseSet(*cone);
      Set_ReleaseSet(*props);
    }
  } release{&cone, &props};
  ProblemDbIter iter;
  for (ProblemDb_iter_begin(db, ProblemDbAccessor_get_tags_mask(acc), &iter); !ProblemDb_iter_is_end(db, &iter);
       ProblemDb_iter_next(db, &iter)) {
    Prop_ptr p = PropDbAccessor_get_prop_at_iter(dba, &iter);
    if (p == nullptr || (prop_type != Prop_NoType && Prop_get_type(p) != prop_type)) continue;
    Set_t c = Prop_compute_cone(p, hierarchy, st);
    cone = Set_Union(cone, c);
    Set_ReleaseSet(c);
    props = Set_AddMember(props, p);
  }
  return Compile_write_coi_prop_fsm(env, hierarchy, cone, props, out);
}

// Handles the cone groups one by one, writing to numbered files or, with no prefix, all to the
// output stream. A group refused by Compile_write_coi_prop_fsm makes the result 1 but the next
// group is still tried; a file that cannot be opened or committed ends the writing.
int Compile_write_properties_coi(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type, bool only_dump_coi,
                                 const char* file_prefix) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  PropDbAccessor_ptr dba = MarvoEnv_get_prop_db(env);
  NodeList_ptr groups = PropDbAccessor_get_coi_grouped_properties(dba, hierarchy);
  int result = 0;
  int written = 0;
  bool stop = false;
  ListIter it;
  NODE_LIST_FOREACH(groups, it) {
    node_ptr pair = static_cast<node_ptr>(NodeList_get_elem_at(groups, it));
    Set_t cone = reinterpret_cast<Set_t>(car(pair));
    Set_t all = reinterpret_cast<Set_t>(cdr(pair));
    // After a stop the loop still runs to its end, because the sets and the pair of each remaining
    // group have to be released.
    if (!stop) {
      Set_t props = Set_MakeEmpty();
      for (Set_Iterator_t s = Set_GetFirstIter(all); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
        Prop_ptr p = PROP(Set_GetMember(all, s));
        if (prop_type == Prop_NoType || Prop_get_type(p) == prop_type) props = Set_AddMember(props, p);
      }
      if (!Set_IsEmpty(props)) {
        OStream_ptr out = StreamMgr_get_output_ostream(streams);
        bool own = false;
        // Each file is written beside its place and moved in whole; one
        // left half-written by an error keeps what was there.
        teld::OutputBatch batch;
        const std::string name =
            file_prefix != nullptr ? std::string(file_prefix).append(".").append(std::to_string(written)) : "";
        if (file_prefix != nullptr) {
          teld::OutputOpen why;
          std::FILE* file = batch.open(name.c_str(), teld::OutputMode::kReplace, {}, &why);
          if (file == nullptr) {
            StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", name.c_str(),
                                  why.error.c_str());
            StreamMgr_print_error(streams, "Cannot open file '%s' for writing\n", name.c_str());
            result = 1;
            stop = true;
          } else {
            out = OStream_create(file);
            own = true;
          }
        }
        if (!stop) {
          ++written;
          if (only_dump_coi) {
            Compile_write_coi_prop(env, cone, props, out);
          } else if (Compile_write_coi_prop_fsm(env, hierarchy, cone, props, out) != 0) {
            result = 1;
          }
          // Buffered text has to reach the file before the stream object goes and the batch
          // commits.
          OStream_flush(out);
          // The batch closes the file.
          if (own) OStream_destroy_safe(out);
          if (own && !batch.commit()) {
            StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", name.c_str(),
                                  batch.failure().c_str());
            result = 1;
            stop = true;
          }
        }
      }
      Set_ReleaseSet(props);
    }
    // Both sets, the pair and the list itself belong to this function once the accessor has
    // returned them.
    Set_ReleaseSet(cone);
    Set_ReleaseSet(all);
    NodeMgr_free_node(node_env_node_mgr(env), pair);
  }
  NodeList_destroy(groups);
  return result;
}
