// Sweeps: every expression and property of the parser's corpus, and random
// expressions over the shared declarations, is typed or reported. A kind
// that stopped the process as an internal fault would end this test.
#include "tc_fixture.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "teld_test_paths.h"
#include "teld_test_files.h"
#include "teld_test_join.h"

namespace {

// Gives full paths, leaving out names that begin with a dot. A directory that cannot be opened
// gives an empty list and no error here; the callers notice it through their check that something
// was counted.
std::vector<std::string> sweep_corpus_files(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* entry = readdir(d)) {
    if (entry->d_name[0] != '.') files.push_back(dir + "/" + entry->d_name);
  }
  closedir(d);
  // readdir promises no order, so sorting keeps the sweep the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// A random expression over the declarations of the golden table.
class SweepGenerator {
 public:
  explicit SweepGenerator(unsigned seed) : rng_(seed) {}
  // Depth 0 gives a leaf, and so does one draw in four above that, which ends the recursion.
  // Otherwise the unary, conditional, case and binary shapes are equally likely. Types are ignored
  // on purpose, and zz is undeclared, so many results are ill typed.
  std::string expr(int depth) {
    static const char* leaves[] = {"b", "c",      "i",   "j",      "r", "x4",   "y4",   "w8", "s8", "s3", "e",
                                   "a", "arr[1]", "arr", "0ud4_3", "5", "TRUE", "1..3", "zz", "m",  "ia", "d"};
    static const char* unary[] = {"!%s",
                                  "-%s",
                                  "bool(%s)",
                                  "toint(%s)",
                                  "word1(%s)",
                                  "signed(%s)",
                                  "unsigned(%s)",
                                  "sizeof(%s)",
                                  "extend(%s, 2)",
                                  "resize(%s, 3)",
                                  "%s[3:0]",
                                  "(%s)",
                                  "READ(%s, 0ud4_1)",
                                  "%s[i]",
                                  "count(%s, b)",
                                  "floor(%s)",
                                  "unsigned word[3](%s)"};
    static const char* binary[] = {"&",  "|", "xor", "xnor", "->", "<->", "=",  "!=", "<",  ">",  "<=",
                                   ">=", "+", "-",   "*",    "/",  "mod", "<<", ">>", "::", "in", "union"};
    if (depth == 0 || pick(4) == 0) return leaves[pick(sizeof leaves / sizeof *leaves)];
    switch (pick(4)) {
      case 0: {
        char buf[512];
        const char* format = unary[pick(sizeof unary / sizeof *unary)];  // drawn before the operand
        // With depth 3 the operand has at most 146 characters and the longest format adds 18, well
        // inside the buffer. Depth 4 still fits (461 + 18 = 479), but at depth 5 an operand can
        // exceed 512 and would be cut.
        std::snprintf(buf, sizeof buf, format, expr(depth - 1).c_str());
        return buf;
      }
      case 1:
        // The operands draw from the same generator, and a braced list is evaluated left to right,
        // so one seed gives one text.
        return teld_join({"(", expr(depth - 1), " ? ", expr(depth - 1), " : ", expr(depth - 1), ")"});
      case 2:
        return teld_join({"case ", expr(depth - 1), " : ", expr(depth - 1), "; TRUE : ", expr(depth - 1), "; esac"});
      default:
        return teld_join(
            {"(", expr(depth - 1), " ", binary[pick(sizeof binary / sizeof *binary)], " ", expr(depth - 1), ")"});
    }
  }

 private:
  // The bounds are inclusive, so n must be at least 1: for 0 the subtraction would wrap round.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  std::mt19937 rng_;
};

}  // namespace

class SweepTest : public TypeCheckTest {
 protected:
  void SetUp() override {
    TypeCheckTest::SetUp();
    declare_model();
  }
  // Types e and checks that it is well typed or reported: by the type
  // checker, or by the error manager (features not supported yet).
  void typed_or_reported(node_ptr e, const std::string& what) {
    errors();
    // Means something only if the protected call finished, which is why that is tested first
    // below.
    bool ok = true;
    const bool finished = ErrorMgr_protect(errmgr, [&] { ok = TypeChecker_is_expression_wellformed(tc, e, Nil); });
    const std::string out = errors();
    if (!finished) {
      EXPECT_NE(out, "") << what << " ended without a report";
    } else if (!ok) {
      EXPECT_NE(out.find("\nTYPE ERROR "), std::string::npos) << what << " is ill typed without a report";
    }
    // Counts ill-typed expressions too; the tests use it to show that the sweep was not empty.
    ++checked;
  }
  int checked = 0;
};

TEST_F(SweepTest, TheModelStringCorpus) {
  for (const std::string& path : sweep_corpus_files(std::string(TELD_SOURCE_DIR) + "/tests/fuzz/corpus/model_string")) {
    const std::string data = teld_read_file(path);
    if (data.empty()) continue;
    const std::string text = data.substr(1);
    node_ptr tree = Nil;
    // Stays 1 when no reader is chosen or when the error manager cuts the reading short, so both
    // cases are skipped below.
    int status = 1;
    const char* argv[2] = {nullptr, text.c_str()};
    marvo_yylineno = 0;
    ErrorMgr_protect(errmgr, [&] {
      // The first byte picks the reader and the rest is the text: '1' is 49 and 49 % 7 = 0, a
      // simple expression, while '5' is 53 and gives 4, a command.
      switch (data[0] % 7) {
        case 0:
          status = Parser_ReadSimpExprFromString(env, text.c_str(), &tree);
          break;
        case 1:
          status = Parser_ReadNextExprFromString(env, text.c_str(), &tree);
          break;
        case 4:
          status = Parser_ReadCmdFromString(env, 2, argv, "", ";\n", &tree);
          break;
        default:
          break;
      }
    });
    if (status != 0 || tree == Nil) continue;
    const int kind = node_get_type(tree);
    // A command may be of another kind; only for these is the expression taken from
    // cdr(car(tree)).
    if (kind != SIMPWFF && kind != NEXTWFF && kind != CTLWFF && kind != LTLWFF && kind != COMPWFF) continue;
    typed_or_reported(cdr(car(tree)), path);
  }
  EXPECT_GT(checked, 0);
}

TEST_F(SweepTest, ThePslCorpus) {
  for (const std::string& path : sweep_corpus_files(std::string(TELD_SOURCE_DIR) + "/tests/fuzz/corpus/psl")) {
    const std::string data = teld_read_file(path);
    // Only files whose first byte is a multiple of 5 are used, such as 'd', which is 100.
    if (data.empty() || data[0] % 5 != 0) continue;
    node_ptr tree = Nil;
    marvo_yylineno = 1;
    if (PslParser_read_string(env, data.substr(1).c_str(), &tree) != 0 || tree == Nil) continue;
    typed_or_reported(tree, path);
  }
  EXPECT_GT(checked, 0);
}

TEST_F(SweepTest, RandomExpressions) {
  SweepGenerator gen(20261217);
  for (int n = 0; n < 400; ++n) {
    const std::string text = gen.expr(3);
    node_ptr tree = Nil;
    marvo_yylineno = 0;
    int status = 1;
    ErrorMgr_protect(errmgr, [&] { status = Parser_ReadSimpExprFromString(env, text.c_str(), &tree); });
    if (status != 0) continue;  // the generator writes some texts the grammar refuses
    // Normalized as in found(), which cannot be used itself because its expr() fails the test on a
    // text that does not parse.
    node_ptr e =
        MasterNormalizer_normalize_node(MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER)), cdr(car(tree)));
    typed_or_reported(e, text);
  }
  // More than half of the 400 texts must parse, or the sweep proves too little.
  EXPECT_GT(checked, 200);
}
