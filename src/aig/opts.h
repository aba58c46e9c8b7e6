// The settings of the AIG engine collection that the layers built so far
// read; the rest of the option table joins it with the engine options.
#ifndef BRENLOX_AIG_OPTS_H
#define BRENLOX_AIG_OPTS_H

namespace brenlox {

class Options {
 public:
  // "-live-single-fairness-encoding": how the model folds several fairness
  // conditions into one (0 with a free reset input, 1 and 2 without, 2 in
  // a fixed order).
  int live_single_fairness_encoding = 0;
};

}  // namespace brenlox

#endif
