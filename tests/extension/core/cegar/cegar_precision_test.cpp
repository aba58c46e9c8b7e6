// The precision of the environment's abstraction manager: taken from the
// model's PRED and MIRROR declarations (all of them or one by number, with
// the errors), printed, and saved to and read back from precision files.
#include <gtest/gtest.h>

#include <fstream>

#include "cegar_fixture.h"
#include "extension/core/abstraction/AbstractionPrecision.h"

namespace {

// Tests how an abstraction manager gets its precision, meaning its predicates and mirrors, and how
// that precision is printed, saved and restored. Each test loads a small model, fills the manager
// through compute or a precision file, and then compares predicates and mirrors as text. The
// return code and the captured error text are checked together, because a failed call should both
// report and leave the right things unadded. Where a test needs a second model, restart comes
// first, so whatever is found afterwards came from the new model or from the file.
const char* const kDeclared =
    "MODULE main\nVAR x : integer; b : boolean; w : unsigned word[4]; e : {red, green};\n"
    "PRED x < 3;\nPRED <small> := x < 3 | b;\nPRED x < 3;\nMIRROR b;\nMIRROR w;\n";

class CegarPrecisionTest : public CegarTest {
 protected:
  // The result starts at -1, so a call that ends in a report before it returns cannot be mistaken
  // for the codes 0 or 1.
  int compute(bool all, int pred, int mirror) {
    int r = -1;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Abstraction_compute_precision(env, all, pred, mirror); }))
        << err_text();
    return r;
  }
  // The first out_text call drops output captured earlier, so the returned text is only what the
  // print wrote.
  std::string printed() {
    out_text();
    Abstraction_print_precision(env);
    return out_text();
  }
  // With an empty text nothing is written and only the path is built, which suits a file that the
  // code under test creates itself.
  std::string file(const std::string& name, const std::string& text = "") {
    const std::string path = dir + "/" + name;
    if (!text.empty()) std::ofstream(path) << text;
    return path;
  }
};

TEST_F(CegarPrecisionTest, AnEmptyManagerPrintsDashes) {
  load("MODULE main\nVAR b : boolean;\n", false);
  EXPECT_EQ(compute(true, -1, -1), 0);
  EXPECT_EQ(printed(), "Predicates:\n  ---\nMirrors:\n  ---\n");
}

TEST_F(CegarPrecisionTest, AllDeclarationsOnceEach) {
  load(kDeclared, false);
  EXPECT_EQ(compute(true, -1, -1), 0) << err_text();
  // Three PRED lines give two predicates, because x < 3 is declared twice and counts once.
  EXPECT_EQ(predicates().size(), 2u) << testing::PrintToString(predicates());
  // b whole, w by its four bits.
  EXPECT_EQ(mirrors().size(), 5u) << testing::PrintToString(mirrors());
  const std::string text = printed();
  EXPECT_NE(text.find("  small <=> "), std::string::npos) << text;
  EXPECT_NE(text.find("Mirrors:\n  b \n"), std::string::npos) << text;
}

TEST_F(CegarPrecisionTest, OneDeclarationByNumber) {
  load(kDeclared, false);
  // An index of -1 leaves that kind out: here mirror 0, which is b, is taken and no predicate is.
  EXPECT_EQ(compute(false, -1, 0), 0);
  EXPECT_TRUE(predicates().empty());
  EXPECT_EQ(mirrors(), std::vector<std::string>{"b"});
  EXPECT_EQ(compute(false, 1, -1), 0);
  EXPECT_EQ(predicates().size(), 1u);
}

TEST_F(CegarPrecisionTest, IndexErrors) {
  load(kDeclared, false);
  // The predicates are numbered 0 to 2, so 3 is the first index out of range. Mirror 0 is valid,
  // yet it must not be added once the predicate index has failed.
  EXPECT_EQ(compute(false, 3, 0), 1);
  EXPECT_EQ(err_text(), "Invalid predicate index.\n");
  EXPECT_TRUE(mirrors().empty());
  EXPECT_EQ(compute(false, -1, 2), 1);
  EXPECT_EQ(err_text(), "Invalid mirror index.\n");
}

TEST_F(CegarPrecisionTest, DeclarationErrors) {
  struct Case {
    const char* decl;
    const char* message;
  } cases[] = {
      {"MIRROR x;\n", "Error: mirror x has infinite precision domain, which is not supported yet\n"},
      {"PRED <b> := x < 3;\n",
       "Error: found a predicate name with same name of another previously\n       declared symbol: 'b'\n"},
      {"PRED x + 1;\n", "Error: found non boolean predicate\nx + 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decl);
    load(std::string("MODULE main\nVAR x : integer; b : boolean;\n") + c.decl, false);
    EXPECT_EQ(compute(true, -1, -1), 1);
    EXPECT_EQ(err_text(), c.message);
    EXPECT_TRUE(predicates().empty());
    EXPECT_TRUE(mirrors().empty());
    // Without a fresh start, the next case would meet the symbols of this one.
    restart();
  }
}

TEST_F(CegarPrecisionTest, FilesKeepThePrecision) {
  load("MODULE main\nVAR x : integer; b : boolean; y : integer;\nPRED x < 3;\nPRED x + y = 4;\nMIRROR b;\n", false);
  ASSERT_EQ(compute(true, -1, -1), 0) << err_text();
  const std::vector<std::string> preds = predicates();
  const std::string path = file("saved.prec");
  ASSERT_EQ(write_precision_to_file(env, path.c_str()), 0);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(text.rfind("PREDICATES\nPRED x < 3;\n", 0), 0u) << text;
  EXPECT_NE(text.find("MIRROR b;\n"), std::string::npos) << text;
  EXPECT_EQ(write_precision_to_file(env, (dir + "/no/such/dir/f").c_str()), 1);

  restart();
  // The same variables without PRED or MIRROR lines: the precision can come only from the file.
  load("MODULE main\nVAR x : integer; b : boolean; y : integer;\n", false);
  EXPECT_EQ(read_precision_from_file(env, path.c_str()), 0) << err_text();
  EXPECT_EQ(predicates(), preds);
  EXPECT_EQ(mirrors(), std::vector<std::string>{"b"});
}

TEST_F(CegarPrecisionTest, MirroredBitsReadBackAsBits) {
  load("MODULE main\nVAR w : unsigned word[2]; b : boolean;\nMIRROR w;\nMIRROR b;\n", false);
  ASSERT_EQ(compute(true, -1, -1), 0) << err_text();
  const std::vector<std::string> saved = mirrors();
  // Two bits of w and b itself make three mirrors.
  ASSERT_EQ(saved.size(), 3u);
  const std::string path = file("bits.prec");
  ASSERT_EQ(write_precision_to_file(env, path.c_str()), 0);
  restart();
  load("MODULE main\nVAR w : unsigned word[2]; b : boolean;\n", false);
  int r = -1;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = read_precision_from_file(env, path.c_str()); })) << err_text();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(mirrors(), saved);
}

TEST_F(CegarPrecisionTest, AFileThatDoesNotParseChangesNothing) {
  load("MODULE main\nVAR x : integer; b : boolean;\n", false);
  // The MIRROR line is well formed, but the broken PRED line before it must keep it from being
  // added.
  EXPECT_EQ(read_precision_from_file(env, file("bad.prec", "PREDICATES\nPRED x < ;\nMIRROR b;\n").c_str()), 1);
  EXPECT_EQ(read_precision_from_file(env, (dir + "/missing.prec").c_str()), 1);
  // This text is no precision, and gives 2 where a syntax error or an absent file gives 1.
  EXPECT_EQ(read_precision_from_file(env, file("other.prec", "INIT x = 0;\n").c_str()), 2);
  err_text();
  EXPECT_TRUE(predicates().empty());
  EXPECT_TRUE(mirrors().empty());
}

}  // namespace
