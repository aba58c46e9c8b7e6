/* The result codes of the IC3 engine: what zolt_ic3_prove returns
   (front/zoltic3.h) and what the engine's provers fail with. */
#ifndef ZOLT_IC3_CORE_IC3RESULT_H
#define ZOLT_IC3_CORE_IC3RESULT_H

/* What zolt_ic3_prove returns; the engine's provers fail with the same
   codes. */
enum zolt_ic3_result {
  ZOLT_IC3_HOLDS = 0,
  ZOLT_IC3_VIOLATED = 1,
  ZOLT_IC3_ERROR = -1,             /* generic failure, "interrupted" included */
  ZOLT_IC3_INVALID_PROPERTY = -2,  /* no property of that index */
  ZOLT_IC3_NOT_INITIALISED = -3,   /* prove before zolt_ic3_init */
  ZOLT_IC3_UNKNOWN = -4,           /* no answer within the engine's bounds */
  ZOLT_IC3_REFINEMENT_FAILED = -5, /* the abstraction refinement found nothing */
};

#endif
