// The converter over the manager's two conversions, with per-node tables
// indexed by node id and a parent count that stops at converted nodes.
#include "aig/cnf/cnf.h"

#include "kit/Assert.h"
#include "smt/terms/utils/aigcnf.h"

namespace brenlox {

namespace {
typedef AigManager::Aig Aig;
typedef AigManager::CutList CutList;
}  // namespace

class CnfConv::CnfData {
 public:
  // Parent counts of the part of the cone that is still to convert: a walk
  // from the root that expands only AND nodes without a variable, so that
  // a conversion costs the size of what it converts and converted nodes
  // are inputs of the mapping. A count is the number of edges reaching the
  // node from such AND nodes.
  template <class Sink>
  void find_parents(const zolt::AigManager& /*m*/, std::vector<Aig>& stack, Aig root, const Sink& sink) {
    begin_walk();
    cone_ = 1;
    seen_.set(root);
    parents_[root] = 0;
    stack.push_back(root);
    while (!stack.empty()) {
      const Aig n = stack.back();
      stack.pop_back();
      const AigManager::Aig_* node = AigManager::get_node(n);
      if (node->right == 0 || sink.has_label(n)) continue;
      for (const Aig f : {AigManager::positive(node->left), AigManager::positive(node->right)}) {
        if (!seen_.is_set(f)) {
          seen_.set(f);
          parents_[f] = 0;
          ++cone_;
          stack.push_back(f);
        }
        ++parents_[f];
      }
    }
  }
  int32_t parents(Aig n) const { return parents_.get(n); }
  std::size_t cone_size() const { return cone_; }

  void begin_walk() { seen_.reset(); }
  bool has_cuts(Aig n) const { return seen_.is_set(n); }
  CutList& new_cuts(Aig n) {
    seen_.set(n);
    CutList& list = cuts_[n];
    list.clear();
    return list;
  }
  CutList& cuts(Aig n) { return cuts_[n]; }
  bool has_cost(Aig n) const { return seen_.is_set(n); }
  uint32_t cost(Aig n) const { return area_.get(n); }
  void set_cost(Aig n, uint32_t c) {
    seen_.set(n);
    area_[n] = c;
  }
  bool mark(Aig n) {
    if (seen_.is_set(n)) return false;
    seen_.set(n);
    return true;
  }

 private:
  AigIdMap<int32_t> parents_;
  SeenMap seen_;
  AigIdMap<CutList> cuts_;
  AigIdMap<uint32_t> area_;
  std::size_t cone_ = 0;
};

// The vocabulary of the manager's conversions over the converter's labels
// and sink; `top` receives the root's literal.
class CnfConv::ClauseSink {
 public:
  explicit ClauseSink(CnfConv* c) : conv(c) {}

  bool has_label(Aig n) const { return conv->labels.get(n) != 0; }
  void set_label(Aig n) {
    const int v = conv->sink->new_var();
    if (conv->freeze) conv->sink->set_frozen(v, true);
    if (conv->variables_only && AigManager::is_and(n)) conv->sink->set_decision(v, false);
    conv->labels[n] = v;
  }
  void clear_clause() { conv->clause.clear(); }
  void add_literal(Aig n, bool negated) {
    const int v = conv->labels.get(n);
    TELD_ASSERT(v != 0);
    conv->clause.push_back(negated ? -v : v);
  }
  void add_clause() { conv->sink->add_clause(conv->clause); }
  void set_result(Aig n, bool negated) {
    const int v = conv->labels.get(n);
    TELD_ASSERT(v != 0);
    top = negated ? -v : v;
  }

  CnfConv* conv;
  SatLit top = satLit_Undef;
};

CnfConv::CnfConv(AigManager* m, CnfSink* s, bool simple_method, bool freeze_vars)
    : mgr(m), sink(s), data(std::make_unique<CnfData>()), simple(simple_method), freeze(freeze_vars) {
  const int t = sink->new_var();
  labels[mgr->aig_true()] = t;
  sink->add_clause(t);
}

CnfConv::~CnfConv() = default;

SatLit CnfConv::lookup(Aig lit) const {
  const int v = labels.get(lit);
  if (v == 0) return satLit_Undef;
  return AigManager::is_negated(lit) ? -v : v;
}

SatLit CnfConv::clausify(Aig lit) {
  TELD_ASSERT(lit != 0);
  const SatLit l = lookup(lit);
  if (l != satLit_Undef) return l;
  ClauseSink s(this);
  if (simple) {
    mgr->aig2cnf_tseitin(lit, s, *data);
  } else {
    mgr->aig2cnf_ls(lit, s, *data);
  }
  TELD_ASSERT(s.top != satLit_Undef);
  return s.top;
}

void CnfConv::set_label(Aig lit, int var) { labels[AigManager::positive(lit)] = var; }

void CnfConv::gc() { data = std::make_unique<CnfData>(); }

}  // namespace brenlox
