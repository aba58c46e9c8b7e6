// Epistemic LTL problems: the semantic check's failures one by one (with
// their messages), the agents named under bounded operators, and the
// print form.
#include <string>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/utils/OStream.h"
#include "extension/core/kltl/KltlProblem.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

namespace {

// Builds KLTL problems from hand-made nodes, runs the semantic check on them and compares both the
// answer and the error text, then prints one problem. The model declares only the booleans b and
// c, so any other name in a formula is undeclared. Agents are recorded in made and outlive the
// problems that use them; TearDown destroys them before it undoes the setup in reverse order.
class KltlProblemTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
    build("MODULE main\nVAR b : boolean; c : boolean;\n");
  }
  void TearDown() override {
    for (KltlAgent_ptr a : made) KltlAgent_destroy(a);
    Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }
  node_ptr atom(const char* s) { return sym_intern(env, s); }
  KltlAgent_ptr agent(const char* n) {
    Olist_ptr observed = Olist_create();
    Olist_append(observed, name("b"));
    Olist_append(observed, name("c"));
    made.push_back(KltlAgent_create(atom(n), observed));
    return made.back();
  }
  // The formula is the left child and the agent's name the right one, the reverse of the printed
  // order K[a]b.
  node_ptr knows(node_ptr f, const char* a) { return node(KLTL_KNOWS, f, atom(a)); }
  // The check's answer and what it printed.
  std::pair<bool, std::string> check(int recall, std::vector<KltlAgent_ptr> agents, node_ptr spec) {
    Olist_ptr list = Olist_create();
    for (KltlAgent_ptr a : agents) Olist_append(list, a);
    // The list is gone before the check runs, so the check has to reach the agents through the
    // problem.
    KltlProblem_ptr p = KltlProblem_create(env, atom("pb"), Nil, recall, list, spec);
    Olist_destroy(list);
    bool ok = false;
    // A failed check must return false, not raise: an error that reaches ErrorMgr_protect fails
    // this expectation and leaves ok false.
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { ok = KltlProblem_check_semantics(p, SymbTable_get_type_checker(st)); }));
    KltlProblem_destroy(p);
    return {ok, err_text()};
  }
  std::vector<KltlAgent_ptr> made;
};

TEST_F(KltlProblemTest, TheCheckStopsAtTheFirstFailure) {
  node_ptr g = node(OP_GLOBAL, knows(name("b"), "a"), Nil);
  EXPECT_EQ(check(-1, {agent("a")}, g), std::make_pair(true, std::string()));
  EXPECT_EQ(check(3, {agent("a"), agent("c")}, g), std::make_pair(true, std::string()));
  // Two separate agent objects carry the same name, so names decide what a duplicate is. Recall
  // and formula are valid here, which leaves one possible failure.
  EXPECT_EQ(check(1, {agent("a"), agent("a")}, g),
            std::make_pair(false, std::string("ERROR: In KLTL problem 'pb': duplicate agent name.")));
  // -1 was accepted above, so -2 is the first value below the range.
  EXPECT_EQ(check(-2, {agent("a")}, g),
            std::make_pair(false, std::string("ERROR: In KLTL problem 'pb': recall must be >= -1.")));
  // Only part of the text is compared, so other output about the undeclared zz does not matter.
  auto bad = check(0, {agent("a")}, node(OP_GLOBAL, name("zz"), Nil));
  EXPECT_FALSE(bad.first);
  EXPECT_NE(bad.second.find("ERROR: In KLTL problem 'pb': property is not well formed."), std::string::npos);
  // The left operand names the declared a; the unknown b is found only if the walk goes on into
  // the right operand.
  EXPECT_EQ(check(0, {agent("a")}, node(AND, g, knows(name("c"), "b"))),
            std::make_pair(false, std::string("ERROR: In KLTL problem 'pb': unknown agent b.\n")));
}

TEST_F(KltlProblemTest, AgentsUnderBoundedOperatorsAreCheckedToo) {
  // b U[1,2] K[z] c: the bounded until is looked into.
  node_ptr range = node(TWODOTS, number(1), number(2));
  node_ptr bounded = node(BOUNDED_U, node(UNTIL, name("b"), knows(name("c"), "z")), range);
  EXPECT_EQ(check(0, {agent("a")}, bounded),
            std::make_pair(false, std::string("ERROR: In KLTL problem 'pb': unknown agent z.\n")));
  // Here the range sits in the right child of the G node, which is Nil in the unbounded form.
  node_ptr bounded_g = node(OP_GLOBAL, knows(name("c"), "z"), range);
  EXPECT_FALSE(check(0, {agent("a")}, bounded_g).first);
}

TEST_F(KltlProblemTest, AProblemPrintsItsAgentsBetweenRecallAndSpec) {
  Olist_ptr list = Olist_create();
  Olist_append(list, agent("a"));
  Olist_append(list, agent("d"));
  KltlProblem_ptr p = KltlProblem_create(env, atom("pb"), Nil, 2, list, knows(name("b"), "a"));
  Olist_destroy(list);
  EXPECT_EQ(KltlProblem_get_recall(p), 2);
  EXPECT_EQ(Olist_get_size(KltlProblem_get_agents(p)), 2);
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  OStream_ptr stream = OStream_create(f);
  Problem_print(PROBLEM(p), stream);
  OStream_flush(stream);
  OStream_destroy_safe(stream);
  // The memory stream's buffer and size are settled by a flush or close, so the string is built
  // after this and the buffer is then freed by hand.
  std::fclose(f);
  const std::string text(buffer, size);
  std::free(buffer);
  EXPECT_EQ(text, "KLTLPROBLEM pb := {\nRECALL 2;\nAGENT a := b, c;\nAGENT d := b, c;\nSPEC K[a]b;\n}; \n");
  KltlProblem_destroy(p);
}

}  // namespace
