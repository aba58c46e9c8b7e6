// Flat interface: an outside SAT engine behind the solver's search (the
// adapter over its C functions and the events it reports back), and an
// outside extractor of Boolean unsat cores.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/unsatcorestore.h"

using namespace zolt;
using namespace zolt::flat;

namespace {

// Connects C callbacks to the solver in both directions. The adapter turns the solver's calls into
// calls on the engine's function record, passing clauses and assumptions as zero-terminated arrays
// and turning bad status codes into interrupted exceptions. The engine reports back through a
// callback handle, whose record holds the solver's event sink and a buffer for arrays returned to
// the engine. Exceptions thus run on the solver's side only, and integer codes on the engine's. An
// outside core extractor is installed for the length of one core request.
void engine_check(int rc, const char* what) {
  if (rc != 0) {
    throw DpllSolver::interrupted(std::string("error reported by the external SAT solver on ").append(what).c_str());
  }
}

// Outside core extraction: the clauses flattened into one zero-separated
// array; the extractor writes the core's labels to the front of the label
// copy and their number through the count.
class CBooleanUnsatCoreExtractor : public BooleanUnsatCoreExtractor {
 public:
  CBooleanUnsatCoreExtractor(zolt_unsat_core_extractor f, void* d) : func_(f), data_(d) {}
  bool operator()(const std::vector<std::vector<int>>& clauses, const std::vector<int>& labels,
                  std::vector<int>& out) override {
    // Two clauses {1, -2} and {3} become 1 -2 0 3 0; an empty clause adds just its zero.
    std::vector<int> flat;
    for (const auto& c : clauses) {
      flat.insert(flat.end(), c.begin(), c.end());
      flat.push_back(0);
    }
    // The labels are copied because the extractor overwrites the array it is given, and count
    // enters as the number of clauses.
    out = labels;
    size_t count = clauses.size();
    // A count larger than the label array cannot describe a core held in it, so it is refused like
    // a nonzero return code.
    if (func_(flat.data(), out.data(), &count, data_) != 0 || count > out.size()) {
      return false;
    }
    // Drops the labels behind the core. With five labels and a count of 2, the first two entries
    // remain.
    out.resize(count);
    return true;
  }

 private:
  zolt_unsat_core_extractor func_;
  void* data_;
};

DpllCallbackRecord* cb_rec(zolt_dpll_callback cb) { return static_cast<DpllCallbackRecord*>(cb.impl); }

// Runs an event of the sink; the engine never sees an exception.
template <class F>
int event(zolt_dpll_callback cb, F&& f) {
  DpllCallbackRecord* r = cb_rec(cb);
  // Until set_callback_sink has stored a sink, each event is answered with -1.
  if (!r || !r->sink) {
    return -1;
  }
  // Everything is caught because the caller is an engine reached through C functions; the
  // exception's message is dropped and -1 is all that remains of it.
  try {
    f(r);
    return 0;
  } catch (...) {
    return -1;
  }
}

// Translates the sink's status for the engine: 0 stays 0, 2 becomes 1, and any other number, 1
// included, becomes -1.
int map_status(int s) { return s == 0 ? 0 : s == 2 ? 1 : -1; }

}  // namespace

namespace zolt::flat {

bool CExternalDpllInterface::add_clause(const std::vector<int>& clause, bool tell_ghost_filter, bool in_callback) {
  // Clause {4, -7} goes out as 4 -7 0. The array belongs to the adapter and holds this clause only
  // until the next add_clause or solve refills scratch_.
  scratch_.assign(clause.begin(), clause.end());
  scratch_.push_back(0);
  return engine->add_clause(engine, scratch_.data(), tell_ghost_filter, in_callback) == 0;
}

bool CExternalDpllInterface::solve(const std::vector<int>& assumptions, std::vector<int>& conflict) {
  scratch_.assign(assumptions.begin(), assumptions.end());
  scratch_.push_back(0);
  // Cleared before the call, so the conflict is empty after a satisfiable answer too.
  conflict.clear();
  int* out = nullptr;
  int rc = engine->solve(engine, scratch_.data(), &out);
  if (rc == 1) {
    return true;
  }
  if (rc == 0) {
    // The engine's array ends at its first zero: 3 -5 0 gives the conflict {3, -5}. A null array
    // counts as an empty conflict.
    for (; out && *out; ++out) {
      conflict.push_back(*out);
    }
    return false;
  }
  // Anything but a definite answer is no proof of unsatisfiability.
  if (rc == -1) {
    throw DpllSolver::interrupted("external SAT solver returned unknown");
  }
  throw DpllSolver::interrupted(
      std::string("external SAT solver returned an invalid answer: ").append(std::to_string(rc)).c_str());
}

int CExternalDpllInterface::model_value(int var) {
  // The engine answers 1 for true and 0 for false, while the solver expects 1 and -1. Any other
  // answer becomes 0, no value.
  int v = engine->model_value(engine, var);
  return v == 1 ? 1 : v == 0 ? -1 : 0;
}

void CExternalDpllInterface::set_decision_var(int var, bool yes) {
  engine_check(engine->set_decision_var(engine, var, yes), "set_decision_var");
}

void CExternalDpllInterface::set_frozen(int var, bool yes) {
  engine_check(engine->set_frozen(engine, var, yes), "set_frozen");
}

int CExternalDpllInterface::new_var(bool polarity, bool decision) {
  // The result is the new variable, not a status code, so it does not go through engine_check.
  return engine->new_var(engine, polarity, decision);
}

void CExternalDpllInterface::enqueue_assignment(int lit) {
  engine_check(engine->enqueue_assignment(engine, lit), "enqueue_assignment");
}

void CExternalDpllInterface::remove_clauses_containing(int var) {
  engine_check(engine->remove_clauses_containing(engine, var), "remove_clauses_containing");
}

void CExternalDpllInterface::reset_interface() { engine_check(engine->reset(engine), "reset"); }

void CExternalDpllInterface::set_callback_sink(dpll::DpllCallbackEvents* events) {
  // The sink is stored before the engine gets the handle, so an event raised during set_callback
  // already finds it. The handle points into this object, which therefore has to stay in place
  // while the engine holds it.
  callback.sink = events;
  handle = zolt_dpll_callback{&callback};
  engine_check(engine->set_callback(engine, handle), "set_callback");
}

}  // namespace zolt::flat

extern "C" {

int zolt_set_external_dpll_engine(zolt_env e, zolt_ext_dpll_interface* engine) {
  EnvRecord* r = rec(e);
  return guarded(e, -1, [&] {
    // Set before the adapter is installed, since the adapter calls through this pointer. The
    // engine record is not copied, so it must outlive its use. The adapter lives in the env
    // record, whose destructor resets the instance first.
    r->external.engine = engine;
    r->instance->set_external_solver(&r->external);
    return 0;
  });
}

int zolt_dpll_callback_notify_assignment(zolt_dpll_callback cb, int lit) {
  return event(cb, [&](DpllCallbackRecord* r) { r->sink->inform_hook_of_assignment(lit); });
}

int zolt_dpll_callback_notify_new_level(zolt_dpll_callback cb) {
  return event(cb, [&](DpllCallbackRecord* r) { r->sink->inform_hook_of_new_level(); });
}

int zolt_dpll_callback_notify_backtrack(zolt_dpll_callback cb, unsigned int level) {
  return event(cb, [&](DpllCallbackRecord* r) { r->sink->inform_hook_of_backtrack(static_cast<int>(level)); });
}

int zolt_dpll_callback_ask_theory_reason(zolt_dpll_callback cb, int lit, int** out_reason) {
  if (!out_reason) {
    return -1;
  }
  return event(cb, [&](DpllCallbackRecord* r) {
    // The buffer is shared by the events that return arrays, so an array handed out earlier is
    // overwritten here.
    r->buffer.clear();
    r->sink->ask_hook_for_theory_reason(lit, r->buffer);
    // The zero goes in before data() is taken, because push_back may move the storage. A reason
    // {2, -6} reaches the engine as 2 -6 0.
    r->buffer.push_back(0);
    *out_reason = r->buffer.data();
  });
}

int zolt_dpll_callback_no_conflict_after_bcp(zolt_dpll_callback cb, int* out_status, int** out) {
  if (!out_status || !out) {
    return -1;
  }
  return event(cb, [&](DpllCallbackRecord* r) {
    r->buffer.clear();
    // The sink fills the buffer and returns a status; the outputs are written only after it
    // returns, so an exception leaves both untouched.
    int s = r->sink->no_conflict_ater_bcp(r->buffer);
    r->buffer.push_back(0);
    *out = r->buffer.data();
    *out_status = map_status(s);
  });
}

int zolt_dpll_callback_model_found(zolt_dpll_callback cb, int* out_status, int** out) {
  if (!out_status || !out) {
    return -1;
  }
  return event(cb, [&](DpllCallbackRecord* r) {
    r->buffer.clear();
    // The same exchange as after propagation: the literals come back in the shared buffer and the
    // status goes through map_status.
    int s = r->sink->model_found(r->buffer);
    r->buffer.push_back(0);
    *out = r->buffer.data();
    *out_status = map_status(s);
  });
}

zolt_term* zolt_get_unsat_core_ext(zolt_env e, size_t* out_num, zolt_unsat_core_extractor func, void* user_data) {
  EnvRecord* r = rec(e);
  return guarded<zolt_term*>(e, nullptr, [&] {
    CBooleanUnsatCoreExtractor extractor(func, user_data);
    r->instance->set_external_core_extractor(&extractor);
    // The extractor is a local object, so the instance must not keep its address after this call.
    // Being declared later, the guard object is destroyed first and clears the pointer on return
    // and on exception alike. Its destructor swallows exceptions because one escaping during
    // unwinding would end the program.
    struct Uninstall {
      Environment* env;
      ~Uninstall() {
        try {
          env->set_external_core_extractor(nullptr);
        } catch (...) {
        }
      }
    } uninstall{r->instance.get()};
    std::vector<const Term_*> core;
    for (auto it = r->instance->unsat_core_begin(), end = r->instance->unsat_core_end(); it != end; ++it) {
      core.push_back(*it);
    }
    *out_num = core.size();
    // The array comes from malloc and passes to the caller. An empty core still gives a non-null
    // pointer, so null means failure.
    return copy_handles<zolt_term>(core);
  });
}

}  // extern "C"
