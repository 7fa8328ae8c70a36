// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_engine/gimp_host.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <glib.h>

#include "batch_engine/scripts.h"

namespace {

// Runs `argv` and collects its standard output and error; its exit status,
// or -1 when it could not be run.
int run_capture(const std::vector<std::string> &argv, std::string *out, std::string *err) {
  std::vector<char *> args;
  // The pointers borrow from argv's strings, which outlive the call; the null added after them
  // marks the end of the list for GLib.
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  gchar *o = nullptr, *e = nullptr;
  gint status = 0;
  GError *error = nullptr;
  // This blocks until the child exits and reads both pipes meanwhile, so a child that writes much
  // to one of them cannot stall. Folder and environment are inherited, and the program is looked
  // up in PATH.
  const gboolean ran = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                    nullptr, &o, &e, &status, &error);
  // On this path only *err is written; *out keeps what it held.
  if (!ran) {
    *err = error != nullptr ? error->message : "cannot run " + argv[0];
    g_clear_error(&error);
    return -1;
  }
  *out = o != nullptr ? o : "";
  *err = e != nullptr ? e : "";
  g_free(o);
  g_free(e);
  // A child ended by a signal is reported the way shells do it: signal 9 gives 128 + 9 = 137,
  // which callers see as an ordinary nonzero status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A folder that already exists counts as success, so callers need not check first. New ones are
// open to the owner only.
bool make_dirs(const std::string &path) { return g_mkdir_with_parents(path.c_str(), 0700) == 0; }

// Copies the plug-in program, keeping its time stamp: GIMP queries a
// plug-in again only when that changes.
bool copy_program(const std::string &src, const std::string &dest) {
  gchar *data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(src.c_str(), &data, &size, nullptr)) return false;
  const int fd = open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  bool ok = fd >= 0;
  gsize done = 0;
  // write may take only part of the data, so the loop goes on from `done`. An interrupted call is
  // retried; a result of 0 counts as failure, since repeating it might never end.
  while (ok && done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<gsize>(n);
  }
  g_free(data);
  // close comes first in the expression so that the descriptor is released even after a failed
  // write. Its own error also fails the copy, because some file systems report a write error only
  // then.
  if (fd >= 0) ok = close(fd) == 0 && ok;
  struct stat st;
  // The times are set after the last write, which would otherwise renew them. A time stamp that
  // cannot be set does not fail the copy.
  if (ok && stat(src.c_str(), &st) == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, dest.c_str(), times, 0);
  }
  // The mode given to open is cut by the umask and ignored for a file that already exists; with
  // umask 077 the program would get 0700. chmod sets the exact mode.
  return ok && chmod(dest.c_str(), 0755) == 0;
}

// GIMP 3 in a fresh profile first asks each of the host's plug-ins what it
// offers, which is most of its start. A batch run needs Script-Fu and the
// file formats only, so the profile's plug-in path holds ours and links to
// just those of the host's (script-fu*, file-*). Where the host's folder is
// not known, or a path holds the ':' that separates the path's folders,
// GIMP keeps its own path.
bool gimp3_plugin_path(const GimpHost &gimp, const std::string &dir) {
  if (gimp.host_plugins.empty() || dir.find(':') != std::string::npos ||
      gimp.host_plugins.find(':') != std::string::npos)
    return true;
  const std::string links = dir + "/host-plug-ins";
  if (!make_dirs(links)) return false;
  GDir *host = g_dir_open(gimp.host_plugins.c_str(), 0, nullptr);
  // A host folder that cannot be read is no failure: no gimprc is written, so GIMP keeps its own
  // path here too.
  if (host == nullptr) return true;
  while (const gchar *name = g_dir_read_name(host)) {
    if (!g_str_has_prefix(name, "script-fu") && !g_str_has_prefix(name, "file-")) continue;
    const std::string target = gimp.host_plugins + "/" + name;
    if (!g_file_test(target.c_str(), G_FILE_TEST_IS_DIR)) continue;
    // symlink refuses a name that already exists, so `dir` must be a profile without these links;
    // a second call on the same one returns false.
    if (symlink(target.c_str(), (links + "/" + name).c_str()) != 0) {
      g_dir_close(host);
      return false;
    }
  }
  g_dir_close(host);
  // With dir "/tmp/p" the line reads (plug-in-path "/tmp/p/plug-ins:/tmp/p/host-plug-ins").
  const std::string rc = "(plug-in-path " + scheme_string(dir + "/plug-ins:" + links) + ")\n";
  return g_file_set_contents((dir + "/gimprc").c_str(), rc.data(), static_cast<gssize>(rc.size()),
                             nullptr);
}

}  // namespace

const char *gimp_version_name(const GimpHost &gimp) { return gimp.major == 3 ? "3" : "2.10"; }

bool find_gimp_host(const std::string &lib_dir, const std::string &name, const std::string &given,
                    const std::string &tree, GimpHost *out, std::string *why) {
  std::string said, err;
  const int status =
      run_capture({"bash", lib_dir + "/gimp-find.sh", "--batch", name, given, tree}, &said, &err);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text ended by a newline becomes a line, and an empty line is kept. The finder can
  // therefore leave its last field blank, and gimp3_plugin_path treats an empty host folder as not
  // known.
  for (std::size_t nl; (nl = said.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(said.substr(start, nl - start));
  // Exactly five lines are required, and the second must be the major version. Everything is
  // checked before *out is touched, so a failure leaves it as it was.
  if (status != 0 || lines.size() != 5 || (lines[1] != "2" && lines[1] != "3")) {
    *why = err.empty() ? "cannot run the GIMP finder " + lib_dir + "/gimp-find.sh" : err;
    return false;
  }
  out->console = lines[0];
  out->major = lines[1] == "3" ? 3 : 2;
  out->series = lines[2];
  out->plugin = lines[3];
  out->host_plugins = lines[4];
  return true;
}

bool make_profile(const GimpHost &gimp, const std::string &dir) {
  // GIMP 2.10 writes its data folders on quit and complains if they are
  // missing.
  for (const char *d : {"brushes", "dynamics", "fonts", "gradients", "mypaint-brushes", "palettes",
                        "patterns", "tool-presets", "plug-ins"})
    if (!make_dirs(dir + "/" + d)) return false;
  // GIMP 3 accepts a plug-in only in a folder named like its program, so "metrivex" goes to
  // plug-ins/metrivex/metrivex.
  const std::string base = g_path_get_basename(gimp.plugin.c_str());
  const std::string folder = dir + "/plug-ins/" + base;
  if (!make_dirs(folder) || !copy_program(gimp.plugin, folder + "/" + base)) return false;
  return gimp.major != 3 || gimp3_plugin_path(gimp, dir);
}

// Makes a Scheme string literal, quotes included: a"b becomes "a\"b". Other bytes, UTF-8 sequences
// among them, pass through unchanged.
std::string scheme_string(const std::string &text) {
  std::string s = "\"";
  for (const char c : text) {
    switch (c) {
      case '\\':
        s += "\\\\";
        break;
      case '"':
        s += "\\\"";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      default:
        s += c;
    }
  }
  return s + "\"";
}

// A path that is valid UTF-8 is quoted as it is. Any other is reached through a symbolic link
// whose name starts with link_stem, so the script need not hold the odd bytes.
std::string scheme_path(const std::string &path, const std::string &link_stem) {
  if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
    return scheme_string(path);
  const std::size_t slash = path.rfind('/');
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  std::string ext;
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) ext = base.substr(dot + 1);
  for (const char c : ext)
    if (!g_ascii_isalnum(c)) ext.clear();
  // The extension is kept because GIMP uses it to choose a file format: stem "/t/in0" and a path
  // ending in ".png" give "/t/in0.png".
  const std::string link = link_stem + (ext.empty() ? "" : "." + ext);
  gchar *folder = g_path_get_dirname(link.c_str());
  make_dirs(folder);
  g_free(folder);
  // A link left under this name would make symlink fail; if there is none, the failed unlink does
  // no harm.
  unlink(link.c_str());
  if (symlink(path.c_str(), link.c_str()) != 0) return scheme_string(path);
  return scheme_string(link);
}

// Puts the script together in the order it is evaluated: shared code, the calls for this GIMP's
// major version, the command's own code, then the jobs. indices[i] belongs to jobs[i], so indices
// must be at least as long as jobs.
std::string worker_script(const GimpHost &gimp, const std::string &command,
                          const std::vector<int> &indices, const std::vector<std::string> &jobs) {
  std::string s = kGimpBatchScm;
  s += gimp.major == 3 ? kGimp3CallsScm : kGimp2CallsScm;
  s += command == "metrivex-area" ? kMetrivexAreaScm : kBlenvexFilesScm;
  // Index 4 with job (f) gives (gb-job 4 (lambda () (f))). The lambda delays the work until it is
  // called, so gb-job receives the job rather than its result.
  for (std::size_t i = 0; i < jobs.size(); ++i)
    s += "(gb-job " + std::to_string(indices[i]) + " (lambda () " + jobs[i] + "))\n";
  // Being the last expression, this comes after the jobs in the script.
  return s + "(gb-say \"end\")\n";
}

GimpCommand gimp_command(const GimpHost &gimp, const std::string &profile,
                         const std::string &script, const std::string &own) {
  GimpCommand c;
  const std::string load = "(load " + scheme_string(script) + ")";
  if (gimp.major == 3) {
    c.unset_env = {"GIMP2_DIRECTORY"};
    // Home and the XDG folders point below `own`, so what GIMP and its libraries look up or write
    // there stays apart from the user's files.
    c.set_env = {"GIMP3_DIRECTORY=" + profile,
                 "HOME=" + own + "/home",
                 "XDG_CONFIG_HOME=" + own + "/xdg/config",
                 "XDG_CACHE_HOME=" + own + "/xdg/cache",
                 "XDG_DATA_HOME=" + own + "/xdg/data",
                 "XDG_STATE_HOME=" + own + "/xdg/state"};
    make_dirs(own + "/home");
    make_dirs(own + "/xdg");
    // GIMP 3 has to be told which batch interpreter to use, and --quit ends it once the batch
    // commands are done.
    c.argv = {gimp.console,
              "-i",
              "-d",
              "-f",
              "--stack-trace-mode",
              "never",
              "--quit",
              "--batch-interpreter",
              "plug-in-script-fu-eval",
              "-b",
              load};
  } else {
    c.set_env = {"GIMP2_DIRECTORY=" + profile};
    // GIMP 2.10 runs batch commands with Script-Fu by default and in the order given, so the
    // second one quits after the script has loaded.
    c.argv = {gimp.console, "-i", "-d", "-f", "--stack-trace-mode",
              "never",      "-b", load, "-b", "(gimp-quit 0)"};
  }
  return c;
}

// Picks out the lines of GIMP's output worth showing and removes the severity: "GIMP-Error: no
// file" becomes "GIMP: no file". *message is written only when the result is true.
bool host_message(const std::string &line, std::string *message) {
  static const char *const kinds[] = {"-Warning: ", "-Error: ", "-Message: "};
  bool any = false;
  for (const char *k : kinds) any = any || line.find(k) != std::string::npos;
  // GEGL's warnings and lines that begin with Script-Fu's own warning prefix are dropped even when
  // they hold one of the markers; rfind with position 0 tests the start of the line only.
  if (!any || line.find("GEGL-WARNING") != std::string::npos ||
      line.rfind("script-fu-Warning: ", 0) == 0)
    return false;
  std::string m = line;
  for (const char *k : kinds) {
    const std::size_t at = m.find(k);
    if (at != std::string::npos) m.replace(at, std::strlen(k), ": ");
  }
  *message = m;
  return true;
}

namespace {

// Whether `s` ends at `end` in " : N)" (the place Script-Fu gives, N a line
// number); `colon` is then where " : " starts.
bool place_ends_at(const std::string &s, std::size_t end, std::size_t *colon) {
  // `end` is one past the closing parenthesis. In "(a.scm : 12)" end is 12, the scan back over the
  // digits stops at 9, and " : " is found at 6, which becomes *colon.
  if (end == 0 || s[end - 1] != ')') return false;
  std::size_t i = end - 1;
  while (i > 0 && g_ascii_isdigit(s[i - 1])) --i;
  // Refuses a place without digits, and makes sure there are three characters before them to
  // compare.
  if (i == end - 1 || i < 3 || s.compare(i - 3, 3, " : ") != 0) return false;
  *colon = i - 3;
  return true;
}

// "Procedure execution of NAME failed" at the start of `why`; `rest` is
// what follows it.
bool procedure_failed(const std::string &why, std::string *rest) {
  const std::string head = "Procedure execution of ";
  if (why.compare(0, head.size(), head) != 0) return false;
  // The name runs to the next space and may not be empty. "Procedure execution of file-png-load
  // failed: no file" leaves ": no file" in *rest.
  const std::size_t name_end = why.find(' ', head.size());
  if (name_end == std::string::npos || name_end == head.size()) return false;
  const std::string failed = " failed";
  if (why.compare(name_end, failed.size(), failed) != 0) return false;
  *rest = why.substr(name_end + failed.size());
  return true;
}

}  // namespace

// Strips the wrapping step by step: "Error: Procedure execution of p failed: bad file (x.scm : 3)"
// loses "Error: ", then the place, then the procedure's part, and "bad file" is left. `host`
// stands in when GIMP names a failed procedure but gives no reason.
std::string plain_reason(std::string why, const std::string &host) {
  std::size_t colon;
  // GIMP 2.10 puts the place first: "(FILE : N) REASON".
  if (!why.empty() && why[0] == '(')
    for (std::size_t i = why.size(); i-- > 1;)
      if (why.compare(i - 1, 2, ") ") == 0 && place_ends_at(why, i, &colon)) {
        // i is just past the parenthesis, so i + 1 also takes the space. This runs before the
        // "Error: " test, which looks only at the start of the text.
        why.erase(0, i + 1);
        break;
      }
  if (why.rfind("Error: ", 0) == 0) why.erase(0, 7);
  // GIMP 3 puts it at the end: "REASON (FILE : N)".
  std::size_t end = why.find_last_not_of(' ');
  if (end != std::string::npos && place_ends_at(why, end + 1, &colon)) {
    const std::size_t open = why.rfind('(', colon);
    if (open != std::string::npos) {
      // Spaces before the place go with it. Text that consists of the place alone is kept, since
      // removing it would leave nothing to show.
      const std::size_t kept = why.find_last_not_of(' ', open == 0 ? std::string::npos : open - 1);
      if (open > 0 && kept != std::string::npos) why.erase(kept + 1);
    }
  }
  std::string rest;
  if (procedure_failed(why, &rest)) {
    const std::string invalid = " on invalid input arguments";
    // This wording stands between "failed" and the colon, so it must go before the test for ": "
    // can match.
    if (rest.compare(0, invalid.size(), invalid) == 0) rest.erase(0, invalid.size());
    if (rest.compare(0, 2, ": ") == 0)
      why = rest.substr(2);
    else if (!host.empty())
      why = host;
  }
  return why.empty() ? "no reason given" : why;
}
