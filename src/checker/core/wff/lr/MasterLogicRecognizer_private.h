// Records and helpers of logic recognizers for derived recognizers.
#ifndef TELD_CHECKER_CORE_WFF_LR_MASTERLOGICRECOGNIZER_PRIVATE_H
#define TELD_CHECKER_CORE_WFF_LR_MASTERLOGICRECOGNIZER_PRIVATE_H

#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/lr/MasterLogicRecognizer.h"

struct MasterLogicRecognizer_TAG {
  MasterNodeWalker_TAG parent;
  hash_ptr memo;  // key node -> class
};

typedef int (*LogicRecognizerBase_recognize_fun)(LogicRecognizerBase_ptr self, node_ptr e, node_ptr context);

struct LogicRecognizerBase_TAG {
  NodeWalker_TAG parent;
  LogicRecognizerBase_recognize_fun recognize;
};

void master_logic_recognizer_init(MasterLogicRecognizer_ptr self, MarvoEnv_ptr env);
void master_logic_recognizer_deinit(MasterLogicRecognizer_ptr self);
// The first registered recognizer that handles e classifies it; with none,
// a warning and EXP_ERROR. The memo is not consulted.
int master_logic_recognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context);
// EXP_NONE when (e, context) has no recorded class.
int master_logic_recognizer_lookup(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context);
void master_logic_recognizer_insert(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context, int type);
int master_logic_recognizer_merge(MasterLogicRecognizer_ptr self, int a, int b);

void logic_recognizer_base_init(LogicRecognizerBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num);
void logic_recognizer_base_deinit(LogicRecognizerBase_ptr self);
// The class of a child: through self when it handles the child's kind,
// else through the master's dispatch.
int logic_recognizer_base_throw_recognize(LogicRecognizerBase_ptr self, node_ptr e, node_ptr context);

#endif
