// The XML format: the written document, traces read back equal, and the
// loader refusing malformed, forged or hostile documents with its messages.
#include <random>

#include "checker/core/trace/trace_print_fixture.h"

namespace {

// A state or input element of value elements (name, text).
std::string xml_section(const char* tag, int id, std::initializer_list<std::pair<const char*, const char*>> values) {
  // Names and texts go in without escaping, which lets tests plant entity references or malformed
  // names in the document.
  std::string out = std::string("<").append(tag).append(" id=\"").append(std::to_string(id)).append("\">");
  for (const auto& v : values) {
    out.append("<value variable=\"").append(v.first).append("\">").append(v.second).append("</value>");
  }
  return out.append("</").append(tag).append(">");
}

std::string xml_document(const std::string& body, const std::string& loops = " ") {
  // Type 0 is read back as a counterexample. The default for loops, a single blank, means that
  // there are none.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"d\">")
      .append(body)
      .append("<loops>")
      .append(loops)
      .append("</loops></counter-example>\n");
}

}  // namespace

using TraceXmlTest = TracePrintTest;

TEST_F(TraceXmlTest, WritesTheDocumentOfTheFormatsExample) {
  // Over a table of its own: x and i both integers.
  SymbTable_ptr own = SymbTable_create(env);
  SymbLayer_ptr l = SymbTable_create_layer(own, "model", SYMB_LAYER_POS_BOTTOM);
  node_ptr x = SymbTable_get_symbol_from_str(own, "x"), i = SymbTable_get_symbol_from_str(own, "i");
  SymbLayer_declare_state_var(l, x, SymbType_create(env, TAG_INTEGER, Nil));
  SymbLayer_declare_input_var(l, i, SymbType_create(env, TAG_INTEGER, Nil));
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, x);
  NodeList_append(symbols, i);
  Trace_ptr t = Trace_create(own, "AG alpha Counterexample", TRACE_TYPE_CNTEXAMPLE, symbols, true);
  Trace_step_put_value(t, Trace_first_iter(t), x, num(0));
  TraceIter s2 = Trace_append_step(t);
  Trace_step_put_value(t, s2, x, num(0));
  Trace_step_put_value(t, s2, i, num(1));
  Trace_freeze(t);
  Trace_step_force_loopback(t, Trace_first_iter(t));
  // The id is set directly, without the manager, and appears as id="1" in the output. It is taken
  // back with Trace_unregister before the trace is destroyed.
  Trace_register(t, 1);
  // The input carries id 2, the step it leads to, but stands in the node of state 1, which it
  // leaves. Loops are numbered from 1, and blanks in the description are written as character
  // references.
  const std::string body =
      "<counter-example type=\"0\" id=\"1\" desc=\"AG&#032;alpha&#032;Counterexample\" >\n"
      "\t<node>\n"
      "\t\t<state id=\"1\">\n"
      "\t\t\t<value variable=\"x\">0</value>\n"
      "\t\t</state>\n"
      "\t\t<input id=\"2\">\n"
      "\t\t\t<value variable=\"i\">1</value>\n"
      "\t\t</input>\n"
      "\t</node>\n"
      "\t<node>\n"
      "\t\t<state id=\"2\">\n"
      "\t\t\t<value variable=\"x\">0</value>\n"
      "\t\t</state>\n"
      "\t</node>\n"
      "\t<loops> 1 </loops>\n"
      "</counter-example>\n";
  EXPECT_EQ(print_index(4, t, false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
  // Plugin 6 prints the same element as plugin 4, without the XML declaration, so that it can be
  // embedded.
  EXPECT_EQ(print_index(6, t, false), body);
  Trace_unregister(t);
  Trace_destroy(t);
  NodeList_destroy(symbols);
  SymbTable_destroy(own);
}

TEST_F(TraceXmlTest, RandomTracesWrittenAndReadBackAreEqual) {
  std::mt19937 rng(37);
  // Descriptions with markup characters, quotes and no text at all, each of which has to come back
  // unchanged.
  const char* descs[] = {"plain", "a & b", "say \"hi\" <now>", "it's > 1 !", ""};
  for (int round = 0; round < 40; ++round) {
    const int steps = 1 + static_cast<int>(rng() % 5);
    // The draw covers the type values -1 to 3.
    const TraceType type = static_cast<TraceType>(static_cast<int>(rng() % 5) - 1);
    Trace_ptr t = Trace_create(st, descs[round % 5], type, print_lang, true);
    for (int k = 0; k < steps; ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      // Values are left out now and then: missing values must stay missing.
      if (rng() % 4 != 0) Trace_step_put_value(t, s, n("x"), num(static_cast<int>(rng() % 11) - 5));
      if (rng() % 4 != 0) Trace_step_put_value(t, s, n("y"), boolean(rng() % 2 == 0));
      if (rng() % 4 != 0) Trace_step_put_value(t, s, n("__h"), num(static_cast<int>(rng() % 100)));
      if (k > 0 && rng() % 4 != 0) Trace_step_put_value(t, s, n("i"), boolean(rng() % 2 == 0));
    }
    Trace_freeze(t);
    for (TraceIter s = Trace_first_iter(t); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
      // The loopbacks are forced at random, whether or not the state equals the last one, so the
      // file has to carry them: the loader could not work them out from the values.
      if (rng() % 3 == 0) Trace_step_force_loopback(t, s);
    }
    Capture c = capture(false);
    // capture() hides names that begin with "__". With that prefix left on, the values of __h
    // would not be written and the traces would differ.
    TraceOpt_set_hiding_prefix(c.opts, nullptr);
    ASSERT_EQ(TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, 4), t, c.opts), 0);
    // finish() also destroys the options, so c must not be used for printing after this.
    const std::string text = finish(c);
    Trace_ptr back = load_text(text);
    ASSERT_NE(back, nullptr) << text << err_text();
    EXPECT_TRUE(Trace_equals(t, back)) << text;
    EXPECT_TRUE(Trace_is_frozen(back));
    EXPECT_EQ(Trace_get_type(back), type);
    EXPECT_STREQ(Trace_get_desc(back), descs[round % 5]);
    TraceIter a = Trace_first_iter(t), b = Trace_first_iter(back);
    for (; a != TRACE_END_ITER && b != TRACE_END_ITER; a = TraceIter_get_next(a), b = TraceIter_get_next(b)) {
      EXPECT_EQ(Trace_step_is_loopback(t, a), Trace_step_is_loopback(back, b)) << text;
    }
    Trace_destroy(back);
    Trace_destroy(t);
  }
}

TEST_F(TraceXmlTest, TagTableKnowsExactlyTheEightNames) {
  EXPECT_EQ(TraceXmlTag_from_string("counter-example"), 0);
  EXPECT_EQ(TraceXmlTag_from_string("rigid-functions"), 7);
  // "nod" is a tag cut short and "states" one with a letter added, so a match on a common prefix
  // would fail here.
  EXPECT_EQ(TraceXmlTag_from_string("nod"), -1);
  EXPECT_EQ(TraceXmlTag_from_string("states"), -1);
  EXPECT_STREQ(TraceXmlTag_to_string(3), "combinatorial");
}

TEST_F(TraceXmlTest, LoaderReadsSetsGapsLoopsAndMisplacedValues) {
  // "1, 2" is the set { 1, 2 }.
  Trace_ptr t = load_text(xml_document(xml_section("state", 1, {{"x", "1, 2"}})));
  ASSERT_NE(t, nullptr) << err_text();
  node_ptr v = Trace_step_get_value(t, Trace_first_iter(t), n("x"));
  ASSERT_NE(v, Nil);
  EXPECT_EQ(node_get_type(v), UNION);
  EXPECT_EQ(text(v), "1 union 2");
  Trace_destroy(t);

  // State 3 after state 1: an empty step 2 between them; loops " 3 ,5 "
  // with 0 and -2 ignored (the last state of a counterexample is never a
  // loopback, so the trace goes on to state 6).
  t = load_text(xml_document(xml_section("state", 1, {{"x", "0"}}) + xml_section("state", 3, {{"x", "1"}}) +
                                 xml_section("state", 5, {{"x", "1"}}) + xml_section("state", 6, {{"x", "1"}}),
                             " 3 ,5 ,0, -2"));
  ASSERT_NE(t, nullptr) << err_text();
  // The ids 1, 3, 5 and 6 give six steps and so length 5; steps 2 and 4 are filled in without
  // values.
  EXPECT_EQ(Trace_get_length(t), 5);
  EXPECT_FALSE(Trace_symbol_is_assigned(t, Trace_ith_iter(t, 2), n("x")));
  EXPECT_EQ(Trace_get_loopback_count(t), 2);
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_ith_iter(t, 3)));
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_ith_iter(t, 5)));
  EXPECT_EQ(Trace_get_type(t), TRACE_TYPE_CNTEXAMPLE);
  Trace_destroy(t);
  // Reading the messages empties them, which the exact comparison further down relies on.
  err_text();

  // Without halting: an undefined symbol is reported once, an input inside
  // a state element goes to the next step.
  t = load_text(
      xml_document(xml_section("state", 1, {{"z", "1"}, {"i", "TRUE"}}) + xml_section("state", 2, {{"z", "2"}})), false,
      false);
  ASSERT_NE(t, nullptr);
  // An input shown in state 1 is taken as that of the transition leaving it, and such a value is
  // stored at step 2.
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 2), n("i")), T());
  // z occurs in both states but is reported for time 1 alone.
  EXPECT_EQ(err_text(),
            "Warning: undefined symbol 'z' is in section state (time 1).\n(Each symbol is reported only once)\n\n"
            "Warning: input variable 'i' is in section state (time 1).\n(Each symbol is reported only once)\n\n");
  Trace_destroy(t);
  EXPECT_EQ(load_path(dir + "/missing.xml"), nullptr);
  // A file that does not exist gives null without a message, unlike a document that is refused.
  EXPECT_EQ(err_text(), "");
}

TEST_F(TraceXmlTest, LoaderRefusesMalformedAndForgedDocuments) {
  // 20000 characters exceed the limit of 16381 named in the messages; the same text serves as a
  // value and as a name.
  const std::string big(20000, '1');
  struct Case {
    const char* what;
    std::string document;
    const char* message;  // a part of what is printed
  };
  const Case cases[] = {
      {"unknown tag", xml_document("<nod></nod>"), "Invalid TAG : <nod> Encountered in XML File\n"},
      {"time backwards", xml_document(xml_section("state", 3, {}) + xml_section("state", 2, {})),
       "Invalid time : <2> detected in XML File\n"},
      {"huge id", xml_document(xml_section("state", 2147483647, {})), "Invalid time : <2147483647> detected"},
      {"id no number", xml_document("<state id=\"x1\"></state>"), "Invalid time : <0> detected"},
      {"expression as value", xml_document(xml_section("state", 1, {{"x", "1 | y"}})), "Invalid value : <1 | y>"},
      {"variable as value", xml_document(xml_section("state", 1, {{"x", "y"}})), "Invalid value : <y>"},
      {"expression as name", xml_document(xml_section("state", 1, {{"x = 1 | y", "1"}})), "Invalid name : <x = 1 | y>"},
      // Numbers name no symbol: unknown variables, never flattened.
      {"number as name", xml_document(xml_section("state", 1, {{"8", "0"}})),
       "Error: undefined symbol '8' is in section state (time 1).\n"},
      {"negative number as name", xml_document(xml_section("state", 1, {{"-1", "0"}})),
       "Error: undefined symbol '-1' is in section state (time 1).\n"},
      {"number selected as name", xml_document(xml_section("state", 1, {{"8[1]", "0"}})),
       "Error: undefined symbol '8[1]' is in section state (time 1).\n"},
      {"long value", xml_document(xml_section("state", 1, {{"x", big.c_str()}})), "longer than 16381 characters"},
      {"long name", xml_document(xml_section("state", 1, {{big.c_str(), "1"}})), "longer than 16381 characters"},
      {"loop past the end", xml_document(xml_section("state", 1, {{"x", "1"}}), " 3 "),
       "Invalid loopback : <3> detected in XML File\n"},
      {"state value before state 1", xml_document(xml_section("input", 1, {{"x", "1"}})),
       "Invalid section : state value 'x' in section input of time 1"},
      {"bad type", "<counter-example type=\"7\" desc=\"d\"></counter-example>", "Invalid trace type : <7>"},
      {"not closed", "<counter-example type=\"1\" desc=\"d\"><node>", "At line "},
      {"internal entity",
       "<!DOCTYPE counter-example [<!ENTITY e \"1\">]>\n" + xml_document(xml_section("state", 1, {{"x", "&e;"}})),
       "At line "},
      {"external entity",
       "<!DOCTYPE counter-example [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>\n" +
           xml_document(xml_section("state", 1, {{"x", "&e;"}})),
       "At line "},
      {"nested entities",
       "<!DOCTYPE c [<!ENTITY a \"1111111111\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n" +
           xml_document(xml_section("state", 1, {{"x", "&c;"}})),
       "At line "},
  };
  for (const Case& c : cases) {
    // Undefined symbols halt the load here, misplaced values do not. The state value in input 1 is
    // refused nevertheless, because there is no step before state 1 that could take it.
    Trace_ptr t = load_text(c.document, true, false);
    EXPECT_EQ(t, nullptr) << c.what;
    if (t != nullptr) Trace_destroy(t);
    // Taken once per case and kept in a string, because reading empties the messages; this also
    // keeps one case's output out of the next.
    const std::string errors = err_text();
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
  }
}

TEST_F(TraceXmlTest, LoaderRestoresTheParsersLineAndInputFile) {
  // The loader reads names and values with the parser that also reads models, and that parser's
  // line number is global. The values set here stand for a model being read when a trace is
  // loaded.
  marvo_yylineno = 42;
  set_input_file(opts, "model.duz");
  // One document loads, one fails in the XML and one fails inside a value, so the state must be
  // restored on all three ways out.
  for (const std::string& doc : {xml_document(xml_section("state", 1, {{"x", "1"}})), std::string("<nod>"),
                                 xml_document(xml_section("state", 1, {{"x", "1 +"}}))}) {
    Trace_ptr t = load_text(doc);
    if (t != nullptr) Trace_destroy(t);
    EXPECT_EQ(marvo_yylineno, 42);
    EXPECT_STREQ(get_input_file(opts), "model.duz");
  }
  reset_input_file(opts);
  err_text();
}

// Mutated documents: the loader answers a trace or null, never crashes or
// leaks (the sanitizers watch).
TEST_F(TraceXmlTest, FuzzedDocumentsLoadOrFailCleanly) {
  // The trace is not registered, so the test can destroy it once the text has been taken.
  Trace_ptr t = sample(false);
  // Defines are switched on so that the mutated text contains them too.
  Capture c = capture(true);
  TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, 4), t, c.opts);
  const std::string original = finish(c);
  Trace_destroy(t);
  const char* snippets[] = {"<",
                            ">",
                            "&",
                            "&amp;",
                            "<node>",
                            "</state>",
                            "<state id=\"9\">",
                            "id=\"99999999\"",
                            "&#0;",
                            "<!ENTITY x \"y\">",
                            ",",
                            "<value variable=\"x\">",
                            "</value>",
                            "\"",
                            "-"};
  std::mt19937 rng(2026);
  for (int round = 0; round < 300; ++round) {
    std::string doc = original;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // An erase can empty the document, and the remainder by its size below would then divide by
    // zero.
    for (int e = 0; e < edits && !doc.empty(); ++e) {
      const std::size_t at = rng() % doc.size();
      switch (rng() % 4) {
        case 0:
          doc[at] = static_cast<char>(rng() % 256);
          break;
        case 1:
          // The count may reach past the end; erase stops there.
          doc.erase(at, 1 + rng() % 8);
          break;
        case 2:
          doc.insert(at, snippets[rng() % (sizeof snippets / sizeof snippets[0])]);
          break;
        default: {
          // C++ does not fix the order in which function arguments are evaluated, so two draws
          // inside one call could give different documents for the same seed.
          const std::size_t from = rng() % doc.size();  // drawn before the length
          doc.insert(at, doc.substr(from, 1 + rng() % 40));
          break;
        }
      }
    }
    // Periods of 2 and 3 bring up all four combinations of the halting flags within six rounds.
    Trace_ptr back = load_text(doc, round % 2 == 0, round % 3 == 0);
    if (back != nullptr) {
      // Whatever the mutation did, a trace that is returned has been loaded to the end and frozen.
      EXPECT_TRUE(Trace_is_frozen(back));
      Trace_destroy(back);
    }
  }
  err_text();
}
