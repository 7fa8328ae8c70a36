// SPDX-License-Identifier: GPL-3.0-or-later
// Output files that appear whole or not at all: see output_file.h.
#include "batch_engine/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

// Builds each output under a temporary name in its destination's own folder, then renames it into
// place. The order is output_open, any number of output_write calls, then output_commit or
// output_discard; output_copy runs that whole sequence for an existing file. An OutputFile carries
// the descriptor, the names and the first write error between the steps. g_temp_path mirrors the
// temporary name for a signal handler and holds one path, so a second output_open replaces the
// first. output_prepare_folder clears leftovers by parsing the names output_open builds, so both
// must agree on the format.
char g_temp_path[4096] = "";

namespace {

constexpr char kPrefix[] = ".vex-part_";

// Signals that would end the process while a temporary file is named.
struct BlockSignals {
  // The mask found on entry is put back, not an empty one, so blocks nest: output_commit can call
  // output_discard while holding its own.
  sigset_t old;
  BlockSignals() {
    sigset_t all;
    sigemptyset(&all);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&all, s);
    pthread_sigmask(SIG_BLOCK, &all, &old);
  }
  ~BlockSignals() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};

std::string reason(int e) { return std::strerror(e); }

// An underscore is not plain, so a host name cannot add a separator to the "_"-joined temporary
// name.
bool plain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// This host, boot and pid namespace, as the temporary names hold them:
// "HOST_BOOT_PIDNS". Characters a host name should not have become "-".
const std::string &writer_id() {
  // Worked out once per process; later calls return the same string.
  static const std::string id = [] {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "unknown");
    std::string h = host;
    for (char &c : h)
      if (!plain_char(c)) c = '-';
    if (h.empty()) h = "unknown";
    std::string boot;
    if (FILE *f = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
      char buf[64] = "";
      // Dropping everything but lower-case hex digits removes the dashes and the newline.
      if (std::fgets(buf, sizeof buf, f))
        for (const char *p = buf; *p; ++p)
          if ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) boot += *p;
      std::fclose(f);
    }
    if (boot.empty()) boot = "noboot";
    struct stat ns;
    const std::string pidns = stat("/proc/self/ns/pid", &ns) == 0
                                  ? std::to_string(static_cast<unsigned long long>(ns.st_ino))
                                  : "0";
    return h + "_" + boot + "_" + pidns;
  }();
  return id;
}

std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The umask can only be read by setting it, so it is changed and put straight back. A mask of 022
// gives 0666 & ~022 = 0644.
mode_t file_mode() {
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// Whether process `pid` runs: it exists and has not ended (a zombie, ended
// but not yet collected by its parent, writes nothing more). When that
// cannot be told, it is taken to run.
bool running(pid_t pid) {
  // Signal 0 only probes. A failure other than ESRCH, such as EPERM for another user's process,
  // still means the pid is in use.
  if (kill(pid, 0) != 0) return errno != ESRCH;
  FILE *f = std::fopen(("/proc/" + std::to_string(static_cast<long>(pid)) + "/stat").c_str(), "r");
  if (f == nullptr) return true;
  char buf[512];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // "PID (COMMAND) STATE ...": the command may hold blanks and parentheses.
  const char *close = std::strrchr(buf, ')');
  return !(close && close[1] == ' ' && close[2] == 'Z');
}

// Whether `name` is one of our temporary names made on this host, boot and
// pid namespace by a process that no longer runs.
bool stale_own_name(const char *name) {
  const std::size_t n = std::strlen(name), p = sizeof kPrefix - 1;
  if (n <= p || std::strncmp(name, kPrefix, p) != 0) return false;
  const std::string rest = name + p;
  const std::string &id = writer_id();
  // The "_" right after the id matters: without it, an id ending in namespace 12 would also match
  // a name made in namespace 123.
  if (rest.compare(0, id.size(), id) != 0 || rest.size() <= id.size() || rest[id.size()] != '_')
    return false;
  const std::string tail = rest.substr(id.size() + 1);  // PID_RANDOM
  const std::size_t us = tail.find('_');
  // For "4711_0a1b2c3d", us is 4 and 13 - 4 - 1 = 8 hex digits follow. At most nine pid digits
  // keeps the value within a 32-bit pid_t.
  if (us == std::string::npos || us == 0 || us > 9 || tail.size() - us - 1 != 8) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i];
    if (i < us ? !(c >= '0' && c <= '9')
               : i > us && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  const long pid = std::strtol(tail.substr(0, us).c_str(), nullptr, 10);
  if (pid <= 0) return false;
  return !running(static_cast<pid_t>(pid));
}

}  // namespace

bool output_open(OutputFile *out, const std::string &dest, std::string *why) {
  out->dest = dest;
  out->error = 0;
  const std::string folder = folder_of(dest);
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(getpid())};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random() & 0xffffffffu));
    const std::string temp = folder + "/" + kPrefix + writer_id() + "_" +
                             std::to_string(static_cast<long>(getpid())) + "_" + tag;
    // ">=" leaves room for the terminating NUL that is copied along with the path below.
    if (temp.size() >= sizeof g_temp_path) {
      *why = "the output folder's path is too long";
      return false;
    }
    // Held from before the file exists until its path is in g_temp_path, so that no blocked signal
    // arrives while the file is there but unrecorded.
    BlockSignals hold;
    // O_EXCL refuses a name that already exists, even a symbolic link; the loop then draws another
    // tag, up to 100 times.
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *why = reason(errno);
      return false;
    }
    std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
    // The file starts as 0600 and gets the ordinary mode here; fchmod ignores the umask, so
    // file_mode has already applied it.
    fchmod(fd, file_mode());
    out->fd = fd;
    out->temp = temp;
    return true;
  }
  *why = "no free temporary name";
  return false;
}

bool output_write(OutputFile *out, const void *data, std::size_t n) {
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    const ssize_t w = write(out->fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, so it is recorded as ENOSPC. The first error is kept
      // for output_commit to report.
      if (out->error == 0) out->error = w < 0 ? errno : ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Can be repeated: a closed descriptor is -1 and a removed name is empty, and both are skipped.
// Signals stay blocked so that the file and its entry in g_temp_path go together.
void output_discard(OutputFile *out) {
  BlockSignals hold;
  if (out->fd >= 0) close(out->fd);
  out->fd = -1;
  if (!out->temp.empty()) unlink(out->temp.c_str());
  out->temp.clear();
  g_temp_path[0] = '\0';
}

bool output_commit(OutputFile *out, std::string *why) {
  int e = out->error;
  // EINVAL means the target does not support syncing, which does not count as a failure. An
  // earlier write error skips the sync and goes straight to the cleanup.
  if (e == 0 && fsync(out->fd) != 0 && errno != EINVAL) e = errno;
  const int fd = out->fd;
  // Cleared before the close, so that output_discard does not close the same descriptor number a
  // second time.
  out->fd = -1;
  if (close(fd) != 0 && e == 0 && errno != EINTR) e = errno;
  if (e != 0) {
    output_discard(out);
    *why = reason(e);
    return false;
  }
  // Blocks signals across the rename and the clearing of g_temp_path, so a handler does not see a
  // temporary path that has already been renamed.
  BlockSignals hold;
  if (rename(out->temp.c_str(), out->dest.c_str()) != 0) {
    *why = reason(errno);
    output_discard(out);
    return false;
  }
  out->temp.clear();
  g_temp_path[0] = '\0';
  // The new name lasts once the folder is synced too.
  const int dir = open(folder_of(out->dest).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The result already has its final name here, so failing to open or sync the folder does not
  // turn success into failure.
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool output_copy(const std::string &src, const std::string &dest, std::string *why) {
  const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *why = "the result GIMP saved cannot be read: " + reason(errno);
    return false;
  }
  OutputFile out;
  if (!output_open(&out, dest, why)) {
    close(in);
    return false;
  }
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = "the result GIMP saved cannot be read: " + reason(errno);
      close(in);
      output_discard(&out);
      return false;
    }
    if (n == 0) break;
    // A failed write only ends the loop: out.error is set, so output_commit discards the temporary
    // file and reports the reason.
    if (!output_write(&out, buf, static_cast<std::size_t>(n))) break;
  }
  close(in);
  return output_commit(&out, why);
}

bool output_prepare_folder(const std::string &folder, std::string *why) {
  // mkdir -p: each missing folder on the way, from the top.
  std::string path;
  std::size_t at = 0;
  while (at != std::string::npos) {
    // For "/a/b" the search from index 1 finds 2 and gives "/a"; the next finds nothing, so path
    // is the whole "/a/b" and the loop ends.
    const std::size_t next = folder.find('/', at + 1);
    path = folder.substr(0, next);
    at = next;
    if (path.empty() || path == "/") continue;
    // EEXIST also covers a plain file of that name; the stat and S_ISDIR checks below catch that
    // for the last component.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      *why = "cannot make the output folder '" + folder + "': " + reason(errno);
      return false;
    }
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    *why = "cannot make the output folder '" + folder + "': " + reason(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = "the output folder '" + folder + "' is not a folder: " + reason(ENOTDIR);
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *why = "cannot write into the output folder '" + folder + "': " + reason(errno);
    return false;
  }
  // Cleanup is best effort: a folder that cannot be listed, or a leftover that cannot be removed,
  // does not make the call fail.
  if (DIR *d = opendir(folder.c_str())) {
    while (const dirent *e = readdir(d)) {
      if (!stale_own_name(e->d_name)) continue;
      const std::string file = folder + "/" + e->d_name;
      struct stat fs;
      // lstat does not follow links, so a symbolic link with a matching name is left alone, as is
      // another user's file.
      if (lstat(file.c_str(), &fs) == 0 && S_ISREG(fs.st_mode) && fs.st_uid == geteuid())
        unlink(file.c_str());
    }
    closedir(d);
  }
  return true;
}
