#ifndef ZOLT_REWRITING_TERMNORMALIZER_H
#define ZOLT_REWRITING_TERMNORMALIZER_H

// The rewrite engine: rules filed by operator tag (and, for equalities, by
// the kind of the compared terms), whole-term rules, session handlers and a
// cache from terms to their rewritten forms. One step at the root through
// norm_single, a fixpoint over a whole term through operator().

#include "smt/terms/termidmap.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/logger.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolt {

class TermNormalizer {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  enum norm_group { GROUP_OTHER = 0, GROUP_ARITH = 1, GROUP_BV = 2, GROUP_ARRAY = 3 };

  // A rewrite rule for the terms whose root has the applicant's tag.
  class norm_fun {
   public:
    virtual ~norm_fun() = default;
    virtual SymbolTag::tag get_applicant() = 0;
    // True, with the rewritten term in *out, when the rule applies to t.
    virtual bool operator()(TermManager* m, const Term_* t, const Term_** out) const = 0;
    virtual std::string get_signature() = 0;
    virtual norm_group get_group() const { return GROUP_OTHER; }
  };

  // A rule tried once, on the root of the whole input of operator().
  class global_norm_fun : public norm_fun {
   public:
    SymbolTag::tag get_applicant() override { return SymbolTag::UNKNOWN; }
  };

  // Told when a full normalisation starts and ends.
  class session_fun {
   public:
    virtual ~session_fun() = default;
    virtual void begin() {}
    virtual void end() {}
  };

  // Rewrites allowed in one run of operator(), and nested rule
  // applications allowed inside norm_single, before the rule set is taken
  // for a non-terminating one.
  static constexpr std::size_t DEFAULT_REWRITE_LIMIT = std::size_t(1) << 22;
  static constexpr std::size_t NESTING_LIMIT = 512;

  explicit TermNormalizer(TermManager* m);
  ~TermNormalizer();
  TermNormalizer(const TermNormalizer&) = delete;
  TermNormalizer& operator=(const TermNormalizer&) = delete;

  void set_logger(Logger* l);
  Logger& log(int level);

  void register_rule(norm_fun* r);
  void register_global_rule(global_norm_fun* g);
  void register_session_handler(session_fun* h);

  const Term_* normalize(const Term_* t);
  const Term_* norm_single(const Term_* t);
  const Term_* operator()(const Term_* t);
  const Term_* find_in_cache(const Term_* t) const;

  std::size_t get_rewrite_limit() const { return rewrite_limit_; }
  void set_rewrite_limit(std::size_t n) { rewrite_limit_ = n; }

  static norm_group group_of(const TermManager* m, const Term_* eq);

 private:
  // Enters t -> r, refusing an entry that would close a chain of entries
  // into a loop (find_in_cache would then never end).
  void enter(const Term_* t, const Term_* r);
  const Term_* run(const Term_* t);
  void end_sessions();

  TermManager* mgr_;
  std::unique_ptr<Logger> own_logger_;  // the normalizer's own logger until set_logger gives another
  Logger* logger_;
  hsh::HashMap<int, std::vector<norm_fun*>> rules_;
  std::vector<global_norm_fun*> global_rules_;
  // The entry of each term normalised, by term id (null for none): the
  // term it rewrote to, itself when no rule applied. Most terms of a
  // formula are their own entry, which a table would store one by one.
  const Term_* cached(const Term_* t) const { return cache_.get(t); }
  TermIdMap<const Term_*> cache_{nullptr};
  std::vector<const Term_*> stack_;
  std::vector<const Term_*> args_;
  hsh::HashMap<int, std::vector<norm_fun*>> groups_;
  std::vector<session_fun*> sessions_;
  std::size_t rewrite_limit_ = DEFAULT_REWRITE_LIMIT;
  std::size_t nesting_ = 0;
};

}  // namespace zolt

#endif
