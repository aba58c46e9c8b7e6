// Message sequences, charts and extended charts of scenarios, with their
// text form.
#include "hybrid/core/scenario/BrelanScenario.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/array.h"

namespace {

// This is a starting capacity for each array, not a limit, since array_insert grows an array when
// an index passes its end.
constexpr int kInitialSlots = 10;

}  // namespace

// The arrays run in parallel: index i describes the same event in the three event arrays. The
// invariants need one slot more, because n events separate n + 1 stretches. With 2 events, the
// event arrays use slots 0 and 1 and the invariants use slots 0, 1 and 2.
struct BrelanMessageSequence_TAG {
  EnvObject_TAG parent;
  node_ptr name;                   // normalised name of the sequence
  node_ptr context;                // normalised name of the process instance it describes
  int length;                      // number of events
  array_t* events;                 // event names, 0 .. length-1
  array_t* event_conditions;       // condition of the step firing event i
  array_t* next_event_conditions;  // condition of the step after event i
  array_t* invariants;             // invariant of stretch i, 0 .. length
  // Starts at 1 on creation. A sequence held by two charts stands at 3; the creator's destroy
  // brings it to 2, and the sequence is freed when the second of the two charts goes.
  int shares;                      // the creator's share plus one per chart holding it
};

// Two views of the bindings are kept side by side. ms_by_process holds only the current sequence
// of each process, while process_by_ms and held also remember sequences that were replaced later.
// The keys are compared by address, so held must keep a replaced sequence alive as long as the
// chart still answers questions about it.
struct BrelanMSC_TAG {
  NodeMgr_ptr node_mgr;  // builds the process names
  node_ptr name;         // name of the chart
  // process name -> sequence, in the order the processes were first bound
  std::vector<std::pair<node_ptr, BrelanMessageSequence_ptr>> ms_by_process;
  // sequence -> process name, for every sequence ever bound
  std::unordered_map<BrelanMessageSequence_ptr, node_ptr> process_by_ms;
  // sequence -> abstraction list
  std::unordered_map<BrelanMessageSequence_ptr, node_ptr> abstractions;
  // the sequences the chart holds a share of, in binding order
  std::vector<BrelanMessageSequence_ptr> held;
};

// The conditions enclose the charts, so a finished record with 2 charts has conditions 0, 1 and 2.
// Charts carry no share count, unlike sequences: once appended, a chart is released by this record
// and must not be destroyed elsewhere as well.
struct BrelanExtendedMSC_TAG {
  node_ptr name;               // name of the extended chart
  int length;                  // number of charts
  array_t* mscs;               // the charts in order
  array_t* global_conditions;  // condition i precedes chart i; 0 .. length
};

// ---------------------------------------------------------------- sequences

namespace {

// Only the arrays are released. The nodes they point to are left alone, as are the name and the
// context.
void message_sequence_deinit(BrelanMessageSequence_ptr self) {
  array_free(self->events);
  array_free(self->event_conditions);
  array_free(self->next_event_conditions);
  array_free(self->invariants);
  env_object_deinit(ENV_OBJECT(self));
}

void message_sequence_finalize(Object_ptr object, void*) {
  auto* self = BRELAN_MESSAGE_SEQUENCE(object);
  message_sequence_deinit(self);
  MMfree(self);
}

// The one place where shares go down, used both by the creator's destroy and by the charts. The
// last share leads through Object_destroy to the finalizer, so self may be gone when this returns.
void message_sequence_release(BrelanMessageSequence_ptr self) {
  if (--self->shares == 0) Object_destroy(OBJECT(self), nullptr);
}

node_ptr normalize(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

void put(array_t* a, int i, node_ptr n) { array_insert(node_ptr, a, i, n); }

void print_text(std::FILE* file, const char* text) { std::fputs(text, file); }

}  // namespace

// Only the name and the context are normalised here. The append and set functions store nodes as
// they are given, so a caller that needs normalised expressions must normalise them first.
BrelanMessageSequence_ptr BrelanMessageSequence_create(MarvoEnv_ptr env, node_ptr name, node_ptr context) {
  auto* self = static_cast<BrelanMessageSequence_ptr>(MMalloc(sizeof(BrelanMessageSequence_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  self->name = normalize(env, name);
  self->context = normalize(env, context);
  self->length = 0;
  self->events = array_alloc(node_ptr, kInitialSlots);
  self->event_conditions = array_alloc(node_ptr, kInitialSlots);
  self->next_event_conditions = array_alloc(node_ptr, kInitialSlots);
  self->invariants = array_alloc(node_ptr, kInitialSlots);
  self->shares = 1;
  // The release of the last share relies on this finalizer to free the arrays and the record.
  OBJECT(self)->finalize = message_sequence_finalize;
  return self;
}

// Gives up the creator's single share, so it may be called once per created sequence, and self
// must not be null. Charts give up their own shares separately.
void BrelanMessageSequence_destroy(BrelanMessageSequence_ptr self) { message_sequence_release(self); }

// The index is read once and length is raised last, so the four values share one slot. An event
// appended after append_last_invariant overwrites that invariant: with length 2 both write
// invariant slot 2. The last invariant is therefore stored after all the events.
void BrelanMessageSequence_append_event(BrelanMessageSequence_ptr self, node_ptr invariant, node_ptr event,
                                        node_ptr event_condition, node_ptr next_event_condition) {
  const int i = self->length;
  put(self->invariants, i, invariant);
  put(self->events, i, event);
  put(self->event_conditions, i, event_condition);
  put(self->next_event_conditions, i, next_event_condition);
  self->length = i + 1;
}

void BrelanMessageSequence_append_last_invariant(BrelanMessageSequence_ptr self, node_ptr invariant) {
  put(self->invariants, self->length, invariant);
}

// With i equal to length this writes the same slot as append_last_invariant.
void BrelanMessageSequence_set_invariant(BrelanMessageSequence_ptr self, node_ptr invariant, int i) {
  put(self->invariants, i, invariant);
}

void BrelanMessageSequence_set_evt_cond(BrelanMessageSequence_ptr self, node_ptr condition, int i) {
  put(self->event_conditions, i, condition);
}

void BrelanMessageSequence_set_evt_next_cond(BrelanMessageSequence_ptr self, node_ptr condition, int i) {
  put(self->next_event_conditions, i, condition);
}

int BrelanMessageSequence_get_length(const BrelanMessageSequence_ptr self) { return self->length; }
node_ptr BrelanMessageSequence_get_name(const BrelanMessageSequence_ptr self) { return self->name; }
node_ptr BrelanMessageSequence_get_context(const BrelanMessageSequence_ptr self) { return self->context; }

node_ptr BrelanMessageSequence_get_event_i(const BrelanMessageSequence_ptr self, int i) {
  return array_fetch(node_ptr, self->events, i);
}
node_ptr BrelanMessageSequence_get_invariant_i(const BrelanMessageSequence_ptr self, int i) {
  return array_fetch(node_ptr, self->invariants, i);
}
node_ptr BrelanMessageSequence_get_event_condition_i(const BrelanMessageSequence_ptr self, int i) {
  return array_fetch(node_ptr, self->event_conditions, i);
}
node_ptr BrelanMessageSequence_get_event_next_condition_i(const BrelanMessageSequence_ptr self, int i) {
  return array_fetch(node_ptr, self->next_event_conditions, i);
}

// The closing invariant is fetched at index length even for a sequence without events, where it is
// slot 0. It must have been stored before printing, or the fetch is out of range.
void BrelanMessageSequence_print(const BrelanMessageSequence_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  print_text(file, "MS NAME ");
  print_node(printer, file, self->name);
  print_text(file, "{\n");
  for (int i = 0; i < self->length; ++i) {
    print_text(file, "\tINVAR ");
    print_node(printer, file, BrelanMessageSequence_get_invariant_i(self, i));
    print_text(file, ";\n\t{EVENT := ");
    print_node(printer, file, BrelanMessageSequence_get_event_i(self, i));
    // With its ":=", so that the text reads back.
    print_text(file, ";\n\tEVENT_CONDITION := ");
    print_node(printer, file, BrelanMessageSequence_get_event_condition_i(self, i));
    print_text(file, "};\n\tNEXT_EVENT_CONDITION ");
    print_node(printer, file, BrelanMessageSequence_get_event_next_condition_i(self, i));
    print_text(file, ";\n");
  }
  print_text(file, "\tINVAR ");
  print_node(printer, file, BrelanMessageSequence_get_invariant_i(self, self->length));
  print_text(file, "\n} IN ");
  print_node(printer, file, self->context);
  print_text(file, ";\n");
}

// ---------------------------------------------------------------- charts

BrelanMSC_ptr BrelanMSC_create(NodeMgr_ptr node_mgr, node_ptr name) {
  // Built with new because the vectors and maps need their constructors run, so it must be
  // released with delete and not with MMfree.
  auto* self = new BrelanMSC_TAG;
  self->node_mgr = node_mgr;
  self->name = name;
  return self;
}

NodeMgr_ptr BrelanMSC_get_node_mgr(const BrelanMSC_ptr self) { return self->node_mgr; }

// Walks held rather than ms_by_process, so that replaced sequences give back their share too. A
// null chart is accepted.
void BrelanMSC_destroy(BrelanMSC_ptr self) {
  if (self == nullptr) return;
  for (BrelanMessageSequence_ptr ms : self->held) message_sequence_release(ms);
  delete self;
}

void BrelanMSC_add_ms(BrelanMSC_ptr self, BrelanMessageSequence_ptr ms, node_ptr context) {
  // The process key is the node DOT(Nil, context), not the bare context. Lookups compare
  // addresses, so get_ms must be given the node that this same node manager finds for that pair.
  node_ptr process = NodeMgr_find_node(self->node_mgr, DOT, Nil, context);
  auto it = std::find_if(self->ms_by_process.begin(), self->ms_by_process.end(),
                         [&](const auto& entry) { return entry.first == process; });
  if (it != self->ms_by_process.end()) {
    // Only the sequence changes; the process keeps its place, so the order of printing and of
    // get_ms_list is stable. The old sequence stays in held and in process_by_ms.
    it->second = ms;
  } else {
    self->ms_by_process.emplace_back(process, ms);
  }
  self->process_by_ms[ms] = process;
  // A sequence takes one share per chart however often it is bound, matching the single release in
  // BrelanMSC_destroy. Binding it to two processes of one chart raises shares from 1 to 2, not 3.
  if (std::find(self->held.begin(), self->held.end(), ms) == self->held.end()) {
    self->held.push_back(ms);
    ++ms->shares;
  }
}

BrelanMessageSequence_ptr BrelanMSC_get_ms(const BrelanMSC_ptr self, node_ptr process_name) {
  for (const auto& [process, ms] : self->ms_by_process) {
    if (process == process_name) return ms;
  }
  return nullptr;
}

// Answers with the latest process the sequence was bound to, even if another sequence has since
// taken that process. Nil means it was never bound here.
node_ptr BrelanMSC_get_proc_name_for_ms(const BrelanMSC_ptr self, BrelanMessageSequence_ptr ms) {
  auto it = self->process_by_ms.find(ms);
  return it != self->process_by_ms.end() ? it->second : Nil;
}

// Searches in binding order, so a replaced sequence gives Nil. A sequence bound to p and then to q
// gives p here, while get_proc_name_for_ms gives q.
node_ptr BrelanMSC_lookup_name_for_ms(const BrelanMSC_ptr self, BrelanMessageSequence_ptr ms) {
  for (const auto& [process, bound] : self->ms_by_process) {
    if (bound == ms) return process;
  }
  return Nil;
}

// A second list for the same sequence replaces the first. No share is taken, and the sequence need
// not be bound to the chart.
void BrelanMSC_add_abs(BrelanMSC_ptr self, BrelanMessageSequence_ptr ms, node_ptr abstraction_list) {
  self->abstractions[ms] = abstraction_list;
}

// Nil stands both for no entry and for an entry stored as Nil.
node_ptr BrelanMSC_get_abs(const BrelanMSC_ptr self, BrelanMessageSequence_ptr ms) {
  auto it = self->abstractions.find(ms);
  return it != self->abstractions.end() ? it->second : Nil;
}

node_ptr BrelanMSC_get_name(const BrelanMSC_ptr self) { return self->name; }

// Replaced sequences do not count. If a process bound to a sequence of 5 events is rebound to one
// of 3, only the 3 is considered.
int BrelanMSC_get_max_length(const BrelanMSC_ptr self) {
  int max = 0;
  for (const auto& entry : self->ms_by_process) max = std::max(max, entry.second->length);
  return max;
}

// The list takes no shares, so its elements are valid only while the chart or another holder keeps
// the sequences.
Olist_ptr BrelanMSC_get_ms_list(const BrelanMSC_ptr self) {
  Olist_ptr list = Olist_create();
  for (const auto& entry : self->ms_by_process) Olist_append(list, entry.second);
  return list;
}

void BrelanMSC_print(const BrelanMSC_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  print_text(file, "MSC NAME ");
  print_node(printer, file, self->name);
  print_text(file, " { ");
  bool first = true;
  for (const auto& entry : self->ms_by_process) {
    // The separator goes before every name but the first, so sequences a and b print as " { a&& b
    // };".
    if (!first) print_text(file, "&& ");
    first = false;
    print_node(printer, file, entry.second->name);
  }
  print_text(file, " };\n");
  for (const auto& entry : self->ms_by_process) BrelanMessageSequence_print(entry.second, printer, file);
}

// ---------------------------------------------------------------- extended charts

BrelanExtendedMSC_ptr BrelanExtendedMSC_create(node_ptr name) {
  auto* self = static_cast<BrelanExtendedMSC_ptr>(MMalloc(sizeof(BrelanExtendedMSC_TAG)));
  self->name = name;
  self->length = 0;
  self->mscs = array_alloc(BrelanMSC_ptr, kInitialSlots);
  self->global_conditions = array_alloc(node_ptr, kInitialSlots);
  return self;
}

void BrelanExtendedMSC_destroy(BrelanExtendedMSC_ptr self) {
  if (self == nullptr) return;
  std::unordered_set<BrelanMSC_ptr> gone;
  for (int i = 0; i < self->length; ++i) {
    BrelanMSC_ptr msc = array_fetch(BrelanMSC_ptr, self->mscs, i);
    // The same chart may sit at several indices. The set lets only its first occurrence through,
    // since a second destroy would touch freed memory.
    if (gone.insert(msc).second) BrelanMSC_destroy(msc);
  }
  array_free(self->mscs);
  array_free(self->global_conditions);
  MMfree(self);
}

// Stores the condition that precedes the chart at the chart's own index. Called after
// append_final_condition, it overwrites that final condition, so the final one is appended last.
void BrelanExtendedMSC_append_msc(BrelanExtendedMSC_ptr self, node_ptr condition, BrelanMSC_ptr msc) {
  put(self->global_conditions, self->length, condition);
  array_insert(BrelanMSC_ptr, self->mscs, self->length, msc);
  ++self->length;
}

void BrelanExtendedMSC_append_final_condition(BrelanExtendedMSC_ptr self, node_ptr condition) {
  put(self->global_conditions, self->length, condition);
}

BrelanMSC_ptr BrelanExtendedMSC_get_msc_i(const BrelanExtendedMSC_ptr self, int i) {
  return array_fetch(BrelanMSC_ptr, self->mscs, i);
}

node_ptr BrelanExtendedMSC_get_global_condition_i(const BrelanExtendedMSC_ptr self, int i) {
  return array_fetch(node_ptr, self->global_conditions, i);
}

int BrelanExtendedMSC_get_length(const BrelanExtendedMSC_ptr self) { return self->length; }
node_ptr BrelanExtendedMSC_get_name(const BrelanExtendedMSC_ptr self) { return self->name; }

// Needs the final condition in place, as it is fetched at index length even without charts. For
// one chart m between c0 and c1 the braces hold "c0;m;c1". A chart appended twice is printed in
// full twice.
void BrelanExtendedMSC_print(const BrelanExtendedMSC_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  print_text(file, "ESMC NAME ");
  print_node(printer, file, self->name);
  print_text(file, "{");
  for (int i = 0; i < self->length; ++i) {
    print_node(printer, file, BrelanExtendedMSC_get_global_condition_i(self, i));
    print_text(file, ";");
    print_node(printer, file, BrelanMSC_get_name(BrelanExtendedMSC_get_msc_i(self, i)));
    print_text(file, ";");
  }
  print_node(printer, file, BrelanExtendedMSC_get_global_condition_i(self, self->length));
  print_text(file, "};\n");
  for (int i = 0; i < self->length; ++i) BrelanMSC_print(BrelanExtendedMSC_get_msc_i(self, i), printer, file);
}
