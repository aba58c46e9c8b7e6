// Text and DOT renderings of Sugar automata, and the string and memo-table
// utilities of the PSL pipeline.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

const char* const kRule = "-----------------------------------------------\n";

// The record address as a debugging identity: its low 32 bits, signed.
int identity(const SugarNode* n) {
  // The number depends on where the node was allocated, so it can differ from run to run, and two
  // nodes whose addresses agree in the low 32 bits show the same one. The q number beside it is
  // what tells the nodes of one automaton apart.
  return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(n)));
}

// What the DOT header shows for an automaton without a name: the text
// itself, never a null string handed to the format.
const char* dot_name(const SugarAutomaton* a) { return a->name != nullptr ? a->name : "(null)"; }

void print_arcs(SugarAutomaton* a, StreamMgr_ptr streams) {
  StreamMgr_print_output(streams, "\nArcs:\n");
  // One line per initial term, the nodes of its conjunction joined by "&": a term of q0 and q1
  // starts with "->" before q0 and has "&" before q1.
  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    array_t* term = array_fetch(array_t*, a->initial_terms, i);
    for (int j = 0; j < array_n(term); ++j) {
      SugarNode* n = array_fetch(SugarNode*, term, j);
      StreamMgr_print_output(streams, " %s q%d(%i)", j == 0 ? "->" : "&", n->id, identity(n));
    }
    StreamMgr_print_output(streams, "\n");
  }
  for (SugarEdge* e : sugar_items<SugarEdge>(a->edges)) {
    // An edge from q0 to q1 and q2 on p and not q prints as q0 -> q1,q2 followed by Label:
    // 'p'&!'q'. Without destinations the arrow is left out, because it is printed together with
    // the first destination.
    StreamMgr_print_output(streams, "    q%d", e->source->id);
    bool first = true;
    for (SugarNode* d : sugar_destinations(e)) {
      StreamMgr_print_output(streams, "%sq%d", first ? " -> " : ",", d->id);
      first = false;
    }
    StreamMgr_print_output(streams, "  Label: ");
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      if (l->name != nullptr) {
        StreamMgr_print_output(streams, "%s%s'%s'", i == 0 ? "" : "&", l->negated ? "!" : "", l->name);
      } else {
        // A literal without a name is a constant, so there is no string to print: negated alone
        // decides between FALSE and TRUE.
        StreamMgr_print_output(streams, "%s", l->negated ? "FALSE" : "TRUE");
      }
    }
    StreamMgr_print_output(streams, "\n");
  }
  StreamMgr_print_output(streams, "\nAccept States:\n  {");
  for (int i = 0; i < array_n(a->accepting); ++i) {
    SugarNode* n = array_fetch(SugarNode*, a->accepting, i);
    StreamMgr_print_output(streams, "%sq%d(%i)", i == 0 ? "" : ",", n->id, identity(n));
  }
  StreamMgr_print_output(streams, "}\n");
}

void print_summary(SugarAutomaton* a, StreamMgr_ptr streams) {
  // The initial states are given as the size of each term, not as a total: the terms {q0, q1} and
  // {q2} print as {2,1}, and no terms print as {}.
  std::string sizes;
  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    if (i > 0) sizes += ",";
    sizes += std::to_string(array_n(array_fetch(array_t*, a->initial_terms, i)));
  }
  StreamMgr_print_output(streams, "\n");
  StreamMgr_print_output(streams, "Number of states:         %d\n", lsLength(a->nodes));
  StreamMgr_print_output(streams, "Number of symbols:        %d\n", lsLength(a->symbols));
  StreamMgr_print_output(streams, "Number of arcs:           %d\n", lsLength(a->edges));
  StreamMgr_print_output(streams, "Number of initial states: {%s}\n", sizes.c_str());
  // Counts the array's entries, so a node entered twice in the accepting array counts twice.
  StreamMgr_print_output(streams, "Number of accept states:  %d\n\n", array_n(a->accepting));
}

}  // namespace

void Sugar_AutomatonPrint(SugarAutomaton* automaton, StreamMgr_ptr streams, int level) {
  if (automaton == nullptr) return;
  StreamMgr_print_output(streams, "\nAutomaton:\n");
  // The rule goes through "%s" like every other text argument, so that only fixed strings serve as
  // formats.
  StreamMgr_print_output(streams, "%s", kRule);
  if (automaton->name != nullptr) StreamMgr_print_output(streams, "Name: %s \n", automaton->name);
  StreamMgr_print_output(streams, "%s", kRule);
  // The header is out by now, so a level of 0 or below still shows the name. From here the order
  // is states, arcs, summary, and each higher level adds a part in front of the summary.
  if (level <= 0) return;
  if (level >= 3) {
    StreamMgr_print_output(streams, "\nStates:\n");
    for (SugarNode* n : sugar_items<SugarNode>(automaton->nodes)) {
      StreamMgr_print_output(streams, "  q%d:   IN %d / OUT %d (%i)\n", n->id, lsLength(n->incoming),
                             lsLength(n->outgoing), identity(n));
    }
  }
  if (level >= 2) print_arcs(automaton, streams);
  print_summary(automaton, streams);
}

void Sugar_AutomatonPrintDot(SugarAutomaton* automaton, std::FILE* file) {
  if (automaton == nullptr) return;
  const char* name = dot_name(automaton);
  std::fprintf(file, "digraph \"%s\" {\n", name);
  std::fprintf(file, "  center = true;\n");
  std::fprintf(file, "  \"title\" [label=\"%s\", shape=plaintext]\n", name);
  std::fprintf(file, "  edge [fontname=\"Courier\", fontsize=10];\n");
  for (int i = 0; i < array_n(automaton->initial_terms); ++i) {
    // Takes the first node of each term to stand for it in the drawing, which requires that no
    // term is empty.
    SugarNode* first = array_fetch(SugarNode*, array_fetch(array_t*, automaton->initial_terms, i), 0);
    const bool bold = sugar_array_contains(automaton->accepting, first);
    std::fprintf(file, "  q%d [shape=box%s];\n", first->id, bold ? ", style=bold" : "");
  }
  for (int i = 0; i < array_n(automaton->accepting); ++i) {
    SugarNode* n = array_fetch(SugarNode*, automaton->accepting, i);
    // Accepting nodes that start a term were already written in bold as boxes above; this check
    // spares them a second statement.
    bool starts_term = false;
    for (int j = 0; j < array_n(automaton->initial_terms); ++j) {
      starts_term = starts_term || array_fetch(SugarNode*, array_fetch(array_t*, automaton->initial_terms, j), 0) == n;
    }
    if (!starts_term) std::fprintf(file, "  q%d [style=bold];\n", n->id);
  }
  for (SugarEdge* e : sugar_items<SugarEdge>(automaton->edges)) {
    lsGeneric first = nullptr;
    // The variable starts as null and stays so when the list is empty, which is what the test
    // below relies on. One arrow is drawn per edge, to its first destination.
    lsFirstItem(e->destinations, &first, nullptr);
    // An edge without destinations has no arrow to draw.
    if (first == nullptr) continue;
    std::fprintf(file, "  q%d -> q%d [label=\"", e->source->id, static_cast<SugarNode*>(first)->id);
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      if (l->name != nullptr) {
        std::fprintf(file, "%s%s%s", i == 0 ? "" : " & ", l->negated ? "!" : "", l->name);
      } else {
        std::fprintf(file, "%s", l->negated ? "FALSE" : "TRUE");
      }
    }
    std::fprintf(file, "\"];\n");
  }
  std::fprintf(file, "}\n");
}

char* util_inttostr(int n) {
  // With a null buffer and size 0, snprintf just returns the length it would need, without the
  // terminator. For -12 that is 3, so 4 bytes are allocated.
  const int size = std::snprintf(nullptr, 0, "%d", n) + 1;
  auto s = static_cast<char*>(MMalloc(static_cast<size_t>(size)));
  std::snprintf(s, static_cast<size_t>(size), "%d", n);
  return s;
}

// The empty fourth part adds no characters, so one routine does the copying for both.
char* util_strcat3(const char* a, const char* b, const char* c) { return util_strcat4(a, b, c, ""); }

char* util_strcat4(const char* a, const char* b, const char* c, const char* d) {
  // All four pointers must be non-null, since strlen reads them; empty strings are fine. The parts
  // "ab", "", "c" and "d" need 2 + 0 + 1 + 1 characters and one more byte for the terminator.
  const size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c), ld = std::strlen(d);
  auto s = static_cast<char*>(MMalloc(la + lb + lc + ld + 1));
  std::memcpy(s, a, la);
  std::memcpy(s + la, b, lb);
  std::memcpy(s + la + lb, c, lc);
  // The extra byte copies d's terminator, which ends the whole string even when d is empty.
  std::memcpy(s + la + lb + lc, d, ld + 1);
  return s;
}

void sugar_memoize_init(MarvoEnv_ptr env, const char* key) {
  // A table created twice replaces the older one, which would otherwise leak.
  auto old = static_cast<hash_ptr>(MarvoEnv_set_or_replace_value(env, key, new_assoc()));
  if (old != nullptr) free_assoc(old);
}

void sugar_memoize_quit(MarvoEnv_ptr env, const char* key) {
  // The table leaves the environment before it is taken apart, so later lookups under key miss.
  // The values are not freed here; this is the quit for tables whose values belong to someone
  // else.
  auto table = static_cast<hash_ptr>(MarvoEnv_remove_value(env, key));
  if (table == nullptr) return;
  clear_assoc(table);
  free_assoc(table);
}

namespace {

// Bundles the environment and the callback, because the table traversal passes a single pointer
// through to its function.
struct FreeValue {
  MarvoEnv_ptr env;
  void (*fn)(MarvoEnv_ptr, void*);
};

assoc_retval free_value_of(void*, void* value, void* arg) {
  auto f = static_cast<FreeValue*>(arg);
  // An entry may hold null, for which there is nothing to free; the entry is dropped either way.
  if (value != nullptr) f->fn(f->env, value);
  return ASSOC_DELETE;
}

}  // namespace

void sugar_memoize_quit_owning(MarvoEnv_ptr env, const char* key, void (*free_value)(MarvoEnv_ptr env, void* value)) {
  // Taking the table out first means that a free_value which looks up the same key finds no table
  // instead of one that is half freed.
  auto table = static_cast<hash_ptr>(MarvoEnv_remove_value(env, key));
  if (table == nullptr) return;
  // May live on the stack, as it is used just during the traversal call below.
  FreeValue f{env, free_value};
  clear_assoc_and_free_entries_arg(table, free_value_of, &f);
  free_assoc(table);
}

void sugar_memoize(MarvoEnv_ptr env, node_ptr formula, void* value, const char* key) {
  auto table = static_cast<hash_ptr>(MarvoEnv_get_value(env, key));
  if (table != nullptr) insert_assoc(table, formula, value);
}

// Null stands for a miss, so a stored null cannot be told from a formula that was never stored.
void* sugar_memoized(MarvoEnv_ptr env, node_ptr formula, const char* key) {
  auto table = static_cast<hash_ptr>(MarvoEnv_get_value(env, key));
  return table != nullptr ? find_assoc(table, formula) : nullptr;
}
