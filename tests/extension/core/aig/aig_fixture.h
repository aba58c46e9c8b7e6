// A core environment with the AIGER package started: AIGER texts read as
// the current model, the model built into its encodings and machines, and
// its properties checked by BDD, each verdict by property name.
#ifndef TELD_TESTS_EXTENSION_CORE_AIG_AIG_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_AIG_AIG_FIXTURE_H

#include <cstdio>
#include <map>
#include <string>

#include "aig/graph/aiger.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/aig/Aig2Duz.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/aig/aig.h"
#include "explicit_aiger.h"
#include "teld_test_files.h"

class AigTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    Aig_init(env);
  }
  void TearDown() override {
    Aig_quit(env);
    FlatModelTest::TearDown();
  }

  // Reads an AIGER text as the model; Aig_read_aig's status, -1 after a
  // fatal report.
  int read_aiger(const std::string& text, bool relational = false, bool recognition = false) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = Aig_read_aig(env, f, "m.aag", relational, recognition); })) {
      status = -1;
    }
    std::fclose(f);
    return status;
  }

  std::string sexp_text(node_ptr n) {
    char* s = sprint_node(MarvoEnv_get_sexp_printer(env), n);
    std::string text = s != nullptr ? s : "";
    MMfree(s);
    return text;
  }

  Aig2Duz_ptr translator() { return AIG2DUZ(MarvoEnv_get_value(env, ENV_AIG2DUZ)); }

  // Encodings and machines of the model read; false after a fatal report.
  bool build() {
    return ErrorMgr_protect(errmgr, [&] {
      Compile_encode_variables(env, nullptr, false);
      Compile_create_flat_model(env);
      Compile_create_boolean_model(env);
      Compile_build_model(env, -1);
    });
  }

  // The properties of the database in index order: (name, formula text).
  std::vector<std::pair<std::string, std::string>> properties() {
    std::vector<std::pair<std::string, std::string>> out;
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    for (int i = 0; PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
      out.emplace_back(text_of(Prop_get_name(p)), text_of(Prop_get_expr(p)));
    }
    return out;
  }

  // The number of reachable states of the model built.
  double reachable_states() {
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
    bdd_handle r = BddFsm_get_reachable_states(MarvoEnv_get_bdd_fsm(env));
    const double n = BddEnc_count_states_of_bdd(enc, r);
    bdd_free(BddEnc_get_dd_manager(enc), r);
    return n;
  }

  // The BDD verdict of the property at index: true when it holds.
  bool holds(int index) {
    Prop_ptr p = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), index);
    if (!ErrorMgr_protect(errmgr, [&] { Prop_verify(p); })) ADD_FAILURE() << "verifying: " << err_text();
    return Prop_get_status(p) == Prop_True;
  }

  // The property of the database named so; null when there is none.
  Prop_ptr prop_named(const std::string& name) {
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    for (int i = 0; PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
      if (text_of(Prop_get_name(p)) == name) return p;
    }
    return nullptr;
  }

  // Replays the counterexample of a failed invariant of the circuit read as
  // the model (plain names) on a run of the circuit, apart from every
  // translation: the trace starts in a reset state, each state of the trace
  // is the run's, the inputs of a step drive the run from the state before
  // it, the constraints hold on the way, and the bad literal (the first
  // output when there is none) holds at some step. "" when it replays,
  // otherwise what went wrong.
  std::string replay_trace(const aiger* a, Prop_ptr p) {
    if (Prop_get_trace(p) <= 0) return "no trace";
    Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(p) - 1);
    const unsigned bad = a->bad.empty() ? a->outputs.at(0).lit : a->bad[0].lit;
    auto name = [&](const aiger_symbol& s, const char* kind, std::size_t i) {
      const std::string text = s.name.empty() ? "_aiger_" + std::string(kind) + std::to_string(i) + "__" : s.name;
      return NodeMgr_find_node(nodes, DOT, Nil, atom_named(text.c_str()));
    };
    // 1 or 0, -1 when the step does not give the symbol.
    auto value = [&](TraceIter step, node_ptr symbol) {
      if (!Trace_symbol_is_assigned(t, step, symbol)) return -1;
      return node_get_type(Trace_step_get_value(t, step, symbol)) == TRUE ? 1 : 0;
    };
    explicit_aiger::Run run(a);
    TraceIter step = Trace_first_iter(t);
    run.reset([&](std::size_t j) { return value(step, name(a->latches[j], "l", j)) == 1; });
    for (int k = 0;; ++k) {
      for (std::size_t j = 0; j < a->latches.size(); ++j) {
        const int v = value(step, name(a->latches[j], "l", j));
        if (v >= 0 && v != int(run.latch(j))) {
          return "state " + std::to_string(k) + ": latch " + std::to_string(j) + " differs";
        }
      }
      const TraceIter next = TraceIter_get_next(step);
      const bool last = TraceIter_is_end(next);
      run.step([&](std::size_t i) { return !last && value(next, name(a->inputs[i], "i", i)) == 1; });
      // The last state has no inputs to check the constraints with.
      if (!last && !run.constraints_hold()) return "state " + std::to_string(k) + ": a constraint fails";
      if (run.lit(bad)) return "";
      if (last) return "no bad state on the trace";
      run.advance();
      step = next;
    }
  }

  // BDD verdicts of every property of the database by name: true when it
  // holds.
  std::map<std::string, bool> verdicts() {
    std::map<std::string, bool> out;
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    for (int i = 0; PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
      if (!ErrorMgr_protect(errmgr, [&] { Prop_verify(p); })) ADD_FAILURE() << "verifying: " << err_text();
      out[text_of(Prop_get_name(p))] = Prop_get_status(p) == Prop_True;
    }
    return out;
  }
};

// A model text read and built, and its properties written as AIGER.
class Duz2AigTest : public AigTest {
 protected:
  void TearDown() override {
    for (Duz2Aig_ptr t : made_) Duz2Aig_destroy(t);
    made_.clear();
    AigTest::TearDown();
  }

  // Reads and builds a model text; false with the errors in problems.
  bool load(const std::string& model) {
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = flatten(model); })) status = -1;
    problems = err_text();
    return status == 0 && build();
  }

  Prop_ptr prop(int index) { return PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), index); }

  // A translator of the environment's machine with the property (none for
  // a negative index); null after a fatal report.
  Duz2Aig_ptr translate(int index) {
    Duz2Aig_ptr t = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] {
          t = Duz2Aig_create(MarvoEnv_get_bdd_enc(env), MarvoEnv_get_bool_fsm(env));
          made_.push_back(t);
          if (index >= 0) Duz2Aig_set_property(t, prop(index));
          Duz2Aig_get_aiger_manager(t);
        })) {
      problems = err_text();
      return nullptr;
    }
    return t;
  }

  // Destroys a translator made by translate().
  void drop(Duz2Aig_ptr t) {
    made_.erase(std::remove(made_.begin(), made_.end(), t), made_.end());
    Duz2Aig_destroy(t);
  }

  std::string dumped(Duz2Aig_ptr t, bool binary) {
    return teld_written_text([&](std::FILE* f) { Duz2Aig_dump(t, f, binary); });
  }

  // The property of the circuit, read explicitly: no bad state reachable,
  // or no path meeting the justice property.
  static bool circuit_holds(aiger* a) {
    explicit_aiger::Circuit c(a);
    return a->bad.empty() ? !c.fair_path(a->justice[0].lits) : !c.bad_reachable(a->bad[0].lit);
  }

  // The name of each input and latch of the circuit.
  static std::vector<std::string> names(const std::vector<aiger_symbol>& list) {
    std::vector<std::string> out;
    for (const aiger_symbol& s : list) out.push_back(s.name);
    return out;
  }

  std::string problems;
  std::vector<Duz2Aig_ptr> made_;
};

#endif
