// The walk helpers of a module-instance tree dump: emitting snippets for
// lists of pairs, symbols, expressions and properties. Shared by the
// core dump walk and the walks of dialects that dump more sections.
#ifndef TELD_CHECKER_CORE_HRC_HRCDUMPWALK_H
#define TELD_CHECKER_CORE_HRC_HRCDUMPWALK_H

#include "checker/core/hrc/dumpers/HrcDumper_private.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/assoc.h"

namespace hrc_dump {

struct Walk {
  HrcDumper_ptr dumper;
  HrcSnippetInfo info;
  hash_ptr written;  // module name atoms already written
};

void emit(Walk& w, HrcDumperSnippet snippet, int stage);
// Entries (left, right) as n1, n2.
void elements(Walk& w, Olist_ptr list, HrcDumperSnippet snippet);
// A symbol list of one category: plain entries, or (name, type) pairs.
void symbols(Walk& w, Olist_ptr list, int category, bool plain_entries);
void expressions(Walk& w, Olist_ptr list, HrcDumperSnippet snippet);
// Property cells hold (formula, name).
void properties(Walk& w, Olist_ptr list, int kind);
// The list of a module's instances (children in the order they were
// added), each with its variable name, module name and actual parameters.
void instances(Walk& w, Slist_ptr children);
// The compiler information: the parser's syntax errors.
void compiler_info(Walk& w);
// A module's symbol lists (lists: the node's lists): variables, defines,
// functions, constants; and its fairness list.
void module_symbols(Walk& w, Olist_ptr* lists);
void fairness(Walk& w, Olist_ptr* lists);

}  // namespace hrc_dump

#endif
