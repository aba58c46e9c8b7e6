// Fault-mode predicates, identifier helpers, the wildcard matcher against
// the C library's fnmatch, and the selection of instances by pattern.
#include <fnmatch.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "fe_fixture.h"
#include "safety/core/fault_ext/FMPredicate.h"
#include "safety/core/fault_ext/FeUtils.h"
#include "teld_test_seeds.h"

namespace {

TEST(FMPredicateTest, ProbabilityIsReadOnceAndReset) {
  FMPredicate_ptr p = FMPredicate_create(Nil, "1e-5", Nil, nullptr);
  EXPECT_DOUBLE_EQ(FMPredicate_get_prob_val(p), 1e-5);
  EXPECT_DOUBLE_EQ(FMPredicate_get_prob_val(p), 1e-5);
  // The number read from the first string must be dropped here. If it survived, the read below
  // would still give 1e-5 instead of 0.25.
  FMPredicate_set_prob_str(p, "0.25");
  EXPECT_STREQ(FMPredicate_get_prob_str(p), "0.25");
  EXPECT_DOUBLE_EQ(FMPredicate_get_prob_val(p), 0.25);
  // Text that is not a number reads as 0.0.
  FMPredicate_set_prob_str(p, "often");
  EXPECT_DOUBLE_EQ(FMPredicate_get_prob_val(p), 0.0);
  FMPredicate_destroy(p);
}

TEST(FMPredicateTest, LatentData) {
  FMPredicate_ptr plain = FMPredicate_create(Nil, "0", Nil, nullptr);
  EXPECT_FALSE(FMPredicate_can_be_latent(plain));
  EXPECT_FALSE(FMPredicate_is_latent(plain));
  EXPECT_EQ(FMPredicate_get_latent_prob_str(plain), nullptr);

  std::string prob = "0.5";
  // The record points straight into the buffer of prob, so the assignment below would show through
  // the getter if only the pointer had been kept. The middle field is the latent flag: with 0 the
  // mode can be latent but is not.
  const FeLatentData data{nullptr, 0, prob.c_str()};
  FMPredicate_ptr maybe = FMPredicate_create(Nil, "0", Nil, &data);
  prob = "changed";  // the record holds its own copy
  EXPECT_TRUE(FMPredicate_can_be_latent(maybe));
  EXPECT_FALSE(FMPredicate_is_latent(maybe));
  EXPECT_STREQ(FMPredicate_get_latent_prob_str(maybe), "0.5");

  // With the flag at 1 the mode counts as latent even though no latent probability is given.
  const FeLatentData latent{nullptr, 1, nullptr};
  FMPredicate_ptr is = FMPredicate_create(Nil, "0.1", Nil, &latent);
  EXPECT_TRUE(FMPredicate_is_latent(is));
  // The copy needs a probability string of its own: the original moves to 0.9 while the copy must
  // stay at 0.1. Both are destroyed separately at the end.
  FMPredicate_ptr copy = FMPredicate_copy(is);
  FMPredicate_set_prob_str(is, "0.9");
  EXPECT_STREQ(FMPredicate_get_prob_str(copy), "0.1");
  EXPECT_TRUE(FMPredicate_is_latent(copy));
  for (FMPredicate_ptr p : {plain, maybe, is, copy}) FMPredicate_destroy(p);
}

class FeUtilsTest : public FeTest {
 protected:
  // The text is copied into a string before the C buffer is freed, so callers have nothing to
  // release.
  std::string print(node_ptr n) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string s = text;
    std::free(text);
    return s;
  }
};

TEST_F(FeUtilsTest, ConcatenatedIdentifiers) {
  node_ptr a = FeUtils_string_to_id_node(env, "top.a");
  node_ptr b = FeUtils_string_to_id_node(env, "x");
  ASSERT_NE(a, Nil);
  EXPECT_EQ(node_get_type(a), DOT);
  // The separator decides the kind of node. "#" gives one flat atom whose text merely contains a
  // dot, while "." extends the path and gives a DOT node.
  node_ptr hashed = FeUtils_concat_id_nodes(env, a, b, "#");
  EXPECT_EQ(node_get_type(hashed), ATOM);
  EXPECT_EQ(print(hashed), "top.a#x");
  node_ptr dotted = FeUtils_concat_id_nodes(env, a, b, ".");
  EXPECT_EQ(node_get_type(dotted), DOT);
  // This compares node pointers, so it holds only because equal identifiers share one node.
  EXPECT_EQ(dotted, FeUtils_string_to_id_node(env, "top.a.x"));
  EXPECT_EQ(FeUtils_prepend_string_to_id(env, b, "mode_is_"), sym_intern(env, "mode_is_x"));
  EXPECT_EQ(FeUtils_append_string_to_id(env, b, "_#nominal"), sym_intern(env, "x_#nominal"));
  EXPECT_EQ(FeUtils_ustring_to_id_node(env, name("o__#read")), sym_intern(env, "o__#read"));
  EXPECT_EQ(print(FeUtils_ustring_to_simp_expr(env, name("a & !b"))), "(a & !b)");
  EXPECT_EQ(print(FeUtils_string_to_next_expr(env, "next(o) = i")), "next(o) = i");
  // An expression that breaks off yields Nil, which the caller can test for.
  EXPECT_EQ(FeUtils_string_to_id_node(env, "a +"), Nil);
  errors();
}

TEST_F(FeUtilsTest, SliceInstances) {
  // top.a.sensor1, top.b and top.a.valve below an unnamed root.
  HrcNode_ptr root = HrcNode_create(env);
  // All nodes get the same module name, so only the instance names on the way from the root tell
  // them apart.
  auto child = [&](HrcNode_ptr parent, const char* instance) {
    HrcNode_ptr n = HrcNode_create(env);
    HrcNode_set_name(n, sym_intern(env, "M"));
    HrcNode_link_nodes(parent, n);
    HrcNode_set_instance_name(n, sym_intern(env, instance));
    return n;
  };
  HrcNode_ptr top = child(root, "top");
  HrcNode_ptr a = child(top, "a");
  HrcNode_ptr sensor = child(a, "sensor1");
  HrcNode_ptr b = child(top, "b");
  HrcNode_ptr valve = child(a, "valve");
  Olist_ptr nodes = Olist_create();
  // Only three of the five named nodes are offered; top and a are part of the paths but cannot be
  // selected.
  for (HrcNode_ptr n : {sensor, b, valve}) Olist_append(nodes, n);

  // The flag is passed apart from the patterns because it is has_patterns, set to false, that
  // stands for "no restriction" in the last check.
  auto selected = [&](std::vector<std::string> patterns, bool has) {
    FMinfo fm{};
    fm.has_patterns = has;
    fm.patterns = std::move(patterns);
    Olist_ptr got = FeUtils_get_slice_instances(env, &fm, nodes);
    std::vector<HrcNode_ptr> out;
    for (Oiter it = Olist_first(got); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(static_cast<HrcNode_ptr>(Oiter_element(it)));
    }
    // Only the result list goes; its nodes belong to the tree under root and serve the next call
    // too.
    Olist_destroy(got);
    return out;
  };
  EXPECT_EQ(selected({"*.sensor*"}, true), std::vector<HrcNode_ptr>({sensor}));
  // "top.?" takes exactly one character after the dot, so it selects top.b but not top.a.valve,
  // which needs the second pattern. The result keeps the order of nodes, not that of the patterns.
  EXPECT_EQ(selected({"top.?", "top.a.valve"}, true), std::vector<HrcNode_ptr>({b, valve}));
  // A pattern has to cover the whole path: "top" is a prefix of all three and still selects none.
  EXPECT_EQ(selected({"nothing", "top"}, true), std::vector<HrcNode_ptr>());
  EXPECT_EQ(selected({}, false), std::vector<HrcNode_ptr>({sensor, b, valve}));
  Olist_destroy(nodes);
  HrcNode_destroy_recur(root);
}

TEST(FeFnmatchTest, Cases) {
  struct Case {
    const char* pattern;
    const char* text;
    int flags;
    int expected;
  };
  // Some rows are easy to misread. In "[]]" the first "]" is a member and the second one closes.
  // An unclosed "[" stands for itself. With NOESCAPE the backslash is an ordinary character, so
  // "a\*" matches "a\b". With PATHNAME a slash is matched only by a slash written outside
  // brackets. With PERIOD a leading dot must be written out, and a dot after a slash counts as
  // leading when PATHNAME is set too.
  const Case cases[] = {
      {"*.sensor*", "top.a.sensor1", 0, 0},
      {"*", "", 0, 0},
      {"?", "", 0, FE_FNM_NOMATCH},
      {"[a-c]x", "bx", 0, 0},
      {"[!a-c]x", "bx", 0, FE_FNM_NOMATCH},
      {"[^a-c]x", "dx", 0, 0},
      {"[]]", "]", 0, 0},
      {"[a-]", "-", 0, 0},
      {"[", "[", 0, 0},
      {"a\\*", "a*", 0, 0},
      {"a\\*", "ab", 0, FE_FNM_NOMATCH},
      {"a\\*", "a\\b", FE_FNM_NOESCAPE, 0},
      {"*", "a/b", FE_FNM_PATHNAME, FE_FNM_NOMATCH},
      {"*/b", "a/b", FE_FNM_PATHNAME, 0},
      {"[/]", "/", FE_FNM_PATHNAME, FE_FNM_NOMATCH},
      {"*", ".hidden", FE_FNM_PERIOD, FE_FNM_NOMATCH},
      {".*", ".hidden", FE_FNM_PERIOD, 0},
      {"a/*", "a/.b", FE_FNM_PATHNAME | FE_FNM_PERIOD, FE_FNM_NOMATCH},
      {"a*", "a.b", FE_FNM_PERIOD, 0},
      {"[[:digit:]]x", "7x", 0, 0},
      {"[![:alpha:]_]", "q", 0, FE_FNM_NOMATCH},
      {"[[:nope:]]", "n", 0, FE_FNM_NOMATCH},
      {"[[.-.]a]", "-", 0, 0},
      {"[[=a=]]", "a", 0, 0},
      {"[a-", "[a-", 0, 0},
      {"[[.ab.]]", "a", 0, FE_FNM_NOMATCH},
      {"a\\", "a\\", 0, FE_FNM_NOMATCH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fe_portable_fnmatch(c.pattern, c.text, c.flags), c.expected) << c.pattern << " " << c.text;
  }
  // A flag value the matcher does not accept gives -1, which is neither a match nor a mismatch.
  // Clearing errno first shows that EINVAL comes from this call.
  errno = 0;
  EXPECT_EQ(Fe_portable_fnmatch("*", "a", 8), -1);
  EXPECT_EQ(errno, EINVAL);
}

// Whether some "[" of the pattern has no "]" that could close it (a "]"
// right after the "[" and its "!" or "^" is a member, one after a "\" is
// quoted).
bool has_open_bracket(const std::string& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '[') continue;
    std::size_t j = i + 1;
    if (j < p.size() && (p[j] == '!' || p[j] == '^')) ++j;
    bool closed = false;
    // The scan starts one past j, so a "]" at j is a member and cannot close. "[]a" is therefore
    // open, while "[!]]" is closed by its last character. As each "[" is tried, even one inside a
    // set, "[a[]" also counts as open because of its second "[".
    for (std::size_t k = j + 1; k < p.size() && !closed; ++k) closed = p[k] == ']' && p[k - 1] != '\\';
    if (!closed) return true;
  }
  return false;
}

// Random patterns and paths over a small alphabet with the special
// characters, compared with the C library under flags 0.
TEST(FeFnmatchTest, AgreesWithTheCLibrary) {
  for (unsigned seed : teld_test_seeds<unsigned>("FE_FNMATCH_SEEDS", {1, 2})) {
    std::mt19937 rng(seed);
    // "[:" and "[=" are left out: the C library reads malformed classes in
    // ways of its own; the well-formed ones are among the cases above.
    const std::string pattern_chars = "ab.*?[]!^-\\";
    const std::string text_chars = "ab.-]![";
    // The length runs from 0 to max inclusive, so empty patterns and texts occur as well. Plain
    // remainders of mt19937, whose sequence the standard fixes, give the same cases for a seed on
    // every library.
    auto draw = [&](const std::string& alphabet, int max) {
      std::string s;
      const int n = static_cast<int>(rng() % (max + 1));
      for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
      return s;
    };
    for (int i = 0; i < 20000; ++i) {
      const std::string pattern = draw(pattern_chars, 8);
      const std::string text = draw(text_chars, 8);
      // A "[" never closed is an ordinary character by POSIX; the C library
      // reads some of them otherwise, depending on the text.
      if (has_open_bracket(pattern)) continue;
      // Only match or no match is compared, as the two matchers need not share the value of their
      // mismatch code.
      const bool ours = Fe_portable_fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
      const bool theirs = fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
      ASSERT_EQ(ours, theirs) << "pattern '" << pattern << "' text '" << text << "'";
    }
  }
}

TEST(FeFnmatchTest, ManyStarsDoNotBacktrack) {
  // A backtracking matcher needs about 200^30 steps to refuse this.
  std::string pattern;
  // The path is "p" followed by 199 times ".a", so the 30 "*a" can be placed in a huge number of
  // ways, yet the final "b" occurs nowhere in it.
  for (int i = 0; i < 30; ++i) pattern += "*a";
  pattern += "b";
  std::string path = "p";
  for (int i = 1; i < 200; ++i) path += ".a";
  EXPECT_EQ(Fe_portable_fnmatch(pattern.c_str(), path.c_str(), 0), FE_FNM_NOMATCH);
  // A run of stars matches the same texts as a single star and must be just as cheap.
  std::string stars(30, '*');
  EXPECT_EQ(Fe_portable_fnmatch(stars.c_str(), path.c_str(), 0), 0);
}

}  // namespace
