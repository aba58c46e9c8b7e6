#ifndef ZOLT_REWRITING_GENERATEDRULES_H
#define ZOLT_REWRITING_GENERATEDRULES_H

// The generated rewrite rules: one class per rule, produced at build time
// from a rule description file. Each set has a table of its rule texts and
// class names in registration order, a factory for one rule by number and a
// function that hands every rule, newly allocated, to a taker in order.

#include "smt/rewriting/termnormalizer.h"

#include <cstddef>
#include <functional>

namespace zolt {

struct GeneratedRuleInfo {
  int number;
  const char* class_name;
  const char* text;
};

// The bit-vector rules of the standard simplifier.
extern const GeneratedRuleInfo standard_generated_rules[];
extern const std::size_t standard_generated_rule_count;
// A new object of rule number (from 1); null for a number out of range.
TermNormalizer::norm_fun* make_standard_generated_rule(std::size_t number);
// Hands every rule in order to take, which takes ownership.
void register_standard_generated_rules(const std::function<void(TermNormalizer::norm_fun*)>& take);

}  // namespace zolt

#endif
