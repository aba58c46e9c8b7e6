// What the model-language parser provides to the PSL grammar, standing in
// until that parser is part of the build: the parse results, the
// environment of the running parse and the hand-back of the shared stream
// (nothing to hand back to yet). Removed when the model-language parser
// lands.
#include "checker/core/parser/psl/psl_parser.h"

MarvoEnv_ptr __psl_parser_env__ = nullptr;
node_ptr psl_parsed_tree = nullptr;
node_ptr psl_property_name = nullptr;

void Parser_switch_to_duz() {}
