// SPDX-License-Identifier: GPL-3.0-or-later
// Output files of the batch engine that appear whole or not at all, with
// write errors told as they are.
//
// A result is written to a hidden temporary file in its output folder and
// renamed onto its name once written, synced and closed; every write,
// fsync, close and rename is checked here, so a failure gives the system's
// own reason (ENOSPC: "No space left on device", EACCES, EROFS), never
// libvips's "write error". The temporary name says who made it:
//   .vex-part_HOST_BOOT_PIDNS_PID_RANDOM
// (this host's name, the boot id without dashes, the inode of the pid
// namespace, the writer's pid, 8 random hex digits). A run killed with
// SIGKILL leaves one behind; the next run into the folder removes those
// whose writer is gone (same host, boot and pid namespace, no process of
// that pid, the file this user's own) and nothing else.
#pragma once

#include <string>

// A temporary file being written in the folder of `dest`.
struct OutputFile {
  std::string dest;  // the final name
  std::string temp;  // the temporary name, while it exists
  int fd = -1;
  int error = 0;  // the first errno of a failed write, or 0
};

// Makes the temporary file for `dest`; false with `why` set when it cannot
// be made (the folder's reason). The path is also kept in g_temp_path for a
// signal handler.
bool output_open(OutputFile *out, const std::string &dest, std::string *why);

// Writes `n` bytes at the file's current offset; false (and out->error set)
// on a failed write.
bool output_write(OutputFile *out, const void *data, std::size_t n);

// Syncs, closes and renames the file onto its name; false with `why` set to
// the system's reason (the temporary file is then gone).
bool output_commit(OutputFile *out, std::string *why);

// Removes the temporary file, if any, and closes it.
void output_discard(OutputFile *out);

// Copies the file `src` to `dest` in the same way (the GIMP route's results,
// saved by GIMP in a scratch folder); `why` as above.
bool output_copy(const std::string &src, const std::string &dest, std::string *why);

// Makes `folder` (and the folders above it) when missing, checks that this
// process can write into it, and removes the stale temporary files of ours
// in it. False with `why` saying what is wrong and the system's reason.
bool output_prepare_folder(const std::string &folder, std::string *why);

// The temporary file being written, so that a signal handler can remove it:
// a path, or an empty string.
extern char g_temp_path[4096];
