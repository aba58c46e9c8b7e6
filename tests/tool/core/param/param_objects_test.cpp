// Parametric connections and contracts as the component records them:
// their parts, guards, printed forms, and copies that outlive their source.
#include <cstdio>
#include <string>

#include "tool/core/param/IterationBound.h"
#include "tool/core/param/ParamNodes.h"
#include "tool/core/param/ParamTeldConnection.h"
#include "tool/core/param/ParamTeldContract.h"
#include "tool/core/teld_model_fixture.h"

namespace {

class ParamObjectsTest : public TeldModelTest {
 protected:
  node_ptr bound_node(const std::string& text) { return cdr(f("big_and(for " + text + ", a)")); }
  template <typename Print>
  std::string printed(Print body) {
    std::FILE* file = std::tmpfile();
    body(file);
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
    std::fclose(file);
    return text;
  }
};

TEST_F(ParamObjectsTest, ConnectionPartsGuardsAndPrintedForm) {
  ParamTeldConnection_ptr plain = ParamTeldConnection_create(env, f("a"), f("b"), Nil, nullptr);
  EXPECT_TRUE(ParamTeldConnection_is_guard_true(plain));
  EXPECT_FALSE(ParamTeldConnection_is_guard_false(plain));
  EXPECT_FALSE(ParamTeldConnection_has_iterators(plain));
  EXPECT_NE(ParamTeldConnection_get_iteration_bounds(plain), nullptr);
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldConnection_print(plain, out); }), "CONNECTION a := b  ;\n");

  Olist_ptr bounds = Olist_create();
  Olist_append(bounds, bound_node("0 <= i < n"));
  ParamTeldConnection_ptr iterated =
      ParamTeldConnection_create(env, f("s[i].p"), f("big_or(for 0 <= j < 2, q[j])"), f("n > 0"), bounds);
  EXPECT_TRUE(ParamTeldConnection_has_iterators(iterated));
  EXPECT_TRUE(ParamTeldConnection_contains_big_or(iterated));
  EXPECT_FALSE(ParamTeldConnection_contains_big_and(iterated));
  EXPECT_FALSE(ParamTeldConnection_is_guard_true(iterated));
  const std::string text = printed([&](std::FILE* out) { ParamTeldConnection_print(iterated, out); });
  EXPECT_EQ(text.substr(0, 18), "CONNECTION s[i].p ");
  EXPECT_NE(text.find("if (n > 0) for 0 <= i < n;\n"), std::string::npos) << text;

  // A copy owns bounds of its own.
  ParamTeldConnection_ptr copy = ParamTeldConnection_copy(iterated);
  ParamTeldConnection_destroy(iterated);
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldConnection_print(copy, out); }), text);
  ParamTeldConnection_destroy(copy);

  ParamTeldConnection_ptr never = ParamTeldConnection_create(env, f("a"), f("b"), f("FALSE"), nullptr);
  EXPECT_TRUE(ParamTeldConnection_is_guard_false(never));
  ParamTeldConnection_destroy(never);
  ParamTeldConnection_destroy(plain);
}

TEST_F(ParamObjectsTest, ContractIsAContractWithIndexGuardAndBound) {
  IterationBound_ptr bound = IterationBound_create(env, bound_node("0 <= k < n"));
  ParamTeldContract_ptr each =
      ParamTeldContract_create(env, atom("each"), atom("k"), f("TRUE"), f("F tokens[k]"), f("n > 2"), bound);
  // The base contract's functions take it as it is.
  auto* base = reinterpret_cast<TeldContract_ptr>(each);
  EXPECT_EQ(TeldContract_get_id(base), atom("each"));
  EXPECT_EQ(ParamTeldContract_get_guarantee(each), f("F tokens[k]"));
  EXPECT_EQ(ParamTeldContract_get_iteration_bound(each), bound);
  const std::string text = printed([&](std::FILE* out) { ParamTeldContract_print(each, out); });
  EXPECT_EQ(text.substr(0, text.find('\n')), "CONTRACT each [k] (forall k, 0 <= k < n) if (n > 2)");
  EXPECT_NE(text.find("assume:\nTRUE;\nguarantee:\n"), std::string::npos) << text;

  ParamTeldContract_ptr copy = ParamTeldContract_copy(each);
  TeldContract_normalize(reinterpret_cast<TeldContract_ptr>(copy));
  ParamTeldContract_destroy(each);
  EXPECT_EQ(printed([&](std::FILE* out) { ParamTeldContract_print(copy, out); }), text);
  EXPECT_NE(ParamTeldContract_get_iteration_bound(copy), nullptr);
  ParamTeldContract_destroy(copy);

  ParamTeldContract_ptr head_only = ParamTeldContract_create(env, atom("one"), Nil, f("TRUE"), f("go"), f("TRUE"), nullptr);
  EXPECT_TRUE(ParamTeldContract_is_guard_true(head_only));
  EXPECT_EQ(printed([&](std::FILE* out) {
              ParamNodes_print_param_contract_head(env, ParamTeldContract_get_header_node(head_only), wff, out);
            }),
            "CONTRACT one");
  ParamTeldContract_destroy(head_only);
}

TEST_F(ParamObjectsTest, PortShapeCheckGivesTheDeclaration) {
  node_ptr decl = f("a");
  node_ptr port = NodeMgr_find_node(nodes, TELD_GUARDED_DECL, decl, f("n > 0"));
  EXPECT_EQ(ParamNodes_check_param_port_instance(port), decl);
  EXPECT_EQ(ParamNodes_check_iterative_node_instance(f("big_or(for 0 <= i < 3, p[i])")), atom("i"));
}

}  // namespace
