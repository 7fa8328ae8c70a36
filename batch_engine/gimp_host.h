// SPDX-License-Identifier: GPL-3.0-or-later
// The batch commands' GIMP route, apart from running it (pool.h): which
// GIMP and plug-in to use, a throw-away profile that holds the plug-in, the
// Script-Fu text a gimp-console worker runs, its command line, and what the
// lines GIMP prints say.
#pragma once

#include <string>
#include <vector>

struct GimpHost {
  std::string console;       // the gimp-console program
  int major = 0;             // 2 (GIMP 2.10) or 3
  std::string series;        // its profile folder's name: 2.10, 3.0, 3.2
  std::string plugin;        // the plug-in program to put into each profile
  std::string host_plugins;  // the host's plug-in folder holding Script-Fu, or ""
};

// "2.10" or "3", as messages name the GIMP.
const char *gimp_version_name(const GimpHost &gimp);

// Finds the batch GIMP and the plug-in `name` for it, through the finder
// the project shares (gimp-find.sh in `lib_dir`): --plugins DIR as `given`,
// `tree` the source tree run from, or "". On failure `why` holds the
// finder's lines.
bool find_gimp_host(const std::string &lib_dir, const std::string &name, const std::string &given,
                    const std::string &tree, GimpHost *out, std::string *why);

// Makes a throw-away profile in `dir` with the plug-in in it; the same
// layout for GIMP 2.10 and 3.
bool make_profile(const GimpHost &gimp, const std::string &dir);

// A Script-Fu string literal for `text`: backslashes and double quotes
// escaped, line breaks and tabs written as escapes, so that no name can end
// the string early or add code of its own.
std::string scheme_string(const std::string &text);

// A Script-Fu string literal through which GIMP reaches the file `path`. A
// path that is not valid UTF-8 (which Script-Fu would drop bytes of) is
// reached through a symbolic link `link_stem` + its extension.
std::string scheme_path(const std::string &path, const std::string &link_stem);

// The Script-Fu text of a worker: the shared definitions, those of the
// GIMP's calls, the command's own (`command`: "metrivex-area" or
// "blenvex-files"), then each of `jobs` (an expression each, named by its
// index in `indices`) and the end.
std::string worker_script(const GimpHost &gimp, const std::string &command,
                          const std::vector<int> &indices, const std::vector<std::string> &jobs);

// The command line (argv) and environment changes that run GIMP in batch
// mode on the Script-Fu file `script` with the profile `profile`, without a
// window. GIMP 3 also gets a home and XDG folders of its own in `own`.
struct GimpCommand {
  std::vector<std::string> argv;
  std::vector<std::string> set_env;    // NAME=VALUE
  std::vector<std::string> unset_env;  // NAME
};
GimpCommand gimp_command(const GimpHost &gimp, const std::string &profile,
                         const std::string &script, const std::string &own);

// A line of GIMP's that says why something failed ("GIMP-Error: ..."),
// made "GIMP: ..."; false for other lines.
bool host_message(const std::string &line, std::string *message);

// The reason of a failed job as Script-Fu gave it, made plain: without the
// place in the worker's script, and without "Procedure execution of NAME
// failed:" before the host's own message (`host`, what GIMP printed).
std::string plain_reason(std::string why, const std::string &host);
