// A BE encoding over a boolean encoding, with helpers that declare layers
// of boolean state, frozen and input variables, commit and remove them, and
// read the logical index layout through the record.
#ifndef TELD_TESTS_CHECKER_CORE_ENC_BE_BE_ENC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_ENC_BE_BE_ENC_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/be/BeEnc_private.h"
#include "checker/core/enc/enc_fixture.h"

// Stacks a BE encoding on a boolean encoding over the symbol table the base fixture provides, and
// lets a test speak in logical positions while the encoding hands out physical indices. A test
// declares a layer, commits it to both encodings, then checks where its variables landed. The
// counts are read from the encoding at each call, so the derived sizes follow commits, removals
// and new timed blocks without any refresh.
class BeEncTest : public EncTest {
 protected:
  void SetUp() override {
    EncTest::SetUp();
    bool_enc = BoolEnc_create(st);
    enc = BeEnc_create(st, bool_enc);
    be = BeEnc_get_be_manager(enc);
  }
  void TearDown() override {
    // Reverse of creation, since the BE encoding was built on the boolean one.
    BeEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    EncTest::TearDown();
  }

  // Declares a layer of boolean variables named <layer>.s0, .f0, .i0 ...
  SymbLayer_ptr declare(const std::string& layer, int states, int frozens, int inputs) {
    SymbLayer_ptr l = SymbTable_create_layer(st, layer.c_str(), SYMB_LAYER_POS_BOTTOM);
    for (int k = 0; k < states; ++k)
      SymbLayer_declare_state_var(l, var((layer + "s" + std::to_string(k)).c_str()), boolean());
    for (int k = 0; k < frozens; ++k)
      SymbLayer_declare_frozen_var(l, var((layer + "f" + std::to_string(k)).c_str()), boolean());
    for (int k = 0; k < inputs; ++k)
      SymbLayer_declare_input_var(l, var((layer + "i" + std::to_string(k)).c_str()), boolean());
    return l;
  }
  void commit(const std::string& layer) {
    BaseEnc_commit_layer(BASE_ENC(bool_enc), layer.c_str());
    BaseEnc_commit_layer(BASE_ENC(enc), layer.c_str());
  }
  // Undoes commit in reverse: the BE encoding lets go first, then the boolean one, and the layer
  // leaves the table last, when neither of them uses it.
  void remove(const std::string& layer) {
    BaseEnc_remove_layer(BASE_ENC(enc), layer.c_str());
    BaseEnc_remove_layer(BASE_ENC(bool_enc), layer.c_str());
    SymbTable_remove_layer(st, SymbTable_get_layer(st, layer.c_str()));
  }

  int S() { return BeEnc_get_state_vars_num(enc); }
  int F() { return BeEnc_get_frozen_vars_num(enc); }
  int I() { return BeEnc_get_input_vars_num(enc); }
  int B() { return S() + F() + I(); }
  // The next-state copies come after the current, frozen and input variables: S = 2, F = 1, I = 1
  // gives B = 4 and U = 6.
  int U() { return B() + S(); }
  int T() { return BeEnc_get_max_time(enc); }
  // One past the last logical position. T() is -1 before any timed block, which leaves U(); with U
  // = 6, B = 4 and T = 1 it is 6 + 2 * 4 = 14.
  int used() { return U() + (T() + 1) * B(); }
  int phy(int log) { return enc->log2phy[static_cast<std::size_t>(log)]; }
  int log_of(int phy_index) { return enc->phy2log[static_cast<std::size_t>(phy_index)]; }
  int index(node_ptr name) { return BeEnc_name_to_index(enc, name); }
  be_ptr at(int log) { return Be_Index2Var(be, phy(log)); }
  node_ptr next(node_ptr v) { return op(NEXT, v); }

  BoolEnc_ptr bool_enc = nullptr;
  BeEnc_ptr enc = nullptr;
  Be_Manager_ptr be = nullptr;
};

#endif
