// The records behind the flat interface's configuration and env handles,
// and the helpers its functions share: handle conversion, the guard that
// turns solver exceptions into error values, and malloc result buffers.
#ifndef ZOLT_API_ZOLTRIXRECORDS_H
#define ZOLT_API_ZOLTRIXRECORDS_H

#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/configurationsetter.h"
#include "smt/api/environment.h"
#include "smt/api/zoltrix.h"
#include "smt/dpll/dpllcallbackevent.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zolt {

class CConfigurationSetter : public ConfigurationSetter {
 public:
  ~CConfigurationSetter() override;
};

namespace flat {

struct ConfigRecord {
  ConfigRecord() { setter.initialize_options(); }
  Configuration config;
  CConfigurationSetter setter;
};

// The caller's termination test as the solver polls it: a non-zero answer
// stops the running operation.
class CTerminationTest : public TerminationTest {
 public:
  bool operator()() const override {
    if (func && func(user_data)) {
      throw terminated();
    }
    return false;
  }
  zolt_termination_test func = nullptr;
  void* user_data = nullptr;
};

struct EnvRecord;

// The callback record an outside engine gets as its zolt_dpll_callback:
// the solver's event sink and the buffer that arrays handed back live in.
struct DpllCallbackRecord {
  dpll::DpllCallbackEvents* sink = nullptr;
  std::vector<int> buffer;
};

// An outside SAT engine given as a record of C functions, as the search
// engine sees it.
class CExternalDpllInterface : public dpll::ExternalDpllInterface {
 public:
  bool add_clause(const std::vector<int>& clause, bool tell_ghost_filter, bool in_callback) override;
  bool solve(const std::vector<int>& assumptions, std::vector<int>& conflict) override;
  int model_value(int var) override;
  void set_decision_var(int var, bool yes) override;
  void set_frozen(int var, bool yes) override;
  int new_var(bool polarity, bool decision) override;
  void enqueue_assignment(int lit) override;
  void remove_clauses_containing(int var) override;
  void reset_interface() override;
  void set_callback_sink(dpll::DpllCallbackEvents* events) override;

  DpllCallbackRecord callback;
  zolt_dpll_callback handle{&callback};
  zolt_ext_dpll_interface* engine = nullptr;

 private:
  std::vector<int> scratch_;
};

// A model handle: one reference to a model store, and the env whose
// components the store reads while it evaluates. The env cuts the link
// (and lets go of the reference) when it resets, collects or dies.
struct ModelRecord {
  ModelStore* store = nullptr;
  EnvRecord* owner = nullptr;
};

// The pair at the current position is read through the store on creation
// and on every step, so a value that cannot be computed shows at once.
struct ModelIteratorRecord {
  ModelStore::ModelIterator cur;
  ModelStore::ModelIterator end;
};

struct EnvRecord {
  std::unique_ptr<Environment> instance;
  std::string last_error;
  CTerminationTest termination_test;
  CExternalDpllInterface external;
  // Two bits per term identifier, lent to one walk at a time.
  std::vector<bool> marks;
  bool marks_free = true;
  // Model handles given out and not yet destroyed.
  std::vector<ModelRecord*> models;
  void detach_models() {
    for (ModelRecord* m : models) {
      m->store->unref();
      m->store = nullptr;
      m->owner = nullptr;
    }
    models.clear();
  }
  // The instance goes first: its engine may still speak to the outside
  // engine adapter and the termination test while it is torn down.
  ~EnvRecord() {
    detach_models();
    instance.reset();
  }
};

inline EnvRecord* rec(zolt_env e) { return static_cast<EnvRecord*>(e.impl); }
inline TermManager* tmgr(zolt_env e) { return rec(e)->instance->get_term_manager(); }

inline const Term_* T(zolt_term t) { return static_cast<const Term_*>(t.impl); }
inline const Symbol* S(zolt_decl d) { return static_cast<const Symbol*>(d.impl); }
inline const Type* Y(zolt_type t) { return static_cast<const Type*>(t.impl); }
inline zolt_term H(const Term_* t) { return zolt_term{const_cast<Term_*>(t)}; }
inline zolt_decl H(const Symbol* s) { return zolt_decl{const_cast<Symbol*>(s)}; }
inline zolt_type H(const Type* t) { return zolt_type{const_cast<Type*>(t)}; }

// Runs f; a solver exception becomes err, its message kept in the env.
// The error env (a failed creation) holds no instance: err at once.
template <class R, class F>
R guarded(zolt_env e, R err, F&& f) {
  if (e.impl == nullptr) return err;
  try {
    return f();
  } catch (const Exception& x) {
    rec(e)->last_error = x.get_msg();
    return err;
  } catch (const TerminationTest::terminated&) {
    // A stop asked by the termination test is not a solver exception
    // but ends the call the same way.
    rec(e)->last_error = "user-requested termination";
    return err;
  }
}

// The same without keeping the message.
template <class R, class F>
R guarded_silent(R err, F&& f) {
  try {
    return f();
  } catch (const Exception&) {
    return err;
  } catch (const TerminationTest::terminated&) {
    return err;
  }
}

// n bytes from malloc (one for n = 0); "malloc() failed" when there are none.
inline void* alloc_buffer(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) {
    throw Exception("malloc() failed");
  }
  return p;
}

inline char* copy_text(const std::string& s) {
  char* p = static_cast<char*>(alloc_buffer(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

template <class H_, class X>
H_* copy_handles(const std::vector<X>& xs) {
  H_* p = static_cast<H_*>(alloc_buffer(xs.size() * sizeof(H_)));
  for (std::size_t i = 0; i < xs.size(); ++i) {
    p[i] = H(xs[i]);
  }
  return p;
}

}  // namespace flat
}  // namespace zolt

#endif
