// Record of ZoltEnc, shared by the encoder and its translation.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTENC_PRIVATE_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTENC_PRIVATE_H

#include <string>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/BoolEncClient_private.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

struct ZoltEnc_TAG {
  BoolEncClient_TAG parent;

  zolt_env env{};
  zolt_config config{};
  BddEnc_ptr bdd_enc = nullptr;
  BoolEnc_ptr bool_enc = nullptr;

  // Entries are appended and never change: entry i is the copy of a
  // variable at a step (the hash-consed ATTIME key) and its constant.
  std::unordered_map<node_ptr, int> timed_var2index;
  std::unordered_map<size_t, int> term_id2index;
  std::vector<zolt_term> index2term;
  std::vector<node_ptr> index2timed_var;
  // The printed text of the names (chains of DOT nodes over atoms and
  // numbers) named so far and of their prefixes, with what a solver name
  // made of it needs (see solver_name): every step of every variable is
  // named, and names are as long as the hierarchy is deep.
  struct NameText {
    std::string text;
    bool quoted = false;        // a character other than letters, digits, ".", "_" and '"'
    bool double_quote = false;  // a '"', which a solver name has as ':'
  };
  std::unordered_map<node_ptr, NameText> name_texts;

  int max_time = -1;
  int backtrack_count = 0;
  std::vector<node_ptr> vars;
  // The members of vars, for the look-ups of a commit (a walk of vars per
  // variable made committing a layer of n variables cost n * n).
  std::unordered_set<node_ptr> var_set;
  bool native_word_support = true;

  SymbLayer_ptr det_layer = nullptr;
  std::vector<SymbLayer_ptr> det_layers;

  // Translation memo keyed by CONS(ATTIME(expr, time), numeric).
  std::unordered_map<node_ptr, zolt_term> expr2term;
  // Decoding memo keyed by the term's id, the sign and the mode.
  std::unordered_map<size_t, node_ptr> term2expr;
  std::unordered_map<node_ptr, zolt_decl> function2decl;
  std::unordered_map<size_t, node_ptr> decl2function;
  // An expression with its function applications' arguments normalised,
  // keyed by CONS(expression, the untimed step).
  std::unordered_map<node_ptr, node_ptr> function_memo;

  bool frozen_var_optimization = false;

  // The evaluators over this encoder still alive (they borrow it).
  std::vector<BaseEvaluator_ptr> evaluators;
  // Other borrowers (the trace executors), each told through its hook when
  // the encoder goes.
  std::vector<std::pair<void*, void (*)(void*)>> borrowers;
};

// Initialises and deinitialises the encoder part of a record allocated by
// a derived encoder (with new, so the members are constructed).
void zolt_enc_init(ZoltEnc_ptr self, BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                   const char* const* options);
void zolt_enc_deinit(ZoltEnc_ptr self);
// A borrower of the encoder: gone(who) runs when the encoder is destroyed,
// unless the borrower left first.
void zolt_enc_add_borrower(ZoltEnc_ptr self, void* who, void (*gone)(void*));
void zolt_enc_remove_borrower(ZoltEnc_ptr self, void* who);
// Cuts an evaluator loose from its encoder (ZoltEvaluator.cpp).
void zolt_evaluator_detach(BaseEvaluator_ptr evaluator);

#endif
