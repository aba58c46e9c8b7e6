// Node kinds that the model-language grammar builds beyond the core range:
// parameter-synthesis and epistemic problems and property patterns (the
// mathematical functions and pi are in the node kinds).
#ifndef TELD_CHECKER_CORE_PARSER_PARSER_KINDS_H
#define TELD_CHECKER_CORE_PARSER_PARSER_KINDS_H

enum ParserExtraKind {
  PSYNTH_PROBLEM = 3601,
  PSYNTH_VALID = 3602,
  PSYNTH_SAT = 3603,
  PSYNTH_MONOPOS = 3605,
  PSYNTH_MONONEG = 3606,

  KLTL_PROBLEM = 3701,
  KLTL_AGENT = 3702,
  KLTL_KNOWS = 3703,

  PATTERN_INITIALLY_HOLDS = 10001,
  PATTERN_INITIALLY_HOLDS_AFTER = 10002,
  PATTERN_INITIALLY_OCCURS = 10003,
  PATTERN_INITIALLY_OCCURS_AFTER = 10004,
  PATTERN_ALWAYS_HOLDS_AFTER = 10005,
  PATTERN_ALWAYS_OCCURS_AFTER = 10006,
  PATTERN_DELAY_EVENT = 10007,
};

#endif
