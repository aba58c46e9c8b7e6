// Properties: kinds and statuses, texts, printing (truncation, database
// rows, XML), creation from text, conversion to invariants, verification
// dispatch and copies.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "checker/core/prob/prob_fixture.h"

namespace {

// Checks properties through their public functions, mostly by comparing printed rows, names and
// error messages with literal strings. The tests get a property from text with parsed(), or build
// one straight from an expression with partial(), and then set its index, name, status or trace
// before printing, converting, verifying or copying it. The fixture only flattens the small model
// below, and the verification test relies on no model having been built. Errors are read with
// err_text(), which hands over only what was written since its last call, so the order of those
// calls matters.
const char* const kPropModel =
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR x : 0..3; b : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : 0;\n";

class PropTest : public ProbTest {
 protected:
  void SetUp() override {
    ProbTest::SetUp();
    // A fatal failure here makes the test framework skip the test body, so no test runs on a model
    // that did not flatten.
    ASSERT_EQ(flatten(kPropModel), 0) << err_text();
  }
  std::string shown(Prop_ptr p, int method) {
    return teld_ostream_text([&](OStream_ptr s) { Prop_print(p, s, method); });
  }
  std::string row(Prop_ptr p, int format) {
    return teld_ostream_text([&](OStream_ptr s) { Prop_print_db(p, s, format); });
  }
  // The text of the formula element of an XML row, read back by libxml2.
  std::string xml_formula(Prop_ptr p) {
    // The added root gives the loops below their two levels: root to property, then property to
    // formula. With a bare row the property itself would be the root and its formula would not be
    // found.
    const std::string doc = "<properties>\n" + row(p, PROP_PRINT_FMT_XML) + "</properties>\n";
    xmlDocPtr parsed_doc = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "row.xml", nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Parser messages are switched off above, so malformed output shows up only as this marker,
    // which matches none of the expected formulas.
    if (parsed_doc == nullptr) return "<not XML>";
    std::string text = "<no formula>";
    for (xmlNodePtr prop = xmlDocGetRootElement(parsed_doc)->children; prop != nullptr; prop = prop->next) {
      for (xmlNodePtr c = prop->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "formula")) {
          // The content joins all text and CDATA sections under the element, so a formula split
          // over several sections comes back whole. The returned buffer belongs to the caller and
          // is copied before it is freed.
          xmlChar* content = xmlNodeGetContent(c);
          text = reinterpret_cast<const char*>(content);
          xmlFree(content);
        }
      }
    }
    xmlFreeDoc(parsed_doc);
    return text;
  }
};

TEST_F(PropTest, KindsAndStatusesHaveTheirNames) {
  const struct {
    PropType type;
    const char* name;
    const char* keyword;
    int node;
  } kinds[] = {{Prop_Ctl, "CTL", "CTLWFF ", SPEC},
               {Prop_Ltl, "LTL", "LTLWFF ", LTLSPEC},
               {Prop_Psl, "PSL", "PSLWFF ", PSLSPEC},
               {Prop_Invar, "Invar", "NEXTWFF ", INVARSPEC},
               {Prop_Compute, "Quantitative", "COMPWFF ", COMPUTE}};
  for (const auto& k : kinds) {
    EXPECT_STREQ(PropType_to_string(k.type), k.name);
    EXPECT_STREQ(PropType_to_parsing_string(k.type), k.keyword);
    EXPECT_EQ(PropType_to_node_type(k.type), k.node);
  }
  EXPECT_STREQ(PropType_to_string(Prop_NoType), "NoType");
  EXPECT_STREQ(PropType_to_parsing_string(Prop_CompId), "COMPID ");

  Prop_ptr p = partial(id("x"), Prop_Ctl);
  const struct {
    Prop_Status status;
    const char* name;
    const char* xml;
  } statuses[] = {{Prop_NoStatus, "NoStatus", "UNKNOWN"},
                  {Prop_Unchecked, "Unchecked", "UNCHECKED"},
                  {Prop_True, "True", "TRUE"},
                  {Prop_False, "False", "FALSE"},
                  {Prop_Number, "Number", "NUMBER"}};
  for (const auto& s : statuses) {
    Prop_set_status(p, s.status);
    EXPECT_STREQ(Prop_get_status_as_string(p), s.name);
    // The XML spelling is separate from the status name: NoStatus becomes UNKNOWN, the others
    // their names in capitals.
    EXPECT_TRUE(has(row(p, PROP_PRINT_FMT_XML), std::string("<status>") + s.xml + "</status>"));
  }

  EXPECT_EQ(Prop_check_type(p, Prop_Ctl), 0);
  EXPECT_EQ(err_text(), "");
  EXPECT_EQ(Prop_check_type(p, Prop_Ltl), 1);
  EXPECT_EQ(err_text(), "Error: specified property type is CTL, but type LTL was expected.\n");
  // A type value without a printable name is reported by its number instead.
  EXPECT_EQ(Prop_check_type(p, static_cast<PropType>(7)), 1);
  EXPECT_EQ(err_text(), "Error: specified property type is CTL, but a different type (7) was expected.\n");
}

TEST_F(PropTest, TruncatedPrintingKeepsFortyCharacters) {
  // The boundary from both sides: 40 characters print whole, 41 are cut to 40 and followed by "
  // [...]".
  const std::string forty(40, 'a');
  Prop_ptr exact = partial(id(forty.c_str()), Prop_Invar);
  Prop_ptr longer = partial(id((forty + "b").c_str()), Prop_Invar);
  EXPECT_EQ(shown(exact, PROP_PRINT_FMT_FORMULA_TRUNC), forty);
  EXPECT_EQ(shown(longer, PROP_PRINT_FMT_FORMULA_TRUNC), forty + " [...]");
  EXPECT_EQ(shown(longer, PROP_PRINT_FMT_FORMULA), forty + "b ");

  // Index and name fall back: no name and index -1 print the truncated
  // formula, an index prints "[i] ", a name "'n'".
  EXPECT_EQ(shown(longer, PROP_PRINT_FMT_NAME), forty + " [...]");
  // The index is set before the name and stays set, which shows that a name wins over an index.
  Prop_set_index(longer, 4);
  EXPECT_EQ(shown(longer, PROP_PRINT_FMT_NAME), "[4] ");
  Prop_set_name(longer, id("p1"));
  EXPECT_EQ(shown(longer, PROP_PRINT_FMT_NAME), "'p1'");

  // The context is the left child and the formula the right one, printed in the opposite order as
  // "y IN m".
  Prop_ptr in_context = Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, id("m"), id("y")), Prop_Invar);
  loose.push_back(in_context);
  EXPECT_EQ(shown(in_context, PROP_PRINT_FMT_FORMULA), "y IN m");
  char* context = Prop_get_context_text(in_context);
  EXPECT_STREQ(context, "m");
  MMfree(context);
  // A property without a context still yields an allocated string, "Main", so the caller frees the
  // result either way.
  context = Prop_get_context_text(exact);
  EXPECT_STREQ(context, "Main");
  MMfree(context);
}

TEST_F(PropTest, DatabaseRowsShowNumbersTracesAndNames) {
  Prop_ptr compute = partial(id("x"), Prop_Compute);
  Prop_set_index(compute, 3);
  // For a computed quantity the status column shows the number, padded to 15 characters. The
  // missing trace and name print as N/A.
  Prop_set_number_infinite(compute);
  EXPECT_EQ(row(compute, PROP_PRINT_FMT_TABULAR),
            "003 :x \n"
            "  [Quantitative   Infinite       N/A    N/A]\n");
  Prop_set_number_undefined(compute);
  EXPECT_TRUE(has(row(compute, PROP_PRINT_FMT_TABULAR), "Undefined      "));
  Prop_set_number(compute, 12);
  EXPECT_TRUE(has(row(compute, PROP_PRINT_FMT_TABULAR), "12             "));

  Prop_ptr ctl = parsed("AG b", Prop_Ctl);
  Prop_set_index(ctl, 0);
  Prop_set_trace(ctl, 2);
  Prop_set_name(ctl, id("safe"));
  EXPECT_EQ(row(ctl, PROP_PRINT_FMT_TABULAR),
            "000 :AG b \n"
            "  [CTL            NoStatus       2      safe]\n");

  Prop_set_status(ctl, Prop_False);
  EXPECT_EQ(row(ctl, PROP_PRINT_FMT_XML),
            "  <property>\n"
            "    <name>safe</name>\n"
            "    <index>0</index>\n"
            "    <formula><![CDATA[\n"
            "AG b \n"
            "]]>\n"
            "</formula>\n"
            "    <type>CTL</type>\n"
            "    <status>FALSE</status>\n"
            "    <bound>-1</bound>\n"
            "    <trace>2</trace>\n"
            " </property>\n\n");
  Prop_ptr nameless = partial(id("x"), Prop_Invar);
  EXPECT_TRUE(has(row(nameless, PROP_PRINT_FMT_XML), "    <name></name>\n"));

  // An unknown format raises an error that unwinds to ErrorMgr_protect, which then returns false.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { row(ctl, 2); }));
  EXPECT_TRUE(has(err_text(), "Unsupported print format"));
}

TEST_F(PropTest, FormulaHoldingTheEndOfCDataStaysOneFormulaInXml) {
  // A quoted name may hold "]]>": the section is split around it, and the
  // document still reads back the formula as printed.
  for (const char* name : {"a]]>b", "]]>", "x]]]>>y]]>"}) {
    Prop_ptr p = partial(id(name), Prop_Invar);
    // The line breaks come from the row: one after the section opens, a space and one after the
    // formula, and one between the section's end and the closing tag. So "a]]>b" reads back as
    // that name between "\n" and " \n\n".
    EXPECT_EQ(xml_formula(p), "\n" + std::string(name) + " \n\n") << name;
  }
}

TEST_F(PropTest, CreatedFromTextByTheKeywordOfItsKind) {
  Prop_ptr invar = parsed("x = 1", Prop_Invar);
  ASSERT_NE(invar, nullptr);
  EXPECT_EQ(Prop_get_index(invar), 0);
  EXPECT_EQ(Prop_get_status(invar), Prop_NoStatus);
  EXPECT_EQ(Prop_get_type(invar), Prop_Invar);
  char* text = Prop_get_text(invar);
  EXPECT_STREQ(text, "x = 1");
  MMfree(text);

  Prop_ptr psl = parsed("always (x < 3)", Prop_Psl);
  ASSERT_NE(psl, nullptr);
  // A parsed PSL formula comes wrapped in a CONTEXT node, so code looking for the operator has to
  // step past it.
  EXPECT_EQ(node_get_type(Prop_get_expr(psl)), CONTEXT);

  EXPECT_EQ(parsed("x = = 1", Prop_Invar), nullptr);
  EXPECT_TRUE(has(err_text(), "Parsing error: expected an \"Invar\" expression.\n"));
  EXPECT_EQ(parsed("always (", Prop_Psl), nullptr);
  EXPECT_TRUE(has(err_text(), "Parsing error: expected an \"PSL\" expression.\n"));
  EXPECT_EQ(parsed("x", static_cast<PropType>(108)), nullptr);
  EXPECT_EQ(err_text(), "Required to parse a property of unsupported type.\n");
}

TEST_F(PropTest, OnlyPropositionalAlwaysBecomesAnInvariant) {
  Prop_ptr ag = parsed("AG (x > 0)", Prop_Ctl);
  Prop_ptr invar = Prop_convert_to_invar(ag);
  ASSERT_NE(invar, nullptr);
  loose.push_back(invar);
  EXPECT_EQ(Prop_get_type(invar), Prop_Invar);
  EXPECT_EQ(Prop_get_status(invar), Prop_Unchecked);
  EXPECT_EQ(Prop_get_index(invar), -1);
  // The invariant's expression keeps an empty context on the left and the bare formula, without
  // its AG, on the right.
  EXPECT_EQ(car(Prop_get_expr(invar)), Nil);
  EXPECT_EQ(text_of(cdr(Prop_get_expr(invar))), "x > 0");

  // Here the outer AG is right but its body is temporal; in the next case the body is
  // propositional but the operator is wrong. Both give null.
  EXPECT_EQ(Prop_convert_to_invar(parsed("AG EF b", Prop_Ctl)), nullptr);
  EXPECT_EQ(Prop_convert_to_invar(parsed("EF b", Prop_Ctl)), nullptr);
  Prop_ptr g = Prop_convert_to_invar(parsed("G (b | x = 2)", Prop_Ltl));
  ASSERT_NE(g, nullptr);
  loose.push_back(g);
  EXPECT_EQ(text_of(cdr(Prop_get_expr(g))), "(b | x = 2)");
  EXPECT_EQ(Prop_convert_to_invar(parsed("G F b", Prop_Ltl)), nullptr);
  // The kind matters too: PSL and existing invariants give null even with a propositional body.
  EXPECT_EQ(Prop_convert_to_invar(parsed("always b", Prop_Psl)), nullptr);
  EXPECT_EQ(Prop_convert_to_invar(parsed("b", Prop_Invar)), nullptr);
}

TEST_F(PropTest, VerifyDispatchesUncheckedPropertiesOnly) {
  // AG-only search without forward search warns before the CTL engine.
  set_ag_only(opts);
  unset_forward_search(opts);
  Prop_ptr ctl = partial(id("b"), Prop_Ctl);
  // A property with a verdict returns at once, before even the option warning, hence the empty
  // error text below.
  Prop_set_status(ctl, Prop_True);
  Prop_verify(ctl);
  EXPECT_EQ(err_text(), "");
  Prop_set_status(ctl, Prop_Unchecked);
  // Without a model the CTL verifier stops with the compiler's hint.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Prop_verify(ctl); }));
  // Kept in a variable because two checks need the same text and a second read would not return
  // it.
  const std::string reported = err_text();
  EXPECT_TRUE(has(reported, "WARNING"));
  EXPECT_TRUE(has(reported, "A model must be built before."));

  // PSL outside both subsets is not supported.
  Prop_ptr text = parsed("always (b abort x = 1)", Prop_Psl);
  ASSERT_NE(text, nullptr) << err_text();
  Prop_ptr psl = Prop_create_partial(env, Prop_get_expr(text), Prop_Psl);
  loose.push_back(psl);
  // The formula fits neither the LTL nor the OBE subset, so Prop_verify has no engine to hand it
  // to and raises an error.
  EXPECT_FALSE(Prop_is_psl_ltl(psl));
  EXPECT_FALSE(Prop_is_psl_obe(psl));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Prop_verify(psl); }));
  EXPECT_TRUE(has(err_text(), "The specified PSL property requires features that are not implemented yet.\n"));
}

TEST_F(PropTest, CopiesShareTheConeAndOwnTheirMachines) {
  Prop_ptr p = parsed("AG b", Prop_Ctl);
  Prop_set_index(p, 7);
  Prop_set_name(p, id("n"));
  Prop_set_trace(p, 3);
  Prop_set_status(p, Prop_False);
  Set_t cone = Set_MakeSingleton(id("b"));
  // Recorded once, although the copy will refer to this same set and not to a duplicate.
  cones.push_back(cone);
  Prop_set_cone(p, cone);
  Prop_ptr copy = Prop_copy(p);
  loose.push_back(copy);
  EXPECT_EQ(Prop_get_index(copy), 7);
  EXPECT_EQ(Prop_get_name(copy), id("n"));
  EXPECT_EQ(Prop_get_trace(copy), 3);
  EXPECT_EQ(Prop_get_status(copy), Prop_False);
  EXPECT_EQ(Prop_get_expr(copy), Prop_get_expr(p));
  EXPECT_EQ(Prop_get_cone(copy), cone);
  // The copy starts without owners.
  EXPECT_EQ(Problem_get_owner_count(PROBLEM(copy)), 0);

  // Set from a list, in list order.
  node_ptr list = NodeMgr_cons(nodes, id("a"), NodeMgr_cons(nodes, id("b"), Nil));
  Set_t set = Prop_set_from_formula_list(env, list, Prop_Invar);
  std::vector<node_ptr> formulas;
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    Prop_ptr q = PROP(Set_GetMember(set, it));
    formulas.push_back(Prop_get_expr(q));
    EXPECT_EQ(Prop_get_status(q), Prop_Unchecked);
    // The set is the only handle on the new properties, so each is noted here before the set is
    // released.
    loose.push_back(q);
  }
  EXPECT_EQ(formulas, (std::vector<node_ptr>{id("a"), id("b")}));
  Set_ReleaseSet(set);
  free_list(nodes, list);
}

}  // namespace
