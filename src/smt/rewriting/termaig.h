#ifndef ZOLT_REWRITING_TERMAIG_H
#define ZOLT_REWRITING_TERMAIG_H

// Boolean simplification by a round trip through an and-inverter graph:
// structural hashing and the graph's local and-simplification merge shared
// and redundant structure; atoms become graph inputs and come back as they
// were. A graph also reads back into one-bit words.

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/aig.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zolt {

class TermAigSimplifier {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // With a null aig the simplifier makes and owns its own graph manager.
  TermAigSimplifier(TermManager* m, AigManager* aig);
  ~TermAigSimplifier();
  TermAigSimplifier(const TermAigSimplifier&) = delete;
  TermAigSimplifier& operator=(const TermAigSimplifier&) = delete;

  // What a graph reads back into: the tags of its conjunction and
  // negation, their makers with the disjunction's, and the constants.
  struct Connectives {
    SymbolTag::tag and_tag;
    SymbolTag::tag not_tag;
    const Term_* (TermManager::*make_and)(const Term_*, const Term_*);
    const Term_* (TermManager::*make_or)(const Term_*, const Term_*);
    const Term_* (TermManager::*make_not)(const Term_*);
    const Term_* one;
    const Term_* zero;
  };
  // The Boolean connectives, and those of one-bit words (bvand, bvor and
  // bvnot over #b1 and #b0).
  Connectives boolean() const;
  Connectives one_bit() const;

  const Term_* operator()(const Term_* t) { return aig2term(term2aig(t)); }
  unsigned long term2aig(const Term_* t);
  const Term_* aig2term(unsigned long lit) { return aig2term(lit, boolean()); }
  const Term_* aig2term(unsigned long lit, const Connectives& c);

  // The input literal bound to t, binding a new index on first use; the
  // same atom keeps its index for the life of the simplifier.
  unsigned long aig_var(const Term_* t);
  // The term bound to an index; an index never bound here is an error.
  const Term_* aig_term(int var) const;
  std::string aig2str(unsigned long lit) const;

  AigManager* get_aig_manager() const { return aig_; }

 private:
  TermManager* mgr_;
  hsh::HashMap<int32_t, const Term_*> var_to_term_;
  hsh::HashMap<const Term_*, int32_t> term_to_var_;
  std::unique_ptr<AigManager> own_aig_;  // the manager made here when none was given
  AigManager* aig_;
  int32_t next_var_ = 1;
};

}  // namespace zolt

#endif
