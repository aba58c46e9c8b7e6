// Incremental SMT SBMC checks on a flattened model: LTL properties read
// from text and checked by the zigzag driver on the fixture's encoder, the
// verdict, what the check printed and the trace it registered.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_SBMC_DRIVER_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_SBMC_DRIVER_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "zolt_sbmc_fixture.h"

class ZoltSbmcDriverTest : public ZoltSbmcTest {
 protected:
  void TearDown() override {
    for (Prop_ptr p : props_made) Prop_destroy(p);
    props_made.clear();
    ZoltSbmcTest::TearDown();
  }

  // The LTL formula of the text, flattened.
  node_ptr ltl(const std::string& text) {
    node_ptr f = Compile_compile_spec_from_string(env, st, text.c_str(), COMPILE_PROP_LTL);
    EXPECT_NE(f, nullptr) << text << ": " << err_text();
    return Compile_FlattenSexp(st, f, Nil);
  }
  // A property of the formula on the fixture's machine, owned by the test.
  Prop_ptr property(node_ptr formula) {
    Prop_ptr p = Prop_create_partial(env, formula, Prop_Ltl);
    Prop_set_scalar_sexp_fsm(p, fsm);
    props_made.push_back(p);
    return p;
  }

  // What one check gave.
  struct Run {
    bool finished = false;  // no report unwound the check
    Prop_Status status = Prop_NoStatus;
    std::string out, err;
    Trace_ptr trace = nullptr;  // the property's trace, if any
    int bound = -1;             // its length, the bound it was found at; -1 without
  };
  Run run(Prop_ptr p, int max_k, bool virtual_unrolling = true, bool completeness = false) {
    Run r;
    r.finished =
        ErrorMgr_protect(errmgr, [&] { Zolt_Sbmc_zigzag_incr(env, zenc, p, max_k, virtual_unrolling, completeness); });
    r.out = out_text();
    r.err = err_text();
    r.status = Prop_get_status(p);
    if (r.status == Prop_False && Prop_get_trace(p) > 0) {
      r.trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(p) - 1);
      r.bound = Trace_get_length(r.trace);
    }
    return r;
  }
  Run check(const std::string& formula, int max_k, bool virtual_unrolling = true, bool completeness = false) {
    return run(property(ltl(formula)), max_k, virtual_unrolling, completeness);
  }

  // The symbol table's layers, then those committed to the SMT, BDD and
  // boolean encodings, as one text. The encoder's determinisation layers
  // are left out: they live as long as the encoder.
  std::string layers() {
    std::string out;
    NodeList_ptr all = SymbTable_get_layers(st);
    ListIter it;
    NODE_LIST_FOREACH(all, it) {
      const std::string name = SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(all, it)));
      if (name.rfind("ZOLT_determ_", 0) != 0) out.append(name).append(";");
    }
    for (BaseEnc_ptr e : {BASE_ENC(zenc), BASE_ENC(enc), BASE_ENC(bool_enc)}) {
      out.append("|");
      for (const std::string& n : *BaseEnc_get_committed_layer_names(e)) out.append(n).append(";");
    }
    return out;
  }

  std::vector<Prop_ptr> props_made;
};

#endif
