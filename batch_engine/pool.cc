// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_engine/pool.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include <glib.h>
#include <vips/vips.h>

#include "batch_engine/output_file.h"

namespace {

int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_signal = 0;

void on_signal(int sig) {
  if (sig != SIGCHLD) g_signal = sig;
  const int saved = errno;
  const char c = 's';
  if (write(g_wake[1], &c, 1) < 0) {
  }
  errno = saved;
}

void catch_stop_signals(void (*handler)(int)) {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, nullptr);
  }
}

void remove_temp_and_die(int sig) {
  if (g_temp_path[0] != '\0') unlink(g_temp_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

long long now_us() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool write_all(int fd, const char *data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// --- the direct route's workers --------------------------------------------

// An outcome between a worker and the parent: the job, the kind, and three
// strings, each with its length.
void put_string(std::string *buf, const std::string &s) {
  const std::uint32_t n = static_cast<std::uint32_t>(s.size());
  buf->append(reinterpret_cast<const char *>(&n), sizeof n);
  buf->append(s);
}

std::string encode(std::int32_t job, const Outcome &o) {
  std::string buf(reinterpret_cast<const char *>(&job), sizeof job);
  buf += static_cast<char>(o.kind);
  put_string(&buf, o.stage);
  put_string(&buf, o.why);
  put_string(&buf, o.text);
  return buf;
}

// Takes one whole outcome off the front of `buf`, when there is one.
bool decode(std::string *buf, std::int32_t *job, Outcome *o) {
  std::size_t at = sizeof *job + 1;
  std::string fields[3];
  for (std::string &f : fields) {
    std::uint32_t n;
    if (buf->size() < at + sizeof n) return false;
    std::memcpy(&n, buf->data() + at, sizeof n);
    at += sizeof n;
    if (buf->size() < at + n) return false;
    f = buf->substr(at, n);
    at += n;
  }
  std::memcpy(job, buf->data(), sizeof *job);
  o->kind = static_cast<Outcome::Kind>((*buf)[sizeof *job]);
  o->stage = fields[0];
  o->why = fields[1];
  o->text = fields[2];
  buf->erase(0, at);
  return true;
}

[[noreturn]] void direct_worker(const Pool &pool, int cmd, int result) {
  catch_stop_signals(remove_temp_and_die);
  signal(SIGCHLD, SIG_DFL);
  signal(SIGPIPE, SIG_IGN);
  // Ends with the command, however that ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) _exit(1);
  for (;;) {
    std::int32_t k;
    ssize_t n;
    do n = read(cmd, &k, sizeof k);
    while (n < 0 && errno == EINTR);
    if (n != sizeof k) break;
    const std::string answer = encode(k, pool.direct(k));
    if (!write_all(result, answer.data(), answer.size())) break;
  }
  vips_shutdown();
  _exit(0);
}

struct DirectWorker {
  pid_t pid = -1;
  int cmd = -1;     // job numbers to the worker
  int result = -1;  // outcomes from it
  int job = -1;     // the job it is on, or -1
  std::string pending;
};

// --- the GIMP route's workers ----------------------------------------------

struct GimpWorker {
  enum class State { kRun, kEnded, kGone };
  int number = 0;  // from 0, as messages count from 1
  pid_t pid = -1;  // its GIMP, leader of its own process group
  bool reaped = false;
  int out = -1;  // its standard output and error
  std::string dir;
  std::vector<int> queue;  // its items, in order
  State state = State::kRun;
  int current = -1;             // the item it said it began, or -1
  bool moved = false;           // it finished an item
  std::string host;             // GIMP's messages about the current item
  long long last = 0;           // when it last said something
  std::string partial;          // part of a line read so far
  std::deque<std::string> log;  // its last lines
};

struct Loop {
  const Pool &pool;
  // Direct.
  std::vector<int> direct_jobs;
  std::size_t next = 0;
  std::vector<DirectWorker> direct;
  // GIMP: items are positions in gimp_jobs.
  std::vector<int> gimp_jobs;
  std::vector<GimpWorker> gimp;
  std::vector<bool> finished;
  std::string why;
  explicit Loop(const Pool &p) : pool(p) {}
};

void close_fd(int *fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

bool spawn_direct(Loop *loop, DirectWorker *w) {
  int c[2], r[2];
  if (pipe2(c, O_CLOEXEC) != 0) return false;
  if (pipe2(r, O_CLOEXEC) != 0) {
    close(c[0]);
    close(c[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {c[0], c[1], r[0], r[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    close(c[1]);
    close(r[0]);
    close(g_wake[0]);
    close(g_wake[1]);
    for (const DirectWorker &o : loop->direct) {
      if (o.cmd >= 0) close(o.cmd);
      if (o.result >= 0) close(o.result);
    }
    direct_worker(loop->pool, c[0], r[1]);
  }
  close(c[0]);
  close(r[1]);
  w->pid = pid;
  w->cmd = c[1];
  w->result = r[0];
  w->job = -1;
  w->pending.clear();
  return true;
}

void give_direct(Loop *loop, DirectWorker *w) {
  if (w->cmd < 0) return;
  if (loop->next >= loop->direct_jobs.size()) {
    // Nothing more: the worker ends, which its result pipe then says.
    close_fd(&w->cmd);
    return;
  }
  const std::int32_t k = loop->direct_jobs[loop->next++];
  w->job = k;
  // A worker that died is noticed on its result pipe.
  write_all(w->cmd, reinterpret_cast<const char *>(&k), sizeof k);
}

void on_direct_readable(Loop *loop, DirectWorker *w) {
  char buf[4096];
  const ssize_t n = read(w->result, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return;
  if (n > 0) {
    w->pending.append(buf, static_cast<std::size_t>(n));
    std::int32_t k;
    Outcome o;
    while (decode(&w->pending, &k, &o)) {
      w->job = -1;
      loop->pool.done(k, o);
      give_direct(loop, w);
    }
    return;
  }
  // The worker is gone. Its file fails; another worker takes over the rest
  // of its share.
  close_fd(&w->result);
  close_fd(&w->cmd);
  int status = 0;
  waitpid(w->pid, &status, 0);
  w->pid = -1;
  if (w->job >= 0) {
    Outcome o;
    o.stage = "load";
    o.why = "the engine stopped while reading this file";
    if (WIFSIGNALED(status)) o.why += " (signal " + std::to_string(WTERMSIG(status)) + ")";
    const int k = w->job;
    w->job = -1;
    loop->pool.done(k, o);
  }
  if (loop->next < loop->direct_jobs.size() && spawn_direct(loop, w)) give_direct(loop, w);
}

void finish_item(Loop *loop, int item, const Outcome &o) {
  loop->finished[static_cast<std::size_t>(item)] = true;
  loop->pool.done(loop->gimp_jobs[static_cast<std::size_t>(item)], o);
}

Outcome failure(const std::string &stage, const std::string &why) {
  Outcome o;
  o.stage = stage;
  o.why = why;
  return o;
}

// Whether process group `group` has a member that is not a zombie.
bool group_alive(pid_t group) {
  if (kill(-group, 0) != 0) return false;
  DIR *proc = opendir("/proc");
  if (proc == nullptr) return true;
  bool alive = false;
  while (struct dirent *e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    gchar *stat = nullptr;
    if (!g_file_get_contents((std::string("/proc/") + e->d_name + "/stat").c_str(), &stat, nullptr,
                             nullptr))
      continue;
    // The fields after the command name: state ppid pgrp.
    const char *after = std::strrchr(stat, ')');
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (after != nullptr && std::sscanf(after + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 &&
        pgrp == group && state != 'Z')
      alive = true;
    g_free(stat);
    if (alive) break;
  }
  closedir(proc);
  return alive;
}

// Every process whose command line names `text` (a plug-in of the worker's
// GIMP that left its group) is killed.
void kill_naming(const std::string &text) {
  DIR *proc = opendir("/proc");
  if (proc == nullptr) return;
  while (struct dirent *e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    gchar *line = nullptr;
    gsize size = 0;
    if (!g_file_get_contents((std::string("/proc/") + e->d_name + "/cmdline").c_str(), &line, &size,
                             nullptr))
      continue;
    for (gsize i = 0; i < size; ++i)
      if (line[i] == '\0') line[i] = ' ';
    if (std::string(line, size).find(text) != std::string::npos)
      kill(static_cast<pid_t>(std::atoi(e->d_name)), SIGKILL);
    g_free(line);
  }
  closedir(proc);
}

// Every process of a worker: its GIMP's process group, which the plug-ins
// GIMP starts share, and anything left whose command line names the
// worker's folder. TERM first, for a clean exit, then KILL.
void end_worker(GimpWorker *w) {
  if (w->pid > 0 && kill(-w->pid, SIGTERM) == 0) {
    for (int i = 0; i < 20 && group_alive(w->pid); ++i) usleep(50000);
    kill(-w->pid, SIGKILL);
  }
  kill_naming(w->dir + "/");
  if (w->pid > 0 && !w->reaped) {
    waitpid(w->pid, nullptr, 0);
    w->reaped = true;
  }
  close_fd(&w->out);
}

bool start_gimp(Loop *loop, const std::vector<int> &items);

// Worker `w` is gone, ended by us or stopped by itself, in the middle of
// its list: `stuck` (or none, -1) fails with `o`, and the rest of its items
// go to a fresh GIMP, or with `fresh` false fail as not done.
void retire(Loop *loop, std::size_t wi, int stuck, const Outcome &o, bool fresh) {
  loop->gimp[wi].state = GimpWorker::State::kGone;
  if (stuck >= 0) finish_item(loop, stuck, o);
  std::vector<int> rest;
  for (int i : loop->gimp[wi].queue)
    if (!loop->finished[static_cast<std::size_t>(i)]) rest.push_back(i);
  if (rest.empty()) return;
  if (fresh && start_gimp(loop, rest)) return;
  for (int i : rest)
    finish_item(loop, i, failure("run", "not processed: GIMP stopped before reaching this file"));
}

void timed_out(Loop *loop, std::size_t wi) {
  GimpWorker &w = loop->gimp[wi];
  end_worker(&w);
  if (w.state == GimpWorker::State::kEnded) {
    // Every file is done; GIMP only failed to quit.
    w.state = GimpWorker::State::kGone;
    return;
  }
  int stuck = w.current;
  std::string why = "timed out after " + loop->pool.timeout_text + " s (--timeout): GIMP did not ";
  if (stuck >= 0) {
    why += "finish this file, so it was ended";
  } else {
    for (int i : w.queue)
      if (!loop->finished[static_cast<std::size_t>(i)]) {
        stuck = i;
        break;
      }
    why += "get to this file, so it was ended";
  }
  if (loop->pool.verbose)
    loop->pool.say("GIMP (worker " + std::to_string(w.number + 1) +
                   ") ended after the time-out of " + loop->pool.timeout_text + " s");
  retire(loop, wi, stuck, failure("timeout", why), true);
}

void remember(GimpWorker *w, const std::string &line) {
  w->log.push_back(line);
  if (w->log.size() > 8) w->log.pop_front();
}

// One line of worker `wi`'s output.
void gimp_line(Loop *loop, std::size_t wi, const std::string &line) {
  GimpWorker &w = loop->gimp[wi];
  if (w.state == GimpWorker::State::kGone) return;
  const std::size_t tag = line.find("@@gb ");
  if (tag == std::string::npos) {
    remember(&w, line);
    if (loop->pool.verbose && !line.empty())
      loop->pool.echo("[gimp " + std::to_string(w.number + 1) + "] " + line);
    std::string message;
    if (host_message(line, &message)) w.host += (w.host.empty() ? "" : "; ") + message;
    return;
  }
  // "@@gb KIND INDEX REST"
  std::string rest = line.substr(tag + 5);
  auto word = [&rest]() {
    const std::size_t sp = rest.find(' ');
    std::string first = rest.substr(0, sp);
    rest = sp == std::string::npos ? "" : rest.substr(sp + 1);
    return first;
  };
  const std::string kind = word();
  const std::string index = word();
  w.last = now_us();
  char *end = nullptr;
  const long item = std::strtol(index.c_str(), &end, 10);
  const bool numbered = !index.empty() && *end == '\0' && item >= 0 &&
                        item < static_cast<long>(loop->gimp_jobs.size());
  if (kind == "end") {
    w.state = GimpWorker::State::kEnded;
  } else if (kind == "begin" && numbered) {
    w.current = static_cast<int>(item);
    w.host.clear();
  } else if ((kind == "ok" || kind == "error") && numbered &&
             !loop->finished[static_cast<std::size_t>(item)]) {
    w.current = -1;
    w.moved = true;
    Outcome o;
    if (kind == "ok") {
      o.kind = Outcome::Kind::kOk;
      o.text = rest;
    } else {
      const std::size_t sp = rest.find(' ');
      o.stage = rest.substr(0, sp);
      o.why = plain_reason(sp == std::string::npos ? "" : rest.substr(sp + 1), w.host);
    }
    finish_item(loop, static_cast<int>(item), o);
  }
}

void read_gimp(Loop *loop, std::size_t wi) {
  GimpWorker &w = loop->gimp[wi];
  char buf[8192];
  for (;;) {
    if (w.out < 0) return;
    const ssize_t n = read(w.out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // nothing more for now
    if (n == 0) {
      close_fd(&loop->gimp[wi].out);
      return;
    }
    w.partial.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = loop->gimp[wi].partial.find('\n')) != std::string::npos) {
      const std::string line = loop->gimp[wi].partial.substr(0, nl);
      loop->gimp[wi].partial.erase(0, nl + 1);
      gimp_line(loop, wi, line);
    }
  }
}

// The GIMP of worker `wi` has exited with `status`.
void gimp_exited(Loop *loop, std::size_t wi, int status) {
  read_gimp(loop, wi);
  GimpWorker &w = loop->gimp[wi];
  if (!w.partial.empty()) {
    const std::string line = w.partial;
    w.partial.clear();
    gimp_line(loop, wi, line);
  }
  w.reaped = true;
  close_fd(&w.out);
  if (w.state == GimpWorker::State::kGone) return;
  if (w.state == GimpWorker::State::kEnded) {
    // Whatever it started goes with it.
    end_worker(&w);
    w.state = GimpWorker::State::kGone;
    return;
  }
  end_worker(&w);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::string said = "GIMP (worker " + std::to_string(w.number + 1) +
                     ") stopped early, exit status " + std::to_string(code) + "; its last lines:";
  for (const std::string &l : w.log) said += "\n  " + l;
  loop->pool.say(said);
  // A GIMP that got going and then stopped costs the file it was on; one
  // that never got to a file would only stop again.
  if (w.current >= 0 || w.moved)
    retire(loop, wi, w.current, failure("run", "GIMP stopped while working on this file"), true);
  else
    retire(loop, wi, -1, Outcome(), false);
}

// A fresh worker (a GIMP with a new profile) for `items`, in that order.
bool start_gimp(Loop *loop, const std::vector<int> &items) {
  const Pool &pool = loop->pool;
  GimpWorker w;
  w.number = static_cast<int>(loop->gimp.size());
  w.dir = pool.scratch + "/worker" + std::to_string(w.number);
  w.queue = items;
  if (g_mkdir_with_parents((w.dir + "/tmp").c_str(), 0700) != 0 ||
      !make_profile(pool.gimp, w.dir + "/profile")) {
    loop->why = "cannot make a GIMP profile in " + w.dir;
    return false;
  }
  std::vector<std::string> jobs;
  for (int i : items) jobs.push_back(pool.expression(loop->gimp_jobs[static_cast<std::size_t>(i)]));
  const std::string script = worker_script(pool.gimp, pool.command, items, jobs);
  const std::string script_path = w.dir + "/run.scm";
  if (!g_file_set_contents(script_path.c_str(), script.data(), static_cast<gssize>(script.size()),
                           nullptr)) {
    loop->why = "cannot write the GIMP script in " + w.dir;
    return false;
  }
  const GimpCommand cmd = gimp_command(pool.gimp, w.dir + "/profile", script_path, w.dir);
  std::vector<char *> argv;
  for (const std::string &a : cmd.argv) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    loop->why = std::string("cannot start GIMP: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(p[0]);
    close(p[1]);
    loop->why = std::string("cannot start GIMP: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    setpgid(0, 0);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGPIPE}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    dup2(p[1], 1);
    dup2(p[1], 2);
    for (const std::string &name : cmd.unset_env) unsetenv(name.c_str());
    for (const std::string &kv : cmd.set_env) putenv(const_cast<char *>(kv.c_str()));
    // GIMP's own temporary files go into the worker's folder too.
    setenv("TMPDIR", (w.dir + "/tmp").c_str(), 1);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);
  close(p[1]);
  fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  w.pid = pid;
  w.out = p[0];
  w.last = now_us();
  loop->gimp.push_back(std::move(w));
  return true;
}

void end_everything(Loop *loop) {
  for (DirectWorker &w : loop->direct) {
    close_fd(&w.cmd);
    if (w.pid > 0) kill(w.pid, SIGTERM);
  }
  for (DirectWorker &w : loop->direct) {
    if (w.pid > 0) waitpid(w.pid, nullptr, 0);
    close_fd(&w.result);
  }
  for (GimpWorker &w : loop->gimp)
    if (w.state != GimpWorker::State::kGone || !w.reaped) end_worker(&w);
}

bool busy(const Loop &loop) {
  if (std::any_of(loop.direct.begin(), loop.direct.end(),
                  [](const DirectWorker &w) { return w.result >= 0; }))
    return true;
  return std::any_of(loop.gimp.begin(), loop.gimp.end(),
                     [](const GimpWorker &w) { return w.state != GimpWorker::State::kGone; });
}

// The one loop of both routes: waits for outcomes, worker exits, time-outs
// and signals.
bool run_loop(Loop *loop, std::string *why) {
  const Pool &pool = loop->pool;
  while (busy(*loop) && !g_signal) {
    int wait_ms = -1;
    if (pool.timeout_us > 0) {
      const long long now = now_us();
      bool expired = false;
      long long due = -1;
      for (std::size_t i = 0; i < loop->gimp.size(); ++i) {
        if (loop->gimp[i].state == GimpWorker::State::kGone) continue;
        const long long at = loop->gimp[i].last + pool.timeout_us;
        if (at <= now) {
          timed_out(loop, i);
          expired = true;
          break;
        }
        if (due < 0 || at < due) due = at;
      }
      if (expired) continue;
      if (due >= 0) wait_ms = static_cast<int>((due - now) / 1000 + 1);
    }
    std::vector<pollfd> fds;
    fds.push_back({g_wake[0], POLLIN, 0});
    for (const DirectWorker &w : loop->direct) fds.push_back({w.result, POLLIN, 0});
    for (const GimpWorker &w : loop->gimp)
      fds.push_back({w.state == GimpWorker::State::kGone ? -1 : w.out, POLLIN, 0});
    if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) {
      *why = std::string("cannot wait for the workers: ") + std::strerror(errno);
      end_everything(loop);
      return false;
    }
    if (fds[0].revents & POLLIN) {
      char drain[64];
      while (read(g_wake[0], drain, sizeof drain) > 0) {
      }
    }
    for (std::size_t i = 0; i < loop->direct.size(); ++i)
      if (loop->direct[i].result >= 0 && (fds[1 + i].revents & (POLLIN | POLLHUP | POLLERR)))
        on_direct_readable(loop, &loop->direct[i]);
    const std::size_t base = 1 + loop->direct.size();
    for (std::size_t i = 0; i < loop->gimp.size() && base + i < fds.size(); ++i)
      if (fds[base + i].revents & (POLLIN | POLLHUP | POLLERR)) read_gimp(loop, i);
    // GIMPs that have exited.
    for (std::size_t i = 0; i < loop->gimp.size(); ++i) {
      GimpWorker &w = loop->gimp[i];
      if (w.reaped || w.pid <= 0) continue;
      int status = 0;
      if (waitpid(w.pid, &status, WNOHANG) == w.pid) {
        w.reaped = true;
        gimp_exited(loop, i, status);
      }
    }
    // No direct worker left while jobs remain: they cannot be done.
    if (loop->next < loop->direct_jobs.size() &&
        std::none_of(loop->direct.begin(), loop->direct.end(),
                     [](const DirectWorker &w) { return w.result >= 0; })) {
      for (; loop->next < loop->direct_jobs.size(); ++loop->next)
        pool.done(loop->direct_jobs[loop->next],
                  failure("run", "not processed: the engine could not start a worker"));
    }
  }
  if (g_signal) {
    end_everything(loop);
    *why = "stopped";
    return false;
  }
  return true;
}

}  // namespace

void pool_catch_signals() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  catch_stop_signals(on_signal);
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_NOCLDSTOP | SA_RESTART;
  sigaction(SIGCHLD, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int pool_stopped() { return g_signal; }

bool pool_run_direct(const Pool &pool, const std::vector<int> &jobs, std::string *why) {
  if (jobs.empty()) return !g_signal;
  Loop loop(pool);
  loop.direct_jobs = jobs;
  loop.direct.resize(static_cast<std::size_t>(
      std::min<std::size_t>(static_cast<std::size_t>(std::max(pool.jobs, 1)), jobs.size())));
  for (DirectWorker &w : loop.direct) {
    if (!spawn_direct(&loop, &w)) {
      *why = std::string("cannot start a worker: ") + std::strerror(errno);
      end_everything(&loop);
      return false;
    }
  }
  for (DirectWorker &w : loop.direct) give_direct(&loop, &w);
  return run_loop(&loop, why);
}

bool pool_run_gimp(const Pool &pool, const std::vector<int> &jobs, std::string *why) {
  if (jobs.empty()) return !g_signal;
  Loop loop(pool);
  loop.gimp_jobs = jobs;
  loop.finished.assign(jobs.size(), false);
  const int total = static_cast<int>(jobs.size());
  const int workers = std::min(std::max(pool.jobs, 1), total);
  for (int w = 0; w < workers; ++w) {
    std::vector<int> items;
    for (int i = w; i < total; i += workers) items.push_back(i);
    if (!start_gimp(&loop, items)) {
      *why = loop.why;
      end_everything(&loop);
      return false;
    }
  }
  if (!run_loop(&loop, why)) return false;
  // Nothing should be left over; should it be, it is not done.
  for (int i = 0; i < total; ++i)
    if (!loop.finished[static_cast<std::size_t>(i)])
      finish_item(&loop, i,
                  failure("run", "not processed: GIMP stopped before reaching this file"));
  return true;
}
