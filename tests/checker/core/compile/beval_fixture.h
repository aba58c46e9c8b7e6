// A flattened model with the environment's boolean and BDD encodings over
// its layer "model", expressions read from text, and an evaluator of
// booleanised expressions over many assignments of the encoding's bits at
// once (one bit mask per node).
#ifndef TELD_TESTS_CHECKER_CORE_COMPILE_BEVAL_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_COMPILE_BEVAL_FIXTURE_H

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "flat_model_fixture.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"

class BEvalTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    em = EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    words = WORD_NUMBER_MGR(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
  }

  // Flattens the model and commits layer "model" to both encodings.
  void build(const std::string& model) {
    ASSERT_EQ(flatten(model), 0) << err_text();
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    bool_enc = BOOL_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
    enc = BDD_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
  }

  // The expression of the text, type-checked and flattened (DEFINE names
  // kept); next() allowed.
  node_ptr expr(const char* text) {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text);
    EXPECT_NE(e, nullptr) << text << ": " << err_text();
    return Compile_FlattenSexp(st, e, Nil);
  }
  node_ptr name(const char* dotted) { return qualified(dotted); }
  node_ptr node(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr T() { return ExprMgr_true(em); }
  node_ptr F() { return ExprMgr_false(em); }
  node_ptr number(int v) { return ExprMgr_number(em, v); }
  node_ptr uword(unsigned long long v, int width) {
    return node(NUMBER_UNSIGNED_WORD,
                reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, v, width)));
  }
  node_ptr sword(long long v, int width) {
    const unsigned long long bits = static_cast<unsigned long long>(v) & ((1ULL << width) - 1);
    return node(NUMBER_SIGNED_WORD,
                reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, bits, width)));
  }

  // Booleanises in a protected region; null with *report set to the error
  // text when a report ended it.
  node_ptr beval(node_ptr e, std::string* report = nullptr, SymbLayer_ptr layer = nullptr) {
    node_ptr r = Nil;
    const bool ok = ErrorMgr_protect(errmgr, [&] { r = Compile_expr2bexpr(enc, layer, e); });
    const std::string text = err_text();
    if (report != nullptr) *report = ok ? "" : text;
    if (!ok && report == nullptr) ADD_FAILURE() << "report: " << text;
    return ok ? r : Nil;
  }

  // The bits of a word of bits, least significant first.
  static std::vector<node_ptr> word_bits(node_ptr w) {
    std::vector<node_ptr> out;
    for (node_ptr l = car(w); l != Nil; l = cdr(l)) out.insert(out.begin(), car(l));
    return out;
  }

  // ---- Evaluation over many assignments ----------------------------------------
  // An assignment set of up to 64 * kBevalWords assignments; bit a of a mask
  // is the value in assignment a.
  static constexpr int kBevalWords = 16;
  struct Mask {
    uint64_t w[kBevalWords] = {};
    Mask operator&(const Mask& o) const {
      Mask r;
      for (int i = 0; i < kBevalWords; i++) r.w[i] = w[i] & o.w[i];
      return r;
    }
    Mask operator|(const Mask& o) const {
      Mask r;
      for (int i = 0; i < kBevalWords; i++) r.w[i] = w[i] | o.w[i];
      return r;
    }
    Mask operator^(const Mask& o) const {
      Mask r;
      for (int i = 0; i < kBevalWords; i++) r.w[i] = w[i] ^ o.w[i];
      return r;
    }
    Mask operator~() const {
      Mask r;
      for (int i = 0; i < kBevalWords; i++) r.w[i] = ~w[i];
      return r;
    }
    bool get(int a) const { return (w[a / 64] >> (a % 64)) & 1; }
    void set(int a) { w[a / 64] |= uint64_t{1} << (a % 64); }
  };
  // Truth and failure masks of a boolean node.
  struct Value {
    Mask truth;
    Mask fail;
  };

  // Evaluates a booleanised boolean expression: leaves (bit names, boolean
  // names, NEXT or ATTIME of them) take their masks from `leaves`; a
  // failure node fails everywhere. Memoised per node, as the results share
  // structure.
  class MaskEval {
   public:
    MaskEval(ExprMgr_ptr e, const std::map<node_ptr, Mask>& l) : em_(e), leaves_(l) {}
    Value eval(node_ptr n) {
      auto it = memo_.find(n);
      if (it != memo_.end()) return it->second;
      Value v = compute(n);
      memo_[n] = v;
      return v;
    }
    std::vector<node_ptr> unknown;

   private:
    Value compute(node_ptr n) {
      Value v;
      if (ExprMgr_is_true(em_, n)) {
        v.truth = ~Mask();
        return v;
      }
      if (ExprMgr_is_false(em_, n)) return v;
      auto leaf = leaves_.find(n);
      if (leaf != leaves_.end()) {
        v.truth = leaf->second;
        return v;
      }
      switch (node_get_type(n)) {
        case FAILURE:
          v.fail = ~Mask();
          return v;
        case NOT: {
          Value a = eval(car(n));
          v.truth = ~a.truth;
          v.fail = a.fail;
          return v;
        }
        case AND:
        case OR:
        case IFF:
        case XOR:
        case XNOR:
        case IMPLIES: {
          Value a = eval(car(n)), b = eval(cdr(n));
          switch (node_get_type(n)) {
            case AND:
              v.truth = a.truth & b.truth;
              break;
            case OR:
              v.truth = a.truth | b.truth;
              break;
            case IFF:
            case XNOR:
              v.truth = ~(a.truth ^ b.truth);
              break;
            case XOR:
              v.truth = a.truth ^ b.truth;
              break;
            default:
              v.truth = ~a.truth | b.truth;
              break;
          }
          v.fail = a.fail | b.fail;
          return v;
        }
        case CASE:
        case IFTHENELSE: {
          Value c = eval(car(car(n))), t = eval(cdr(car(n))), e = eval(cdr(n));
          v.truth = (c.truth & t.truth) | (~c.truth & e.truth);
          v.fail = c.fail | (c.truth & t.fail) | (~c.truth & e.fail);
          return v;
        }
        default:
          unknown.push_back(n);
          v.fail = ~Mask();
          return v;
      }
    }
    ExprMgr_ptr em_;
    const std::map<node_ptr, Mask>& leaves_;
    std::unordered_map<node_ptr, Value> memo_;
  };

  ExprMgr_ptr em = nullptr;
  WordNumberMgr_ptr words = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
};

#endif
