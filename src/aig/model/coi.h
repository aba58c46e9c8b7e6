// Cone-of-influence reduction: a model cut down to the inputs, latches and
// gates that its properties and constraint read, through any number of
// steps, with every variable index kept.
#ifndef BRENLOX_AIG_COI_H
#define BRENLOX_AIG_COI_H

#include "aig/model/model.h"

namespace brenlox {

class Coi {
 public:
  explicit Coi(Model* model) : model_(model), result_(nullptr) {}

  // The reduced model for the cones of `props` (every property of the
  // model when empty) and the constraint; owned by this object.
  Model* simplify(const std::vector<Property>& props);

 private:
  Model* model_;
  Model result_;
};

}  // namespace brenlox

#endif
