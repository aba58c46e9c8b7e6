#ifndef ZOLT_ITP_PROOFMANAGER_H
#define ZOLT_ITP_PROOFMANAGER_H

// Exported proofs: nodes with a rule name and children, owned by the proof
// manager, which caches the node made for each proof node and the leaf of
// each term. Until proof export lands, the cache is filled by its callers.

#include "smt/itp/proof.h"
#include "smt/terms/utils/hashtable.h"

#include <memory>
#include <string>
#include <vector>

namespace zolt {

class Term_;

class ExternalProof {
public:
    ExternalProof(std::string rule, std::vector<ExternalProof*> children, const Term_* term = nullptr)
        : rule_(std::move(rule)), children_(std::move(children)), term_(term)
    {
    }
    const std::string& rule() const { return rule_; }
    const std::vector<ExternalProof*>& children() const { return children_; }
    // The term of a leaf, else null.
    const Term_* term() const { return term_; }
    // The node's number in its manager, in order of creation.
    std::size_t id() const { return id_; }
    void set_id(std::size_t id) { id_ = id; }

private:
    std::size_t id_ = 0;
    std::string rule_;
    std::vector<ExternalProof*> children_;
    const Term_* term_;
};

class ProofManager {
public:
    ExternalProof* find_in_cache(const proof::Proof* p) const
    {
        auto it = cache_.find(p);
        return it == cache_.end() ? nullptr : it->second;
    }
    void cache(const proof::Proof* p, ExternalProof* x) { cache_[p] = x; }
    void store_in_cache(const proof::Proof* p, ExternalProof* x) { cache(p, x); }
    ExternalProof* get_term_proof(const Term_* t)
    {
        auto it = leaves_.find(t);
        if (it != leaves_.end()) {
            return it->second;
        }
        nodes_.push_back(std::make_unique<ExternalProof>("term", std::vector<ExternalProof*>(), t));
        ExternalProof* x = nodes_.back().get();
        x->set_id(nodes_.size());
        leaves_[t] = x;
        return x;
    }
    ExternalProof* new_ExternalProof(const std::string& rule, std::size_t n, ExternalProof* const* children)
    {
        std::vector<ExternalProof*> kids;
        for (std::size_t i = 0; i < n; ++i) {
            kids.push_back(children[i]);
        }
        nodes_.push_back(std::make_unique<ExternalProof>(rule, std::move(kids)));
        nodes_.back()->set_id(nodes_.size());
        return nodes_.back().get();
    }
    std::size_t num_nodes() const { return nodes_.size(); }

private:
    hsh::HashMap<const proof::Proof*, ExternalProof*> cache_;
    hsh::HashMap<const Term_*, ExternalProof*> leaves_;
    std::vector<std::unique_ptr<ExternalProof>> nodes_;
};

} // namespace zolt

#endif
