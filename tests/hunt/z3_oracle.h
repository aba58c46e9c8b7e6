// z3 as the oracle of the roads that ask whether quantified formulas are
// satisfiable: each query is asked twice, by z3's own search and by its
// quantifier-elimination tactic, and an answer is taken only where the
// tactic cannot have made it wrong (the tactic alone has answered sat for
// unsatisfiable formulas).
#pragma once

#include <string>
#include <vector>

#include "hunt.h"

namespace hunt {

// The answers ("sat", "unsat", or what else z3 said) to each assertion
// under the header, one script for all; a script z3 cannot read leaves
// every answer "unreadable".
inline std::vector<std::string> z3_answers(Workspace& ws, const std::string& name, const std::string& header,
                                           const std::vector<std::string>& assertions, int seconds) {
  // Each query has a few seconds of its own, so that one hard query
  // leaves the others their answers.
  std::string script = header + "\n(set-option :timeout 1000)\n";
  for (const std::string& a : assertions) {
    script += "(push)\n(assert " + a + ")\n(check-sat)\n(check-sat-using (then qe smt))\n(pop)\n";
  }
  ws.write(name, script);
  const Workspace::Run run =
      ws.run("z3 -T:" + std::to_string(seconds) + " " + name, static_cast<double>(seconds) + 10.0);
  std::vector<std::string> raw;
  for (const std::string& l : lines(run.text)) {
    if (l == "sat" || l == "unsat" || l == "unknown" || l == "timeout") raw.push_back(l);
  }
  std::vector<std::string> out;
  if (raw.size() != 2 * assertions.size()) {
    out.assign(assertions.size(), "unreadable (" + run.text.substr(0, 200) + ")");
    return out;
  }
  for (std::size_t i = 0; i < assertions.size(); ++i) {
    const std::string& search = raw[2 * i];
    const std::string& tactic = raw[2 * i + 1];
    // The search decides; where it gives up, the tactic's unsat stands and
    // its sat does not.
    if (search == "sat" || search == "unsat") {
      out.push_back(search);
    } else if (tactic == "unsat") {
      out.push_back("unsat");
    } else {
      out.push_back(search + ", and " + tactic + " by elimination");
    }
  }
  return out;
}

}  // namespace hunt
