// The paths teld_hunt is built with: the teld binary and the source tree
// (defined in a file the build generates).
#pragma once

extern const char* const hunt_teld_binary;
extern const char* const hunt_source_dir;
