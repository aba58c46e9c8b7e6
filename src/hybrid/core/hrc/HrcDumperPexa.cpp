// The Pexa writer: the hybrid snippets as text and the walk over a hybrid
// hierarchy.
#include "hybrid/core/hrc/HrcDumperPexa.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/HrcNode_private.h"
#include "checker/core/hrc/hrcDumpWalk.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/compile/TavoxHrcDumper_private.h"
#include "kit/Owned.h"

// Turns a hierarchy of module instances into model text in two halves that meet at numbered
// snippets. The walk checks the properties of the whole tree, then sends each module's sections in
// a fixed order through one shared info record. The dumper object receives each snippet through
// function pointers set at creation, writes the hybrid ones itself and leaves the rest to the
// parent dumper. A table of module names already written lets several instances of a module share
// one text.
struct HrcDumperPexa_TAG {
  // Must stay the first member: the object is cast to the parent dumper, to HrcDumper and to
  // Object, all at the same address.
  TavoxHrcDumperDuz_TAG parent;
};

namespace {

// The stage is a set of bits, so a single call may both open and close a snippet.
bool begins(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_BEGIN) != 0; }
bool ends(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_END) != 0; }

void text(HrcDumper_ptr self, const char* t) { hrc_dumper_write(self, t); }

void expression_line(HrcDumper_ptr self, const char* head, node_ptr e) {
  text(self, head);
  HrcDumper_dump_node(self, e);
  hrc_dumper_nl(self);
}

// Switching on the int value admits the hybrid codes 41 to 45, which are numbers cast to the
// snippet type. Hybrid sections other than SPEC write everything on the begin bit and nothing on
// the end bit.
void hrc_dumper_pexa_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  switch (static_cast<int>(snippet)) {
    case HDS_SPEC:
      if (begins(info)) {
        switch (info->spec_type) {
          case HRC_PROP_LTL:
            text(self, "LTLSPEC");
            break;
          case HRC_PROP_INVAR:
            text(self, "INVARSPEC");
            break;
          case HRC_PROP_HYBRID_LTL:
            text(self, "HRELTLSPEC");
            break;
          default:
            // The walk refuses these before it writes anything.
            hrc_dumper_internal_error(self, "Invalid property type");
        }
        text(self, " ");
        // The name is optional. An LTL property named p starts as "LTLSPEC NAME p := ", an unnamed
        // one as "LTLSPEC ", and the expression in n2 follows in both cases.
        if (info->n1 != Nil) {
          text(self, "NAME ");
          HrcDumper_dump_node(self, info->n1);
          text(self, " := ");
        }
        HrcDumper_dump_node(self, info->n2);
      }
      if (ends(info)) {
        text(self, ";");
        hrc_dumper_nl(self);
        hrc_dumper_nl(self);
      }
      return;
    case HDS_SYNC:
      // The printed constraint ends with its own separator.
      if (begins(info)) {
        HrcDumper_dump_node(self, info->n1);
        hrc_dumper_nl(self);
        hrc_dumper_nl(self);
      }
      return;
    case HDS_EVENT:
      if (begins(info)) {
        text(self, "EVENT ");
        // The declaration keeps its events last first: written in the
        // order they were declared, a model reads back the same.
        node_ptr list = Nil;
        // The event list hangs from the left child of the declaration. Consing each name onto the
        // front reverses it without touching the declaration: stored as c, b, a, it is written
        // "EVENT a, b, c;".
        for (node_ptr l = car(info->n1); l != Nil; l = cdr(l)) {
          list = NodeMgr_cons(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), car(l), list);
        }
        for (node_ptr l = list; l != Nil; l = cdr(l)) {
          HrcDumper_dump_node(self, car(l));
          if (cdr(l) != Nil) text(self, ", ");
        }
        // These cells were made for this call alone, so they are given back once the last name is
        // written.
        free_list(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self)), list);
        text(self, ";");
        hrc_dumper_nl(self);
        hrc_dumper_nl(self);
      }
      return;
    case HDS_FLOW:
      if (begins(info)) expression_line(self, "FLOW ", info->n1);
      return;
    case HDS_EXPLICIT_FLOW:
      if (begins(info)) expression_line(self, "EXPLICIT_FLOW ", info->n1);
      return;
    case HDS_URGENT:
      if (begins(info)) expression_line(self, "URGENT ", info->n1);
      return;
    default:
      tavox_hrc_dumper_duz_dump_snippet(self, snippet, info);
  }
}

void hrc_dumper_pexa_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  // Nil is tested first because it has no node type to read; it goes on to the parent like any
  // other type that is not continuous.
  if (type != Nil && node_get_type(type) == CONTINUOUS) {
    text(self, "continuous");
    return;
  }
  tavox_hrc_dumper_duz_dump_var_type(self, type);
}

void hrc_dumper_pexa_finalize(Object_ptr object, void*) {
  // The parent part is taken down while the memory still exists; MMfree then matches the MMalloc
  // in the create function.
  tavox_hrc_dumper_duz_deinit(reinterpret_cast<TavoxHrcDumperDuz_ptr>(object));
  MMfree(object);
}

// ---- The walk ------------------------------------------------------------------------

using namespace hrc_dump;

void items(Walk& w, Oiter first, HrcDumperSnippet snippet) {
  const Olist_range<node_ptr> items(first);
  for (auto it = items.begin(); it != items.end();) {
    w.info.n1 = *it;
    w.info.n2 = Nil;
    // Advancing before the emit tells whether another element follows: three elements give
    // last_in_list false, false, true. An empty list emits nothing.
    ++it;
    w.info.last_in_list = !(it != items.end());
    emit(w, snippet, HRC_STAGE_BOTH);
  }
}

Olist_ptr list_of(Oiter first) {
  // The new list holds the same elements, and the caller must destroy it.
  Olist_ptr l = Olist_create();
  for (void* e : Olist_range<void*>(first)) Olist_append(l, e);
  return l;
}

// Pexa holds LTL, invariant and hybrid LTL properties only; the others
// are refused before a line is written, so no file is left half done.
void check_properties(MarvoEnv_ptr env, BrelanHrcNode_ptr n) {
  Olist_ptr* l = HRC_NODE(n)->lists;
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  if (!Olist_is_empty(l[HRC_CTL_PROPS])) ErrorMgr_rpterr(errors, "CTL properties are not supported in pexa");
  if (!Olist_is_empty(l[HRC_PSL_PROPS])) ErrorMgr_rpterr(errors, "PSL properties are not supported in pexa");
  if (!Olist_is_empty(l[HRC_COMPUTE_PROPS])) ErrorMgr_rpterr(errors, "COMPUTE properties are not supported in pexa");
  // Descends into each instance without looking for repeated module names, so a refused property
  // at any depth is found.
  Slist_ptr children = HrcNode_get_child_hrc_nodes(HRC_NODE(n));
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
    check_properties(env, BRELAN_HRC_NODE(Siter_element(it)));
  }
}

void dump_module(Walk& w, BrelanHrcNode_ptr bn) {
  HrcNode_ptr n = HRC_NODE(bn);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(w.dumper);
  Olist_ptr* l = n->lists;
  node_ptr name = HrcNode_get_name(n);
  // The root built from a parse tree has no name: it is main.
  if (name == Nil) {
    name = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                             reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), "main")),
                             Nil);
  }
  // Marked before any child is visited, so that a later instance of the same module is skipped.
  insert_assoc(w.written, name, name);
  // One reversed copy serves both the instance declarations and the descent at the end, which
  // keeps the two in the same order. It is released when this call returns, after the whole
  // subtree has been written.
  teld::Owned<Slist_destroy> held(Slist_copy_reversed(n->children));
  Slist_ptr children = held.get();

  w.info.hrcNode = n;
  w.info.n1 = name;
  w.info.lineno = n->lineno;
  emit(w, HDS_MOD, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(w.dumper);
  emit(w, HDS_MOD_NAME, HRC_STAGE_BOTH);
  w.info.list_is_empty = Olist_is_empty(l[HRC_FORMAL_PARAMS]);
  emit(w, HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_BEGIN);
  elements(w, l[HRC_FORMAL_PARAMS], HDS_MOD_FORMAL_PARAM);
  // Set again because the info record is shared with the helpers called in between; the closing
  // snippet must see the same answer as the opening one.
  w.info.list_is_empty = Olist_is_empty(l[HRC_FORMAL_PARAMS]);
  emit(w, HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_END);

  instances(w, children);

  if (BrelanHrcNode_get_event_var(bn) != Nil) {
    // The whole declaration is passed on; the snippet takes the list out of it. A module without
    // events gets no EVENT section.
    w.info.n1 = BrelanHrcNode_get_event_var(bn);
    emit(w, HDS_EVENT, HRC_STAGE_BOTH);
  }

  module_symbols(w, l);

  items(w, BrelanHrcNode_get_sync_exprs_iter(bn), HDS_SYNC);

  // The three kinds of assignment share one section, which counts as empty only when all three
  // lists are.
  const bool no_assigns = Olist_is_empty(l[HRC_INIT_ASSIGNS]) && Olist_is_empty(l[HRC_INVAR_ASSIGNS]) &&
                          Olist_is_empty(l[HRC_NEXT_ASSIGNS]);
  w.info.list_is_empty = no_assigns;
  emit(w, HDS_LIST_ASSIGNS, HRC_STAGE_BEGIN);
  HrcDumper_inc_indent(w.dumper);
  elements(w, l[HRC_INIT_ASSIGNS], HDS_ASSIGN_INIT);
  elements(w, l[HRC_INVAR_ASSIGNS], HDS_ASSIGN_INVAR);
  elements(w, l[HRC_NEXT_ASSIGNS], HDS_ASSIGN_NEXT);
  HrcDumper_dec_indent(w.dumper);
  w.info.list_is_empty = no_assigns;
  emit(w, HDS_LIST_ASSIGNS, HRC_STAGE_END);

  // The hybrid lists count too: a module whose only constraint is a FLOW still has a section that
  // is not empty.
  const bool no_constraints =
      Olist_is_empty(l[HRC_INIT_EXPRS]) && Olist_is_empty(l[HRC_INVAR_EXPRS]) && Olist_is_empty(l[HRC_TRANS_EXPRS]) &&
      Oiter_is_end(BrelanHrcNode_get_flow_exprs_iter(bn)) && Oiter_is_end(BrelanHrcNode_get_urgent_exprs_iter(bn)) &&
      Oiter_is_end(BrelanHrcNode_get_explicit_flow_exprs_iter(bn));
  w.info.list_is_empty = no_constraints;
  emit(w, HDS_LIST_CONSTRAINTS, HRC_STAGE_BEGIN);
  expressions(w, l[HRC_INIT_EXPRS], HDS_CONSTRAINT_INIT);
  expressions(w, l[HRC_INVAR_EXPRS], HDS_CONSTRAINT_INVAR);
  expressions(w, l[HRC_TRANS_EXPRS], HDS_CONSTRAINT_TRANS);
  items(w, BrelanHrcNode_get_flow_exprs_iter(bn), HDS_FLOW);
  items(w, BrelanHrcNode_get_explicit_flow_exprs_iter(bn), HDS_EXPLICIT_FLOW);
  items(w, BrelanHrcNode_get_urgent_exprs_iter(bn), HDS_URGENT);
  w.info.list_is_empty = no_constraints;
  emit(w, HDS_LIST_CONSTRAINTS, HRC_STAGE_END);

  fairness(w, l);

  // The properties helper takes a list where the node offers an iterator. The copy has to outlive
  // both the emptiness test and the writing below.
  teld::Owned<Olist_destroy> hreltl(list_of(BrelanHrcNode_get_hreltl_properties_iter(bn)));
  const bool no_specs =
      Olist_is_empty(l[HRC_LTL_PROPS]) && Olist_is_empty(l[HRC_INVAR_PROPS]) && Olist_is_empty(hreltl.get());
  w.info.list_is_empty = no_specs;
  emit(w, HDS_LIST_SPECS, HRC_STAGE_BEGIN);
  properties(w, l[HRC_LTL_PROPS], HRC_PROP_LTL);
  properties(w, l[HRC_INVAR_PROPS], HRC_PROP_INVAR);
  properties(w, hreltl.get(), HRC_PROP_HYBRID_LTL);
  w.info.list_is_empty = no_specs;
  emit(w, HDS_LIST_SPECS, HRC_STAGE_END);

  // The sections above have overwritten the shared record, n1 for example with each flow, so the
  // module's own values are put back for its closing snippet.
  w.info.hrcNode = n;
  w.info.n1 = name;
  w.info.lineno = n->lineno;
  HrcDumper_dec_indent(w.dumper);
  emit(w, HDS_MOD, HRC_STAGE_END);

  // Children come after the module is closed, so module texts follow one another and never nest.
  // If main has instances a and b of module P, the first one reached writes P and the other finds
  // the name in the table.
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
    auto* child = BRELAN_HRC_NODE(Siter_element(it));
    if (find_assoc(w.written, HrcNode_get_name(HRC_NODE(child))) == nullptr) dump_module(w, child);
  }
}

}  // namespace

HrcDumperPexa_ptr HrcDumperPexa_create(MarvoEnv_ptr env, std::FILE* file) {
  // MMalloc runs no constructor, so a field added to the struct must be set here.
  auto* self = static_cast<HrcDumperPexa_ptr>(MMalloc(sizeof(HrcDumperPexa_TAG)));
  tavox_hrc_dumper_duz_init(reinterpret_cast<TavoxHrcDumperDuz_ptr>(self), env, file);
  HrcDumper_ptr base = HRC_DUMPER(self);
  // The overrides go in after the parent's initialisation, so that they are the ones left in
  // place.
  OBJECT(self)->finalize = hrc_dumper_pexa_finalize;
  base->dump_snippet = hrc_dumper_pexa_dump_snippet;
  base->dump_var_type = hrc_dumper_pexa_dump_var_type;
  return self;
}

void HrcDumperPexa_destroy(HrcDumperPexa_ptr self) { HrcDumper_destroy(HRC_DUMPER(self)); }

void BrelanHrc_DumpModel(BrelanHrcNode_ptr root, HrcDumper_ptr dumper) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(dumper);
  // Runs ahead of the first emit, which is what keeps a refused model from leaving partial output.
  if (root != nullptr) check_properties(env, root);
  Walk w{dumper, {}, new_assoc()};
  teld::Owned<free_assoc> release(w.written);
  w.info.hrcNode = HRC_NODE(root);
  emit(w, HDS_HRC_TOP, HRC_STAGE_BEGIN);
  // A null root is accepted: the top and module list snippets are still sent, with the list marked
  // empty.
  w.info.list_is_empty = root == nullptr;
  emit(w, HDS_LIST_MODS, HRC_STAGE_BEGIN);
  if (root != nullptr) dump_module(w, root);
  w.info.list_is_empty = root == nullptr;
  emit(w, HDS_LIST_MODS, HRC_STAGE_END);

  compiler_info(w);
  emit(w, HDS_HRC_TOP, HRC_STAGE_END);
}
