// Builders of the made-up tree: a term manager and an engine helper.
struct Term_;
struct TermManager {
  const Term_* make_and(const Term_* a, const Term_* b);
  const Term_* make_not(const Term_* a);
  const Term_* get_true_term() const { return true_; }
  const Term_* true_;
};
const Term_* unroll(const Term_* t, int k);
