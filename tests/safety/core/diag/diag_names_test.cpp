// Twin names and tags over generated names checked against a reference
// on texts, and the line helpers and structure dump of the error reports.
#include <random>
#include <string>
#include <vector>

#include "checker/core/node/kinds.h"
#include "safety/core/diag/diagUtils.h"
#include "safety/core/diag/diag_fixture.h"

namespace {

// Reference on texts: the components of a dotted text.
std::vector<std::string> components(const std::string& dotted) {
  // There is one part more than there are dots, so the result is never empty and ref[0] exists
  // even for an empty text.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = dotted.find('.', start);
    // At the last component dot is npos, and npos - start is a huge count that substr clips to the
    // end of the text, so the tail needs no case of its own.
    parts.push_back(dotted.substr(start, dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}
// Joins the parts from index from on; joined({"twin_L", "a", "b"}, 1) gives "a.b", which is how
// the reference drops a tag.
std::string joined(const std::vector<std::string>& parts, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < parts.size(); ++i) text += (i > from ? "." : "") + parts[i];
  return text;
}
// Compares the whole component, so near misses such as "twin_Lx" and "twin" are ordinary names to
// the reference.
bool is_tag_text(const std::string& s) { return s == "twin_L" || s == "twin_R"; }

}  // namespace

TEST_F(DiagTest, TrimAndComments) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"\t\n\v\f\r ", ""}, {" \na1 d \t", "a1 d"}, {"a ", "a"}, {"a", "a"},
               {" -- a ", "-- a"},  {"abcd", "abcd"},       {"", ""}};
  for (const auto& c : cases) {
    // Each case gets its own writable copy, since the helpers take a char buffer and not a
    // literal.
    std::string text = c.in;
    EXPECT_STREQ(trim(text.data()), c.out) << "[" << c.in << "]";
  }
  std::string line = "a.b 3 -- cost -- more";
  // The cut falls at the first "--" and keeps the blank before it, so a caller that wants a bare
  // text still has to trim. It is made in the buffer itself, which is why line is compared through
  // c_str(), up to the terminator.
  strip_comments(line.data());
  EXPECT_STREQ(line.c_str(), "a.b 3 ");
  EXPECT_EQ(output(), "");
}

TEST_F(DiagTest, DotNamesFromText) {
  NodeMgr_ptr nm = nodes;
  node_ptr a = atom("a");
  node_ptr b = atom("b");
  // Names are compared as node pointers: building the same name twice must give the same node. The
  // chain nests to the left and starts at Nil, so a.b is DOT(DOT(Nil, a), b).
  EXPECT_EQ(build_dot_name_from_string(env, "a"), NodeMgr_find_node(nm, DOT, Nil, a));
  EXPECT_EQ(build_dot_name_from_string(env, "a.b"), NodeMgr_find_node(nm, DOT, NodeMgr_find_node(nm, DOT, Nil, a), b));
  // One trailing dot is tolerated and adds no component, while the empty components of "a..b" and
  // ".a" are refused in the loop below.
  EXPECT_EQ(build_dot_name_from_string(env, "a."), NodeMgr_find_node(nm, DOT, Nil, a));
  EXPECT_EQ(build_dot_name_from_string(env, "twin_L.a.b"), qualified("twin_L.a.b"));
  EXPECT_EQ(build_dot_name_from_string(env, "a.b.c.d"), qualified("a.b.c.d"));
  EXPECT_EQ(build_dot_name_from_string(env, "_-$#.\"x.y"), Nil);  // the quote is cut at the dot
  // rfind with position 0 tests only for the prefix, so text after the message is allowed here.
  EXPECT_EQ(errors().rfind("\nError: Built an invalid dot-name.\n", 0), 0u);
  // Drops the dump that a refused name prints, so that it does not run into a later comparison of
  // the output.
  output();
  EXPECT_EQ(errors(), "");

  // The last two entries are well-formed names refused for their tag alone: twin_L and twin_R may
  // stand only as the first component.
  for (const char* bad : {"", "8", "-", "$", "#", "a!", "a..b", ".a", "a b", "a.twin_R", "a.b.twin_L.c"}) {
    EXPECT_EQ(build_dot_name_from_string(env, bad), Nil) << bad;
    EXPECT_EQ(errors(), "\nError: Built an invalid dot-name.\n") << bad;
    output();
  }
  // The dump of what was built.
  EXPECT_EQ(build_dot_name_from_string(env, "8"), Nil);
  errors();
  EXPECT_EQ(output(), "DOT\n. Nil\n. ATOM (8)\n");
  // Past the line limit there is no name, and no report either.
  EXPECT_EQ(build_dot_name_from_string(env, std::string(DIAG_MAX_LINE_LENGTH + 1, 'a').c_str()), Nil);
  EXPECT_EQ(errors(), "");
  // The limit itself is still accepted; only one character more is refused.
  EXPECT_NE(build_dot_name_from_string(env, std::string(DIAG_MAX_LINE_LENGTH, 'a').c_str()), Nil);
}

TEST_F(DiagTest, AtomsAndNamesValidity) {
  // The characters -, $ and # may follow a first letter or underscore but not lead, hence "_-$#"
  // here and "-", "$" and "#" among the bad ones. A quoted text may be empty or hold other
  // characters, but needs its closing quote and no quote inside.
  for (const char* good : {"_-$#", "\"\"", "\"#$%^&*\"", "\"aybabtu\"", "a1", "x_y$z#-"}) {
    EXPECT_TRUE(atom_name_is_valid(atom(good))) << good;
  }
  for (const char* bad : {"8", "-", "$", "#", "a!", "\"\"\"", "\"\"\"\"", "", "a b", "\"a"}) {
    EXPECT_FALSE(atom_name_is_valid(atom(bad))) << bad;
  }
  EXPECT_FALSE(atom_name_is_valid(Nil));
  EXPECT_FALSE(atom_name_is_valid(qualified("a")));
  // The text of a valid atom is not enough: with 3 as its right child the node is refused.
  EXPECT_FALSE(atom_name_is_valid(NodeMgr_find_node(nodes, ATOM, car(atom("a")), NODE_FROM_INT(3))));

  EXPECT_TRUE(dot_name_is_valid(qualified("twin_L.a.c.d")));
  EXPECT_FALSE(dot_name_is_valid(qualified("a.twin_L.c.d")));
  // A bit or an array element of a valid name counts as a name too.
  EXPECT_TRUE(dot_name_is_valid(NodeMgr_find_node(nodes, BIT, qualified("a"), NODE_FROM_INT(2))));
  EXPECT_TRUE(dot_name_is_valid(NodeMgr_find_node(nodes, ARRAY, qualified("a"), num(1))));
  EXPECT_FALSE(dot_name_is_valid(atom("a")));
  EXPECT_FALSE(dot_name_is_valid(Nil));
  // The leftmost component must be DOT(Nil, a), so a bare atom on the left of a DOT is refused.
  EXPECT_FALSE(dot_name_is_valid(NodeMgr_find_node(nodes, DOT, atom("a"), atom("b"))));

  EXPECT_TRUE(is_twin_tag(atom("twin_L")));
  EXPECT_TRUE(is_twin_tag(atom("twin_R")));
  EXPECT_FALSE(is_twin_tag(atom("twin-L")));
  EXPECT_FALSE(is_twin_tag(atom("twin_LR")));
  // The tag is the bare atom; the one-component name twin_L is not a tag.
  EXPECT_FALSE(is_twin_tag(qualified("twin_L")));
}

TEST_F(DiagTest, TagsOfFixedNames) {
  EXPECT_EQ(get_twin_tag(qualified("foo")), Nil);
  EXPECT_EQ(get_twin_tag(qualified("twin_L.foo")), atom("twin_L"));
  EXPECT_EQ(get_twin_tag(qualified("twin_L.foo.bar")), atom("twin_L"));
  EXPECT_EQ(get_twin_tag(NodeMgr_find_node(nodes, BIT, qualified("twin_R.v"), NODE_FROM_INT(7))), atom("twin_R"));
  EXPECT_EQ(attach_twin_tag(nodes, qualified("variable_A"), atom("twin_L")), qualified("twin_L.variable_A"));
  EXPECT_EQ(attach_twin_tag(nodes, qualified("variable_A.variable_B"), atom("twin_L")),
            qualified("twin_L.variable_A.variable_B"));
  // Attaching to Nil gives the name of the instance itself, and stripping that name below gives
  // Nil again.
  EXPECT_EQ(attach_twin_tag(nodes, Nil, atom("twin_L")), qualified("twin_L"));
  EXPECT_EQ(attach_twin_tag(nodes, atom("a"), atom("twin_R")), qualified("twin_R.a"));
  node_ptr bit = NodeMgr_find_node(nodes, BIT, qualified("w"), NODE_FROM_INT(3));
  // The tag goes on the name inside the BIT node and the index 3 stays outside, so the result is
  // bit 3 of twin_L.w.
  EXPECT_EQ(attach_twin_tag(nodes, bit, atom("twin_L")),
            NodeMgr_find_node(nodes, BIT, qualified("twin_L.w"), NODE_FROM_INT(3)));
  EXPECT_EQ(strip_twin_tag(nodes, qualified("twin_L.a.b.c")), qualified("a.b.c"));
  EXPECT_EQ(strip_twin_tag(nodes, qualified("twin_R.a.b.c")), qualified("a.b.c"));
  EXPECT_EQ(strip_twin_tag(nodes, qualified("twin_R")), Nil);
  EXPECT_EQ(strip_twin_tag(nodes, qualified("a.b")), qualified("a.b"));
  EXPECT_EQ(strip_twin_tag(nodes, attach_twin_tag(nodes, bit, atom("twin_R"))), bit);

  // Without ignore, both names need a tag and the tags must differ. With it, equal or absent tags
  // pass, but the rest must still agree: a.b against a.b.b fails.
  const struct {
    const char* a;
    const char* b;
    bool ignore;
    bool twins;
  } cases[] = {{"twin_L.a.b", "twin_R.a.b", false, true}, {"twin_L.a.b", "twin_L.a.b", false, false},
               {"twin_R.a.b", "a.b", false, false},       {"twin_L.a.b", "twin_L.a.b", true, true},
               {"twin_R.a.b", "a.b", true, true},         {"a.b", "twin_R.a.b", true, true},
               {"twin_L.a.b", "a.b.b", true, false},      {"twin_L.a", "twin_R.b", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(names_are_twins(env, qualified(c.a), qualified(c.b), c.ignore), c.twins) << c.a << " " << c.b;
  }
  for (bool ignore : {false, true}) {
    EXPECT_FALSE(names_are_twins(env, Nil, qualified("twin_R.a"), ignore));
    EXPECT_FALSE(names_are_twins(env, qualified("twin_L.a"), Nil, ignore));
  }
}

// Random dotted names of one to five components, a tag first or not: the
// tag helpers against the reference on the texts.
TEST_F(DiagTest, TagsOfGeneratedNames) {
  // The fixed seed gives the same 400 names on every run, so a failure can be repeated.
  std::mt19937 rng(287);
  // No entry holds a dot or equals a tag, so splitting the text gives back the parts, and a tag
  // can only be the one put first.
  const std::vector<std::string> pool = {"a", "b", "x_1", "twin_Lx", "y$", "z#-", "\"q r\"", "twin"};
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> parts;
    const int tag = static_cast<int>(rng() % 3);  // none, twin_L, twin_R
    if (tag > 0) parts.push_back(tag == 1 ? "twin_L" : "twin_R");
    // At least one component follows the tag, so the stripped text is never empty.
    const int n = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) parts.push_back(pool[rng() % pool.size()]);
    const std::string text = joined(parts, 0);
    node_ptr name = build_dot_name_from_string(env, text.c_str());
    ASSERT_NE(name, Nil) << text;
    EXPECT_EQ(name, qualified(text));
    const std::vector<std::string> ref = components(text);
    const bool tagged = is_tag_text(ref[0]);
    EXPECT_EQ(show(get_twin_tag(name)), tagged ? ref[0] : "<none>") << text;
    const std::string stripped = tagged ? joined(ref, 1) : text;
    EXPECT_EQ(strip_twin_tag(nodes, name), qualified(stripped)) << text;
    node_ptr plain = qualified(stripped);
    EXPECT_EQ(attach_twin_tag(nodes, plain, atom("twin_R")), qualified("twin_R." + stripped));
    EXPECT_EQ(strip_twin_tag(nodes, attach_twin_tag(nodes, plain, atom("twin_L"))), plain);
    // For twin_L.a the other name is twin_R.a, a twin. For the untagged a it is twin_L.a, which is
    // no twin as long as tags count.
    const std::string other = tagged ? (ref[0] == "twin_L" ? "twin_R." : "twin_L.") + stripped : "twin_L." + text;
    EXPECT_EQ(names_are_twins(env, name, qualified(other), false), tagged) << text;
    EXPECT_TRUE(names_are_twins(env, name, plain, true));
    EXPECT_TRUE(dot_name_is_valid(name));
  }
  // The error text was not read during the rounds, so a message from any of them would show up
  // here.
  EXPECT_EQ(errors(), "");
}

TEST_F(DiagTest, SymbolsAndAssignTargets) {
  ASSERT_TRUE(flatten_twin()) << problems;
  EXPECT_TRUE(symbols_are_twins(env, st, qualified("twin_L.x"), qualified("twin_R.x")));
  EXPECT_TRUE(symbols_are_twins(env, st, qualified("twin_L.d"), qualified("twin_R.d")));
  EXPECT_TRUE(
      symbols_are_twins(env, st, qualified("twin_L.sensors.pressure_hi"), qualified("twin_R.sensors.pressure_hi")));
  EXPECT_FALSE(symbols_are_twins(env, st, qualified("twin_L.x"), qualified("twin_L.x")));
  EXPECT_FALSE(symbols_are_twins(env, st, qualified("twin_L.x"), qualified("twin_R.s")));
  // The one model with a define against a variable of the same name.
  restart();
  ASSERT_TRUE(
      flatten_twin("MODULE m(v)\nDEFINE d := v;\nMODULE k\nVAR d : boolean;\n"
                   "MODULE main\nVAR a : boolean; twin_L : m(a); twin_R : k;\n"))
      << problems;
  // The names alone are twins, but d is a define in one copy and a variable in the other; both
  // orders must be refused.
  EXPECT_FALSE(symbols_are_twins(env, st, qualified("twin_L.d"), qualified("twin_R.d")));
  EXPECT_FALSE(symbols_are_twins(env, st, qualified("twin_R.d"), qualified("twin_L.d")));

  node_ptr x = qualified("x");
  node_ptr y = qualified("y");
  EXPECT_TRUE(assign_ids_are_equal(env, Nil, Nil));
  EXPECT_FALSE(assign_ids_are_equal(env, x, Nil));
  EXPECT_TRUE(assign_ids_are_equal(env, op(NEXT, x), op(NEXT, x)));
  // The same variable under next and init gives two different targets.
  EXPECT_FALSE(assign_ids_are_equal(env, op(NEXT, x), op(SMALLINIT, x)));
  EXPECT_FALSE(assign_ids_are_equal(env, op(SMALLINIT, x), op(SMALLINIT, y)));
  EXPECT_TRUE(assign_ids_are_equal(env, atom("x"), atom("x")));
  EXPECT_FALSE(assign_ids_are_equal(env, x, atom("x")));
}

TEST_F(DiagTest, StructureDump) {
  // A NUMBER is printed without its value or children; the Nil after it is the right child of NOT.
  print_type_structure(env, op(AND, qualified("a.b"), op(NOT, num(3))), 0);
  EXPECT_EQ(output(),
            "AND\n"
            ". DOT\n. . DOT\n. . . Nil\n. . . ATOM (a)\n. . ATOM (b)\n"
            ". NOT\n. . NUMBER\n. . Nil\n");
  // The indent counts columns, two for each level, so 2 starts with one ". ". The bit index is
  // printed beside the kind and not as a child.
  print_type_structure(env, NodeMgr_find_node(nodes, BIT, qualified("w"), NODE_FROM_INT(5)), 2);
  EXPECT_EQ(output(), ". BIT (5)\n. . DOT\n. . . Nil\n. . . ATOM (w)\n");
  // Indent 64 is still printed, as 32 times ". ". The children would be at 66, so each is replaced
  // by the marker and not descended into.
  print_type_structure(env, op(EQUAL, T(), op(GT, Nil, Nil)), 64);
  std::string dots;
  for (int i = 0; i < 32; ++i) dots += ". ";
  EXPECT_EQ(output(), dots + "EQUAL\n" + dots + ". [indent > 64]\n" + dots + ". [indent > 64]\n");
  // A kind without a known name is printed as its number, and its children are still visited.
  print_type_structure(env, op(7777, Nil, Nil), 0);
  EXPECT_EQ(output(), "7777\n. Nil\n. Nil\n");
  EXPECT_EQ(get_cons_list_length(Nil), 0);
  EXPECT_EQ(get_cons_list_length(NodeMgr_cons(nodes, T(), NodeMgr_cons(nodes, T(), Nil))), 2);
}
