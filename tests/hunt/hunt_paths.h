// The paths teld_hunt is built with: the teld and tinsat binaries and the source tree
// (defined in a file the build generates).
#pragma once

extern const char* const hunt_teld_binary;
extern const char* const hunt_source_dir;
extern const char* const hunt_tinsat_binary;
