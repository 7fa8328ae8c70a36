// SPDX-License-Identifier: GPL-3.0-or-later
// The batch commands' pool of worker processes, for both routes.
//
// Direct: one worker process per file being done, forked from the command
// after libvips has started but before it has run anything, each with its
// own libvips state (its error buffer then speaks of its one file). A
// worker that dies takes only its file with it: that file fails and a new
// worker carries on.
//
// GIMP: a few gimp-console processes, each in a process group of its own
// with a throw-away profile, each given its share of the files (file i to
// worker i mod N) as a Script-Fu text that reports each file on a line of
// its own. A GIMP that says nothing for longer than the time-out (from its
// start to its first file, and from one file to the next) is ended with all
// of its processes: its current file fails, and a fresh GIMP takes the rest
// of its files. So does one that stops by itself in the middle of its list.
//
// Every outcome goes to the caller's `done`, in the order jobs finish.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "batch_engine/gimp_host.h"

struct Outcome {
  enum class Kind { kOk, kError, kGimp };
  Kind kind = Kind::kError;
  std::string stage;  // with kError: load, refuse, resolution, save, write, timeout, run, ...
  std::string why;    // with kError and kGimp: the reason
  std::string text;   // with kOk: the direct route's output, or what GIMP returned
};

struct Pool {
  int jobs = 1;  // workers side by side
  bool verbose = false;
  std::string prog;  // the command's name, for messages
  // Called in the parent for every job, as it finishes.
  std::function<void(int job, const Outcome &)> done;
  // A message on stderr (the caller prefixes it and closes a progress line).
  std::function<void(const std::string &)> say;
  // A line of GIMP's own output on stderr (--verbose).
  std::function<void(const std::string &)> echo;

  // Direct route: runs in a worker process.
  std::function<Outcome(int job)> direct;

  // GIMP route.
  GimpHost gimp;
  std::string command;       // metrivex-area or blenvex-files: its Script-Fu
  std::string scratch;       // the run's scratch folder
  long long timeout_us = 0;  // 0: no limit
  std::string timeout_text;  // --timeout as given
  // The Script-Fu expression that does `job` (in the scratch folder's terms).
  std::function<std::string(int job)> expression;
};

// Installs the handlers of the signals that end a run (those ignored when
// the command started stay ignored). pool_stopped() then tells the signal.
void pool_catch_signals();
int pool_stopped();

// Runs `jobs` on the direct route, or on the GIMP route: every job ends in
// one call of pool.done. Returns false when the run was stopped by a signal
// (the workers are then ended) or could not start; `why` says which.
bool pool_run_direct(const Pool &pool, const std::vector<int> &jobs, std::string *why);
bool pool_run_gimp(const Pool &pool, const std::vector<int> &jobs, std::string *why);
