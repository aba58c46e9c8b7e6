// Text formats of Sugar automata.
#include "extension/core/sugar/SugarTextFormats.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarDeterminise.h"
#include "extension/core/sugar/SugarExpand.h"
#include "extension/core/sugar/SugarFlush.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// Prints Sugar automata in three text formats and takes PSL formulas through translation to two of
// them. The entry points for formulas expand the forall replicators, generate the automaton, may
// transform it, pass it to the printers and free it; the printers only read it and write nothing
// for a null one. The nodes within an initial term, like the destinations of an edge, form a
// conjunction, while separate terms are alternatives. One process-wide counter is shared state,
// read and advanced by the dictionary writer alone, so the order of those calls decides the
// numbers.
std::vector<SugarNode*> term_nodes(array_t* term) { return sugar_array_items<SugarNode>(term); }

// The offset of the dictionary writer's location numbers: process-wide,
// so that the automata written into one file in one run do not share
// numbers.
int alaska_int_counter = 0;

}  // namespace

void Sugar_AutomatonMarvoPrint(std::FILE* file, SugarAutomaton* a) {
  if (a == nullptr) return;
  std::fprintf(file, "\n");
  for (array_t* term : sugar_array_items<array_t>(a->initial_terms)) {
    bool first = true;
    for (SugarNode* n : term_nodes(term)) {
      std::fprintf(file, " %s q%d", first ? "->" : " & ", n->id);
      first = false;
    }
    std::fprintf(file, "\n");
  }
  for (SugarEdge* e : sugar_items<SugarEdge>(a->edges)) {
    std::fprintf(file, "q%d", e->source->id);
    bool first = true;
    for (SugarNode* d : sugar_destinations(e)) {
      // An edge without destinations has no arrow: q3 with destinations 4 and 5 gives q3 -> q4,q5,
      // and without any just q3.
      std::fprintf(file, "%sq%d", first ? " -> " : ",", d->id);
      first = false;
    }
    std::fprintf(file, "\t\t Label \"");
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      // A literal without a name is a constant, with negated telling FALSE from TRUE.
      if (l->name != nullptr) {
        std::fprintf(file, "%s%s%s", i > 0 ? " & " : "", l->negated ? "!" : "", l->name);
      } else {
        std::fprintf(file, "%s", l->negated ? "FALSE" : "TRUE");
      }
    }
    std::fprintf(file, "\"\n");
  }
  std::fprintf(file, "AcceptStates  ");
  for (int i = 0; i < array_n(a->accepting); ++i) {
    std::fprintf(file, "%sq%d", i > 0 ? "," : "", array_fetch(SugarNode*, a->accepting, i)->id);
  }
  std::fprintf(file, "\n");
}

int Sugar_AutomatonAlaskaPrint(MarvoEnv_ptr, std::FILE* file, SugarAutomaton* a) {
  if (a == nullptr) return 0;
  const int c = alaska_int_counter;
  // Highest identifier among the nodes that get printed, -1 if there are none. With the offset c
  // at 10 and identifiers up to 4, the locations are range(10,15), whose end is exclusive, and the
  // counter moves on by 5 to 15; with no nodes it stays.
  int d = -1;
  for (array_t* term : sugar_array_items<array_t>(a->initial_terms)) {
    for (SugarNode* n : term_nodes(term)) d = std::max(d, n->id);
  }
  const std::vector<SugarEdge*> edges = sugar_items<SugarEdge>(a->edges);
  std::vector<std::string> props;  // each new one in front
  for (SugarEdge* e : edges) {
    d = std::max(d, e->source->id);
    for (SugarNode* n : sugar_destinations(e)) d = std::max(d, n->id);
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      // The comparison is by text, since props holds std::string, so equal names at different
      // addresses are listed once.
      if (l->name != nullptr && std::find(props.begin(), props.end(), l->name) == props.end()) {
        props.insert(props.begin(), l->name);
      }
    }
  }
  for (int i = 0; i < array_n(a->accepting); ++i) d = std::max(d, array_fetch(SugarNode*, a->accepting, i)->id);

  std::fprintf(file, "\n(\n");
  std::fprintf(file, "\tautomaton_type = \"sABW\",\n");
  std::fprintf(file, "\tlocations = range(%d,%d),\n", c, d + c + 1);
  std::fprintf(file, "\tpropositions = [");
  for (size_t i = 0; i < props.size(); ++i) std::fprintf(file, "%s\"%s\"", i > 0 ? ", " : "", props[i].c_str());
  std::fprintf(file, "],\n");
  std::fprintf(file, "\tinitial_contraint = \"(");
  bool first_term = true;
  for (array_t* term : sugar_array_items<array_t>(a->initial_terms)) {
    std::fprintf(file, "%s(", first_term ? "" : " | ");
    first_term = false;
    bool first = true;
    for (SugarNode* n : term_nodes(term)) {
      std::fprintf(file, "%s%d", first ? "" : " & ", c + n->id);
      first = false;
    }
    std::fprintf(file, ")");
  }
  std::fprintf(file, ")\",\n");
  std::fprintf(file, "\taccepting_locations = [");
  for (int i = 0; i < array_n(a->accepting); ++i) {
    std::fprintf(file, "%s%d", i > 0 ? ", " : "", c + array_fetch(SugarNode*, a->accepting, i)->id);
  }
  std::fprintf(file, "],\n");
  std::fprintf(file, "\ttransition_function = {");
  bool first_edge = true;
  for (SugarEdge* e : edges) {
    std::fprintf(file, "%s%d : \"(", first_edge ? "\n\t   " : ",\n\t   ", c + e->source->id);
    first_edge = false;
    bool first = true;
    for (SugarNode* n : sugar_destinations(e)) {
      std::fprintf(file, "%s%d", first ? "" : " & ", c + n->id);
      first = false;
    }
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      if (l->name != nullptr) {
        std::fprintf(file, "%s%s%s", " & ", l->negated ? "~" : "", l->name);
      } else {
        std::fprintf(file, " & %s", l->negated ? "false" : "true");
      }
    }
    std::fprintf(file, ")\"");
  }
  std::fprintf(file, "\n\t}\n");
  alaska_int_counter += d + 1;
  std::fprintf(file, ")\n");
  return 0;
}

int Sugar_AutomatonMarvoPrintWABA(MarvoEnv_ptr, std::FILE* file, SugarAutomaton* a) {
  if (a == nullptr) return 0;
  // The aba block puts a state's moves together, while the edge list may mix sources; grouping by
  // identifier keeps the edges of one source in list order.
  std::map<int, std::vector<SugarEdge*>> by_source;
  for (SugarEdge* e : sugar_items<SugarEdge>(a->edges)) by_source[e->source->id].push_back(e);
  std::fprintf(file, "\naba {\n");
  for (SugarNode* q : sugar_items<SugarNode>(a->nodes)) {
    std::fprintf(file, "  state $s%d", q->id);
    auto it = by_source.find(q->id);
    if (it == by_source.end()) {
      // A state without moves goes on as itself and never accepts.
      std::fprintf(file, " {\n   $s%d", q->id);
    } else {
      // Acceptance is matched by identifier, like by_source, not by node pointer.
      bool accepting = false;
      for (int i = 0; i < array_n(a->accepting); ++i)
        accepting = accepting || array_fetch(SugarNode*, a->accepting, i)->id == q->id;
      std::fprintf(file, "%s", accepting ? " accepting {" : " {");
      bool first_pair = true;
      for (SugarEdge* e : it->second) {
        // An edge whose label ends in the constant FALSE can never be taken and is dropped.
        // Reading the last literal requires a label of at least one.
        SugarLiteral* last = array_fetch(SugarLiteral*, e->label, array_n(e->label) - 1);
        if (last->name == nullptr && last->negated) continue;
        std::fprintf(file, "%s", first_pair ? "\n   " : ",\n   ");
        // Cleared only once an edge is kept, so a dropped first edge leaves no leading comma.
        first_pair = false;
        const std::vector<SugarNode*> dests = sugar_destinations(e);
        bool first = true;
        for (SugarNode* d : dests) {
          std::fprintf(file, "%s$s%d", first ? "" : " & ", d->id);
          first = false;
        }
        for (int i = 0; i < array_n(e->label); ++i) {
          SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
          // Constants are not written; a TRUE adds nothing to a conjunction. With destinations 3
          // and 4 and the label p, !q the move reads $s3 & $s4 & p & ~q; without destinations it
          // is p & ~q.
          if (l->name == nullptr) continue;
          std::fprintf(file, "%s%s%s", dests.empty() && i == 0 ? "" : " & ", l->negated ? "~" : "", l->name);
        }
      }
    }
    std::fprintf(file, "\n  };\n");
  }
  std::fprintf(file, "  initial {");
  bool first_term = true;
  for (array_t* term : sugar_array_items<array_t>(a->initial_terms)) {
    std::fprintf(file, "%s", first_term ? "\n     " : ",\n     ");
    first_term = false;
    bool first = true;
    for (SugarNode* n : term_nodes(term)) {
      std::fprintf(file, "%s$s%d", first ? "" : " & ", n->id);
      first = false;
    }
  }
  std::fprintf(file, "\n  };\n}\n");
  return 0;
}

void PSLToAut(MarvoEnv_ptr env, std::FILE* file, PslNode_ptr formula, int expand, int determinise) {
  SugarAutomaton* a = Sugar_MarvoAutomatonGenerate(env, PslNode_remove_forall_replicators(env, formula));
  SugarAutomaton* written = a;
  // Determinising takes precedence over expand and works on the expanded automaton. Each stage's
  // input is freed once its result exists, so a result must not point into its source, and written
  // is the one automaton left to print and free.
  if (determinise == 1) {
    SugarAutomaton* e = Sugar_AutomatonExpand(a);
    Sugar_AutomatonFree(a);
    written = Sugar_AutomatonDeterministic(e);
    Sugar_AutomatonFree(e);
  } else if (expand == 1) {
    written = Sugar_AutomatonExpand(a);
    Sugar_AutomatonFree(a);
  } else if (a != nullptr) {
    // No new automaton is made here: written still equals a, which is freed once at the end.
    SugarAutomatonFlush(a);
  }
  Sugar_AutomatonMarvoPrint(file, written);
  Sugar_AutomatonFree(written);
}

void PSLToWABA(MarvoEnv_ptr env, std::FILE* file, PslNode_ptr formula) {
  SugarAutomaton* a = Sugar_MarvoAutomatonGenerate(env, PslNode_remove_forall_replicators(env, formula));
  // The listing goes to the environment's stream before the block goes to file; both printers
  // accept a null automaton.
  Sugar_AutomatonMarvoPrint(StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env)), a);
  Sugar_AutomatonMarvoPrintWABA(env, file, a);
  Sugar_AutomatonFree(a);
}
