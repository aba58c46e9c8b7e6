// Logic recognizers: classify an expression by the weakest logic that
// contains it. A MasterLogicRecognizer hands each expression to the first
// registered recognizer whose kind range holds it; recognizers of other
// layers can be registered beside the core one. The master memoises the
// class of every composite expression per (context, expression).
#ifndef TELD_CHECKER_CORE_WFF_LR_MASTERLOGICRECOGNIZER_H
#define TELD_CHECKER_CORE_WFF_LR_MASTERLOGICRECOGNIZER_H

#include "checker/core/node/NodeWalker.h"

typedef struct MasterLogicRecognizer_TAG* MasterLogicRecognizer_ptr;
typedef struct LogicRecognizerBase_TAG* LogicRecognizerBase_ptr;

#define MASTER_LOGIC_RECOGNIZER(x) (reinterpret_cast<MasterLogicRecognizer_ptr>(x))
#define LOGIC_RECOGNIZER_BASE(x) (reinterpret_cast<LogicRecognizerBase_ptr>(x))

// Classes, from the weakest to the strongest logic; parts combine to the
// larger class.
enum LogicType {
  EXP_NONE = 0,    // no memo entry; never the answer of a classification
  EXP_SIMPLE = 1,  // propositional
  EXP_NEXT = 2,    // propositional with next-state expressions
  EXP_LTL = 3,     // future or past LTL
  EXP_CTL = 4,     // CTL
  EXP_ERROR = 5,   // no recognizer handles the expression
};

MasterLogicRecognizer_ptr MasterLogicRecognizer_create(MarvoEnv_ptr env);
// The same with the core recognizer registered.
MasterLogicRecognizer_ptr MasterLogicRecognizer_create_with_default_recognizers(MarvoEnv_ptr env);
void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self);
// The class of e in context (context may be null).
int MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context);

int LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self, node_ptr e, node_ptr context);
// "Core WFF Logic Recognizer": kinds 132 to 266.
LogicRecognizerBase_ptr LogicRecognizerCore_create(MarvoEnv_ptr env);

#endif
