// Packed table of sum-of-products covers of all four-input truth tables.
//
// The definitions are generated at build time (see aigsopgen/). The texts of
// `data`, read one after the other up to the null pointer, hold for each
// truth table from 1 to 65535 the codes of the cubes of its cover, one
// character per cube, followed by a blank. A character stands for the cube
// code equal to its position in `translation_table` (81 characters).

#ifndef ZOLT_SMT_TERMS_UTILS_AIGSOPDATA_H
#define ZOLT_SMT_TERMS_UTILS_AIGSOPDATA_H

namespace zolt {
namespace aigsopdata {

extern const char translation_table[];
extern const char* const data[];

}  // namespace aigsopdata
}  // namespace zolt

#endif
