// The handles of the automata package's objects and their casts, for the
// headers that name each other's types.
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATA_FWD_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATA_FWD_H

typedef struct AbstractAutomaton_TAG* AbstractAutomaton_ptr;
typedef struct AutomataLoc_TAG* AutomataLoc_ptr;
typedef struct AutomataNamedLoc_TAG* AutomataNamedLoc_ptr;
typedef struct AutomataTransition_TAG* AutomataTransition_ptr;
typedef struct AutomataManager_TAG* AutomataManager_ptr;
typedef struct AutomataAlgoChooser_TAG* AutomataAlgoChooser_ptr;
typedef struct AutomataLabel_TAG* AutomataLabel_ptr;
typedef struct AutomataBddLabel_TAG* AutomataBddLabel_ptr;
typedef struct AutomataHybridLabel_TAG* AutomataHybridLabel_ptr;
typedef struct AutomataLabelCombinator_TAG* AutomataLabelCombinator_ptr;
typedef struct AutomataBddLabelCombinator_TAG* AutomataBddLabelCombinator_ptr;
typedef struct AutomataLocSet_TAG* AutomataLocSet_ptr;

#define ABSTRACT_AUTOMATON(x) (reinterpret_cast<AbstractAutomaton_ptr>(x))
#define AUTOMATA_LOC(x) (reinterpret_cast<AutomataLoc_ptr>(x))
#define AUTOMATA_NAMED_LOC(x) (reinterpret_cast<AutomataNamedLoc_ptr>(x))
#define AUTOMATA_TRANSITION(x) (reinterpret_cast<AutomataTransition_ptr>(x))
#define AUTOMATA_MANAGER(x) (reinterpret_cast<AutomataManager_ptr>(x))
#define AUTOMATA_LABEL(x) (reinterpret_cast<AutomataLabel_ptr>(x))
#define AUTOMATA_BDD_LABEL(x) (reinterpret_cast<AutomataBddLabel_ptr>(x))
#define AUTOMATA_HYBRID_LABEL(x) (reinterpret_cast<AutomataHybridLabel_ptr>(x))
#define AUTOMATA_LABEL_COMBINATOR(x) (reinterpret_cast<AutomataLabelCombinator_ptr>(x))
#define AUTOMATA_BDD_LABEL_COMBINATOR(x) (reinterpret_cast<AutomataBddLabelCombinator_ptr>(x))
#define AUTOMATA_LOC_SET(x) (reinterpret_cast<AutomataLocSet_ptr>(x))

// Label types.
enum AutomataLabelType {
  AUTOMATA_LABEL_BDD = 0,
  AUTOMATA_LABEL_HYBRID = 1,
};

// Automaton and location types.
enum AutomataType {
  AUTOMATA_DETERMINISTIC = 0,
  AUTOMATA_NONDETERMINISTIC = 1,
  AUTOMATA_UNKNOWN = 2,
};

// Algorithm types: how the transitions of several locations are combined.
enum AutomataAlgoType {
  AUTOMATA_ALGO_ALPHABET = 0,   // enumerate the letters of the support
  AUTOMATA_ALGO_INTERSECT = 1,  // intersect the labels
  AUTOMATA_ALGO_CHOOSE = 2,     // chosen at every step by AutomataAlgoChooser
};

#endif
