// Automata written out: the text listing, the DOT graph and the XMI
// document of a UML state machine.
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/Automaton_private.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/automata/utils/AutomataPredecessorsList.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Writes an automaton to an open stream in three formats by walking its location list and, for
// each location, the transitions leaving it. The text and DOT printers finish a location and its
// transitions in one pass. The XMI printer needs two: the states come first and give each
// transition a number at its first mention, then the transitions are written under those numbers.
// Nesting is carried by an integer level that the tag writers take and return, so the value from
// an opening tag must reach its closing tag. The three automaton printers report a null stream
// before writing, and that report does not return.
std::vector<AutomataTransition_ptr> print_transitions_of(AutomataLoc_ptr l) {
  std::vector<AutomataTransition_ptr> out;
  Slist_ptr list = AutomataLoc_get_transitions(l);
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    out.push_back(static_cast<AutomataTransition_ptr>(Siter_element(i)));
  }
  return out;
}

// The vector holds the list's own pointers in list order. The locations themselves are not copied,
// and callers here must not destroy them.
std::vector<AutomataLoc_ptr> locations_of(AbstractAutomaton_ptr a) {
  std::vector<AutomataLoc_ptr> out;
  Slist_ptr list = AbstractAutomaton_get_location_list(a);
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    out.push_back(static_cast<AutomataLoc_ptr>(Siter_element(i)));
  }
  return out;
}

// The label's expression as the environment prints it.
std::string label_text(AutomataLabel_ptr label, MarvoEnv_ptr env) {
  // The printed text is a heap string that this function must free, so it is copied into a
  // std::string first. A null result becomes an empty label.
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), AutomataLabel_get_expr(label));
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- text

void AutomataLoc_print(AutomataLoc_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  std::fprintf(file, "STATE %d\n", AutomataLoc_get_id(self));
  if (AutomataLoc_is_final(self)) std::fprintf(file, "FINAL STATE\n");
  // A location without outgoing transitions gets a single line and no START/END pair, so the block
  // that follows has at least one transition.
  if (AutomataLoc_get_transitions_count(self) == 0) {
    std::fprintf(file, "NO OUT TRANS\n");
    return;
  }
  std::fprintf(file, "START TRANS: \n");
  for (AutomataTransition_ptr t : print_transitions_of(self)) {
    std::fprintf(file, "End location: %d - label: ", AutomataLoc_get_id(AutomataTransition_get_end_location(t)));
    AutomataLabel_print_label(AutomataTransition_get_label(t), env, file);
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "END TRANS\n");
}

void automaton_print(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  // The report is declared noreturn: it abandons the operation, which is why the writes below need
  // no test of their own.
  if (file == nullptr) automata_error_null_output_file(MarvoEnv_get_error_mgr(env));
  std::fprintf(file, "Print of automaton:\n");
  std::fprintf(file, "Type of automaton = %d\n", self->automaton_type);
  std::fprintf(file, "Is complete = %d\n", AUTOMATON(self)->is_complete ? 1 : 0);
  std::fprintf(file, "Type of labels = %d\n", self->label_type);
  std::fprintf(file, "Number of locations %d\n", AbstractAutomaton_get_location_count(self));
  // With no locations the listing ends after the count of 0, before an initial location is looked
  // up.
  if (Slist_is_empty(AbstractAutomaton_get_location_list(self))) return;
  AutomataLoc_ptr initial = Automaton_get_unique_init_loc(AUTOMATON(self));
  if (initial != nullptr) std::fprintf(file, "Initial location: %d\n", AutomataLoc_get_id(initial));
  if (self->sink_location != nullptr)
    std::fprintf(file, "Sink location: %d\n", AutomataLoc_get_id(self->sink_location));
  for (AutomataLoc_ptr l : locations_of(self)) AutomataLoc_print(l, env, file);
}

// ---------------------------------------------------------------- DOT

void AutomataLoc_print_dot(AutomataLoc_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  const int id = AutomataLoc_get_id(self);
  // The state is named without quotes here and with quotes in the edges. DOT takes node3 and
  // "node3" as the same identifier, so both refer to one node.
  std::fprintf(file, "node%d [shape = %s] [label = \"%d\"]\n", id,
               AutomataLoc_is_final(self) ? "doublecircle" : "circle", id);
  for (AutomataTransition_ptr t : print_transitions_of(self)) {
    std::fprintf(file, "\"node%d\" -> \"node%d\" [label = \"", id,
                 AutomataLoc_get_id(AutomataTransition_get_end_location(t)));
    // A double quote or a backslash of the text would end or break the DOT
    // string.
    for (char c : label_text(AutomataTransition_get_label(t), env)) {
      if (c == '"' || c == '\\') std::fputc('\\', file);
      std::fputc(c, file);
    }
    std::fprintf(file, "\"]\n");
  }
}

// An automaton without locations still yields a well-formed graph, since the opening and closing
// braces are written in every case.
void automaton_print_dot(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  if (file == nullptr) automata_error_null_output_file(MarvoEnv_get_error_mgr(env));
  std::fprintf(file, "digraph {\n");
  std::fprintf(file, "  center = true;\n");
  std::fprintf(file, "  edge [fontname=\"Courier\", fontsize=10];\n");
  AutomataLoc_ptr initial = Automaton_get_unique_init_loc(AUTOMATON(self));
  if (initial != nullptr) {
    // An unlabelled plaintext node gives the arrow into the initial location a starting point. Its
    // name cannot clash with a location, as those are all node followed by a number.
    std::fprintf(file, "init [shape=plaintext,label=\"\"]\n");
    std::fprintf(file, "init -> \"node%d\"\n", AutomataLoc_get_id(initial));
  }
  for (AutomataLoc_ptr l : locations_of(self)) AutomataLoc_print_dot(l, env, file);
  std::fprintf(file, "}\n");
}

// ---------------------------------------------------------------- XMI

int automaton_start_tag(std::FILE* file, const char* name, bool empty, int level, int count, ...) {
  std::fprintf(file, "\n");
  for (int i = 0; i < level; ++i) std::fprintf(file, "  ");
  std::fprintf(file, "<%s", name);
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) {
    const char* attribute = va_arg(ap, const char*);
    const char* value = va_arg(ap, const char*);
    std::fprintf(file, " %s=\"", attribute);
    // Values are escaped, while tag and attribute names are written as given. A null value leaves
    // the attribute present but empty.
    if (value != nullptr) Utils_str_escape_xml_file(value, file);
    std::fprintf(file, "\"");
  }
  va_end(ap);
  std::fprintf(file, "%s>", empty ? " /" : "");
  return empty ? level : level + 1;
}

// Takes the level of the element's content, as returned by its opening tag, and returns the level
// of the element itself. An element opened at level 2 has content at 3; closing it with 3 indents
// by two steps and returns 2.
int automaton_end_tag(std::FILE* file, const char* name, int level) {
  std::fprintf(file, "\n");
  for (int i = 0; i < level - 1; ++i) std::fprintf(file, "  ");
  std::fprintf(file, "</%s>", name);
  return level - 1;
}

namespace {

// Identifiers are formatted into strings of their own size: no identifier
// can overflow a buffer.
std::string numbered(const char* prefix, int n) {
  std::string out = prefix;
  out += std::to_string(n);
  return out;
}

}  // namespace

// A flavour of 1 adds the documentation element, a package around the state machine and a closing
// extension with a diagram. Any other value gives the plain document, with a different UML
// namespace.
void Automaton_print_xmi(Automaton_ptr self, MarvoEnv_ptr env, std::FILE* file, int flavour) {
  if (file == nullptr) automata_error_null_output_file(MarvoEnv_get_error_mgr(env));
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(self);
  const bool ea = flavour == 1;
  // No newline is written here because each tag begins with its own.
  std::fprintf(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  int level = 0;
  if (ea) {
    level =
        automaton_start_tag(file, "xmi:XMI", false, level, 3, "xmi:version", "2.1", "xmlns:uml",
                            "http://schema.omg.org/spec/UML/2.1", "xmlns:xmi", "http://schema.omg.org/spec/XMI/2.1");
    automaton_start_tag(file, "xmi:Documentation", true, level, 2, "exporter", "Enterprise Architect",
                        "exporterVersion", "6.5");
  } else {
    level = automaton_start_tag(file, "xmi:XMI", false, level, 3, "xmi:version", "2.1", "xmlns:uml",
                                "http://www.eclipse.org/uml2/2.1.0/UML", "xmlns:xmi",
                                "http://www.w3.org/2001/XMLSchema-instance");
  }
  level = automaton_start_tag(file, "uml:Model", false, level, 3, "xmi:type", "uml:Model", "xmi:id", "model", "name",
                              "_Modello");
  if (ea) {
    level = automaton_start_tag(file, "uml:Package", false, level, 3, "xmi:type", "uml:Package", "xmi:id", "pack",
                                "name", "_Package");
  }
  level = automaton_start_tag(file, "uml:StateMachine", false, level, 3, "xmi:type", "uml:StateMachine", "xmi:id",
                              "fsm", "name", "_StateMachine");

  // Transitions are numbered in order of first mention.
  std::unordered_map<AutomataTransition_ptr, int> number;
  // The map finds a transition's number and the vector keeps the order, with number n at index n -
  // 1. The second pass walks the vector, so each lookup in the map succeeds.
  std::vector<AutomataTransition_ptr> numbered_in_order;
  auto id_of = [&](AutomataTransition_ptr t) {
    auto it = number.find(t);
    if (it != number.end()) return it->second;
    // The size is read before the transition is appended, so the first number is 1.
    const int n = static_cast<int>(numbered_in_order.size()) + 1;
    number.emplace(t, n);
    numbered_in_order.push_back(t);
    return n;
  };
  AutomataPredecessorsList_ptr preds = Automaton_build_predecessors_list(self, env);
  for (AutomataLoc_ptr l : locations_of(base)) {
    std::string outgoing, incoming;
    // If the first location has two outgoing transitions they become _t1 and _t2. A transition
    // entering it from elsewhere is then _t3, and keeps that number when its own source is
    // reached. A self-loop appears under one number in both lists.
    for (AutomataTransition_ptr t : print_transitions_of(l)) {
      if (!outgoing.empty()) outgoing += ' ';
      outgoing += numbered("_t", id_of(t));
    }
    // Each transition into l once, though a predecessor may be listed once
    // per transition.
    std::unordered_map<AutomataLoc_ptr, bool> seen;
    Slist_ptr from = AutomataPredecessorsList_get_predecessor(preds, l);
    for (Siter i = Slist_first(from); !Siter_is_end(i); i = Siter_next(i)) {
      auto p = static_cast<AutomataLoc_ptr>(Siter_element(i));
      // The inner loop already collects all transitions from p to l. With two of them and p listed
      // twice, skipping the second visit keeps the list at two entries instead of four.
      if (!seen.emplace(p, true).second) continue;
      for (AutomataTransition_ptr t : print_transitions_of(p)) {
        if (AutomataTransition_get_end_location(t) != l) continue;
        if (!incoming.empty()) incoming += ' ';
        incoming += numbered("_t", id_of(t));
      }
    }
    const char* name = AutomataNamedLoc_get_name(AUTOMATA_NAMED_LOC(l));
    // The null test has to come first, since a std::string cannot be built from a null pointer. A
    // null name is still accepted by the tag writer below.
    const bool initial = name != nullptr && std::string(name) == "Initial";
    const std::string id = numbered("_s", AutomataLoc_get_id(l));
    if (initial) {
      automaton_start_tag(file, "subvertex", true, level, 6, "xmi:type", "uml:Pseudolocation", "xmi:id", id.c_str(),
                          "name", name, "kind", "initial", "outgoing", outgoing.c_str(), "incoming", incoming.c_str());
    } else {
      automaton_start_tag(file, "subvertex", true, level, 5, "xmi:type", "uml:State", "xmi:id", id.c_str(), "name",
                          name, "outgoing", outgoing.c_str(), "incoming", incoming.c_str());
    }
  }
  AutomataPredecessorsList_destroy(preds);

  hash_ptr sources = new_assoc();
  // Sources are looked up by transition in this table, because the second pass walks transitions
  // without knowing which location each was found under.
  Automaton_compute_all_trans_source_location(self, sources);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  for (AutomataTransition_ptr t : numbered_in_order) {
    const std::string id = numbered("_t", number.at(t));
    const std::string target = numbered("_s", AutomataLoc_get_id(AutomataTransition_get_end_location(t)));
    auto source = reinterpret_cast<AutomataLoc_ptr>(find_assoc(sources, reinterpret_cast<node_ptr>(t)));
    // A transition with no source in the table is written with _s0.
    const std::string from = numbered("_s", source != nullptr ? AutomataLoc_get_id(source) : 0);
    AutomataLabel_ptr label = AutomataTransition_get_label(t);
    // A label that is true needs no trigger, so the transition becomes a single empty element.
    if (ExprMgr_is_true(exprs, AutomataLabel_get_expr(label))) {
      automaton_start_tag(file, "transition", true, level, 5, "xmi:type", "uml:Transition", "xmi:id", id.c_str(),
                          "kind", "local", "target", target.c_str(), "source", from.c_str());
      continue;
    }
    // The deeper level is kept apart from level, which must stay unchanged for the next sibling
    // transition.
    const int inner =
        automaton_start_tag(file, "transition", false, level, 5, "xmi:type", "uml:Transition", "xmi:id", id.c_str(),
                            "kind", "local", "target", target.c_str(), "source", from.c_str());
    // The trigger shares the transition's number. Identifiers in XML are case-sensitive, so _T4
    // and _t4 stay distinct.
    const std::string trigger = numbered("_T", number.at(t));
    automaton_start_tag(file, "trigger", true, inner, 3, "xmi:type", "uml:Trigger", "xmi:id", trigger.c_str(), "name",
                        label_text(label, env).c_str());
    automaton_end_tag(file, "transition", inner);
  }
  free_assoc(sources);

  // The closing tags mirror the opening order. With the package the level goes 4, 3, 2, 1; without
  // it, 3, 2, 1.
  level = automaton_end_tag(file, "uml:StateMachine", level);
  if (ea) level = automaton_end_tag(file, "uml:Package", level);
  level = automaton_end_tag(file, "uml:Model", level);
  if (ea) {
    // The extension is nested with its own counter, so level stays 1 for the final closing tag.
    int x = automaton_start_tag(file, "xmi:Extension", false, level, 2, "extender", "Enterprise Architect",
                                "extenderID", "6.5");
    x = automaton_start_tag(file, "diagrams", false, x, 0);
    x = automaton_start_tag(file, "diagram", false, x, 1, "xmi:id", "diagram");
    automaton_start_tag(file, "model", true, x, 2, "package", "pack", "owner", "pack");
    // Subjects are built from 1 to the location count, so they match the states written above when
    // the location identifiers cover exactly that range.
    for (int k = 1; k <= AbstractAutomaton_get_location_count(base); ++k) {
      const std::string subject = numbered("_s", k);
      automaton_start_tag(file, "element", true, x, 1, "subject", subject.c_str());
    }
    x = automaton_end_tag(file, "diagram", x);
    x = automaton_end_tag(file, "diagrams", x);
    automaton_end_tag(file, "xmi:Extension", x);
  }
  automaton_end_tag(file, "xmi:XMI", level);
  std::fprintf(file, "\n");
}
