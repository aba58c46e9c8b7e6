// Rewrite stack: iteration past marks, pops back to the newest mark newest
// first, ownership of the copies.

#include "smt/rewriting/rewritestack.h"
#include "smt/terms/term_test_util.h"

#include <string>
#include <vector>

namespace zolt {
namespace {

// A step that logs its undo and its destruction into a shared journal.
class JournalStep : public RewriteStep {
 public:
  JournalStep(std::vector<std::string>* journal, const Term_* s, const Term_* d) : journal_(journal), s_(s), d_(d) {}
  void undo() override { journal_->push_back("undo " + s_->to_str()); }
  const Term_* src() const override { return s_; }
  const Term_* dst() const override { return d_; }
  RewriteStep* new_copy() const override { return new JournalStep(*this); }
  void destroy() override {
    journal_->push_back("free " + s_->to_str());
    delete this;
  }
  bool is_adhoc() const override { return false; }

 private:
  std::vector<std::string>* journal_;
  const Term_* s_;
  const Term_* d_;
};

class RewriteStackTest : public testutil::TermManagerTest {
 protected:
  void push(RewriteStack& st, const char* name) {
    // The step lives only for the call: the stack keeps its own copy.
    JournalStep step(&journal, cnst(name, I), m.make_number(1));
    st.push_rewrite(step);
  }
  std::vector<std::string> sources(const RewriteStack& st) {
    std::vector<std::string> out;
    for (auto it = st.begin(); it != st.end(); ++it) {
      out.push_back((*it)->src()->to_str());
    }
    return out;
  }
  std::vector<std::string> journal;
};

TEST_F(RewriteStackTest, IterationSkipsMarks) {
  RewriteStack st;
  EXPECT_TRUE(st.begin() == st.end());
  st.push_backtrack_point();
  st.push_backtrack_point();
  EXPECT_TRUE(st.begin() == st.end());
  push(st, "a");
  st.push_backtrack_point();
  st.push_backtrack_point();
  push(st, "b");
  st.push_backtrack_point();
  EXPECT_EQ(sources(st), (std::vector<std::string>{"a", "b"}));
  // The postfix form hands back where it stood.
  auto it = st.begin();
  EXPECT_EQ((*it++)->src()->to_str(), "a");
  EXPECT_EQ((*it)->src()->to_str(), "b");
  EXPECT_EQ((*it)->dst(), m.make_number(1));
  EXPECT_TRUE(++it == st.end());
}

TEST_F(RewriteStackTest, PopUndoesNewestFirstDownToTheMark) {
  RewriteStack st;
  push(st, "a");
  st.push_backtrack_point();
  push(st, "b");
  push(st, "c");
  st.push_backtrack_point();
  st.push_backtrack_point();
  st.pop_backtrack_point();  // an empty level: nothing undone
  EXPECT_TRUE(journal.empty());
  st.pop_backtrack_point();
  EXPECT_TRUE(journal.empty());
  st.pop_backtrack_point();
  EXPECT_EQ(journal, (std::vector<std::string>{"undo c", "free c", "undo b", "free b"}));
  EXPECT_EQ(sources(st), (std::vector<std::string>{"a"}));
  // No mark left: everything goes; an empty stack then pops to nothing.
  journal.clear();
  st.pop_backtrack_point();
  EXPECT_EQ(journal, (std::vector<std::string>{"undo a", "free a"}));
  EXPECT_TRUE(st.begin() == st.end());
  st.pop_backtrack_point();
}

TEST_F(RewriteStackTest, DestructorFreesWithoutUndo) {
  {
    RewriteStack st;
    push(st, "a");
    st.push_backtrack_point();
    push(st, "b");
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"free a", "free b"}));
}

}  // namespace
}  // namespace zolt

namespace zolt {
namespace {

// A step with no bookkeeping, for long stacks.
class PlainStep : public RewriteStep {
 public:
  PlainStep(const Term_* s, const Term_* d) : s_(s), d_(d) {}
  void undo() override {}
  const Term_* src() const override { return s_; }
  const Term_* dst() const override { return d_; }
  RewriteStep* new_copy() const override { return new PlainStep(*this); }
  void destroy() override { delete this; }
  bool is_adhoc() const override { return false; }

 private:
  const Term_* s_;
  const Term_* d_;
};

// Half a million steps and marks: the stack's room grows by doubling (it
// once grew by one entry per step, n^2 moves in all), and a pop takes back
// exactly the steps above the mark.
TEST_F(RewriteStackTest, LongStacksGrowByDoubling) {
  RewriteStack st;
  const Term_* x = cnst("x", I);
  const Term_* one = m.make_number(1);
  for (int i = 0; i < 250000; ++i) {
    st.push_rewrite(PlainStep(x, one));
  }
  st.push_backtrack_point();
  for (int i = 0; i < 250000; ++i) {
    st.push_rewrite(PlainStep(one, x));
  }
  st.pop_backtrack_point();
  std::size_t n = 0;
  for (auto it = st.begin(); it != st.end(); ++it, ++n) {
    ASSERT_EQ((*it)->src(), x);
  }
  EXPECT_EQ(n, 250000u);
}

}  // namespace
}  // namespace zolt
