// The property database: filling from a model, type and input checks,
// look-ups, tabular and XML lists, ordering by cone of influence and
// verification.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "checker/core/prob/prob_fixture.h"
#include "checker/core/prob/prop/PropDb_private.h"

namespace {

// The indices of the properties verified, in order.
std::vector<int> prop_db_verified;

// The verify hook receives nothing but the property, so the record has to live in a global
// variable.
void prop_db_record_verify(Prop_ptr self) { prop_db_verified.push_back(Prop_get_index(self)); }

// The index is recorded before the error is raised, so the failing property still appears as the
// last one tried.
void prop_db_failing_verify(Prop_ptr self) {
  prop_db_verified.push_back(Prop_get_index(self));
  ErrorMgr_rpterr(ERROR_MGR(MarvoEnv_get_value(Prop_get_env(self), ENV_ERROR_MANAGER)), "engine failed");
}

class PropDbTest : public ProbTest {
 protected:
  void SetUp() override {
    ProbTest::SetUp();
    // The record outlives a single test, so it is emptied here; otherwise indices from an earlier
    // test would be compared too.
    prop_db_verified.clear();
  }
  Prop_ptr at(int index) { return PropDbAccessor_get_prop_at_index(props, index); }
  // Every property of the database records its verification.
  void record_verification() {
    // Runs over all slots of the database, because the indices are slots; at() can answer null for
    // one that is empty or hidden, and such a slot is skipped.
    for (int i = 0; i < ProblemDb_get_size(db); ++i) {
      if (Prop_ptr p = at(i)) p->verify = prop_db_record_verify;
    }
  }
  std::string listed(int format, const std::function<void(OStream_ptr)>& rows) {
    // Setting the format returns the previous one, which is put back at the end so that a listing
    // does not change the view for later checks. Header and footer surround the rows, giving a
    // complete document in XML form.
    const int old = PropDbAccessor_set_print_fmt(props, format);
    std::string text = teld_ostream_text([&](OStream_ptr s) {
      PropDbAccessor_print_list_header(props, s);
      rows(s);
      PropDbAccessor_print_list_footer(props, s);
    });
    PropDbAccessor_set_print_fmt(props, old);
    return text;
  }
  // What show_property writes on its file, and its result.
  std::string shown(PropType type, Prop_Status status, int index, int* result) {
    // The text is the return value here, so the command's own result code leaves through the
    // pointer.
    return teld_written_text([&](std::FILE* f) {
      *result = PropDbAccessor_show_property(props, false, PROP_PRINT_FMT_TABULAR, type, status, index, f);
    });
  }
};

const char* const kSpecsModel =
    "MODULE main\n"
    "VAR b : boolean; x : 0..3;\n"
    "ASSIGN next(x) := x < 3 ? x + 1 : 0;\n"
    "INVARSPEC x < 4\n"
    "LTLSPEC NAME live := G F x = 0\n"
    "PSLSPEC always (x < 4);\n"
    "COMPUTE MIN [ x = 0 , x = 3 ]\n"
    "SPEC NAME safe := AG b\n";

TEST_F(PropDbTest, FillAddsKindByKindWhateverTheOrderOfTheModel) {
  // A result of 0 means that the model was flattened; the properties are in the database by then.
  // The model lists its specifications in the order invariant, LTL, PSL, COMPUTE, CTL, which
  // differs from the order checked here.
  ASSERT_EQ(flatten(kSpecsModel), 0) << err_text();
  const PropType order[] = {Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Psl, Prop_Invar};
  ASSERT_EQ(ProblemDbAccessor_count_problems(PROBLEM_DB_ACCESSOR(props)), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Prop_get_type(at(i)), order[i]) << i;
    EXPECT_EQ(Prop_get_index(at(i)), i);
    EXPECT_EQ(Prop_get_status(at(i)), Prop_Unchecked);
    EXPECT_TRUE(PropDbAccessor_is_prop_registered(props, at(i)));
  }
  EXPECT_EQ(text_of(Prop_get_name(at(0))), "safe");
  // A name is looked up to a property index, here the LTL property in slot 2. Both an unknown name
  // and text that is not a name give -1, and the second also leaves a parsing error.
  EXPECT_EQ(PropDbAccessor_prop_parse_name(props, "live"), 2);
  EXPECT_EQ(PropDbAccessor_prop_parse_name(props, "nothing"), -1);
  EXPECT_EQ(PropDbAccessor_prop_parse_name(props, "a b"), -1);
  EXPECT_TRUE(has(err_text(), "Parsing error: expected a property name.\n"));
  EXPECT_EQ(PropDbAccessor_get_last(props), at(4));

  NodeList_ptr ltl = PropDbAccessor_get_props_of_type(props, Prop_Ltl);
  ASSERT_EQ(NodeList_get_length(ltl), 1);
  EXPECT_EQ(NodeList_get_elem_at(ltl, NodeList_get_first_iter(ltl)), at(2));
  // Only the list is released; the properties in it remain in the database.
  NodeList_destroy(ltl);
  // The text uses the index list syntax: "0,2-3" selects 0, 2 and 3, so property 1 must be missing
  // from the set.
  Set_t picked = PropDbAccessor_get_props_at_indices(props, "0,2-3");
  EXPECT_EQ(Set_GiveCardinality(picked), 3);
  EXPECT_TRUE(Set_IsMember(picked, at(3)));
  EXPECT_FALSE(Set_IsMember(picked, at(1)));
  Set_ReleaseSet(picked);
}

TEST_F(PropDbTest, IllTypedPropertyIsReportedAndLeavesTheDatabase) {
  ASSERT_EQ(flatten("MODULE main\nVAR b : boolean; x : 0..3;\n"), 0) << err_text();
  // Reading the error text also empties it; the call is made for that effect, so that later checks
  // see only the messages of their own step.
  err_text();
  set_prop_print_method(opts, "formula");
  EXPECT_EQ(PropDbAccessor_prop_parse_and_add(props, st, "x + b", Prop_Invar, Nil), -1);
  EXPECT_TRUE(has(err_text(), "ERROR: Property \"x + b \b\" is not correct or not well typed.\n"));
  // The refused property uses up no slot, and the next good one therefore gets index 0.
  EXPECT_EQ(ProblemDb_get_size(db), 0);

  EXPECT_EQ(PropDbAccessor_prop_parse_and_add(props, st, "AG b", Prop_Ctl, id("n")), 0);
  EXPECT_EQ(Prop_get_name(at(0)), id("n"));
  EXPECT_EQ(PropDbAccessor_prop_parse_and_add(props, st, "AG (", Prop_Ctl, Nil), -1);
  EXPECT_TRUE(has(err_text(), "Parsing error: expected an \"CTL\" expression.\n"));
  // The formula itself is fine here; it is the requested kind that is refused, each with a message
  // of its own.
  EXPECT_EQ(PropDbAccessor_prop_parse_and_add(props, st, "b", Prop_NoType, Nil), -1);
  EXPECT_EQ(err_text(), "Required to parse a property of unknonw type.\n");
  EXPECT_EQ(PropDbAccessor_prop_parse_and_add(props, st, "b", Prop_CompId, Nil), -1);
  EXPECT_EQ(err_text(), "Required to parse a property of Prop_CompId. Use PropDbAccessor_prop_parse_name instead\n");

  // A model with an ill-typed specification does not flatten, and leaves
  // no property behind.
  restart();
  // The database and its view are read again from the environment after the restart, so the check
  // below looks at the database of the new model.
  db = PROBLEM_DB(MarvoEnv_get_value(env, ENV_PROBLEM_DB));
  props = PROP_DB_ACCESSOR(MarvoEnv_get_value(env, ENV_PROP_DB));
  // The CTL specification alone would be accepted, but the ill-typed invariant makes the whole
  // model fail, so not even the good property may stay.
  EXPECT_NE(flatten("MODULE main\nVAR b : boolean;\nSPEC AG b\nINVARSPEC b + 1\n"), 0);
  EXPECT_EQ(ProblemDb_count_problems(db, -1), 0);
}

TEST_F(PropDbTest, InputVariablesAreRejectedWhereTheyCannotBeChecked) {
  ASSERT_EQ(flatten("MODULE main\nIVAR i : boolean;\nVAR b : boolean;\n"), 0) << err_text();
  // Keeps the outcomes apart: an index when the property was added, -1 when it was refused by
  // return value, -3 when an error left the call, and -2 if the index was never assigned.
  auto add = [&](const char* text, PropType type) {
    int index = -2;
    if (!ErrorMgr_protect(errmgr, [&] { index = PropDbAccessor_prop_parse_and_add(props, st, text, type, Nil); })) {
      return -3;
    }
    return index;
  };
  EXPECT_EQ(add("AG (b -> i)", Prop_Ctl), -3);
  const std::string report = err_text();
  EXPECT_TRUE(has(report, "Property contains input variables:\n")) << report;
  EXPECT_TRUE(has(report, "AG (b -> i)")) << report;
  // An invariant may mention an input or the next value of a state variable, but not the next
  // value of an input.
  EXPECT_EQ(add("b -> i", Prop_Invar), 0);
  EXPECT_EQ(add("next(i)", Prop_Invar), -3);
  EXPECT_EQ(add("b -> next(b)", Prop_Invar), 1);
  EXPECT_EQ(add("AG next(b)", Prop_Ctl), -1);  // the type check refuses next in CTL first
  // Just the two accepted invariants are stored; none of the refused formulas left a slot behind.
  EXPECT_EQ(ProblemDb_get_size(db), 2);
}

TEST_F(PropDbTest, AddedPropertyKeepsAnIndexItAlreadyHas) {
  Prop_ptr first = Prop_create_partial(env, id("a"), Prop_Invar);
  Prop_ptr fifth = Prop_create_partial(env, id("b"), Prop_Invar);
  // The index is set by hand before the property is added. Adding gives an index only to a
  // property that has none, so this one sits in slot 1 and still calls itself 5.
  Prop_set_index(fifth, 5);
  EXPECT_EQ(PropDbAccessor_add(props, first), 0);
  EXPECT_EQ(PropDbAccessor_add(props, fifth), 1);
  EXPECT_EQ(Prop_get_index(first), 0);
  EXPECT_EQ(Prop_get_index(fifth), 5);
  // The index it carries, 5, does not lead back to its slot, 1, so it does not count as registered
  // although the database holds it and has given it the property tag.
  EXPECT_FALSE(PropDbAccessor_is_prop_registered(props, fifth));
  EXPECT_EQ(ProblemDb_get_problem_tags(db, PROBLEM(fifth)), ProblemDb_get_tags(db, PROP_DB_TAGS_NAME));
  Prop_destroy(first);  // owned by the database: nothing happens
  EXPECT_EQ(at(0), first);

  // Trace numbers stored in a property start at 1, while the look-up takes trace indices from 0:
  // index 0 finds trace 1. The answer is a slot, so the second look-up gives 1, not the 5 the
  // property carries.
  Prop_set_trace(first, 1);
  Prop_set_trace(fifth, 2);
  EXPECT_EQ(PropDbAccessor_get_prop_index_from_trace_index(props, 0), 0);
  EXPECT_EQ(PropDbAccessor_get_prop_index_from_trace_index(props, 1), 1);
  EXPECT_EQ(PropDbAccessor_get_prop_index_from_trace_index(props, 2), -1);

  // Another view's property is hidden from the property database.
  Problem_ptr other = Problem_create(env);
  // The new problem lands in slot 2. While untagged it would be visible to every view; the foreign
  // tag on the next line is what hides it, and the last visible property is then the one in slot
  // 1.
  ProblemDb_add_problem(db, other);
  ProblemDb_set_problem_tags(db, other, ProblemDb_get_tags(db, "other"));
  EXPECT_EQ(at(2), nullptr);
  EXPECT_EQ(PropDbAccessor_get_last(props), fifth);
}

TEST_F(PropDbTest, ListsInTabularAndXmlForm) {
  EXPECT_EQ(listed(PROP_PRINT_FMT_TABULAR, [&](OStream_ptr s) { PropDbAccessor_print_all(props, s); }),
            "**** PROPERTY LIST [ Type, Status, Counter-example Number, Name ] ****\n"
            "--------------------------  PROPERTY LIST  -------------------------\n"
            "The properties DB is empty.\n");
  const std::string empty_xml = listed(PROP_PRINT_FMT_XML, [&](OStream_ptr s) { PropDbAccessor_print_all(props, s); });
  EXPECT_TRUE(has(empty_xml, "  <!-- The properties DB is empty. -->\n</properties>\n"));

  ASSERT_EQ(flatten(kSpecsModel), 0) << err_text();
  Prop_set_status(at(0), Prop_True);
  Prop_set_status(at(2), Prop_False);
  Prop_set_trace(at(2), 1);
  const std::string xml = listed(PROP_PRINT_FMT_XML, [&](OStream_ptr s) { PropDbAccessor_print_all(props, s); });
  // Parsing the output with libxml2 checks that header, rows and footer together form one
  // well-formed document; the option forbids network access during the parse.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "props.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << xml;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  EXPECT_TRUE(xmlStrEqual(root->name, BAD_CAST "properties"));
  ASSERT_NE(root->ns, nullptr);
  std::vector<std::string> rows;
  for (xmlNodePtr p = root->children; p != nullptr; p = p->next) {
    // Line breaks and indentation between elements appear as text nodes, which are passed over.
    if (p->type != XML_ELEMENT_NODE) continue;
    std::string fields;
    for (xmlNodePtr c = p->children; c != nullptr; c = c->next) {
      // The formula is left out of the comparison; all other fields are compared in document
      // order.
      if (c->type != XML_ELEMENT_NODE || xmlStrEqual(c->name, BAD_CAST "formula")) continue;
      // The returned string is allocated by libxml2 and must be released with xmlFree after its
      // content has been copied into the row.
      xmlChar* content = xmlNodeGetContent(c);
      fields +=
          std::string(reinterpret_cast<const char*>(c->name)) + "=" + reinterpret_cast<const char*>(content) + " ";
      xmlFree(content);
    }
    rows.push_back(fields);
  }
  xmlFreeDoc(doc);
  // A status or trace set above shows up only in its own row. The others keep the defaults:
  // UNCHECKED, bound -1 and trace 0.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "name=safe index=0 type=CTL status=TRUE bound=-1 trace=0 ",
                      "name= index=1 type=Quantitative status=UNCHECKED bound=-1 trace=0 ",
                      "name=live index=2 type=LTL status=FALSE bound=-1 trace=1 ",
                      "name= index=3 type=PSL status=UNCHECKED bound=-1 trace=0 ",
                      "name= index=4 type=Invar status=UNCHECKED bound=-1 trace=0 ",
                  }));

  // Filters: by status, by type, both.
  auto kinds = [&](Prop_Status status, PropType type) {
    // Prop_NoStatus and Prop_NoType switch the respective filter off; when both are given, a
    // property has to pass both. Property 2 is LTL but false, so asking for true LTL properties
    // must not list it.
    return listed(PROP_PRINT_FMT_TABULAR,
                  [&](OStream_ptr s) { PropDbAccessor_print_all_status_type(props, s, status, type); });
  };
  EXPECT_TRUE(has(kinds(Prop_Unchecked, Prop_NoType), "004 :"));
  EXPECT_FALSE(has(kinds(Prop_Unchecked, Prop_NoType), "000 :"));
  EXPECT_TRUE(has(kinds(Prop_NoStatus, Prop_Ltl), "002 :"));
  EXPECT_FALSE(has(kinds(Prop_True, Prop_Ltl), "002 :"));

  // The setter accepts an unknown format; the error comes only when something is printed with it.
  PropDbAccessor_set_print_fmt(props, 5);
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { teld_ostream_text([&](OStream_ptr s) { PropDbAccessor_print_list_header(props, s); }); }));
  EXPECT_TRUE(has(err_text(), "Unsupported prop print format"));
  PropDbAccessor_set_print_fmt(props, PROP_PRINT_FMT_TABULAR);
}

TEST_F(PropDbTest, ShowPropertyFiltersBeforeTheIndex) {
  ASSERT_EQ(flatten(kSpecsModel), 0) << err_text();
  int result = -1;
  // Index 3 is the PSL property, yet the LTL one is shown: once a type is given the index is
  // ignored. With both filters off, the index decides.
  std::string text = shown(Prop_Ltl, Prop_NoStatus, 3, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(has(text, "002 :")) << text;
  EXPECT_FALSE(has(text, "003 :")) << text;
  text = shown(Prop_NoType, Prop_NoStatus, 3, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(has(text, "003 :")) << text;
  EXPECT_FALSE(has(text, "002 :")) << text;
  // Only slots 0 to 4 exist, so index 9 is answered with the failure code 1.
  text = shown(Prop_NoType, Prop_NoStatus, 9, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(PropDbAccessor_get_print_fmt(props), PROP_PRINT_FMT_TABULAR);

  // Empties the collected output first, since the count is compared exactly below. With a null
  // file the text goes to the standard output stream.
  out_text();
  EXPECT_EQ(PropDbAccessor_show_property(props, true, 0, Prop_NoType, Prop_NoStatus, -1, nullptr), 0);
  EXPECT_EQ(out_text(), "Current number of stored properties: 5\n");
}

// Cones of sizes 4, 2, 2 (and a fourth property with the cone of the second).
const char* const kConesModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; c : boolean; d : boolean;\n"
    "    e : boolean; f : boolean; g : boolean; h : boolean;\n"
    "ASSIGN next(a) := b; next(b) := c; next(c) := d;\n"
    "       next(e) := f; next(g) := h;\n"
    "SPEC AG a\nSPEC AG e\nSPEC AG g\nSPEC AG !e\n";

TEST_F(PropDbTest, ConeSizesOrderVerification) {
  ASSERT_EQ(flatten(kConesModel), 0) << err_text();
  // The hooks replace the real engines, so no machine has to be built to observe the order.
  record_verification();
  // The first expected order depends on this option being on by default, so that is asserted
  // before it is relied on.
  ASSERT_TRUE(opt_use_coi_size_sorting(opts));
  EXPECT_EQ(PropDbAccessor_check_property(props, Prop_NoType, nullptr, -1), 0);
  // Smaller cones come first and equal sizes stay in index order: 1, 2 and 3 have two variables
  // each, and 0 has four (a, b, c, d). Property 3 is not moved next to 1 even though they share a
  // cone.
  EXPECT_EQ(prop_db_verified, (std::vector<int>{1, 2, 3, 0}));

  prop_db_verified.clear();
  unset_use_coi_size_sorting(opts);
  EXPECT_EQ(PropDbAccessor_check_property(props, Prop_NoType, nullptr, -1), 0);
  EXPECT_EQ(prop_db_verified, (std::vector<int>{0, 1, 2, 3}));

  prop_db_verified.clear();
  EXPECT_EQ(PropDbAccessor_check_property(props, Prop_NoType, nullptr, 2), 0);
  EXPECT_EQ(prop_db_verified, (std::vector<int>{2}));

  NodeList_ptr groups = PropDbAccessor_get_coi_grouped_properties(props, flat());
  std::vector<std::string> shape;
  for (ListIter it = NodeList_get_first_iter(groups); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto cell = static_cast<node_ptr>(NodeList_get_elem_at(groups, it));
    // Each list element is a pair: its car is the set of variables in the cone, its cdr the set of
    // properties with that cone.
    auto cone = reinterpret_cast<Set_t>(car(cell));
    auto members = reinterpret_cast<Set_t>(cdr(cell));
    // The text is the cone size followed by the member indices, so "2:13" stands for a cone of two
    // variables shared by properties 1 and 3.
    std::string g = std::to_string(Set_GiveCardinality(cone)) + ":";
    Set_Iterator_t m;
    SET_FOREACH(members, m) g += std::to_string(Prop_get_index(PROP(Set_GetMember(members, m))));
    shape.push_back(g);
    // The caller owns both sets and the cell. They are released once the text is built, and the
    // list itself only after the loop that walks it.
    Set_ReleaseSet(cone);
    Set_ReleaseSet(members);
    NodeMgr_free_node(nodes, cell);
  }
  NodeList_destroy(groups);
  EXPECT_EQ(shape, (std::vector<std::string>{"2:13", "2:2", "4:0"}));
}

TEST_F(PropDbTest, ErrorsDuringVerificationAreCaught) {
  ASSERT_EQ(flatten(kConesModel), 0) << err_text();
  record_verification();
  // In cone order property 2 runs second, so 1 is verified, 2 fails, and 3 and 0 are never
  // reached.
  at(2)->verify = prop_db_failing_verify;
  // The cells and cones left after the failure are released (the leak
  // checker would tell).
  EXPECT_EQ(PropDbAccessor_check_property(props, Prop_NoType, nullptr, -1), 1);
  EXPECT_EQ(prop_db_verified, (std::vector<int>{1, 2}));
  EXPECT_TRUE(has(err_text(), "engine failed"));
  prop_db_verified.clear();
  EXPECT_EQ(PropDbAccessor_check_property(props, Prop_Ctl, nullptr, -1), 1);
  EXPECT_EQ(prop_db_verified, (std::vector<int>{1, 2}));

  // A new formula is added and verified at once, outside any protected
  // region: with no model built the invariant checker's report ends the
  // process. A bad formula is refused before that.
  EXPECT_EXIT(PropDbAccessor_check_property(props, Prop_Invar, "a | b", -1), testing::ExitedWithCode(1), "");
  // The exit check above runs in a child process, so the invariant it adds does not appear here.
  // This formula fails to parse, and the database still has its four properties.
  EXPECT_EQ(PropDbAccessor_check_property(props, Prop_Invar, "a +", -1), 1);
  EXPECT_EQ(ProblemDb_get_size(db), 4);
}

TEST_F(PropDbTest, VerifyAllGoesKindByKind) {
  ASSERT_EQ(flatten(kSpecsModel), 0) << err_text();
  record_verification();
  std::vector<int> order;
  PropDbAccessor_verify_all(props);
  // The indices were given out kind by kind when the model was read, so verifying in the same
  // order of kinds produces 0 to 4.
  EXPECT_EQ(prop_db_verified, (std::vector<int>{0, 1, 2, 3, 4}));
  prop_db_verified.clear();
  PropDbAccessor_verify_all_type(props, Prop_Ltl);
  EXPECT_EQ(prop_db_verified, (std::vector<int>{2}));
  NodeList_ptr invars = PropDbAccessor_prepare_prop_list(props, Prop_Invar);
  EXPECT_EQ(NodeList_get_length(invars), 1);
  // The prepared list is the caller's to destroy, while its property stays in the database.
  NodeList_destroy(invars);
}

}  // namespace
