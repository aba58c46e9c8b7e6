#ifndef ZOLT_REWRITING_FREECODER_H
#define ZOLT_REWRITING_FREECODER_H

// The free coder: applications that unconstrained constants can steer to any
// value are replaced by fresh proxies, one free-coding session per asserted
// formula. Each replacement is an ad hoc rewrite step for model
// reconstruction; a constant that a later assertion mentions again gets the
// definitions of the proxies it had freed back; backtrack points undo the
// bookkeeping.

#include "smt/rewriting/rewritestack.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace zolt {

class FreeCoder {
 public:
  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  // A freeness test: true when term may be declared replaceable. While
  // coding, arguments are judged by is_free_in_this_session; while
  // restoring, by child_still_frees_parent_in_current_session.
  class test_fun {
   public:
    virtual ~test_fun();
    virtual bool operator()(const Term_* term, bool during_coding) = 0;
  };

  enum UndoKind : int32_t {
    DECLARED = 0,
    RESTORED = 1,
    APPEARED = 2,
    BACKTRACK_POINT = 3,
    // A constant entered in proxied_terms as standing for itself.
    PROXIED = 4,
  };

  struct UndoStep {
    int32_t kind;
    const Term_* term;
    // For DECLARED: the term the proxy replaced. The proxied form cannot
    // tell it, since its arguments may have been replaced as well.
    const Term_* declared;
  };

  // The replacement of one term by its proxy, replayed by an ad hoc
  // calculation; inactive while the proxy's definition is restored.
  class FreeCodeRewriteStep : public RewriteStep {
   public:
    FreeCodeRewriteStep(FreeCoder* coder, const Term_* proxy) : coder_(coder), proxy_(proxy) {}
    void undo() override {}
    const Term_* src() const override { return proxy_; }
    const Term_* dst() const override;
    RewriteStep* new_copy() const override { return new FreeCodeRewriteStep(coder_, proxy_); }
    void destroy() override { delete this; }
    bool is_adhoc() const override { return true; }
    bool is_active() const override { return !coder_->has_its_unconstraint_part_restored(proxy_); }

   private:
    FreeCoder* coder_;
    const Term_* proxy_;
  };

  FreeCoder(TermManager* mgr, RewriteStack* stack);
  virtual ~FreeCoder();
  FreeCoder(const FreeCoder&) = delete;
  FreeCoder& operator=(const FreeCoder&) = delete;

  void set_logger(Logger* l);

  void open_session();
  const Term_* operator()(const Term_* formula);
  // The conjunction of the definitions to be added back (true when none).
  void close_session(const Term_*& restored);

  void push_backtrack_point();
  void pop_backtrack_point();

  // A live proxy, or a constant that was found unconstrained.
  virtual bool is_proxy_for_unconstrained_term(const Term_* t) const;

  bool is_free_in_this_session(const Term_* t);
  bool child_still_frees_parent_in_current_session(const Term_* child, const Term_* parent) const;
  bool has_its_unconstraint_part_restored(const Term_* t) const { return restored_terms.count(t) != 0; }

  TermManager* get_term_manager() const { return term_manager; }
  // What a proxy stands for (its replaced arguments written as their
  // proxies); a constant found unconstrained stands for itself.
  const TermMap& get_proxied_terms() const { return proxied_terms; }
  // For an argument that freed its parent: the proxy of that parent.
  const TermMap& get_freed_parent_proxies() const { return freed_parent_proxy; }

  Logger& log(int level);

 private:
  bool is_constant(const Term_* t) const { return term_manager->is_constant(t->get_symbol()); }
  bool is_replaceable(const Term_* t) const;
  bool has_lt_two_parents_in_this_session(const Term_* t, const Term_*& parent);
  bool can_be_declared_replaceable(const Term_* t);
  bool is_still_a_child_of_term_in_this_session(const Term_* c, const Term_* p);
  void remove_from_parent_list_for_this_session(const Term_* c, const Term_* p);
  void enqueue(const Term_* t);
  const Term_* dequeue();
  bool is_in_queue(const Term_* t) const { return queued_terms.count(t) != 0; }

  void build_parent_table(const Term_* formula);
  const Term_* replace_replaceable_terms(const Term_* root);
  void declare_replaceable(const Term_* t);
  const Term_* return_proxy_for_unconstrained_term(const Term_* t);
  const Term_* evaluate_according_to_replacabe_terms(const Term_* root);
  const Term_* calculate_constraints_that_must_be_restored();
  void restore_unconstraint_formula_for_proxy(const Term_* p, const Term_*& acc);
  void collect_constants(const Term_* t, std::vector<const Term_*>& out);
  void undo(const UndoStep& step);

  TermManager* term_manager;
  std::unique_ptr<Logger> own_logger = std::make_unique<Logger>();  // until set_logger gives another
  Logger* logger = own_logger.get();
  RewriteStack* rewrite_stack;
  std::vector<test_fun*> tests;
  std::deque<UndoStep> undo_trail;
  TermSet appeared_terms;
  TermSet restored_terms;
  TermSet replaceable_terms;
  TermMap freed_parent_proxy;
  TermMap proxied_terms;
  TermSet session_terms;
  const Term_* session_constraints = nullptr;
  std::deque<const Term_*> work_queue;
  TermSet queued_terms;
  hsh::HashMap<const Term_*, hsh::HashMap<const Term_*, bool>> parent_table;
  TermMap declared_this_call;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> free_children;
  std::vector<const Term_*> new_proxies;
  uint64_t coding_calls = 0;
  // Every term that ever got a proxy, with it: a term keeps its proxy in
  // every session, and proxies are named privately rather than looked up
  // by name, so a user symbol of the same name is never taken for one.
  TermMap proxy_of;
};

// Asks the tests in order; true at the first that says true.
bool apply_freerulers(std::vector<FreeCoder::test_fun*>& tests, const Term_* t, bool during_coding);

}  // namespace zolt

#endif
