// The parameter-assignment handler: the table a text gives (ranges,
// families, replacement), lookups per instance path, conflicts with
// connections, and the bookkeeping of unused, missing and not required
// names.
#include <cstdio>
#include <map>
#include <string>

#include "teld_test_capture.h"
#include "tool/core/param/TeldParamFileHandler.h"
#include "tool/core/teld_model_fixture.h"

namespace {

// Each test turns an assignment text into a handler and then questions it. The text goes through
// the tool's own reader, its result is copied from the global teld_parsed into a list, and the
// handler is built from that list. Tests share one handler member, which load() replaces, so a
// test may load several texts in turn. Expected results are compared as printed text or as nodes,
// and teardown destroys the last handler before the base fixture goes down.
class ParamFileHandlerTest : public TeldModelTest {
 protected:
  void TearDown() override {
    if (handler != nullptr) TeldParamFileHandler_destroy(handler);
    TeldModelTest::TearDown();
  }
  // The handler of an assignment text; false when reading or building it
  // failed (the report left in err_text()).
  bool load(const std::string& text) {
    // The pointer is cleared before reading starts, so a load that fails leaves it null and
    // neither teardown nor the next load destroys the old handler twice.
    if (handler != nullptr) TeldParamFileHandler_destroy(handler);
    handler = nullptr;
    int status = -1;
    // Reading can fail in two ways, by a raised error or by a non-zero status. Both also fail the
    // test, since the texts used here are all meant to be readable.
    if (!ErrorMgr_protect(errmgr, [&] { status = TeldParser_ReadParamAssignmentsFromString(env, text.c_str()); }) ||
        status != 0) {
      ADD_FAILURE() << "not read: " << text << err_text();
      return false;
    }
    Olist_ptr list = Olist_create();
    // The reader's order is kept, and the handler depends on it: a later value replaces an earlier
    // one, and a bound can only use names given before it.
    for (node_ptr l = teld_parsed; l != Nil; l = cdr(l)) Olist_append(list, car(l));
    // A refusal by the handler only gives false, without a test failure, so that tests can expect
    // it. The assignment does not take place then, and handler stays null.
    return ErrorMgr_protect(errmgr, [&] { handler = TeldParamFileHandler_create(env, list); });
  }
  std::map<std::string, std::string> table() {
    std::map<std::string, std::string> result;
    struct Walk {
      ParamFileHandlerTest* test;
      std::map<std::string, std::string>* result;
    } walk{this, &result};
    // The walk takes a plain function and one untyped argument, so the lambda captures nothing and
    // reaches the fixture and the result through Walk. The sorted map makes the comparison
    // independent of the hash table's order.
    assoc_foreach(
        TeldParamFileHandler_get_param_assoc(handler),
        [](void* key, void* value, void* arg) -> assoc_retval {
          auto* w = static_cast<Walk*>(arg);
          (*w->result)[w->test->print(static_cast<node_ptr>(key))] = w->test->print(static_cast<node_ptr>(value));
          return ASSOC_CONTINUE;
        },
        &walk);
    return result;
  }
  template <typename Print>
  std::string to_text(Print body) {
    return teld_written_text(body);
  }
  // Equal nodes are shared: asking for the same type and children again gives the same pointer.
  // That is why nodes built by these helpers can be used as table keys and set members and be
  // compared with EXPECT_EQ.
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr range(int lo, int hi) { return NodeMgr_find_node(nodes, TWODOTS, num(lo), num(hi)); }
  // Paths nest to the left: a.b[2] is element(dot(a, b), 2), with the last access outermost.
  node_ptr element(node_ptr base, node_ptr index) { return NodeMgr_find_node(nodes, ARRAY, base, index); }
  node_ptr dot(node_ptr prefix, node_ptr name) { return NodeMgr_find_node(nodes, DOT, prefix, name); }
  std::string not_found(bool compact) {
    return to_text([&](std::FILE* out) { TeldParamFileHandler_print_not_found_parameters(handler, out, compact); });
  }

  TeldParamFileHandler_ptr handler = nullptr;
};

TEST_F(ParamFileHandlerTest, TheTableATextGives) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> table;
  };
  // A range in a name includes both ends, so 0..2 gives three entries and 2..1 gives none. In a
  // for clause the signs decide: 0 < i <= 2 gives 1 and 2. An iterator absent from the name only
  // repeats entries: i in 0..1 with j in 1..2 makes four copies but two names. With n = 3 read
  // first, 0..(n - 1) ends at 2.
  const Case cases[] = {
      {"n = 3", {{"n", "3"}}},
      {"x[0..2] = 1", {{"x[0]", "1"}, {"x[1]", "1"}, {"x[2]", "1"}}},
      {"s[0..1].n = 4", {{"s[0].n", "4"}, {"s[1].n", "4"}}},
      {"a.b[1..2].c = TRUE", {{"a.b[1].c", "TRUE"}, {"a.b[2].c", "TRUE"}}},
      {"x[2..1] = 1", {}},
      {"x[i] = 5 for 0 <= i < 3", {{"x[0]", "5"}, {"x[1]", "5"}, {"x[2]", "5"}}},
      {"x[i] = 5 for 0 < i <= 2", {{"x[1]", "5"}, {"x[2]", "5"}}},
      {"m[i] = 0 (for 0 <= i < 2, 0 <= j < 1)", {{"m[0]", "0"}, {"m[1]", "0"}}},
      {"m.s[i].k = 0 (for 0 <= i < 2, 1 <= j <= 2)", {{"m.s[0].k", "0"}, {"m.s[1].k", "0"}}},
      {"n = 3, x[0..(n - 1)] = 0", {{"n", "3"}, {"x[0]", "0"}, {"x[1]", "0"}, {"x[2]", "0"}}},
      {"n = 2, x[i] = 1 for 0 <= i < n", {{"n", "2"}, {"x[0]", "1"}, {"x[1]", "1"}}},
      {"n = 3, n = 4", {{"n", "4"}}},
      {"s.n = 1, s.n = 2, s.m = 3", {{"s.n", "2"}, {"s.m", "3"}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load(c.text)) << c.text << err_text();
    // The whole map is compared, so an entry too many fails as well as a missing one.
    EXPECT_EQ(table(), c.table) << c.text;
  }
}

TEST_F(ParamFileHandlerTest, AnEmptyTextGivesAnEmptyTable) {
  handler = TeldParamFileHandler_create(env, Olist_create());
  EXPECT_EQ(table().size(), 0u);
  Set_t params = Set_MakeSingleton(atom("n"));
  // A lookup that finds nothing still gives a table, which the caller frees. The absent name shows
  // as a null value in it.
  hash_ptr found = TeldParamFileHandler_get_subinst_parameters(handler, params, atom("s"));
  EXPECT_EQ(find_assoc(found, atom("n")), nullptr);
  free_assoc(found);
  Set_ReleaseSet(params);
  Set_t unused = TeldParamFileHandler_get_unused_params(handler);
  EXPECT_TRUE(Set_IsEmpty(unused));
  Set_ReleaseSet(unused);
  EXPECT_EQ(to_text([&](std::FILE* out) { TeldParamFileHandler_print_assignments(handler, out); }), "");
}

TEST_F(ParamFileHandlerTest, BoundsThatAreNotNumbersAreRefused) {
  // The symbol table may not be set at all, so its presence is asked first and null stands for
  // "none" in the comparison at the end.
  void* before = MarvoEnv_has_value(env, ENV_SYMB_TABLE) ? MarvoEnv_get_value(env, ENV_SYMB_TABLE) : nullptr;
  // The value of n comes after its use, so it is not yet known when the bound is evaluated.
  EXPECT_FALSE(load("x[0..(n - 1)] = 0, n = 3"));
  const std::string report = err_text();
  // A match at position 0 means the report starts with this text. How the bound itself is printed
  // is left open between the two checks.
  EXPECT_EQ(report.rfind("Error: invalid type for bound ", 0), 0u) << report;
  EXPECT_NE(report.find(" in parameter assignment at line 1"), std::string::npos) << report;
  EXPECT_FALSE(load("x[i] = 1 for 0 <= i < k"));
  EXPECT_EQ(err_text(), "Error: invalid type for bound k in parameter assignment at line 1");
  // The reader takes a bit selection for a name; it names no parameter
  // and is refused, not a stop of the program.
  EXPECT_FALSE(load("x[1:0] = 1"));
  EXPECT_EQ(err_text(), "Error: invalid parameter name x[1 : 0] in parameter assignment at line 1");
  // The environment's symbol table is back after the failure.
  void* after = MarvoEnv_has_value(env, ENV_SYMB_TABLE) ? MarvoEnv_get_value(env, ENV_SYMB_TABLE) : nullptr;
  EXPECT_EQ(after, before);
}

TEST_F(ParamFileHandlerTest, HugeRangesAndOverflowingBoundsAreRefusedBeforeAnyEntry) {
  struct Case {
    const char* text;
    // Both ends count: 0..100000000 names 100000001 parameters. From 0 to 2147483647 there are
    // 2147483648 values, one more than a 32-bit int can hold, and a strict lower bound of
    // 2147483647 would have to start past that maximum. In the last case each clause stays under
    // the limit, but 2048 * 2048 = 4194304 does not.
    const char* report;
  } cases[] = {
      {"x[0..100000000] = 1",
       "Error: the name x[0 .. 100000000] in parameter assignment at line 1 names 100000001 parameters, more than the "
       "1048576 allowed.\n"},
      {"x[i] = 1 for 0 <= i < 100000000",
       "Error at line 1:\niterator 'i' takes 100000000 values, more than the 1048576 allowed.\n"},
      {"x[i] = 1 for 0 <= i <= 2147483647",
       "Error at line 1:\niterator 'i' takes 2147483648 values, more than the 1048576 allowed.\n"},
      {"x[i] = 1 for 2147483647 < i <= 2147483647",
       "Error at line 1:\niterator 'i' has a bound beyond the largest integer.\n"},
      // Two clauses of 2048 values each: their product is refused.
      {"x[i][j] = 1 (for 0 <= i < 2048, 0 <= j < 2048)",
       "Error at line 1:\nthe expansion over iterator 'i' makes 4194304 copies, more than the 1048576 allowed.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(load(c.text)) << c.text;
    EXPECT_EQ(err_text(), c.report) << c.text;
  }
  // Just past the limit is refused too.
  EXPECT_FALSE(load("x[i] = 1 for 0 <= i <= 1048576"));
  EXPECT_EQ(err_text(), "Error at line 1:\niterator 'i' takes 1048577 values, more than the 1048576 allowed.\n");
}

TEST_F(ParamFileHandlerTest, AssignmentsPrintInTextOrder) {
  // The table is a hash table: the print follows the text, with a name
  // given again in its first place and with its last value.
  ASSERT_TRUE(load("z = 1, a.q = 2, s[i].m = 7 for 0 <= i < 3, b = 4, z = 5"));
  EXPECT_EQ(to_text([&](std::FILE* out) { TeldParamFileHandler_print_assignments(handler, out); }),
            "z = 5, a.q = 2, s[0].m = 7, s[1].m = 7, s[2].m = 7, b = 4");
}

TEST_F(ParamFileHandlerTest, MessagesStartWhereTheAssignmentWasRead) {
  // n = 2 read first makes the shared node that the second text's n = 2
  // finds: its line is the one it has in that text all the same.
  ASSERT_TRUE(load("n = 2"));
  ASSERT_TRUE(load("m = 1,\n  x[i] = 5 for 0 <= i < 2,\nn = 2"));
  // Until a source is set, the origin is empty, although the line is already known.
  EXPECT_EQ(TeldParamFileHandler_get_origin(handler, atom("n")), "");
  TeldParamFileHandler_set_source(handler, "values.txt", true);
  EXPECT_EQ(TeldParamFileHandler_get_origin(handler, atom("m")), "file values.txt: line 1: ");
  EXPECT_EQ(TeldParamFileHandler_get_origin(handler, element(atom("x"), num(1))), "file values.txt: line 2: ");
  EXPECT_EQ(TeldParamFileHandler_get_origin(handler, atom("n")), "file values.txt: line 3: ");
  TeldParamFileHandler_ptr copy = TeldParamFileHandler_copy(handler);
  EXPECT_EQ(TeldParamFileHandler_get_origin(copy, atom("n")), "file values.txt: line 3: ");
  TeldParamFileHandler_destroy(copy);
  // The flag chooses the form: true names a file with the line, false quotes the text as given to
  // -p and leaves the line out.
  TeldParamFileHandler_set_source(handler, "m = 1, n = 2", false);
  EXPECT_EQ(TeldParamFileHandler_get_origin(handler, atom("n")), "-p \"m = 1, n = 2\": ");
}

TEST_F(ParamFileHandlerTest, LookupsFollowTheInstancePath) {
  ASSERT_TRUE(load("n = 2, s[1].n = 4, s[1].m = 5, a.b.k = 6, unused = 0"));
  // A lookup is limited to the names in this set; m is left out on purpose, which matters for the
  // conflict check and the unused names below.
  Set_t params = Set_AddMember(Set_MakeSingleton(atom("n")), atom("k"));
  hash_ptr top = TeldParamFileHandler_get_subinst_parameters(handler, params, Nil);
  EXPECT_EQ(print(static_cast<node_ptr>(find_assoc(top, atom("n")))), "2");
  free_assoc(top);

  // The instance is taken relative to the context, here empty, while the keys of the result are
  // bare names: s[1].n is found under n.
  hash_ptr s1 = TeldParamFileHandler_get_subinst_parameters(handler, params, element(atom("s"), num(1)));
  EXPECT_EQ(print(static_cast<node_ptr>(find_assoc(s1, atom("n")))), "4");
  EXPECT_EQ(find_assoc(s1, atom("k")), nullptr);
  // A lookup does not enter the instance; only add_instance_to_context changes the context.
  EXPECT_EQ(TeldParamFileHandler_get_context(handler), Nil);

  // A connection of the parent that sets s[1].n as well is a conflict.
  node_ptr set_by_connection = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, EQDEF, atom("n"), num(7)), Nil);
  // The check names the parameter by the context, so s[1] has to be entered first for the message
  // to say 's[1].n'.
  TeldParamFileHandler_add_instance_to_context(handler, element(atom("s"), num(1)));
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { TeldParamFileHandler_check_subinst_assignments(handler, s1, set_by_connection); }));
  EXPECT_EQ(err_text(), "Error: parameter 's[1].n' already assigned with connections\n");
  // The text does assign s[1].m, but m was not among the names looked up and so is not in s1: the
  // check compares the connections with that table only.
  node_ptr other = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, EQDEF, atom("m"), num(7)), Nil);
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { TeldParamFileHandler_check_subinst_assignments(handler, s1, other); }));
  TeldParamFileHandler_pop_context(handler);
  free_assoc(s1);

  TeldParamFileHandler_add_instance_to_context(handler, atom("a"));
  // With context a and instance b the full name searched is a.b.k.
  hash_ptr ab = TeldParamFileHandler_get_subinst_parameters(handler, params, atom("b"));
  EXPECT_EQ(print(static_cast<node_ptr>(find_assoc(ab, atom("k")))), "6");
  free_assoc(ab);
  EXPECT_EQ(TeldParamFileHandler_get_context(handler), atom("a"));
  TeldParamFileHandler_pop_context(handler);
  EXPECT_EQ(TeldParamFileHandler_get_context(handler), Nil);
  Set_ReleaseSet(params);

  // Looked up: n, s[1].n, a.b.k; never: s[1].m and unused.
  Set_t unused = TeldParamFileHandler_get_unused_params(handler);
  EXPECT_EQ(Set_GiveCardinality(unused), 2);
  EXPECT_TRUE(Set_IsMember(unused, atom("unused")));
  EXPECT_TRUE(Set_IsMember(unused, dot(element(atom("s"), num(1)), atom("m"))));
  Set_ReleaseSet(unused);

  // Not required: named with the context.
  TeldParamFileHandler_add_not_required_parameter(handler, atom("n"));
  TeldParamFileHandler_add_instance_to_context(handler, atom("a"));
  TeldParamFileHandler_add_not_required_parameter(handler, atom("k"));
  // This set is not released here, unlike the one get_unused_params gives.
  Set_t not_required = TeldParamFileHandler_get_not_required_parameters(handler);
  EXPECT_EQ(Set_GiveCardinality(not_required), 2);
  EXPECT_TRUE(Set_IsMember(not_required, atom("n")));
  EXPECT_TRUE(Set_IsMember(not_required, dot(atom("a"), atom("k"))));

  // A copy keeps table, sets and context, and outlives its source.
  TeldParamFileHandler_ptr copy = TeldParamFileHandler_copy(handler);
  const std::string assignments =
      to_text([&](std::FILE* out) { TeldParamFileHandler_print_assignments(handler, out); });
  // The expected text was taken before this point; everything after it reads the copy alone, which
  // teardown then destroys as the handler.
  TeldParamFileHandler_destroy(handler);
  handler = copy;
  EXPECT_EQ(TeldParamFileHandler_get_context(handler), atom("a"));
  EXPECT_EQ(Set_GiveCardinality(TeldParamFileHandler_get_not_required_parameters(handler)), 2);
  EXPECT_EQ(to_text([&](std::FILE* out) { TeldParamFileHandler_print_assignments(handler, out); }), assignments);
  EXPECT_NE(assignments.find("s[1].n = 4"), std::string::npos) << assignments;
  // Five assignments are joined by four commas.
  EXPECT_EQ(std::count(assignments.begin(), assignments.end(), ','), 4) << assignments;
}

TEST_F(ParamFileHandlerTest, ResolvedNamesLeaveTheMissingOnes) {
  handler = TeldParamFileHandler_create(env, Olist_create());
  node_ptr x = atom("x");
  TeldParamFileHandler_set_not_found_parameters(handler, Set_MakeSingleton(element(x, range(0, 3))));
  EXPECT_EQ(not_found(true), "x[0 .. 3]");
  EXPECT_EQ(not_found(false), "x[0], x[1], x[2], x[3]");
  // Taking 2 out of 0..3 leaves 0..1 and 3; a piece of one element is written as a plain index.
  TeldParamFileHandler_remove_from_not_founds(handler, element(x, num(2)));
  EXPECT_EQ(not_found(true), "x[0 .. 1], x[3]");
  // At the end of a range only one piece is left, x[1], and it goes behind x[3] because the split
  // name is replaced by pieces added last.
  TeldParamFileHandler_remove_from_not_founds(handler, element(x, num(0)));
  EXPECT_EQ(not_found(true), "x[3], x[1]");
  // No range contains 7, so nothing is split.
  TeldParamFileHandler_remove_from_not_founds(handler, element(x, num(7)));
  EXPECT_EQ(not_found(true), "x[3], x[1]");

  TeldParamFileHandler_set_not_found_parameters(handler, Set_MakeSingleton(atom("y")));
  TeldParamFileHandler_remove_from_not_founds(handler, atom("y"));
  EXPECT_TRUE(Set_IsEmpty(TeldParamFileHandler_get_not_found_parameters(handler)));

  // Two levels: the outer access (b) is split first.
  node_ptr a_range = element(atom("a"), range(0, 1));
  TeldParamFileHandler_set_not_found_parameters(handler,
                                                Set_MakeSingleton(element(dot(a_range, atom("b")), range(0, 2))));
  // Of the six elements a[1].b[2] goes. Splitting b gives b[0..1] for both a, four elements, and
  // b[2], where splitting a leaves only a[0]: five in all.
  TeldParamFileHandler_remove_from_not_founds(handler, element(dot(element(atom("a"), num(1)), atom("b")), num(2)));
  EXPECT_EQ(not_found(true), "a[0 .. 1].b[0 .. 1], a[0].b[2]");
  EXPECT_EQ(not_found(false), "a[0].b[0], a[0].b[1], a[1].b[0], a[1].b[1], a[0].b[2]");
}

}  // namespace
