// The files the running contract command reads (its inputs, the entries of
// its mapping file, the specification) and has written: no file it writes
// may be one of them. Outputs are opened through TeldOutputs_open, which
// uses the shared writer of kit/OutputFile.h against that list.
#ifndef TELD_TOOL_CORE_UTILS_TELDOUTPUTS_H
#define TELD_TOOL_CORE_UTILS_TELDOUTPUTS_H

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "kit/OutputFile.h"

// Gives the environment its list (package start-up); without one, nothing
// is noted and outputs are checked against no file.
void TeldOutputs_init(MarvoEnv_ptr env);
// Starts the list of a new command (empty).
void TeldOutputs_begin_command(MarvoEnv_ptr env);
// Adds the file path names, when there is one.
void TeldOutputs_note_file(MarvoEnv_ptr env, const char* path);
// Adds every implementation file a mapping file lists (a relative one
// taken from the mapping file's directory, as the map's reader does); a
// file that cannot be read adds nothing (its reader reports it).
void TeldOutputs_note_map_entries(MarvoEnv_ptr env, const char* map_path);
const std::vector<teld::FileId>& TeldOutputs_files(MarvoEnv_ptr env);
// The noted file that path names, or null.
const char* TeldOutputs_clashing_file(MarvoEnv_ptr env, const char* path);
// Opens an output of the command and notes it; null when refused, with the
// reason (and the input it clashes with, if that is the reason) in *why.
// The file is written beside its place and moved in by fclose (which fails
// when that does). With read_back the file is the target itself, also open
// for reading.
std::FILE* TeldOutputs_open(MarvoEnv_ptr env, const char* path, teld::OutputMode mode, teld::OutputOpen* why,
                            bool read_back = false);
// Stages an output of the command in batch (checked against the command's
// files); the name its content goes to, or empty when refused (reason in
// *why).
std::string TeldOutputs_stage(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* path, teld::OutputMode mode,
                              teld::OutputOpen* why);
// The same, opened: the batch closes the stream.
std::FILE* TeldOutputs_open_in(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* path, teld::OutputMode mode,
                               teld::OutputOpen* why, bool read_back = false);
// Commits the batch and notes the files it wrote as outputs of the command;
// a failure prints "Error: output file A cannot be written: reason" and no
// later file is moved into place (without report_failure the caller says
// it). With say_replaced, each regular file the batch replaced is named on
// the error stream.
bool TeldOutputs_commit(MarvoEnv_ptr env, teld::OutputBatch& batch, bool say_replaced = false,
                        bool report_failure = true);
// The message of a refused output: "Error: output file A would overwrite
// B, an input of the command" when it names an input, else the reason.
std::string TeldOutputs_refusal(const char* path, const teld::OutputOpen& why);
// Tells why an output was refused: a clash with a file of the command is
// the error that ends it; any other reason is printed on the error stream,
// before the caller's own message.
void TeldOutputs_tell_refusal(MarvoEnv_ptr env, const char* path, const teld::OutputOpen& why);
// Releases the list (package shutdown).
void TeldOutputs_quit(MarvoEnv_ptr env);

#endif
