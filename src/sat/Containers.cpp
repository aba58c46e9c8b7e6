/*
 * Defines the prime capacities the hash map steps through; the header's extern declarations give
 * these const objects external linkage.
 */
#include "sat/Containers.h"

namespace Tinsat {

const int primes[] = {31,       73,       151,      313,      643,       1291,      2593,     5233,    10501,
                      21013,    42073,    84181,    168451,   337219,    674701,    1349473,  2699299, 5398891,
                      10798093, 21596719, 43193641, 86387383, 172775299, 345550609, 691101253};
const int nprimes = sizeof(primes) / sizeof(primes[0]);

}  // namespace Tinsat
