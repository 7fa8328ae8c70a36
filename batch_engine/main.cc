// SPDX-License-Identifier: GPL-3.0-or-later
// vex-engine: the compiled half of the batch front-ends' direct route
// (bin/blenvex-files, bin/metrivex-area). It runs blenvex's and metrivex's
// own cores on images read and written with libvips, without GIMP.
//
//   vex-engine smooth [--jobs N] [--tile]                 < IN\0OUT\0 ...
//   vex-engine area --colour RRGGBB [--colour RRGGBB]... --scale N [--dpi N]
//                   [--tolerance T] [--min-region N] [--unit U]
//                   [--table text|csv|regions --rows DIR] [--jobs N] < IN\0NAME\0 ...
//   vex-engine unit --scale N [--unit U]
//                                prints the unit the areas are given in, as
//                                the lines and tables name it (m^2, ha, ...)
//   vex-engine prepare DIR       makes the output folder DIR if missing,
//                                checks that it can be written into, and
//                                removes stale temporary files of ours in it
//   vex-engine place SRC DEST    copies SRC (a result GIMP saved) to DEST,
//                                whole or not at all
//   vex-engine --version         the project's version
// prepare and place print the system's reason on standard output and exit
// 1 when they fail.
//
// The front-end has already checked the options, the names and that no
// output lands on an input; it hands over the list of jobs on standard input,
// NUL-separated, and reads one line per job on standard output, in the order
// the jobs finish. Lines name a job only by its index (from 0), so nothing a
// file name holds can confuse the reader:
//   ok K              smoothed and written       (smooth)
//   ok K AREA...      the area "area" returns, one per --colour (area,
//                     --table text); with --unit, the area in that unit
//                     with four decimals
//   ok K              the file's CSV rows are in DIR/K (area, --table csv
//                     or regions; NAME is the file's name in them)
//   error K STAGE WHY the job failed: STAGE is load, refuse (samples the
//                     engine does not work on), write (the output could not
//                     be written; WHY is the system's reason), save, or
//                     resolution (no --dpi, and the file stores no resolution)
//   gimp K WHY        a file for the GIMP route (XCF, ...): nothing was done
//
// Work is spread over processes, not threads: one worker process per file
// being done, each with its own libvips state (its error buffer then speaks
// of its one file), forked from this process after libvips has started but
// before it has run anything. With fewer
// files than jobs, each worker gets several libvips threads (up to 4), so
// one large file is computed in strips side by side. A worker that dies takes only its
// file with it: that file fails and a new worker carries on.
//
// Exit status: 0 after every job was answered (whatever the answers), 2 on a
// bad command line, 130/143 when interrupted; a temporary output being
// written at that moment is removed.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "area_measure/core/area_core.h"
#include "area_measure/core/colour_rule.h"
#include "batch_engine/image_io.h"
#include "batch_engine/measure.h"
#include "batch_engine/output_file.h"
#include "batch_engine/resolution.h"

namespace {

constexpr int kMaxThreadsPerFile = 4;

struct Options {
  bool smooth = false;
  Edges edges;  // smooth --tile: wrapped round on both axes
  bool unit_only = false;  // the mode `unit`
  int jobs = 1;
  int dpi = 0, scale = 0;  // dpi 0: each file's stored resolution
  std::vector<Rgb> colours;
  MeasureRule rule;                     // --tolerance, --min-region
  AreaUnit unit = AreaUnit::ByScale;    // --unit
  std::string table = "text";  // text, csv or regions
  std::string rows_dir;        // where csv and regions rows go
};

// --- one job, inside a worker ------------------------------------------------

// The answer line for a job: "error"/"gimp" reasons made one short line.
std::string one_line(std::string text) {
  for (char &c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (text.size() > 1000) text.resize(1000);
  return text;
}

// metrivex-area's job on an opened file; `name` is the file as the user
// gave it.
std::string measure_job(const Options &opt, const std::string &id, const Opened &image,
                        const std::string &path, const std::string &name) {
  std::string why;
  if (image.type != ChannelType::kU8 && image.type != ChannelType::kU16)
    return "error " + id + " refuse samples of more than 16 bits";
  Resolution dpi{static_cast<double>(opt.dpi), static_cast<double>(opt.dpi)};
  if (opt.dpi == 0) {
    StoredResolution stored;
    if (!read_stored_resolution(path, &stored, &why)) return "error " + id + " resolution " + one_line(why);
    dpi = {snap_resolution(stored.dpi_x), snap_resolution(stored.dpi_y)};
  }
  const bool regions = opt.table == "regions";
  std::vector<ColourMeasure> measures;
  if (!measure_colours(image, opt.colours, regions, opt.rule, &measures, &why))
    return "error " + id + " load " + one_line(why);
  if (opt.table == "text") {
    std::string line = "ok " + id;
    for (const ColourMeasure &m : measures) {
      const double area = area_in_unit(dpi.x, dpi.y, opt.scale, m.pixels, opt.unit);
      line += " " + (opt.unit == AreaUnit::ByScale ? std::to_string(area_result(area))
                                                   : format_area(area, opt.unit));
    }
    return line;
  }
  const std::string rows =
      csv_rows(name, opt.colours, measures, dpi, opt.scale, regions, opt.unit);
  const std::string file = opt.rows_dir + "/" + id;
  std::FILE *f = std::fopen(file.c_str(), "w");
  bool written = f != nullptr && std::fwrite(rows.data(), 1, rows.size(), f) == rows.size();
  if (f != nullptr) written = std::fclose(f) == 0 && written;
  if (!written) return "error " + id + " save cannot write the rows to " + file + ": " + std::strerror(errno);
  return "ok " + id;
}

std::string do_job(const Options &opt, int k, const std::string &in, const std::string &out) {
  const std::string id = std::to_string(k);
  Opened image = open_file(in);
  switch (image.verdict) {
    case Verdict::kFailed:
      return "error " + id + " load " + one_line(image.reason);
    case Verdict::kGimp:
      return "gimp " + id + " " + one_line(image.reason);
    case Verdict::kRefused:
      return "error " + id + " refuse " + one_line(image.reason);
    case Verdict::kDirect:
      break;
  }
  std::string stage, why;
  if (opt.smooth) {
    if (!can_write(out, &why)) return "gimp " + id + " " + one_line(why);
    if (!smooth_to_file(image, out, opt.edges, &stage, &why))
      return "error " + id + " " + stage + " " + one_line(why);
    return "ok " + id;
  }
  return measure_job(opt, id, image, in, out);
}

// --- the worker processes ----------------------------------------------------

// Installs `handler` for the signals that end a run, except those ignored
// when the engine started (a background job's SIGINT, nohup's SIGHUP),
// which stay ignored as they are for the front-end itself.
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

bool write_all(int fd, const std::string &s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A worker: takes job indices (4 bytes each) from `cmd`, answers each with
// one line on `result`, until `cmd` closes.
[[noreturn]] void worker_main(const Options &opt, const std::vector<std::string> &in,
                              const std::vector<std::string> &out, int cmd, int result) {
  catch_stop_signals(remove_temp_and_die);
  signal(SIGPIPE, SIG_IGN);
  // Ends with the engine, however that ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) _exit(1);
  for (;;) {
    std::int32_t k;
    ssize_t n;
    do n = read(cmd, &k, sizeof k);
    while (n < 0 && errno == EINTR);
    if (n != sizeof k) break;
    const std::string line =
        do_job(opt, k, in[static_cast<std::size_t>(k)], out[static_cast<std::size_t>(k)]) +
        "\n";
    if (!write_all(result, line)) break;
  }
  vips_shutdown();
  _exit(0);
}

struct Worker {
  pid_t pid = -1;
  int cmd = -1;      // job indices to the worker
  int result = -1;   // answer lines from it
  int job = -1;      // the job it is on, or -1
  std::string pending;  // part of a line read so far
};

int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_signal = 0;

void on_signal(int sig) {
  g_signal = sig;
  const char c = 's';
  if (write(g_wake[1], &c, 1) < 0) {
  }
}

bool spawn(Worker *w, const Options &opt, const std::vector<std::string> &in,
           const std::vector<std::string> &out, const std::vector<Worker> &all) {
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
    for (const Worker &o : all) {
      if (o.cmd >= 0) close(o.cmd);
      if (o.result >= 0) close(o.result);
    }
    worker_main(opt, in, out, c[0], r[1]);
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

// --- the command line --------------------------------------------------------

[[noreturn]] void usage_error(const char *what) {
  std::fprintf(stderr, "vex-engine: %s\n", what);
  std::fprintf(stderr,
               "usage: vex-engine smooth [--jobs N] [--tile] < IN\\0OUT\\0...\n"
               "       vex-engine area --colour RRGGBB... --scale N [--dpi N]\n"
               "                       [--tolerance T] [--min-region N] [--unit U]\n"
               "                       [--table text|csv|regions --rows DIR] [--jobs N] < IN\\0NAME\\0...\n"
               "       vex-engine unit --scale N [--unit U]\n");
  std::exit(2);
}

int parse_count(const char *text, const char *what) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < 1 || v > 2147483647L) usage_error(what);
  return static_cast<int>(v);
}

Options parse(int argc, char **argv) {
  Options o;
  if (argc < 2) usage_error("no mode given");
  const std::string mode = argv[1];
  if (mode == "smooth")
    o.smooth = true;
  else if (mode == "unit")
    o.unit_only = true;
  else if (mode != "area")
    usage_error("the mode is smooth, area or unit");
  bool colour = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tile" && o.smooth) {
      o.edges = Edges{EdgeMode::kWrap, EdgeMode::kWrap};
      continue;
    }
    if (i + 1 >= argc) usage_error("an option lacks its value");
    const char *v = argv[++i];
    if (a == "--jobs") {
      o.jobs = parse_count(v, "--jobs needs a whole number, 1 or more");
    } else if (a == "--dpi" && !o.smooth) {
      o.dpi = parse_count(v, "--dpi needs a whole number, 1 or more");
    } else if (a == "--scale" && !o.smooth) {
      o.scale = parse_count(v, "--scale needs a whole number, 1 or more");
    } else if (a == "--colour" && !o.smooth) {
      unsigned r, g, b;
      char extra;
      if (std::strlen(v) != 6 || std::sscanf(v, "%2x%2x%2x%c", &r, &g, &b, &extra) != 3)
        usage_error("--colour needs six hex digits");
      o.colours.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b)});
      colour = true;
    } else if (a == "--tolerance" && !o.smooth && !o.unit_only) {
      char *end = nullptr;
      errno = 0;
      const double t = std::strtod(v, &end);
      if (errno || end == v || *end || !(t >= 0) || !std::isfinite(t))
        usage_error("--tolerance needs a number, 0 or more");
      o.rule.tolerance = t;
    } else if (a == "--min-region" && !o.smooth && !o.unit_only) {
      o.rule.min_region = parse_count(v, "--min-region needs a whole number, 1 or more");
    } else if (a == "--unit" && !o.smooth) {
      if (!parse_area_unit(v, &o.unit)) usage_error("--unit is mm2, m2, ha, km2 or acre");
    } else if (a == "--table" && !o.smooth) {
      o.table = v;
      if (o.table != "text" && o.table != "csv" && o.table != "regions")
        usage_error("--table is text, csv or regions");
    } else if (a == "--rows" && !o.smooth) {
      o.rows_dir = v;
    } else {
      usage_error("unknown option");
    }
  }
  if (o.unit_only) {
    if (o.scale == 0) usage_error("unit needs --scale");
    return o;
  }
  if (!o.smooth && (!colour || o.scale == 0))
    usage_error("area needs --colour and --scale");
  if (o.rule.tolerance > 0 && o.colours.size() > static_cast<std::size_t>(kRuleMaxColours))
    usage_error("--tolerance takes at most 254 colours");
  if (!o.smooth && o.table != "text" && o.rows_dir.empty())
    usage_error("--table csv and regions need --rows");
  return o;
}

// The NUL-separated fields on standard input.
std::vector<std::string> read_fields() {
  std::string all;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      fields.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < all.size()) fields.push_back(all.substr(start));
  return fields;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", VEX_VERSION);
    return 0;
  }
  if ((argc == 3 && std::strcmp(argv[1], "prepare") == 0) ||
      (argc == 4 && std::strcmp(argv[1], "place") == 0)) {
    catch_stop_signals(remove_temp_and_die);
    std::string why;
    const bool ok = argc == 3 ? output_prepare_folder(argv[2], &why)
                              : output_copy(argv[2], argv[3], &why);
    if (ok) return 0;
    std::printf("%s\n", one_line(why).c_str());
    return 1;
  }
  const Options opt = parse(argc, argv);
  if (opt.unit_only) {
    std::printf("%s\n", area_unit_label(opt.unit, opt.scale).c_str());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  const std::vector<std::string> fields = read_fields();
  // Pairs: input and output (smooth), input and the name to print (area).
  std::vector<std::string> in, out;
  if (fields.size() % 2) usage_error("the jobs come as pairs of names");
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    in.push_back(fields[i]);
    out.push_back(fields[i + 1]);
  }
  const int total = static_cast<int>(in.size());
  if (total == 0) return 0;
  const int nworkers = std::min(opt.jobs, total);
  // libvips threads per worker. PNG decodes and encodes one row after
  // another, so beyond a few threads one file gets no faster, only larger in
  // memory (an 8192x8192 RGBA PNG: 52 MiB with 4, 101 MiB with 8).
  const int threads = std::clamp(opt.jobs / nworkers, 1, kMaxThreadsPerFile);

  // libvips starts once, here, and the workers inherit it: starting it
  // loads its modules (40 to 50 ms), and it starts no thread of its own
  // before a first image is processed, so forking after it is safe. This
  // process never processes an image.
  if (!engine_init(argv[0], threads)) {
    std::fprintf(stderr, "vex-engine: libvips failed to start\n");
    return 3;
  }
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return 3;
  catch_stop_signals(on_signal);
  signal(SIGPIPE, SIG_IGN);

  std::vector<Worker> workers(static_cast<std::size_t>(nworkers));
  for (Worker &w : workers)
    if (!spawn(&w, opt, in, out, workers)) {
      std::perror("vex-engine: cannot start a worker");
      return 3;
    }

  int next = 0, answered = 0;
  bool output_gone = false;
  auto answer = [&](const std::string &line) {
    ++answered;
    if (!output_gone && !write_all(1, line)) output_gone = true;
  };
  auto give = [&](Worker &w) {
    if (next >= total || w.cmd < 0) return;
    const std::int32_t k = next++;
    w.job = k;
    if (!write_all(w.cmd, std::string(reinterpret_cast<const char *>(&k), sizeof k))) {
      // Its death is noticed on its result pipe.
    }
  };
  for (Worker &w : workers) give(w);

  while (answered < total && !g_signal && !output_gone) {
    std::vector<pollfd> fds;
    fds.push_back({g_wake[0], POLLIN, 0});
    for (const Worker &w : workers) fds.push_back({w.result, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < workers.size(); ++i) {
      Worker &w = workers[i];
      if (w.result < 0 || !(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(w.result, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        w.pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = w.pending.find('\n')) != std::string::npos) {
          answer(w.pending.substr(0, nl + 1));
          w.pending.erase(0, nl + 1);
          w.job = -1;
          give(w);
        }
        continue;
      }
      // The worker is gone. Its file fails; another worker takes over the
      // rest of its share.
      close(w.result);
      close(w.cmd);
      w.result = w.cmd = -1;
      int status = 0;
      waitpid(w.pid, &status, 0);
      w.pid = -1;
      if (w.job >= 0) {
        std::string why = "the engine stopped while reading this file";
        if (WIFSIGNALED(status)) why += " (signal " + std::to_string(WTERMSIG(status)) + ")";
        answer("error " + std::to_string(w.job) + " load " + why + "\n");
        w.job = -1;
      }
      if (next < total && !spawn(&w, opt, in, out, workers)) break;
      give(w);
    }
    // No worker left while jobs remain: they cannot be done.
    if (std::none_of(workers.begin(), workers.end(), [](const Worker &w) { return w.result >= 0; }))
      break;
  }

  for (Worker &w : workers) {
    if (w.cmd >= 0) close(w.cmd);
    if (g_signal && w.pid > 0) kill(w.pid, SIGTERM);
  }
  for (Worker &w : workers) {
    if (w.pid > 0) waitpid(w.pid, nullptr, 0);
    if (w.result >= 0) close(w.result);
  }
  if (g_signal) {
    signal(g_signal, SIG_DFL);
    raise(g_signal);
  }
  return 0;
}
