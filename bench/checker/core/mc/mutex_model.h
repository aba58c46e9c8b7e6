// The mutual-exclusion family of the model-checking benchmarks: n
// processes, each idle -> trying -> critical -> idle when the scheduler
// input selects it, entering only on its turn and passing the turn on when
// selected outside the critical section, one justice constraint per
// process; the properties CTLSPEC AG (no two processes critical) and
// LTLSPEC G F s0 = critical.
#ifndef TELD_BENCH_CHECKER_CORE_MC_MUTEX_MODEL_H
#define TELD_BENCH_CHECKER_CORE_MC_MUTEX_MODEL_H

#include <string>

inline std::string mutex_model(int n) {
  std::string m = "MODULE main\nVAR\n  turn : 0.." + std::to_string(n - 1) + ";\n";
  for (int i = 0; i < n; ++i) m += "  s" + std::to_string(i) + " : {idle, trying, critical};\n";
  m += "IVAR\n  sel : 0.." + std::to_string(n - 1) + ";\nASSIGN\n  init(turn) := 0;\n";
  std::string turn = "  next(turn) := case\n";
  for (int i = 0; i < n; ++i) {
    const std::string s = "s" + std::to_string(i);
    const std::string me = "sel = " + std::to_string(i);
    m += "  init(" + s + ") := idle;\n";
    m += "  next(" + s + ") := case\n    " + me + " & " + s + " = idle : trying;\n    " + me + " & " + s +
         " = trying & turn = " + std::to_string(i) + " : critical;\n    " + me + " & " + s +
         " = critical : idle;\n    TRUE : " + s + ";\n  esac;\n";
    turn += "    turn = " + std::to_string(i) + " & " + me + " & " + s + " != trying : " + std::to_string((i + 1) % n) +
            ";\n";
  }
  m += turn + "    TRUE : turn;\n  esac;\n";
  for (int i = 0; i < n; ++i) m += "JUSTICE sel = " + std::to_string(i) + "\n";
  std::string exclusion;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!exclusion.empty()) exclusion += " & ";
      exclusion += "!(s" + std::to_string(i) + " = critical & s" + std::to_string(j) + " = critical)";
    }
  }
  m += "CTLSPEC AG (" + exclusion + ")\nLTLSPEC G F s0 = critical\n";
  return m;
}

#endif
