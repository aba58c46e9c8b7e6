// Fields of the expression manager, shared by its builders and the
// whole-expression rewritings.
#ifndef TELD_CHECKER_CORE_WFF_EXPRMGR_PRIVATE_H
#define TELD_CHECKER_CORE_WFF_EXPRMGR_PRIVATE_H

#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"

struct ExprMgr_TAG {
  EnvObject_TAG parent;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;
  WordNumberMgr_ptr words;
  node_ptr expr_true;
  node_ptr expr_false;
  ExprSymbolQueries queries;
};

// Answers of the symbol queries (false / unknown without a table or an
// installed answer).
bool expr_mgr_is_constant(ExprMgr_ptr self, SymbTable_ptr st, node_ptr n);
bool expr_mgr_is_frozen(ExprMgr_ptr self, SymbTable_ptr st, node_ptr n);
int expr_mgr_category(ExprMgr_ptr self, SymbTable_ptr st, node_ptr n);
int expr_mgr_type(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);
node_ptr expr_mgr_resolve_number(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);
// width of a word-typed expression, -1 when unknown
int expr_mgr_word_width(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);

#endif
