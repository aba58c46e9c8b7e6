// The property database: adding type-checked properties, look-ups, lists
// in tabular and XML form, ordering by cone of influence and verification.
#include "checker/core/prob/prop/PropDb.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prob/prop/PropDb_private.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Owned.h"

// The namespace of the XML list and the folder of its schema.
#define PROP_DB_XML_NAMESPACE "urn:teld:schema"
// Ends in a slash because the list header appends the schema's file name directly to it.
#define PROP_DB_XML_SCHEMA_FOLDER "urn:teld:schema/"

namespace {

// An accessor keeps no environment pointer of its own in this code. It is read back through the
// object base, so the accessor must have been initialised first.
MarvoEnv_ptr pdba_env(PropDbAccessor_ptr self) { return ENV_OBJ_GET_ENV(self); }
ProblemDb_ptr pdba_db(PropDbAccessor_ptr self) { return ProblemDbAccessor_get_db(PROBLEM_DB_ACCESSOR(self)); }
// The mask selects the problems in the shared database that count as properties. Every loop here
// starts its iterator with it, and PropDbAccessor_add tags new entries with it, so the two must
// agree for an added property to be found again.
int64_t pdba_mask(PropDbAccessor_ptr self) { return ProblemDbAccessor_get_tags_mask(PROBLEM_DB_ACCESSOR(self)); }

// Installed as the finalizer by prop_db_accessor_init and reached through Object_destroy. The base
// part is taken down while the memory still exists, and only then is the block freed.
void pdba_finalize(Object_ptr object, void*) {
  prop_db_accessor_deinit(PROP_DB_ACCESSOR(object));
  MMfree(object);
}

// Calls fn on every visible property in index order.
template <typename Fn>
void pdba_for_each(PropDbAccessor_ptr self, Fn&& fn) {
  // The database and the mask are read once, before the loop. The callback gets a borrowed pointer
  // and cannot stop the walk early, which is why the look-ups that end at a first match write out
  // their own loops.
  ProblemDb_ptr db = pdba_db(self);
  ProblemDbIter iter;
  for (ProblemDb_iter_begin(db, pdba_mask(self), &iter); !ProblemDb_iter_is_end(db, &iter);
       ProblemDb_iter_next(db, &iter)) {
    fn(PROP(ProblemDb_iter_get_problem(db, &iter)));
  }
}

// Next operators of the property's formula, core form with bounded
// operators kept, in its context.
void pdba_check_next(SymbTable_ptr st, Prop_ptr prop, bool one_next_allowed, bool input_next_too) {
  // Bounded LTL operators stay as written, so the check sees the next operators of the user's
  // formula and not those that rewriting the bounds would introduce.
  node_ptr expr = Prop_get_expr_core_keep_ltl_bop(prop);
  node_ptr context = Nil;
  // A formula with a context is a CONTEXT node with the context on the left and the body on the
  // right. The checks take the two apart, so the node is split here; a formula without one is
  // checked with a Nil context.
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    context = car(expr);
    expr = cdr(expr);
  }
  Compile_check_next(st, expr, context, one_next_allowed);
  if (input_next_too) Compile_check_input_next(st, expr, context);
}

// Reports an error when the formula depends on an input variable. The index serves only the log
// message, since the property is not yet in the database and does not carry its final index.
void pdba_check_input_vars(SymbTable_ptr st, Prop_ptr prop, int index) {
  MarvoEnv_ptr env = Prop_get_env(prop);
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 5)) {
    Logger_log(MarvoEnv_get_logger(env), "Checking %s property (index %d) for input variables. \n",
               Prop_get_type_as_string(prop), index);
  }
  Set_t deps = Formula_GetDependencies(st, Prop_get_expr(prop), Nil);
  const bool has_input = SymbTable_list_contains_input_var(st, Set_Set2List(deps));
  // The set is released before the report, because reporting may leave through the error manager
  // and never come back to this function. Only the boolean is needed from here on.
  Set_ReleaseSet(deps);
  if (has_input) ErrorMgr_error_property_contains_input_vars(MarvoEnv_get_error_mgr(env), prop);
}

// The type check of a new property; false with the report.
bool pdba_type_check(SymbTable_ptr st, Prop_ptr prop) {
  // Success prints nothing. On failure the property is printed by the method the user's options
  // select, and the caller must give up adding it; destroying it is also left to the caller.
  if (TypeChecker_check_property(SymbTable_get_type_checker(st), prop)) return true;
  MarvoEnv_ptr env = Prop_get_env(prop);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "ERROR: Property \"");
  Prop_print(prop, StreamMgr_get_error_ostream(streams), get_prop_print_method(MarvoEnv_get_opts_handler(env)));
  // The backspace moves a terminal's cursor back one place, so the closing quote lands on the last
  // character that Prop_print wrote.
  StreamMgr_print_error(streams, "\b\" is not correct or not well typed.\n");
  return false;
}

// The formula of text (a PSL context flattened into a path), or null with
// the messages of the parse.
node_ptr pdba_parse(MarvoEnv_ptr env, const char* text, PropType type) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Prop_NoType and Prop_CompId are singled out before the range test, which would reject them as
  // well, so that each gets a message of its own. Names are not formulas and go through
  // PropDbAccessor_prop_parse_name.
  if (type == Prop_NoType) {
    StreamMgr_print_error(streams, "Required to parse a property of unknonw type.\n");
    return Nil;
  }
  if (type == Prop_CompId) {
    StreamMgr_print_error(streams,
                          "Required to parse a property of Prop_CompId. Use PropDbAccessor_prop_parse_name instead\n");
    return Nil;
  }
  // Relies on the enumerators being consecutive: 102 (Prop_Ctl) to 106 (Prop_Compute) pass, and a
  // value such as 200 is refused. A new kind must be placed inside that range to be parsed here.
  if (type < Prop_Ctl || type > Prop_Compute) {
    StreamMgr_print_error(streams, "Required to parse a property of unsupported type.\n");
    return Nil;
  }
  // The parsers take a command-style argument vector whose slot 0 is the command's name. It is
  // left null, and the text sits in slot 1, hence the count of 2.
  const char* argv[2] = {nullptr, text};
  node_ptr tree = Nil;
  if (type == Prop_Psl) {
    if (Parser_read_psl_from_string(env, 2, argv, &tree) != 0 || tree == Nil) {
      StreamMgr_print_error(streams, "Parsing error: expected an \"%s\" expression.\n", PropType_to_string(type));
      return Nil;
    }
    // Without a context the PSL tree is used as parsed. Otherwise its context is rebuilt through
    // concat_contexts from the top level, and the body is wrapped again under the resulting path.
    if (node_get_type(tree) != CONTEXT) return tree;
    node_ptr context = CompileFlatten_concat_contexts(env, Nil, car(tree));
    return PslNode_convert_to_node_ptr(PslNode_new_context(node_env_node_mgr(env), context, cdr(tree)));
  }
  if (Parser_ReadCmdFromString(env, 2, argv, PropType_to_parsing_string(type), ";\n", &tree) != 0 || tree == Nil) {
    StreamMgr_print_error(streams, "Parsing error: expected an \"%s\" expression.\n", PropType_to_string(type));
    return Nil;
  }
  // Unlike the PSL parser, this one returns the formula under a top node, so the left child is
  // handed on.
  return car(tree);
}

// Releases what is left of a list of (property . cone) cells.
struct OrderedCells {
  NodeMgr_ptr nodes;
  NodeList_ptr list;
  ~OrderedCells() {
    if (list == nullptr) return;
    for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto cell = static_cast<node_ptr>(NodeList_get_elem_at(list, it));
      Set_ReleaseSet(reinterpret_cast<Set_t>(cdr(cell)));
      NodeMgr_free_node(nodes, cell);
    }
    NodeList_destroy(list);
  }
};

}  // namespace

// ---- Life cycle -------------------------------------------------------------------------

void prop_db_accessor_init(PropDbAccessor_ptr self, ProblemDb_ptr db, int64_t mask) {
  // The base is initialised first and the fields set after it, so the finalizer installed here
  // replaces the base's. A derived accessor must likewise call this function before it stores its
  // own finalizer or operations.
  problem_db_accessor_init(PROBLEM_DB_ACCESSOR(self), db, mask);
  OBJECT(self)->finalize = pdba_finalize;
  self->print_fmt = PROP_PRINT_FMT_TABULAR;
  self->prop_create_and_add = prop_db_accessor_prop_create_and_add;
  self->verify_all = prop_db_accessor_verify_all;
}

void prop_db_accessor_deinit(PropDbAccessor_ptr self) { problem_db_accessor_deinit(PROBLEM_DB_ACCESSOR(self)); }

// The mask comes from the database's tags registered under PROP_DB_TAGS_NAME, so accessors created
// on the same database see the same properties.
PropDbAccessor_ptr PropDbAccessor_create(ProblemDb_ptr db) {
  auto* self = static_cast<PropDbAccessor_ptr>(MMalloc(sizeof(PropDbAccessor_TAG)));
  prop_db_accessor_init(self, db, ProblemDb_get_tags(db, PROP_DB_TAGS_NAME));
  return self;
}

void PropDbAccessor_destroy(PropDbAccessor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Adding -----------------------------------------------------------------------------

int PropDbAccessor_add(PropDbAccessor_ptr self, Prop_ptr prop) {
  const int index = ProblemDbAccessor_add(PROBLEM_DB_ACCESSOR(self), PROBLEM(prop));
  // Partial properties arrive with index -1 and take the one the database assigned. A property
  // that already carries another index keeps it, while the return value is still the database's
  // index.
  if (Prop_get_index(prop) == -1) Prop_set_index(prop, index);
  // Until the tags are set, the loops that filter by the mask do not visit the new entry.
  ProblemDb_set_problem_tags(pdba_db(self), PROBLEM(prop), pdba_mask(self));
  return index;
}

// Dispatches through the accessor's function pointer, so a derived accessor can replace how
// properties are checked and built. Parsing and filling both come through here and pick up such a
// replacement.
int PropDbAccessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr formula, PropType type) {
  return self->prop_create_and_add(self, st, formula, type);
}

// Builds a partial property, runs the checks of its kind and adds it. Returns the database index,
// or -1 when the type check fails, in which case the database is left as it was.
int prop_db_accessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr formula, PropType type) {
  MarvoEnv_ptr env = pdba_env(self);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // The index the property is expected to get, taken from the current size for use in messages
  // before the property is added: with three problems stored it is 3. The returned value comes
  // from the add itself.
  const int index = ProblemDb_get_size(pdba_db(self));
  // The new property is destroyed on every path that does not add it, a
  // fatal report of a check included.
  teld::Owned<Prop_destroy> pending;

  if (type == Prop_Psl) {
    // The expanded form serves only to classify the formula. The property is created from the
    // formula as given, with its forall replicators in place.
    PslNode_ptr psl = PslNode_remove_forall_replicators(env, PslNode_convert_from_node_ptr(formula));
    if (PslNode_is_handled_psl(env, psl)) {
      pending.reset(Prop_create_partial(env, formula, Prop_Psl));
      if (!pdba_type_check(st, pending.get())) return -1;
      pdba_check_next(st, pending.get(), false, false);
    } else if (PslNode_is_obe(psl)) {
      pending.reset(Prop_create_partial(env, formula, Prop_Psl));
      if (!pdba_type_check(st, pending.get())) return -1;
      pdba_check_input_vars(st, pending.get(), index);
      pdba_check_next(st, pending.get(), false, false);
    } else {
      // PSL outside both supported classes draws a warning and is still added, without the type,
      // input or next checks, so its presence in the database does not mean that it was checked.
      ErrorMgr_warning_psl_not_supported_feature(MarvoEnv_get_error_mgr(env), formula, index);
      pending.reset(Prop_create_partial(env, formula, Prop_Psl));
    }
  } else {
    pending.reset(Prop_create_partial(env, formula, type));
    if (!pdba_type_check(st, pending.get())) return -1;
    // CTL and quantitative properties may not mention input variables. For LTL and invariants this
    // test is skipped, and the input-next check below is made instead.
    if (type == Prop_Ctl || type == Prop_Compute) pdba_check_input_vars(st, pending.get(), index);
    if (type == Prop_Ltl || type == Prop_Invar) {
      // LTL and invariants may use one level of next, and are then also checked for next applied
      // to inputs. The remaining kinds allow no next at all.
      pdba_check_next(st, pending.get(), true, true);
    } else {
      pdba_check_next(st, pending.get(), false, false);
    }
  }

  Prop_ptr prop = pending.get();
  const char* kind = Prop_get_type_as_string(prop);
  if (opt_verbose_level_gt(opts, 3)) {
    Logger_log(MarvoEnv_get_logger(env), "Attempting to add %s property (index %d) to property list.\n", kind, index);
  }
  const int added = PropDbAccessor_add(self, prop);
  // Ownership passes to the database only after the add has returned. Releasing earlier would leak
  // the property if the add left through the error manager.
  pending.release();
  if (opt_verbose_level_gt(opts, 3)) {
    Logger_log(MarvoEnv_get_logger(env), "%s property (index %d) successfully added to property list.\n", kind, added);
  }
  return added;
}

int PropDbAccessor_prop_parse_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, const char* text, PropType type,
                                      node_ptr name) {
  node_ptr formula = pdba_parse(pdba_env(self), text, type);
  if (formula == Nil) return -1;
  const int index = PropDbAccessor_prop_create_and_add(self, st, formula, type);
  // The name is attached after adding, through the index, because the creation operation returns
  // no pointer. A rejected formula therefore never reaches this line.
  if (index != -1 && name != Nil) Prop_set_name(PropDbAccessor_get_prop_at_index(self, index), name);
  return index;
}

// Each list element is a cell with the formula on the left and an optional name on the right.
// Returns 0 on success, or 1 at the first formula that is refused; properties added before that
// point stay in the database.
int PropDbAccessor_fill(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr ctl, node_ptr compute, node_ptr ltl,
                        node_ptr psl, node_ptr invar) {
  // This order fixes the indices: all CTL properties come first, then quantitative, LTL, PSL and
  // invariants, each in list order.
  const std::pair<node_ptr, PropType> lists[] = {
      {ctl, Prop_Ctl}, {compute, Prop_Compute}, {ltl, Prop_Ltl}, {psl, Prop_Psl}, {invar, Prop_Invar}};
  for (const auto& [list, type] : lists) {
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      node_ptr spec = car(l);
      const int index = PropDbAccessor_prop_create_and_add(self, st, car(spec), type);
      if (index == -1) return 1;
      if (cdr(spec) != Nil) Prop_set_name(PropDbAccessor_get_prop_at_index(self, index), cdr(spec));
    }
  }
  return 0;
}

// ---- Looking up -------------------------------------------------------------------------

Prop_ptr PropDbAccessor_get_prop_at_index(PropDbAccessor_ptr self, int index) {
  return PROP(ProblemDbAccessor_get_problem_at_index(PROBLEM_DB_ACCESSOR(self), index));
}

Prop_ptr PropDbAccessor_get_prop_at_iter(PropDbAccessor_ptr self, const ProblemDbIter* iter) {
  return PROP(ProblemDbAccessor_get_problem_at_iter(PROBLEM_DB_ACCESSOR(self), iter));
}

Prop_ptr PropDbAccessor_get_last(PropDbAccessor_ptr self) {
  return PROP(ProblemDbAccessor_get_last_problem(PROBLEM_DB_ACCESSOR(self), nullptr));
}

// The caller releases the set, but not the properties in it. Set_AddMember may return a different
// set, so its result has to be stored on every round.
Set_t PropDbAccessor_get_props_at_indices(PropDbAccessor_ptr self, const char* indices) {
  Vector_ptr problems = ProblemDb_get_problems_at_indices(pdba_db(self), indices, pdba_mask(self));
  Set_t result = Set_MakeEmpty();
  for (std::uint64_t i = 0; i < Vector_size(problems); ++i) result = Set_AddMember(result, Vector_get(problems, i));
  Vector_destroy(problems);
  return result;
}

// Names are compared as node pointers, not by text, so the argument must be the very node stored
// as the name. Returns the first match in iteration order, or -1.
int PropDbAccessor_get_prop_name_index(PropDbAccessor_ptr self, node_ptr name) {
  int found = -1;
  ProblemDb_ptr db = pdba_db(self);
  ProblemDbIter iter;
  for (ProblemDb_iter_begin(db, pdba_mask(self), &iter); !ProblemDb_iter_is_end(db, &iter);
       ProblemDb_iter_next(db, &iter)) {
    if (Prop_get_name(PROP(ProblemDb_iter_get_problem(db, &iter))) == name) {
      found = iter.index;
      break;
    }
  }
  return found;
}

int PropDbAccessor_prop_parse_name(PropDbAccessor_ptr self, const char* text) {
  MarvoEnv_ptr env = pdba_env(self);
  node_ptr tree = Nil;
  if (Parser_ReadIdentifierExprFromString(env, text, &tree) != 0 || tree == Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected a property name.\n");
    return -1;
  }
  // Concatenating with a Nil context brings the parsed name into the context form used for
  // look-ups. The pointer comparison would miss an equal name built as a separate node.
  return PropDbAccessor_get_prop_name_index(self, CompileFlatten_concat_contexts(env, Nil, car(tree)));
}

// Stored trace numbers are one higher than trace indices: trace_index 2 finds the property whose
// trace is 3. When several properties match, the first one visited is returned; -1 means none.
int PropDbAccessor_get_prop_index_from_trace_index(PropDbAccessor_ptr self, int trace_index) {
  ProblemDb_ptr db = pdba_db(self);
  ProblemDbIter iter;
  for (ProblemDb_iter_begin(db, pdba_mask(self), &iter); !ProblemDb_iter_is_end(db, &iter);
       ProblemDb_iter_next(db, &iter)) {
    if (Prop_get_trace(PROP(ProblemDb_iter_get_problem(db, &iter))) == trace_index + 1) return iter.index;
  }
  return -1;
}

// The caller destroys the list; its elements are borrowed from the database. No match gives an
// empty list, not null.
NodeList_ptr PropDbAccessor_get_props_of_type(PropDbAccessor_ptr self, PropType type) {
  NodeList_ptr result = NodeList_create();
  pdba_for_each(self, [&](Prop_ptr p) {
    if (Prop_get_type(p) == type) NodeList_append(result, p);
  });
  return result;
}

bool PropDbAccessor_is_prop_registered(PropDbAccessor_ptr self, Prop_ptr prop) {
  const int index = Prop_get_index(prop);
  // Comparing pointers tells a registered property from a copy: Prop_copy keeps the index, so a
  // copy of property 4 finds the original at index 4 and yields false. The sign test comes first
  // and keeps a partial property's -1 out of the look-up.
  return index >= 0 && PropDbAccessor_get_prop_at_index(self, index) == prop;
}

// ---- Printing ---------------------------------------------------------------------------

int PropDbAccessor_get_print_fmt(PropDbAccessor_ptr self) { return self->print_fmt; }

// Returns the previous format so that a caller can switch temporarily and put it back, as
// PropDbAccessor_show_property does.
int PropDbAccessor_set_print_fmt(PropDbAccessor_ptr self, int format) {
  const int old = self->print_fmt;
  self->print_fmt = format;
  return old;
}

void PropDbAccessor_print_list_header(PropDbAccessor_ptr self, OStream_ptr stream) {
  switch (self->print_fmt) {
    case PROP_PRINT_FMT_TABULAR:
      OStream_printf(stream, "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n");
      OStream_printf(stream, "--------------------------  PROPERTY LIST  -------------------------\n");
      return;
    case PROP_PRINT_FMT_XML:
      OStream_printf(stream, "<?xml version=\"1.0\"?>\n");
      OStream_printf(stream, "<properties xmlns=\"%s\"\n", PROP_DB_XML_NAMESPACE);
      OStream_printf(stream, "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n");
      // The attribute value is a pair separated by a space: the namespace, then the location of
      // its schema, made of the folder and the file name.
      OStream_printf(stream, "  xsi:schemaLocation=\"%s %sproperties.xsd\">\n\n", PROP_DB_XML_NAMESPACE,
                     PROP_DB_XML_SCHEMA_FOLDER);
      return;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(pdba_env(self)), "Unsupported prop print format");
  }
}

// Closes the element the XML header opened. Header and footer must be printed under the same
// format, or the document is left unbalanced.
void PropDbAccessor_print_list_footer(PropDbAccessor_ptr self, OStream_ptr stream) {
  switch (self->print_fmt) {
    case PROP_PRINT_FMT_TABULAR:
      return;
    case PROP_PRINT_FMT_XML:
      OStream_printf(stream, "</properties>\n");
      return;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(pdba_env(self)), "Unsupported prop print format");
  }
}

int PropDbAccessor_print_prop_at_index(PropDbAccessor_ptr self, OStream_ptr stream, int index) {
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(self, index);
  if (prop == nullptr) return 1;
  Prop_print_db(prop, stream, self->print_fmt);
  return 0;
}

void PropDbAccessor_print_all_status_type(PropDbAccessor_ptr self, OStream_ptr stream, Prop_Status status,
                                          PropType type) {
  pdba_for_each(self, [&](Prop_ptr p) {
    // Prop_NoStatus and Prop_NoType act as wildcards, and both conditions must hold. For example,
    // Prop_False with Prop_NoType prints the false properties of every kind.
    if ((status == Prop_NoStatus || Prop_get_status(p) == status) &&
        (type == Prop_NoType || Prop_get_type(p) == type)) {
      Prop_print_db(p, stream, self->print_fmt);
    }
  });
}

void PropDbAccessor_print_all_type(PropDbAccessor_ptr self, OStream_ptr stream, PropType type) {
  PropDbAccessor_print_all_status_type(self, stream, Prop_NoStatus, type);
}

void PropDbAccessor_print_all_status(PropDbAccessor_ptr self, OStream_ptr stream, Prop_Status status) {
  PropDbAccessor_print_all_status_type(self, stream, status, Prop_NoType);
}

void PropDbAccessor_print_all(PropDbAccessor_ptr self, OStream_ptr stream) {
  // The count is taken through the accessor, so problems of other sorts in the same database do
  // not hide the empty message. The XML variant is a comment, which keeps the document well
  // formed.
  if (ProblemDbAccessor_count_problems(PROBLEM_DB_ACCESSOR(self)) == 0) {
    switch (self->print_fmt) {
      case PROP_PRINT_FMT_TABULAR:
        OStream_printf(stream, "The properties DB is empty.\n");
        return;
      case PROP_PRINT_FMT_XML:
        OStream_printf(stream, "  <!-- The properties DB is empty. -->\n");
        return;
      default:
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(pdba_env(self)), "Invalid print format");
    }
  }
  PropDbAccessor_print_all_status_type(self, stream, Prop_NoStatus, Prop_NoType);
}

// Type or status filters take precedence over the index; with neither filter and index -1 the
// whole list is printed. Returns 1 only when a requested index has no property, and even then the
// header and footer are written.
int PropDbAccessor_show_property(PropDbAccessor_ptr self, bool count_only, int format, PropType type,
                                 Prop_Status status, int index, std::FILE* file) {
  if (count_only) {
    // The count goes to the environment's output stream, not to the file argument, and leaves the
    // print format alone.
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(pdba_env(self)), "Current number of stored properties: %d\n",
                           ProblemDbAccessor_count_problems(PROBLEM_DB_ACCESSOR(self)));
    return 0;
  }
  // The format and the stream are given back on every path.
  struct Restore {
    PropDbAccessor_ptr self;
    int format;
    OStream_ptr stream;
    ~Restore() {
      OStream_destroy_safe(stream);
      PropDbAccessor_set_print_fmt(self, format);
    }
  } restore{self, PropDbAccessor_set_print_fmt(self, format), OStream_create(file)};
  OStream_ptr stream = restore.stream;
  int result = 0;
  PropDbAccessor_print_list_header(self, stream);
  if (type != Prop_NoType || status != Prop_NoStatus) {
    PropDbAccessor_print_all_status_type(self, stream, status, type);
  } else if (index != -1) {
    result = PropDbAccessor_print_prop_at_index(self, stream, index);
  } else {
    PropDbAccessor_print_all(self, stream);
  }
  PropDbAccessor_print_list_footer(self, stream);
  return result;
}

// ---- Cones of influence -----------------------------------------------------------------

NodeList_ptr PropDbAccessor_get_ordered_properties(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy) {
  MarvoEnv_ptr env = pdba_env(self);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  if (opt_verbose_level_ge(opts, 2)) Logger_log(MarvoEnv_get_logger(env), "Ordering properties by COI size\n");
  // The guard owns the cells while cones are being computed, so leaving through the error manager
  // part-way releases those already in the list.
  OrderedCells cells{nodes, NodeList_create()};
  pdba_for_each(self, [&](Prop_ptr p) {
    // Each cone is a new set owned by the cell that is built next. Whoever takes the list over
    // must release the cones as well as the cells.
    Set_t cone = Prop_compute_cone(p, hierarchy, st);
    const int size = Set_GiveCardinality(cone);
    node_ptr cell = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(p), reinterpret_cast<node_ptr>(cone));
    // Before the first larger cone: equal sizes keep index order.
    ListIter it = NodeList_get_first_iter(cells.list);
    // Insertion sort by cone size. Sizes 3, 1, 3, 2 for properties 0 to 3 end up as 1, 3, 0, 2:
    // property 2 passes property 0 because their sizes are equal, and property 3 stops before
    // property 0.
    while (!ListIter_is_end(it) && Set_GiveCardinality(reinterpret_cast<Set_t>(
                                       cdr(static_cast<node_ptr>(NodeList_get_elem_at(cells.list, it))))) <= size) {
      it = ListIter_get_next(it);
    }
    if (ListIter_is_end(it)) {
      NodeList_append(cells.list, cell);
    } else {
      NodeList_insert_before(cells.list, it, cell);
    }
  });
  if (opt_verbose_level_ge(opts, 2)) Logger_log(MarvoEnv_get_logger(env), "Properties ordering done\n");
  NodeList_ptr result = cells.list;
  // Hands the list to the caller; without this the guard would free the cells about to be
  // returned.
  cells.list = nullptr;
  return result;
}

NodeList_ptr PropDbAccessor_get_ordered_props_of_type(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy,
                                                      PropType type) {
  // The guard frees the ordered cells and their cones on return. The result holds bare property
  // pointers, which belong to the database and outlive the cells.
  OrderedCells cells{node_env_node_mgr(pdba_env(self)), PropDbAccessor_get_ordered_properties(self, hierarchy)};
  NodeList_ptr result = NodeList_create();
  for (ListIter it = NodeList_get_first_iter(cells.list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto p = reinterpret_cast<Prop_ptr>(car(static_cast<node_ptr>(NodeList_get_elem_at(cells.list, it))));
    if (Prop_get_type(p) == type) NodeList_append(result, p);
  }
  return result;
}

// Returns cells with a cone on the left and the set of properties sharing it on the right, smaller
// cones first. Cones {x}, {x} and {x,y} give two groups, the first holding two properties. The
// caller owns the list, its cells and both sets in each.
NodeList_ptr PropDbAccessor_get_coi_grouped_properties(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy) {
  NodeMgr_ptr nodes = node_env_node_mgr(pdba_env(self));
  NodeList_ptr ordered = PropDbAccessor_get_ordered_properties(self, hierarchy);
  NodeList_ptr groups = NodeList_create();
  for (ListIter it = NodeList_get_first_iter(ordered); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto cell = static_cast<node_ptr>(NodeList_get_elem_at(ordered, it));
    auto cone = reinterpret_cast<Set_t>(cdr(cell));
    node_ptr group = Nil;
    for (ListIter g = NodeList_get_first_iter(groups); !ListIter_is_end(g); g = ListIter_get_next(g)) {
      auto candidate = static_cast<node_ptr>(NodeList_get_elem_at(groups, g));
      // Cones are compared by content, since each property computed its own set. Equal size alone
      // would not do: {x} and {y} must stay in separate groups.
      if (Set_Equals(reinterpret_cast<Set_t>(car(candidate)), cone)) {
        group = candidate;
        break;
      }
    }
    if (group != Nil) {
      // The group already owns an equal cone, so this duplicate is released. The enlarged property
      // set is written back because adding a member may return another set.
      setcdr(group, reinterpret_cast<node_ptr>(Set_AddMember(reinterpret_cast<Set_t>(cdr(group)), car(cell))));
      Set_ReleaseSet(cone);
    } else {
      NodeList_append(groups, NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(cone),
                                           reinterpret_cast<node_ptr>(Set_MakeSingleton(car(cell)))));
    }
    // Only the cell goes here: its cone has been released or moved into a group, and its property
    // now sits in a group's set.
    NodeMgr_free_node(nodes, cell);
  }
  NodeList_destroy(ordered);
  return groups;
}

// Both branches return a plain list of borrowed properties, so the caller destroys it the same way
// whichever option is set. Sorting needs the environment's flat hierarchy to be available.
NodeList_ptr PropDbAccessor_prepare_prop_list(PropDbAccessor_ptr self, PropType type) {
  MarvoEnv_ptr env = pdba_env(self);
  if (opt_use_coi_size_sorting(MarvoEnv_get_opts_handler(env))) {
    auto hierarchy = MarvoEnv_get_flat_hierarchy(env);
    return PropDbAccessor_get_ordered_props_of_type(self, hierarchy, type);
  }
  return PropDbAccessor_get_props_of_type(self, type);
}

// ---- Verification -----------------------------------------------------------------------

void PropDbAccessor_verify_prop_at_index(PropDbAccessor_ptr self, int index) {
  Prop_verify(PropDbAccessor_get_prop_at_index(self, index));
}

void PropDbAccessor_verify_all_type(PropDbAccessor_ptr self, PropType type) {
  pdba_for_each(self, [&](Prop_ptr p) {
    if (Prop_get_type(p) == type) Prop_verify(p);
  });
}

// Calls the operation stored in the accessor, so a derived accessor can replace the whole run. The
// default goes kind by kind, in the order used by PropDbAccessor_fill.
void PropDbAccessor_verify_all(PropDbAccessor_ptr self) { self->verify_all(self); }

void prop_db_accessor_verify_all(PropDbAccessor_ptr self) {
  for (PropType type : {Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Psl, Prop_Invar}) {
    PropDbAccessor_verify_all_type(self, type);
  }
}

void PropDbAccessor_ordered_verify_all_type(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy, PropType type) {
  NodeMgr_ptr nodes = node_env_node_mgr(pdba_env(self));
  OrderedCells cells{nodes, PropDbAccessor_get_ordered_properties(self, hierarchy)};
  // Each cell is released as it is taken, the rest by the guard should a
  // verification leave through the error manager.
  while (!NodeList_is_empty(cells.list)) {
    ListIter first = NodeList_get_first_iter(cells.list);
    auto cell = static_cast<node_ptr>(NodeList_remove_elem_at(cells.list, first));
    // The property pointer is read before the cell is freed, since the verification below still
    // needs it. Releasing the cone first also means it is not held while the engine runs.
    auto p = reinterpret_cast<Prop_ptr>(car(cell));
    Set_ReleaseSet(reinterpret_cast<Set_t>(cdr(cell)));
    NodeMgr_free_node(nodes, cell);
    if (type == Prop_NoType || Prop_get_type(p) == type) Prop_verify(p);
  }
}

void PropDbAccessor_ordered_verify_all(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy) {
  // Prop_NoType lets every kind through, so properties run strictly by cone size, whereas the
  // unsorted run is grouped by kind.
  PropDbAccessor_ordered_verify_all_type(self, hierarchy, Prop_NoType);
}

void PropDbAccessor_verify_all_type_wrapper(PropDbAccessor_ptr self, PropType type) {
  MarvoEnv_ptr env = pdba_env(self);
  if (opt_use_coi_size_sorting(MarvoEnv_get_opts_handler(env))) {
    auto hierarchy = MarvoEnv_get_flat_hierarchy(env);
    PropDbAccessor_ordered_verify_all_type(self, hierarchy, type);
  } else {
    PropDbAccessor_verify_all_type(self, type);
  }
}

// A type with a formula adds and verifies a new property. Otherwise the type selects all
// properties of that kind, and the index counts only when no type is given. The result tells
// whether the run completed, not whether the properties hold.
int PropDbAccessor_check_property(PropDbAccessor_ptr self, PropType type, const char* formula, int index) {
  MarvoEnv_ptr env = pdba_env(self);
  if (type != Prop_NoType && formula != nullptr) {
    auto st = MarvoEnv_get_symb_table(env);
    const int added = PropDbAccessor_prop_parse_and_add(self, st, formula, type, Nil);
    if (added == -1) return 1;
    PropDbAccessor_verify_prop_at_index(self, added);
    return 0;
  }
  // Errors raised during these runs are caught here and become a return value of 1. Properties
  // verified before the error keep their results.
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    if (type == Prop_NoType && index == -1) {
      if (opt_use_coi_size_sorting(MarvoEnv_get_opts_handler(env))) {
        PropDbAccessor_ordered_verify_all(self, MarvoEnv_get_flat_hierarchy(env));
      } else {
        PropDbAccessor_verify_all(self);
      }
    } else if (type == Prop_NoType) {
      PropDbAccessor_verify_prop_at_index(self, index);
    } else {
      PropDbAccessor_verify_all_type_wrapper(self, type);
    }
  });
  return ok ? 0 : 1;
}

void ErrorMgr_error_property_contains_input_vars(ErrorMgr_ptr errmgr, Prop_ptr prop) {
  MarvoEnv_ptr env = Prop_get_env(prop);
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "Property contains input variables:\n");
  // Always the tabular row, whatever print format an accessor has set, so an error message is
  // never written as XML.
  Prop_print_db(prop, StreamMgr_get_error_ostream(streams), PROP_PRINT_FMT_TABULAR);
  ErrorMgr_finish_parsing_err(errmgr);
}
