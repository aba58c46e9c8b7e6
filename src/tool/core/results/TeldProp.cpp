// Tool properties and their view of the problem database: the record, its
// columns in the property listing, name look-up and the listing itself.
#include "tool/core/results/TeldProp.h"

#include <climits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/ProblemDbAccessor_private.h"
#include "checker/core/prob/Problem_private.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "kit/Assert.h"
#include "tool/core/model/TeldContract.h"

// Keeps a property together with its verdict, context and traces, and gives access to the ones
// stored in the environment's problem database. A property is built around a core Prop, which it
// takes over, and TeldPropDbAccessor_add then tags it, gives it its database index and enters it
// in the by_name map. Look-ups by name start from that map and check what they find against the
// database, while the listing and the search for proof obligations walk the tagged problems.
// TeldPropPkg_init must have put the accessor in the environment before TeldPropPkg_get_accessor
// can return one.
struct TeldProp_TAG {
  // Has to stay the first member: PROBLEM, OBJECT and TELD_PROP turn one pointer type into the
  // other without adjusting the address.
  Problem_TAG parent;
  // The index in the problem database once the property is added; TeldProp_set_prop_id writes it
  // here and into the core property together.
  uint32_t prop_id;
  Prop_ptr prop;  // owned
  // Borrowed, like contract below: tp_finalize releases neither, and a copy points to the same
  // ones. May be null, which the listing allows for.
  TeldComponent_ptr component;
  TeldContract_ptr contract;
  // Owned when not null: tp_finalize destroys it, tp_copy duplicates it and
  // TeldProp_set_subcontract destroys the one it replaces.
  TeldContract_ptr subcontract;
  TeldPropStatus status;
  TeldPropCategory category;
  TeldPropContextType context;
  Set_t traces_not_ok;  // owned
  Set_t traces_ok;      // owned
};

// The view of the tool's properties in the problem database, with the
// properties it added by name: a look-up by name is made for every
// obligation and every verdict, and a walk over the whole view for each
// made a check of n contracts cost n^2.
struct TeldPropDbAccessor_TAG {
  // Has to stay first, since tp_base and the finalizer cast between the accessor and its base by
  // address.
  ProblemDbAccessor_TAG parent;
  // Name -> (index, property) of each property added under it, also of
  // those removed since (dropped when next looked up). A property keeps
  // its name: the obligation checked again gets one of the same name.
  std::unordered_map<node_ptr, std::vector<std::pair<int, TeldProp_ptr>>> by_name;
};

namespace {

ProblemDbAccessor_ptr tp_base(TeldPropDbAccessor_ptr self) { return PROBLEM_DB_ACCESSOR(self); }

// Uses delete because TeldPropDbAccessor_create uses new: the map has a destructor that must run,
// which a plain release of the memory would skip. The base part is taken down first, while the
// object still exists.
void tpdba_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<TeldPropDbAccessor_ptr>(object);
  problem_db_accessor_deinit(tp_base(self));
  delete self;
}

// The property of the view named name at the lowest index (first) or the
// highest, as a walk over the view in index order finds it.
TeldProp_ptr tpdba_find(TeldPropDbAccessor_ptr self, node_ptr name, bool first) {
  auto found = self->by_name.find(name);
  if (found == self->by_name.end()) return nullptr;
  // A name once added keeps its map entry even when its vector has become empty; the loop below
  // then finds nothing and the result is null.
  ProblemDbAccessor_ptr base = tp_base(self);
  ProblemDb_ptr db = ProblemDbAccessor_get_db(base);
  std::vector<std::pair<int, TeldProp_ptr>>& entries = found->second;
  // An entry whose slot holds another problem now (or none) was removed.
  std::erase_if(entries, [&](const std::pair<int, TeldProp_ptr>& e) {
    // The validity test comes first so that an index the database no longer has is never read. The
    // stored pointer is only compared, not followed, because a removed property may already have
    // been freed.
    return !ProblemDb_is_index_valid(db, e.first) || ProblemDb_get_problem_at(db, e.first) != PROBLEM(e.second);
  });
  TeldProp_ptr result = nullptr;
  // The start value loses against real indexes in either direction. With entries at 4 and 9, first
  // takes 4 (4 < INT_MAX, then 9 < 4 fails) and last takes 4 and then 9.
  int at = first ? INT_MAX : INT_MIN;
  // Following prop is allowed from here on, because the entries left are the ones the database
  // still holds at their index.
  for (const auto& [index, prop] : entries) {
    // Still in the view and still of this name, as the walk would read it.
    if (ProblemDbAccessor_get_problem_at_index(base, index) == nullptr || Prop_get_name(prop->prop) != name) continue;
    if (first ? index < at : index > at) {
      at = index;
      result = prop;
    }
  }
  return result;
}

// Runs when the object is destroyed. The parts the property owns go first, then the base part, and
// the memory last; it is released with MMfree because TeldProp_create and tp_copy take it from
// MMalloc.
void tp_finalize(Object_ptr object, void*) {
  auto* self = TELD_PROP(object);
  Prop_destroy(self->prop);
  if (self->subcontract != nullptr) TeldContract_destroy(self->subcontract);
  Set_ReleaseSet(self->traces_ok);
  Set_ReleaseSet(self->traces_not_ok);
  problem_deinit(PROBLEM(self));
  MMfree(self);
}

// A copy owns its own core property, subcontract and trace sets.
Object_ptr tp_copy(const Object_ptr object) {
  auto* self = TELD_PROP(object);
  auto* copy = static_cast<TeldProp_ptr>(MMalloc(sizeof(TeldProp_TAG)));
  problem_copy_aux(PROBLEM(self), PROBLEM(copy));
  copy->prop_id = self->prop_id;
  copy->prop = Prop_copy(self->prop);
  copy->component = self->component;
  copy->contract = self->contract;
  copy->subcontract = self->subcontract != nullptr ? TeldContract_copy(self->subcontract) : nullptr;
  copy->status = self->status;
  copy->category = self->category;
  copy->context = self->context;
  copy->traces_not_ok = Set_Copy(self->traces_not_ok);
  copy->traces_ok = Set_Copy(self->traces_ok);
  return OBJECT(copy);
}

void tp_print(const Problem_ptr self, OStream_ptr stream) {
  Prop_print(TELD_PROP(self)->prop, stream, PROP_PRINT_FMT_NAME);
}

// Fills memory that comes raw from MMalloc, so no field may be left out. The index goes into
// prop_id only; the core property gets its index when TeldProp_set_prop_id is called.
void teld_prop_init(TeldProp_ptr self, MarvoEnv_ptr env, uint32_t index, TeldComponent_ptr comp,
                    TeldPropCategory category, Prop_ptr prop) {
  problem_init(PROBLEM(self), env);
  self->prop_id = index;
  self->prop = prop;
  self->component = comp;
  self->contract = nullptr;
  self->subcontract = nullptr;
  self->status = TELD_PROP_STATUS_NA;
  self->category = category;
  self->context = TELD_PROP_CTX_UNDEF;
  self->traces_not_ok = Set_MakeEmpty();
  self->traces_ok = Set_MakeEmpty();
  // These three come after problem_init so that nothing it stores in the same slots can replace
  // them. Without tp_finalize the core property, the subcontract and the trace sets would leak.
  OBJECT(self)->finalize = tp_finalize;
  OBJECT(self)->copy = tp_copy;
  PROBLEM(self)->print = tp_print;
}

// The texts are all padded to 17 characters, which keeps the next column aligned. A new category
// needs a case here, otherwise it runs into the error below the switch.
const char* tp_category_text(TeldPropCategory c) {
  switch (c) {
    case TELD_PROP_CONSISTENCY:
      return "CONSISTENCY PROP ";
    case TELD_PROP_POSSIBILITY:
      return "POSSIBILITY PROP ";
    case TELD_PROP_ENTAILMENT:
      return "ENTAILMENT PROP  ";
    case TELD_PROP_ASSUMPTION:
      return "ASSUMPTION PROP  ";
    case TELD_PROP_GUARANTEE:
      return "GUARANTEE PROP   ";
    case TELD_PROP_PROOF_OBLIG:
      return "PROOF OBLIG PROP ";
    case TELD_PROP_TRACE:
      return "TRACE PROP       ";
    case TELD_PROP_ASSERTION:
      return "ASSERTION        ";
  }
  error_unreachable_code();
}

// The lengths differ (OK takes 9 characters, INCONSISTENT 13); the listing pads them to 15, while
// TeldProp_print_status writes them as they are.
const char* tp_status_text(TeldPropStatus s) {
  switch (s) {
    case TELD_PROP_STATUS_OK:
      return "OK       ";
    case TELD_PROP_STATUS_NOT_OK:
      return "NOT OK   ";
    case TELD_PROP_STATUS_BOUND_OK:
      return "BOUND OK ";
    case TELD_PROP_STATUS_UNKNOWN:
      return "UNKNOWN  ";
    case TELD_PROP_STATUS_INCONSISTENT:
      return "INCONSISTENT ";
    case TELD_PROP_STATUS_POSTPONED:
      return "POSTPONED ";
    case TELD_PROP_STATUS_NA:
      return "N/A      ";
  }
  error_unreachable_code();
}

// Each text is 12 characters wide, and the listing prints it without a field width, so a new text
// must keep that length.
const char* tp_context_text(TeldPropContextType t) {
  switch (t) {
    case TELD_PROP_CTX_UNDEF:
      return "N/A         ";
    case TELD_PROP_CTX_COMP:
      return "COMP_CTX    ";
    case TELD_PROP_CTX_ARCH:
      return "ARCH_CTX    ";
  }
  error_unreachable_code();
}

// A trace column: the numbers separated by commas, padded so that up to
// eight traces keep the columns after it aligned.
void tp_print_trace_set(Set_t set, OStream_ptr stream) {
  if (Set_IsEmpty(set)) {
    // Two blanks and 15 characters make 17, the same width as a filled column of one-digit trace
    // numbers.
    OStream_printf(stream, "  %-15s", "N/A");
    return;
  }
  bool first = true;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // The members are integers packed into node pointers by NODE_FROM_INT, not real nodes, so they
    // must be unpacked and never followed.
    const int n = NODE_TO_INT(static_cast<node_ptr>(Set_GetMember(set, it)));
    OStream_printf(stream, first ? "  %d" : ",%d", n);
    first = false;
  }
  // Traces 4, 7 and 9 print as two blanks and 5 characters, and 2 * (8 - 3) = 10 blanks fill the
  // column to 17. Eight one-digit traces reach 17 with no blanks. Longer numbers are not counted,
  // so trace 12 alone makes the column 18 wide.
  const int blanks = 2 * (8 - Set_GiveCardinality(set));
  // With nine or more traces blanks is negative, and the cast to size_t would turn it into a huge
  // length; the test prevents that.
  if (blanks > 0) OStream_printf(stream, "%s", std::string(static_cast<size_t>(blanks), ' ').c_str());
}

// fmt must hold exactly one string conversion, because it is handed to printf with the name as its
// single argument. The text made by sprint_node belongs to this function and is released after
// printing; a null text prints as an empty column.
void tp_print_name_col(MarvoEnv_ptr env, OStream_ptr stream, const char* fmt, node_ptr name) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), name);
  OStream_printf(stream, fmt, text != nullptr ? text : "");
  MMfree(text);
}

// Writes one entry of the listing: a line with the index and, on request, the formula, then a
// bracketed line with the columns in the order announced by the heading of
// TeldPropDbAccessor_show_property.
void print_teld_prop(TeldProp_ptr self, OStream_ptr stream, bool with_formula) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  Prop_ptr prop = self->prop;
  // At least three digits, so index 7 is shown as 007 and index 1234 in full.
  OStream_printf(stream, "%.3d :", Prop_get_index(prop));
  if (with_formula) {
    node_ptr f = Prop_get_expr(prop);
    if (self->category == TELD_PROP_POSSIBILITY) {
      OStream_nprintf(stream, printer, " %N", f);
      OStream_nprintf(stream, printer, " and %N \n", f != Nil ? car(f) : Nil);
    } else if (self->category == TELD_PROP_ENTAILMENT) {
      OStream_nprintf(stream, printer, " %N", f);
      OStream_nprintf(stream, printer, " implies %N \n", f != Nil ? car(f) : Nil);
    } else {
      OStream_nprintf(stream, printer, " %N\n", f);
    }
  } else {
    OStream_printf(stream, "\n");
  }
  // The category texts are longer than 15 characters, so the width adds no padding here; the
  // alignment comes from the texts themselves.
  OStream_printf(stream, "  [%-15s", tp_category_text(self->category));
  OStream_printf(stream, "%s", tp_context_text(self->context));
  tp_print_name_col(env, stream, "  %-15s", self->component != nullptr ? TeldComponent_get_name(self->component) : Nil);
  OStream_printf(stream, "  %-15s", tp_status_text(self->status));
  // Trace number 0 stands for no trace. Both branches write 7 characters, so the trace sets that
  // follow start in the same place.
  if (Prop_get_trace(prop) != 0) {
    OStream_printf(stream, "%-7d", Prop_get_trace(prop));
  } else {
    OStream_printf(stream, "N/A    ");
  }
  tp_print_trace_set(self->traces_ok, stream);
  tp_print_trace_set(self->traces_not_ok, stream);
  // Properties added without a name, such as those from TeldSpec_add_trace_property, have Nil
  // here.
  if (Prop_get_name(prop) != Nil) {
    tp_print_name_col(env, stream, "  %-15s]\n", Prop_get_name(prop));
  } else {
    OStream_printf(stream, "  N/A]\n");
  }
}

// Walks the problems that carry the accessor's tag and stops as soon as fn returns false. The mask
// is what makes the TELD_PROP cast valid, since the database may also hold problems of other
// types.
template <typename Fn>
void tpdba_for_each(TeldPropDbAccessor_ptr self, Fn&& fn) {
  ProblemDb_ptr db = ProblemDbAccessor_get_db(tp_base(self));
  ProblemDbIter iter;
  for (ProblemDb_iter_begin(db, ProblemDbAccessor_get_tags_mask(tp_base(self)), &iter);
       !ProblemDb_iter_is_end(db, &iter); ProblemDb_iter_next(db, &iter)) {
    if (!fn(TELD_PROP(ProblemDb_iter_get_problem(db, &iter)))) return;
  }
}

}  // namespace

TeldProp_ptr TeldProp_create(MarvoEnv_ptr env, uint32_t index, TeldComponent_ptr comp, TeldPropCategory category,
                             Prop_ptr prop) {
  auto* self = static_cast<TeldProp_ptr>(MMalloc(sizeof(TeldProp_TAG)));
  teld_prop_init(self, env, index, comp, category, prop);
  return self;
}

void TeldProp_destroy(TeldProp_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The property keeps its place in the database, its prop_id and its category, so its entry in
// by_name stays valid as well. That entry is filed under the old name, which is why the new core
// property must have the same one.
void TeldProp_renew(TeldProp_ptr self, TeldComponent_ptr comp, Prop_ptr prop) {
  // Has to run before the old core property is destroyed, as it still reads its name.
  TELD_ASSERT(Prop_get_name(prop) == Prop_get_name(self->prop));
  Prop_destroy(self->prop);
  self->prop = prop;
  Prop_set_index(prop, static_cast<int>(self->prop_id));
  self->component = comp;
  self->contract = nullptr;
  // Goes through the setter so that the old subcontract is destroyed and not merely forgotten;
  // contract above is borrowed and can simply be cleared.
  TeldProp_set_subcontract(self, nullptr);
  self->status = TELD_PROP_STATUS_NA;
  self->context = TELD_PROP_CTX_UNDEF;
  // The old sets are released before the fields get new empty ones, otherwise they would leak.
  Set_ReleaseSet(self->traces_ok);
  Set_ReleaseSet(self->traces_not_ok);
  self->traces_ok = Set_MakeEmpty();
  self->traces_not_ok = Set_MakeEmpty();
}

Prop_ptr TeldProp_get_prop(TeldProp_ptr self) { return self->prop; }
uint32_t TeldProp_get_prop_id(TeldProp_ptr self) { return self->prop_id; }
// Keeps the two copies of the index in step. The number printed by the listing comes from the core
// property, while TeldPropDbAccessor_prop_parse_name returns prop_id, so changing one alone would
// make them disagree.
void TeldProp_set_prop_id(TeldProp_ptr self, uint32_t index) {
  self->prop_id = index;
  Prop_set_index(self->prop, static_cast<int>(index));
}
TeldPropStatus TeldProp_get_status(TeldProp_ptr self) { return self->status; }
void TeldProp_set_status(TeldProp_ptr self, TeldPropStatus status) { self->status = status; }
TeldPropCategory TeldProp_get_category_prop(TeldProp_ptr self) { return self->category; }
void TeldProp_set_category_prop(TeldProp_ptr self, TeldPropCategory category) { self->category = category; }
TeldPropContextType TeldProp_get_context_type(TeldProp_ptr self) { return self->context; }
void TeldProp_set_arch_context(TeldProp_ptr self) { self->context = TELD_PROP_CTX_ARCH; }
void TeldProp_set_comp_context(TeldProp_ptr self) { self->context = TELD_PROP_CTX_COMP; }
void TeldProp_set_undef_context(TeldProp_ptr self) { self->context = TELD_PROP_CTX_UNDEF; }
TeldComponent_ptr TeldProp_get_component(TeldProp_ptr self) { return self->component; }
TeldContract_ptr TeldProp_get_contract(TeldProp_ptr self) { return self->contract; }
// The contract is only referred to; the one it replaces is not destroyed, unlike in
// TeldProp_set_subcontract.
void TeldProp_set_contract(TeldProp_ptr self, TeldContract_ptr contract) { self->contract = contract; }
TeldContract_ptr TeldProp_get_subcontract(TeldProp_ptr self) { return self->subcontract; }
void TeldProp_set_subcontract(TeldProp_ptr self, TeldContract_ptr contract) {
  // Setting the subcontract that is already there must not destroy it, or the field would be left
  // pointing to freed memory. Null clears the field.
  if (self->subcontract != nullptr && self->subcontract != contract) TeldContract_destroy(self->subcontract);
  self->subcontract = contract;
}
Set_t TeldProp_get_traces_ok(TeldProp_ptr self) { return self->traces_ok; }
Set_t TeldProp_get_traces_not_ok(TeldProp_ptr self) { return self->traces_not_ok; }
void TeldProp_add_trace_ok(TeldProp_ptr self, int trace) {
  // The set returned by Set_AddMember takes the place of the old one, so its result must not be
  // dropped.
  self->traces_ok = Set_AddMember(self->traces_ok, NODE_FROM_INT(trace));
}
void TeldProp_add_trace_not_ok(TeldProp_ptr self, int trace) {
  self->traces_not_ok = Set_AddMember(self->traces_not_ok, NODE_FROM_INT(trace));
}
bool TeldProp_is_member_on_trace_ok(TeldProp_ptr self, int trace) {
  return Set_IsMember(self->traces_ok, NODE_FROM_INT(trace));
}
bool TeldProp_is_member_on_trace_not_ok(TeldProp_ptr self, int trace) {
  return Set_IsMember(self->traces_not_ok, NODE_FROM_INT(trace));
}

bool TeldProp_is_validation_prop(TeldProp_ptr self) {
  // Relies on the enum order: consistency, possibility and entailment are 1, 2 and 3, and
  // assumption starts at 4. A category placed between them would count as validation.
  return self->category >= TELD_PROP_CONSISTENCY && self->category <= TELD_PROP_ENTAILMENT;
}
bool TeldProp_is_assumption_or_guarantee(TeldProp_ptr self) {
  return self->category == TELD_PROP_ASSUMPTION || self->category == TELD_PROP_GUARANTEE;
}
bool TeldProp_is_not_ok_proof_oblig(TeldProp_ptr self) {
  return self->category == TELD_PROP_PROOF_OBLIG && self->status == TELD_PROP_STATUS_NOT_OK;
}
bool TeldProp_is_not_ok_entailment(TeldProp_ptr self) {
  return self->category == TELD_PROP_ENTAILMENT && self->status == TELD_PROP_STATUS_NOT_OK;
}
// Any verdict counts as checked, including UNKNOWN and POSTPONED; only the initial N/A does not,
// and TeldProp_renew brings that one back.
bool TeldProp_is_checked(TeldProp_ptr self) { return self->status != TELD_PROP_STATUS_NA; }

void TeldProp_print_category(TeldProp_ptr self, OStream_ptr stream) {
  OStream_printf(stream, "%s", tp_category_text(self->category));
}
void TeldProp_print_context_type(TeldProp_ptr self, OStream_ptr stream) {
  OStream_printf(stream, "%s", tp_context_text(self->context));
}
void TeldProp_print_status(TeldProp_ptr self, OStream_ptr stream) {
  OStream_printf(stream, "%s", tp_status_text(self->status));
}
void TeldProp_print_traces_ok(TeldProp_ptr self, OStream_ptr stream) { tp_print_trace_set(self->traces_ok, stream); }
void TeldProp_print_traces_not_ok(TeldProp_ptr self, OStream_ptr stream) {
  tp_print_trace_set(self->traces_not_ok, stream);
}

// ---- Package -------------------------------------------------------------------------

void TeldPropPkg_init(MarvoEnv_ptr env) {
  // A second call changes nothing, so the existing accessor and its name map survive.
  if (MarvoEnv_has_value(env, TELD_PROP_DBA_KEY)) return;
  auto* db = MarvoEnv_get_problem_db(env);
  MarvoEnv_set_value(env, TELD_PROP_DBA_KEY, TeldPropDbAccessor_create(db));
}

void TeldPropPkg_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, TELD_PROP_DBA_KEY)) return;
  // The key is removed before the accessor is destroyed, so the environment never holds a pointer
  // to a dead one. Without a started package the function returns early, and calling it twice does
  // no harm.
  TeldPropDbAccessor_destroy(TELD_PROP_DB_ACCESSOR(MarvoEnv_remove_value(env, TELD_PROP_DBA_KEY)));
}

TeldPropDbAccessor_ptr TeldPropPkg_get_accessor(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, TELD_PROP_DBA_KEY)) return nullptr;
  return TELD_PROP_DB_ACCESSOR(MarvoEnv_get_value(env, TELD_PROP_DBA_KEY));
}

// ---- Accessor ------------------------------------------------------------------------

TeldPropDbAccessor_ptr TeldPropDbAccessor_create(ProblemDb_ptr db) {
  // new runs the constructor of the by_name map; memory from MMalloc would leave the map unusable.
  auto* self = new TeldPropDbAccessor_TAG();
  problem_db_accessor_init(tp_base(self), db, ProblemDb_get_tags(db, TELD_PROP_TAG_NAME));
  OBJECT(self)->finalize = tpdba_finalize;
  return self;
}

void TeldPropDbAccessor_destroy(TeldPropDbAccessor_ptr self) { ProblemDbAccessor_destroy(tp_base(self)); }

// Makes a property visible to the view and findable by name. Its name has to be set beforehand,
// because the map entry is filed under the name it has now; unnamed properties share the entry of
// Nil.
int TeldPropDbAccessor_add(TeldPropDbAccessor_ptr self, TeldProp_ptr prop) {
  ProblemDbAccessor_ptr base = tp_base(self);
  const int index = ProblemDbAccessor_add(base, PROBLEM(prop));
  // Without the tag the property would be in the database but outside this view, so the listing
  // would pass over it.
  ProblemDb_set_problem_tags(ProblemDbAccessor_get_db(base), PROBLEM(prop), ProblemDbAccessor_get_tags_mask(base));
  TeldProp_set_prop_id(prop, static_cast<uint32_t>(index));
  self->by_name[Prop_get_name(prop->prop)].emplace_back(index, prop);
  return index;
}

TeldProp_ptr TeldPropDbAccessor_get_prop_at_index(TeldPropDbAccessor_ptr self, int index) {
  return TELD_PROP(ProblemDbAccessor_get_problem_at_index(tp_base(self), index));
}

TeldProp_ptr TeldPropDbAccessor_get_by_name(TeldPropDbAccessor_ptr self, node_ptr name) {
  return tpdba_find(self, name, true);
}

TeldProp_ptr TeldPropDbAccessor_get_last_by_name(TeldPropDbAccessor_ptr self, node_ptr name) {
  return tpdba_find(self, name, false);
}

int TeldPropDbAccessor_prop_parse_name(TeldPropDbAccessor_ptr self, const char* text) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  node_ptr tree = Nil;
  // The order of the tests matters: a null text is never given to the parser, and tree is examined
  // only after a parse without errors.
  if (text == nullptr || Parser_ReadIdentifierExprFromString(env, text, &tree) != 0 || tree == Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected a property name.\n");
    return -1;
  }
  // The map compares names by address, so the parsed name is first brought into flattened form.
  // When several properties share the name, the one with the lowest index is returned.
  TeldProp_ptr p = TeldPropDbAccessor_get_by_name(self, CompileFlatten_concat_contexts(env, Nil, car(tree)));
  return p != nullptr ? static_cast<int>(p->prop_id) : -1;
}

bool TeldPropDbAccessor_exists_proof_oblig(TeldPropDbAccessor_ptr self) {
  bool found = false;
  tpdba_for_each(self, [&](TeldProp_ptr p) {
    found = p->category == TELD_PROP_PROOF_OBLIG;
    // Returning false ends the walk at the first proof obligation, so found cannot be overwritten
    // by a later property.
    return !found;
  });
  return found;
}

int TeldPropDbAccessor_count(TeldPropDbAccessor_ptr self) { return ProblemDbAccessor_count_problems(tp_base(self)); }

int TeldPropDbAccessor_show_property(TeldPropDbAccessor_ptr self, bool count_only, std::FILE* out, node_ptr comp_name,
                                     bool with_formula, bool assumptions, bool guarantees, bool validation,
                                     bool proof_obligs, bool only_ok, bool only_not_ok, int index) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  if (count_only) {
    // The count goes to the environment's output stream; out and the filters are not used in this
    // case.
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Current number of stored properties: %d\n",
                           TeldPropDbAccessor_count(self));
    return 0;
  }
  OStream_ptr stream = OStream_create(out);
  if (comp_name != Nil)
    OStream_nprintf(stream, MarvoEnv_get_wff_printer(env), "Property list for component: '%N'.\n", comp_name);
  OStream_printf(stream,
                 "**** PROPERTY LIST [ Category, Context type, Component, Status, Ctx/Witness Number, Traces OK, "
                 "Traces NOT OK, Name ] ****\n");
  OStream_printf(stream, "--------------------------  PROPERTY LIST  -------------------------\n");
  // A given index bypasses the filters. If the view has no property there, only the headings are
  // printed.
  if (index != -1) {
    TeldProp_ptr p = TeldPropDbAccessor_get_prop_at_index(self, index);
    if (p != nullptr) print_teld_prop(p, stream, with_formula);
  } else {
    // Without a category flag the listing shows all categories. Assertions and trace properties
    // have no flag of their own, so they appear only in this case.
    const bool print_all = !proof_obligs && !assumptions && !guarantees && !validation;
    tpdba_for_each(self, [&](TeldProp_ptr p) {
      // A property without a component never matches a requested component name; the null test
      // also protects the name look-up after it.
      if (comp_name != Nil &&
          (p->component == nullptr || !sym_names_are_equal(env, TeldComponent_get_name(p->component), comp_name))) {
        return true;
      }
      bool keep = true;
      // Both flags together keep OK and NOT OK and drop the rest, such as BOUND OK or N/A; with
      // neither flag the status is not looked at.
      if (only_ok) {
        keep = p->status == TELD_PROP_STATUS_OK || (only_not_ok && p->status == TELD_PROP_STATUS_NOT_OK);
      } else if (only_not_ok) {
        keep = p->status == TELD_PROP_STATUS_NOT_OK;
      }
      if (!keep) return true;
      if (print_all) {
        print_teld_prop(p, stream, with_formula);
        return true;
      }
      // The four tests cover separate categories (4, 5, 1 to 3, and 6), so a property is printed
      // at most once even with several flags set.
      if (assumptions && p->category == TELD_PROP_ASSUMPTION) print_teld_prop(p, stream, with_formula);
      if (guarantees && p->category == TELD_PROP_GUARANTEE) print_teld_prop(p, stream, with_formula);
      if (validation && TeldProp_is_validation_prop(p)) print_teld_prop(p, stream, with_formula);
      if (proof_obligs && p->category == TELD_PROP_PROOF_OBLIG) print_teld_prop(p, stream, with_formula);
      return true;
    });
  }
  OStream_destroy_safe(stream);
  return 0;
}
