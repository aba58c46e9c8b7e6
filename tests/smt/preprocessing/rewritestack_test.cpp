// Rewrite stack: iteration past marks, pops back to the newest mark newest
// first, ownership of the copies.

#include "smt/preprocessing/rewritestack.h"
#include "smt/terms/term_test_util.h"

#include <string>
#include <vector>

namespace zolt {
namespace {

// A step that logs its undo and its destruction into a shared journal.
class JournalStep : public RewriteStep {
public:
    JournalStep(std::vector<std::string>* journal, const Term_* s, const Term_* d)
        : journal_(journal), s_(s), d_(d)
    {
    }
    void undo() override { journal_->push_back("undo " + s_->to_str()); }
    const Term_* src() const override { return s_; }
    const Term_* dst() const override { return d_; }
    RewriteStep* new_copy() const override { return new JournalStep(*this); }
    void destroy() override
    {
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
    void push(RewriteStack& st, const char* name)
    {
        // The step lives only for the call: the stack keeps its own copy.
        JournalStep step(&journal, cnst(name, I), m.make_number(1));
        st.push_rewrite(step);
    }
    std::vector<std::string> sources(const RewriteStack& st)
    {
        std::vector<std::string> out;
        for (auto it = st.begin(); it != st.end(); ++it) {
            out.push_back((*it)->src()->to_str());
        }
        return out;
    }
    std::vector<std::string> journal;
};

TEST_F(RewriteStackTest, IterationSkipsMarks)
{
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

TEST_F(RewriteStackTest, PopUndoesNewestFirstDownToTheMark)
{
    RewriteStack st;
    push(st, "a");
    st.push_backtrack_point();
    push(st, "b");
    push(st, "c");
    st.push_backtrack_point();
    st.push_backtrack_point();
    st.pop_backtrack_point(); // an empty level: nothing undone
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

TEST_F(RewriteStackTest, DestructorFreesWithoutUndo)
{
    {
        RewriteStack st;
        push(st, "a");
        st.push_backtrack_point();
        push(st, "b");
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"free a", "free b"}));
}

} // namespace
} // namespace zolt
