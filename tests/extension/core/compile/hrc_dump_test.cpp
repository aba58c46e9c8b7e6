// The extension's hierarchy dumpers: the model-language text of the
// extension's sections and types, the XML elements, the anonymised text,
// and dumps that read back into the source model's machine.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "checker/core/hrc/dumpers/HrcDumperDuz.h"
#include "checker/core/hrc/dumpers/HrcDumperXml.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "hrc_model_gen.h"
#include "hrc_world.h"
#include "teld_test_files.h"

namespace {

// Builds module trees by hand or loads them from model text, dumps them as model language, XML or
// anonymised text, and checks the result. Hand-built trees are compared with exact fragments of
// text or with elements found by libxml2. Loaded models take the round trip: the dump is read
// again and must give the same machine, or the same lines when dumped once more. An HrcWorld
// carries the environment, the trees and the outcome of a dump, so its dump_ok flag has to be read
// before the next dump replaces it.
class TavoxHrcDumpTest : public ::testing::Test {
 protected:
  HrcWorld w;

  node_ptr atom(const char* text) { return w.atom(text); }
  node_ptr cell(node_ptr l, node_ptr r) { return NodeMgr_cons(w.nodes, l, r); }
  node_ptr op(int kind, node_ptr l = Nil, node_ptr r = Nil) { return NodeMgr_find_node(w.nodes, kind, l, r); }
  node_ptr num(int n) { return op(NUMBER, NODE_FROM_INT(n)); }
  // The new root is also entered in the world's list of trees, and has no parent link.
  HrcNode_ptr module(const char* name) {
    HrcNode_ptr n = HrcNode_create(w.env);
    HrcNode_set_name(n, atom(name));
    w.trees.push_back(n);
    return n;
  }
  HrcNode_ptr instance(HrcNode_ptr parent, const char* name, const char* module_name) {
    HrcNode_ptr n = HrcNode_create(w.env);
    HrcNode_set_name(n, atom(module_name));
    HrcNode_set_instance_name(n, atom(name));
    HrcNode_link_nodes(parent, n);
    return n;
  }
  // A predicate as the parser builds it: PRED((name := expr), time).
  node_ptr predicate(node_ptr name, node_ptr expr, int time) { return op(PRED, op(EQDEF, name, expr), num(time)); }

  // Names the core's dumper explicitly, whereas w.dump chooses a dumper by format. The two results
  // can then be compared byte for byte.
  std::string core_duz(HrcNode_ptr root, bool suffix) {
    return w.dump_with(
        root, [&](std::FILE* f) { return HRC_DUMPER(HrcDumperDuz_create(w.env, f)); }, suffix);
  }
};

// Directory iteration has no specified order, so the paths are sorted to make the models run in
// the same order everywhere.
std::vector<std::string> files_of(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".duz") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}
std::string core_corpus() { return std::string(TELD_SOURCE_DIR) + "/tests/checker/core/hrc/corpus"; }

// Finds the first direct child element with this tag and returns null if there is none. Text
// nodes, such as the whitespace of an indented dump, are skipped. The node itself is dereferenced
// at once, so a caller must know that it is not null.
xmlNodePtr child(xmlNodePtr node, const char* tag) {
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), tag) == 0) return c;
  }
  return nullptr;
}
// Counts direct children only; elements deeper in the tree do not add to the number.
int count(xmlNodePtr node, const char* tag) {
  int n = 0;
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), tag) == 0) ++n;
  }
  return n;
}
// A missing element becomes a marker string, so the comparison fails with a readable message.
// libxml2 returns the text with its entities resolved, which is why callers expect a plain < or &
// here. The returned buffer belongs to the caller and is released with xmlFree after the copy.
std::string content(xmlNodePtr node) {
  if (node == nullptr) return "<missing>";
  xmlChar* c = xmlNodeGetContent(node);
  std::string s(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return s;
}
// Owns one parsed document and frees it at the end of its scope. Copying is deleted because two
// owners would free the same tree twice. The parser's own messages are turned off, so malformed
// input shows up only as a null doc.
struct XmlDoc {
  xmlDocPtr doc;
  explicit XmlDoc(const std::string& xml)
      : doc(xmlReadMemory(xml.data(), (int)xml.size(), "hrc.xml", nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
  ~XmlDoc() { xmlFreeDoc(doc); }
  XmlDoc(const XmlDoc&) = delete;
  XmlDoc& operator=(const XmlDoc&) = delete;
  // The first Module element.
  xmlNodePtr module() const { return child(child(xmlDocGetRootElement(doc), "Modules"), "Module"); }
};

TEST_F(TavoxHrcDumpTest, TheExtensionsDumpersAreTheFactoriesAndCoreModulesDumpAsTheCoreDoes) {
  // Format 2 is the extension's model language: an integer is written.
  HrcNode_ptr m = module("main");
  // A variable is a pair of its name and its type node.
  HrcNode_add_state_variable(m, cell(atom("n"), op(INT)));
  EXPECT_NE(w.dump(m).find("n : integer;"), std::string::npos);
  EXPECT_TRUE(w.dump_ok) << w.errors();
  EXPECT_NE(w.dump(m, HRC_DUMP_FORMAT_XML).find("<type>integer</type>"), std::string::npos);
  EXPECT_TRUE(w.dump_ok) << w.errors();

  // A module without the extension's sections: the same bytes as the
  // core's dumper, with and without the module suffix.
  for (const std::string& file : files_of(core_corpus())) {
    SCOPED_TRACE(file);
    HrcNode_ptr tree = w.tree_of(teld_read_file(file));
    ASSERT_NE(tree, nullptr) << w.errors();
    for (bool suffix : {false, true}) {
      const std::string core = core_duz(tree, suffix);
      // This reads the flag of the core's dump, before the dump in the comparison below sets it
      // again.
      ASSERT_TRUE(w.dump_ok);
      EXPECT_EQ(w.dump(tree, HRC_DUMP_FORMAT_DUZ, suffix), core);
    }
  }
}

TEST_F(TavoxHrcDumpTest, ModelTextOfTheExtensionsSectionsAndTypes) {
  HrcNode_ptr m = module("main");
  // Argument types form a list that ends in Nil; the dump joins them with stars, here as integer *
  // real * boolean.
  node_ptr args = cell(op(INT), cell(op(REAL), cell(op(BOOLEAN), Nil)));
  HrcNode_add_frozen_function(m, cell(atom("f"), op(NFUNCTION_TYPE, args, op(REAL))));
  // An empty argument list is allowed and leaves two spaces before the arrow in the expected text.
  HrcNode_add_frozen_function(m, cell(atom("g"), op(NFUNCTION_TYPE, Nil, op(INT))));
  HrcNode_add_state_variable(m, cell(atom("a"), op(INTARRAY_TYPE, op(INTARRAY_TYPE, op(REAL)))));
  // The array type holds its bounds as a TWODOTS node and its element type beside them, so this
  // one is written as array 0 .. 1 of the inner array.
  HrcNode_add_state_variable(
      m, cell(atom("w"), op(ARRAY_TYPE, op(TWODOTS, num(0), num(1)), op(INTARRAY_TYPE, op(UNSIGNED_WORD, num(4))))));
  HrcNode_add_predicate(m, predicate(atom("p"), op(LT, atom("x"), num(3)), 2));
  // A Nil name drops the name and the := from the output, leaving PRED [0] q, while the time is
  // still written.
  HrcNode_add_predicate(m, predicate(Nil, atom("q"), 0));
  HrcNode_add_mirror(m, op(MIRROR, atom("v")));
  HrcNode_add_psynth_problem(m, cell(atom("ps"), Nil));
  HrcNode_add_kltl_problem(m, cell(atom("kp"), Nil));
  // The pair holds the body first and the name second, the reverse of the written order:
  // DEFINE_PROPERTY prop := body.
  HrcNode_add_property_pattern_expr(m, cell(atom("body"), atom("prop")));
  const std::string text = w.dump(m);
  ASSERT_TRUE(w.dump_ok) << w.errors();
  for (const char* part : {"    VAR\n        a : array integer of array integer of real;\n"
                           "        w : array 0 .. 1 of array integer of unsigned word[4];\n\n",
                           "    FUN\n        f : integer * real * boolean -> real;\n        g :  -> integer;\n\n",
                           "    PRED [2] <p> := x < 3;\n\n    PRED [0] q;\n\n    MIRROR v;\n\n",
                           "    PARSYNTH ps;\n\n    KLTLPROBLEM kp;\n\n    DEFINE_PROPERTY prop := body;\n\n"}) {
    // Each part is searched for on its own, so the order is fixed only inside a part: a before w,
    // f before g, and PRED before MIRROR.
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  }
  // Functions come after the defines and before the constants.
  HrcNode_add_define(m, cell(atom("d"), atom("x")));
  HrcNode_add_constants(m, cell(atom("k"), Nil));
  const std::string ordered = w.dump(m);
  EXPECT_LT(ordered.find("DEFINE"), ordered.find("FUN"));
  EXPECT_LT(ordered.find("FUN"), ordered.find("CONSTANTS"));

  // A type neither dumper knows still ends the dump with the core's report.
  HrcNode_ptr bad = module("main");
  HrcNode_add_state_variable(bad, cell(atom("c"), op(CONTINUOUS)));
  // The returned text is not needed; the failure is read from dump_ok and the error text.
  w.dump(bad);
  EXPECT_FALSE(w.dump_ok);
  EXPECT_NE(w.errors().find("Type 221 not supported by hrc emitter."), std::string::npos);
}

TEST_F(TavoxHrcDumpTest, XmlElementsOfTheExtensionsSections) {
  // One function and nothing else: one Functions element, no Predicates.
  HrcNode_ptr m = module("main");
  HrcNode_add_frozen_function(m, cell(atom("f"), op(NFUNCTION_TYPE, cell(op(INT), Nil), op(BOOLEAN))));
  // Indentation adds whitespace nodes between the elements. The helpers pass over them, so the
  // same checks hold for both layouts.
  for (bool indent : {true, false}) {
    const std::string xml = w.dump(m, HRC_DUMP_FORMAT_XML, false, indent);
    ASSERT_TRUE(w.dump_ok) << w.errors();
    XmlDoc doc(xml);
    ASSERT_NE(doc.doc, nullptr) << xml;
    xmlNodePtr module_element = doc.module();
    ASSERT_NE(module_element, nullptr) << xml;
    EXPECT_EQ(count(module_element, "Functions"), 1);
    EXPECT_EQ(count(module_element, "Predicates"), 0);
    xmlNodePtr functions = child(module_element, "Functions");
    EXPECT_EQ(count(functions, "Function"), 1);
    xmlNodePtr function = child(functions, "Function");
    EXPECT_EQ(content(child(function, "name")), "f");
    EXPECT_EQ(content(child(function, "type")), "integer -> boolean");
  }

  // Names, expressions and types that need escaping, predicate names too.
  HrcNode_ptr p = module("main");
  // The quotes are part of the atom, and both < and & would break the XML if they were written
  // raw. The atom is used as an enumeration value, a predicate name and a property name.
  node_ptr odd = atom("\"a<b & c\"");
  HrcNode_add_state_variable(p, cell(atom("v"), op(SCALAR, cell(odd, Nil))));
  HrcNode_add_predicate(p, predicate(odd, op(AND, op(LT, atom("x"), num(3)), atom("y")), 1));
  HrcNode_add_predicate(p, predicate(Nil, atom("z"), 0));
  HrcNode_add_mirror(p, op(MIRROR, atom("m")));
  HrcNode_add_psynth_problem(p, cell(op(LT, atom("s"), num(1)), Nil));
  HrcNode_add_kltl_problem(p, cell(atom("k"), Nil));
  HrcNode_add_property_pattern_expr(p, cell(op(LT, atom("b"), num(2)), odd));
  const std::string xml = w.dump(p, HRC_DUMP_FORMAT_XML);
  ASSERT_TRUE(w.dump_ok) << w.errors();
  XmlDoc doc(xml);
  ASSERT_NE(doc.doc, nullptr) << xml;
  xmlNodePtr mod = doc.module();
  // The parser has undone the escaping, so the expected value is the original text of the type.
  EXPECT_EQ(content(child(child(child(mod, "StateVars"), "Var"), "type")), "{\"a<b & c\"}");
  xmlNodePtr preds = child(mod, "Predicates");
  ASSERT_NE(preds, nullptr) << xml;
  EXPECT_EQ(count(preds, "Pred"), 2);
  EXPECT_EQ(count(preds, "Mirror"), 1);
  // The named predicate was added first, so it is the first Pred element.
  xmlNodePtr named = child(preds, "Pred");
  EXPECT_EQ(content(child(named, "time")), "1");
  EXPECT_EQ(content(child(named, "name")), "\"a<b & c\"");
  EXPECT_EQ(content(child(named, "expr")), "(x < 3 & y)");
  // The next sibling is either the second Pred or a whitespace node in front of it; the condition
  // handles both. That predicate was given a Nil name and must have no name element at all.
  EXPECT_EQ(child(named->next->type == XML_ELEMENT_NODE ? named->next : named->next->next, "name"), nullptr);
  EXPECT_EQ(content(child(child(preds, "Mirror"), "expr")), "m");
  xmlNodePtr specs = child(mod, "Specs");
  ASSERT_NE(specs, nullptr) << xml;
  EXPECT_EQ(content(child(specs, "ParSynthProblem")), "s < 1");
  EXPECT_EQ(content(child(specs, "KltlProblem")), "k");
  // The XML writes := without spaces around it, unlike the model text.
  EXPECT_EQ(content(child(specs, "DefineProperty")), "\"a<b & c\":=b < 2");
}

TEST_F(TavoxHrcDumpTest, AnonymisedTextKeepsMainAndRenamesTheRest) {
  ASSERT_TRUE(w.load(teld_read_file(core_corpus() + "/nested.duz"))) << w.errors();
  // One anonymizer serves both dumps and the mapping back. It holds the link between old and new
  // names, so it has to outlive every use below.
  NodeAnonymizerBase_ptr anonymizer = NodeAnonymizerAtom_create(w.env, "x", 1000);
  auto make = [&](std::FILE* f) { return HRC_DUMPER(TavoxHrcDumperAnonymizer_create(w.env, f, anonymizer)); };
  const std::string text = w.dump_with(w.hierarchy(), make, true);
  ASSERT_TRUE(w.dump_ok) << w.errors();
  EXPECT_NE(text.find("MODULE main\n"), std::string::npos) << text;
  // Every other identifier is gone; submodules carry the suffix.
  for (const char* name : {"leaf", "pair", "both", "one", "two", "solo", " p ", "(p"}) {
    EXPECT_EQ(text.find(name), std::string::npos) << name << "\n" << text;
  }
  // Asking for leaf after the dump gives the replacement that the dump used, so the test does not
  // depend on how new names are formed.
  const node_ptr leaf = NodeAnonymizerBase_map_expr(anonymizer, atom("leaf"));
  EXPECT_NE(text.find("MODULE " + w.print(leaf) + "_hrc("), std::string::npos) << text;
  // Read back, the anonymised model is the source's machine under the map.
  EXPECT_TRUE(w.same_machine(text, [&](node_ptr e) { return NodeAnonymizerBase_map_back(anonymizer, e); }));
  // Without the suffix, the same names end the module lines.
  const std::string plain = w.dump_with(w.hierarchy(), make, false);
  EXPECT_NE(plain.find("MODULE " + w.print(leaf) + "("), std::string::npos);
  NodeAnonymizerBase_destroy(anonymizer);
}

// Every model of the core's corpus and generated models: the model-language
// dump, with and without suffix, and the anonymised dump read back into the
// source's machine; the XML dump is a well-formed document.
TEST(TavoxHrcDumpOracle, DumpsReadBackIntoTheSameMachine) {
  std::vector<std::string> models;
  for (const std::string& file : files_of(core_corpus())) {
    // Its CTL property reads an input, which the compiler refuses.
    if (file.ends_with("/counter.duz")) continue;
    models.push_back(teld_read_file(file));
  }
  // Guards against a wrong or nearly empty corpus directory, with which the loop would pass while
  // checking little.
  ASSERT_GE(models.size(), 3u);
  // The seeds are fixed, so a failing generated model can be produced again.
  for (unsigned seed = 1; seed <= 12; ++seed) models.push_back(HrcModelGen(seed, false).model());
  int checked = 0;
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    // A new world for each model keeps the symbols and trees of one model out of the next.
    HrcWorld w;
    ASSERT_TRUE(w.load(model)) << w.errors();
    for (bool suffix : {false, true}) {
      const std::string text = w.dump(w.hierarchy(), HRC_DUMP_FORMAT_DUZ, suffix);
      ASSERT_TRUE(w.dump_ok) << w.errors();
      EXPECT_TRUE(w.same_machine(text));
    }
    // Each model gets its own anonymizer, so no replacement name carries over from the model
    // before.
    NodeAnonymizerBase_ptr anonymizer = NodeAnonymizerAtom_create(w.env, "y", 1000);
    const std::string anonymous = w.dump_with(
        w.hierarchy(), [&](std::FILE* f) { return HRC_DUMPER(TavoxHrcDumperAnonymizer_create(w.env, f, anonymizer)); });
    ASSERT_TRUE(w.dump_ok) << w.errors();
    EXPECT_TRUE(w.same_machine(anonymous, [&](node_ptr e) { return NodeAnonymizerBase_map_back(anonymizer, e); }));
    NodeAnonymizerBase_destroy(anonymizer);
    for (bool indent : {true, false}) {
      const std::string xml = w.dump(w.hierarchy(), HRC_DUMP_FORMAT_XML, true, indent);
      ASSERT_TRUE(w.dump_ok) << w.errors();
      // The temporary document lives until the end of this statement, which is long enough for the
      // null check, and is then freed.
      EXPECT_NE(XmlDoc(xml).doc, nullptr) << xml;
    }
    ++checked;
  }
  EXPECT_EQ(checked, (int)models.size());
}

}  // namespace

namespace {

// Makes a comparison independent of line order, but not of line count. For example, the lines b,
// a, b become a, b, b, so a lost or doubled line still shows.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  std::sort(out.begin(), out.end());
  return out;
}

// The extension's corpus and a model with predicates and mirrors, each
// read and flattened by the compiler: the dump of its tree is read and
// flattened again and dumps to the same text.
TEST(TavoxHrcDumpCorpus, ExtendedModelsReadBackToTheSameDump) {
  std::vector<std::string> models;
  for (const std::string& file : files_of(std::string(TELD_TEST_DATA_DIR) + "/corpus")) {
    models.push_back(teld_read_file(file));
  }
  ASSERT_GE(models.size(), 4u);
  // This model is added by hand so that at least one takes the MIRROR branch below. It covers a
  // predicate without a time, one with a time and a name, a function and a mirror.
  models.push_back(
      "MODULE main\nVAR x : 0..7; m : boolean; n : integer;\nFUN f : integer -> boolean;\n"
      "PRED x < 3\nPRED [2] <low> := x < 2 & f(n)\nMIRROR m\n");
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    std::string dump1;
    {
      // The first world is gone before the second is made. Only the text crosses over, so the
      // second reading cannot lean on symbols of the first.
      HrcWorld w;
      ASSERT_TRUE(w.load(model)) << w.errors();
      dump1 = w.dump(w.hierarchy());
      ASSERT_TRUE(w.dump_ok) << w.errors();
    }
    // The expected lines are those of the model added above: a missing time is written as 0, and
    // the conjunction gains brackets. A corpus file containing the word MIRROR would be held to
    // the same lines.
    if (model.find("MIRROR") != std::string::npos) {
      for (const char* part : {"PRED [0] x < 3;\n", "PRED [2] <low> := (x < 2 & f(n));\n", "MIRROR m;\n",
                               "FUN\n        f : integer -> boolean;\n"}) {
        EXPECT_NE(dump1.find(part), std::string::npos) << part << "\n" << dump1;
      }
    }
    HrcWorld back;
    // The dump must be accepted as a model in its own right before the second dump means anything.
    ASSERT_TRUE(back.load(dump1)) << back.errors() << dump1;
    // The compiler's tree lists the defines of a section last first, so a
    // second pass writes them in the other order: the lines are compared.
    EXPECT_EQ(sorted_lines(back.dump(back.hierarchy())), sorted_lines(dump1)) << dump1;
  }
}

}  // namespace
