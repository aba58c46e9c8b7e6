// Every script of the corpus (tests/smt/smtlib/corpus) is read, and z3,
// reading the script itself, proves the conjunction of its assertions
// equivalent to the text of the term the reader built. One z3 process
// checks the whole corpus, one push/pop scope per script.

#include "smt/solver_process.h"
#include "smt/smtlib/smtlib2parser.h"
#include "smt/terms/smtlibtermprinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "teld_test_files.h"

namespace zolt {
namespace {

// The top-level commands of a script, comments left out.
std::vector<std::string> corpus_commands(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ';') {
      while (i < text.size() && text[i] != '\n') {
        ++i;
      }
      continue;
    }
    if (c == '"' || c == '|') {
      // A string (doubled quotes inside) or a quoted symbol, whole.
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] == c) {
          if (c == '"' && j + 1 < text.size() && text[j + 1] == '"') {
            ++j;
            continue;
          }
          break;
        }
      }
      cur += text.substr(i, j - i + 1);
      i = j;
      continue;
    }
    if (depth == 0 && c != '(') {
      continue;
    }
    cur += c;
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

bool corpus_starts(const std::string& cmd, const char* word) {
  const std::string w = std::string("(") + word;
  return cmd.compare(0, w.size(), w) == 0 && (cmd.size() == w.size() || !std::isalnum(cmd[w.size()]));
}

std::string corpus_run_z3(const std::string& script) { return smt_test::run_solver_text("/usr/bin/z3 -T:60", script); }

TEST(SmtLib2Corpus, ReadingAgreesWithZ3) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(std::string(TELD_TEST_DATA_DIR) + "/corpus")) {
    if (e.path().extension() == ".smt2") {
      files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 8u);

  std::string script;
  for (const fs::path& file : files) {
    const std::string buf = teld_read_file(file);
    const std::string text = buf;

    TermManager m;
    SmtLib2Parser reader(&m, true);
    std::istringstream src(text);
    const Term_* t = nullptr;
    try {
      t = reader.parse(src);
    } catch (const Exception& e) {
      ADD_FAILURE() << file << ": " << e.get_msg();
      continue;
    }
    std::ostringstream ours;
    SmtLib2TermPrinter(&m, nullptr).print_atom(ours, t, true);

    // The script's own declarations and definitions, its assertions as
    // definitions of their own, and the assumptions of a check-sat-assuming
    // (the corpus checks last with it, after every assertion); queries and
    // options dropped.
    script += "(echo \"" + file.filename().string() + "\")\n(push 1)\n";
    std::string conj = "(and true";
    int k = 0;
    for (const std::string& cmd : corpus_commands(text)) {
      if (corpus_starts(cmd, "assert")) {
        const std::string name = "corpus_assertion_" + std::to_string(++k);
        script += "(define-fun " + name + " () Bool " + cmd.substr(7, cmd.size() - 8) + ")\n";
        conj += " " + name;
      } else if (corpus_starts(cmd, "check-sat-assuming")) {
        const std::size_t open = cmd.find('(', 1);
        conj += " " + cmd.substr(open + 1, cmd.rfind(')') - open - 2);
      } else if (corpus_starts(cmd, "declare-sort") || corpus_starts(cmd, "define-sort") ||
                 corpus_starts(cmd, "declare-fun") || corpus_starts(cmd, "declare-const") ||
                 corpus_starts(cmd, "define-fun") || corpus_starts(cmd, "define-const")) {
        script += cmd + "\n";
      }
    }
    script += "(assert (not (= " + conj + ") " + ours.str() + ")))\n(check-sat)\n(pop 1)\n";
  }
  if (access("/usr/bin/z3", X_OK) != 0) {
    GTEST_SKIP() << "z3 not installed";
  }
  const std::string answer = corpus_run_z3(script);
  // z3 echoes each script's name; what follows up to the next name is its
  // verdict, errors included.
  std::map<std::string, std::string> verdicts;
  std::istringstream lines(answer);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    if (line.size() > 5 && line.compare(line.size() - 5, 5, ".smt2") == 0) {
      current = line;
    } else {
      verdicts[current] += (verdicts[current].empty() ? "" : "\n") + line;
    }
  }
  for (const fs::path& file : files) {
    EXPECT_EQ(verdicts[file.filename().string()], "unsat") << file;
  }
  EXPECT_EQ(verdicts.count(""), 0u) << answer;
}

}  // namespace
}  // namespace zolt
