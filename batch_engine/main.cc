// SPDX-License-Identifier: GPL-3.0-or-later
// metrivex-area and blenvex-files: one program under two names (the name
// it is installed under says which command it is). Each reads its options,
// checks every file, and runs the files through the pool (pool.h): by
// default on the direct route, metrivex's and blenvex's own cores on images
// read and written with libvips, and through the plug-ins in gimp-console
// for files libvips cannot read (XCF) or with --engine gimp. Results are
// printed in the order the files were given, progress "k/N name" and
// messages go to stderr, from here.
//
// Run from the source tree, bin/NAME starts it with VEX_COMMAND (the
// command), VEX_NAME (the name it was called by) and VEX_TREE (the tree,
// whose build holds the plug-ins) set.
#include <errno.h>
#include <getopt.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glib.h>

#include "area_measure/core/area_core.h"
#include "area_measure/core/colour_rule.h"
#include "batch_engine/gimp_host.h"
#include "batch_engine/image_io.h"
#include "batch_engine/measure.h"
#include "batch_engine/output_file.h"
#include "batch_engine/pool.h"
#include "batch_engine/resolution.h"
#include "batch_engine/usage.h"

namespace {

constexpr int kMaxThreadsPerFile = 4;
constexpr const char *kDefaultTimeout = "300";

// --- messages and output ---------------------------------------------------

struct Say {
  std::string prog;
  bool progress = true;  // -q turns it off
  bool verbose = false;
  bool tty = false;
  bool open = false;  // a progress line is on the terminal without its newline
  std::string stdout_error;
} g_say;

// A name as it may be shown on one line: control characters become "?".
std::string show(const std::string &name) {
  std::string s = name;
  for (char &c : s)
    if ((c >= 0 && c < 0x20) || c == 0x7f) c = '?';
  return s;
}

void close_progress() {
  if (g_say.open) {
    std::fputs("\r\033[K", stderr);
    g_say.open = false;
  }
}

void msg(const std::string &text) {
  close_progress();
  std::fprintf(stderr, "%s: %s\n", g_say.prog.c_str(), text.c_str());
}

[[noreturn]] void usage_error(const std::string &text) {
  msg(text);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", g_say.prog.c_str());
  std::exit(2);
}

[[noreturn]] void fatal(const std::string &text) {
  msg(text);
  std::exit(2);
}

// The finder's lines: its own reasons under the command's name, the
// folders it lists as they are.
[[noreturn]] void fatal_lines(const std::string &lines) {
  std::size_t start = 0;
  for (std::size_t nl; start < lines.size(); start = nl + 1) {
    nl = lines.find('\n', start);
    if (nl == std::string::npos) nl = lines.size();
    const std::string line = lines.substr(start, nl - start);
    if (line.rfind("  ", 0) == 0)
      std::fprintf(stderr, "%s\n", line.c_str());
    else
      msg(line);
  }
  std::exit(2);
}

// `text` on standard output. When that cannot be written (a full disk, a
// closed pipe), stderr says so once, with the system's reason; the run then
// fails.
void print(const std::string &text) {
  if (!g_say.stdout_error.empty()) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(1, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      g_say.stdout_error = n < 0 ? std::strerror(errno) : "write error";
      msg("cannot write standard output: " + g_say.stdout_error);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// --- the run's state ---------------------------------------------------------

struct Run {
  long long t0 = g_get_monotonic_time();
  int failed = 0, done = 0;
  int total = 0, finished = 0;     // jobs, and how many are over (for progress)
  std::vector<std::string> names;  // each job's file, as given
  std::vector<std::string> out;    // each job's output, once known
  std::vector<bool> over;
  std::size_t next_out = 0;
  std::string scratch;
} g_run;

void file_error(const std::string &name, const std::string &why) {
  msg(show(name) + ": " + why);
  ++g_run.failed;
}

// Job `k` is over: shown as progress, and the outputs that are now due, in
// the order the files were given, printed.
void job_over(int k) {
  g_run.over[static_cast<std::size_t>(k)] = true;
  ++g_run.finished;
  if (g_say.progress && g_run.total > 1) {
    close_progress();
    std::fprintf(stderr, g_say.tty ? "\r\033[K%d/%d %s" : "%d/%d %s\n", g_run.finished, g_run.total,
                 show(g_run.names[static_cast<std::size_t>(k)]).c_str());
    g_say.open = g_say.tty;
  }
  std::string due;
  while (g_run.next_out < g_run.over.size() && g_run.over[g_run.next_out])
    due += g_run.out[g_run.next_out++];
  if (!due.empty()) {
    close_progress();
    print(due);
  }
}

void remove_tree(const std::string &path) {
  GDir *dir = g_dir_open(path.c_str(), 0, nullptr);
  if (dir != nullptr) {
    while (const gchar *name = g_dir_read_name(dir)) {
      const std::string child = path + "/" + name;
      struct stat st;
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        remove_tree(child);
      else
        unlink(child.c_str());
    }
    g_dir_close(dir);
  }
  rmdir(path.c_str());
}

void end_run() {
  if (!g_run.scratch.empty()) remove_tree(g_run.scratch);
  g_run.scratch.clear();
  close_progress();
}

// After a signal: everything is ended and cleaned up, then the command ends
// by the same signal.
void stop_if_signalled() {
  const int sig = pool_stopped();
  if (sig == 0) return;
  end_run();
  signal(sig, SIG_DFL);
  raise(sig);
  std::exit(128 + sig);
}

// The scratch folder of the GIMP route: profiles, scripts, GIMP's outputs.
const std::string &scratch() {
  if (!g_run.scratch.empty()) return g_run.scratch;
  const char *env = std::getenv("TMPDIR");
  std::string base = env != nullptr && *env != '\0' ? env : "/tmp";
  // Script-Fu is handed paths inside this folder; keep them plain.
  if (!g_utf8_validate(base.data(), static_cast<gssize>(base.size()), nullptr)) base = "/tmp";
  std::string tmpl = base + "/" + g_say.prog + ".XXXXXX";
  if (mkdtemp(&tmpl[0]) == nullptr) fatal("cannot make a scratch folder in " + base);
  g_run.scratch = tmpl;
  return g_run.scratch;
}

// The closing lines on stderr: how many files failed, and "PROG: D done, F
// failed, T s". -q leaves them out, as it does progress.
int finish(int given) {
  if (g_say.progress) {
    if (g_run.failed > 0)
      msg(std::to_string(g_run.failed) + " of " + std::to_string(given) + " files failed");
    const long long us = g_get_monotonic_time() - g_run.t0 + 5000;
    char t[64];
    std::snprintf(t, sizeof t, "%lld.%02lld s", us / 1000000, us % 1000000 / 10000);
    msg(std::to_string(g_run.done) + " done, " + std::to_string(g_run.failed) + " failed, " + t);
  }
  end_run();
  return g_run.failed == 0 && g_say.stdout_error.empty() ? 0 : 1;
}

// --- options -------------------------------------------------------------

// A whole number from 1 to 2147483647 (what a GIMP INT32 argument holds),
// in plain decimal digits, or 0.
int count_value(const std::string &text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const std::size_t first = text.find_first_not_of('0');
  if (first == std::string::npos || text.size() - first > 10) return 0;
  const long long v = std::stoll(text.substr(first));
  return v <= INT_MAX ? static_cast<int>(v) : 0;
}

struct Common {
  int jobs = 0;
  std::string jobs_text;  // -j as given
  bool jobs_given = false;
  std::string engine;
  std::string plugins;
  long long timeout_us = 300LL * 1000000;
  std::string timeout_text = kDefaultTimeout;
  std::vector<std::string> files;
};

void set_timeout(Common *c, const std::string &v) {
  // Seconds, whole or with up to six decimals; 0 is no limit.
  const std::size_t dot = v.find('.');
  const std::string whole = v.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : v.substr(dot + 1);
  const bool digits = whole.find_first_not_of("0123456789") == std::string::npos &&
                      frac.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || whole.empty() || whole.size() > 9 || (dot != std::string::npos && frac.empty()) ||
      frac.size() > 6)
    usage_error("--timeout needs a number of seconds (0 for no limit), not '" + v + "'");
  c->timeout_us =
      std::stoll(whole) * 1000000 + (frac.empty() ? 0 : std::stoll((frac + "00000").substr(0, 6)));
  c->timeout_text = v;
}

int default_jobs() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

enum Opt {
  kEngine = 1000,
  kPlugins,
  kTimeout,
  kVersion,
  kScale,
  kColour,
  kDpi,
  kCsv,
  kRegions,
  kTolerance,
  kMinRegion,
  kUnit,
  kTile
};

// Reads the command line with `own` (the command's options) and the common
// ones; `own_arg` takes the command's own options.
template <typename OwnArg>
void parse(int argc, char **argv, const char *shorts, std::vector<option> longs, Common *c,
           const std::string &help, OwnArg own_arg) {
  for (const option &o : std::vector<option>{{"jobs", required_argument, nullptr, 'j'},
                                             {"engine", required_argument, nullptr, kEngine},
                                             {"plugins", required_argument, nullptr, kPlugins},
                                             {"timeout", required_argument, nullptr, kTimeout},
                                             {"quiet", no_argument, nullptr, 'q'},
                                             {"verbose", no_argument, nullptr, 'v'},
                                             {"help", no_argument, nullptr, 'h'},
                                             {"version", no_argument, nullptr, kVersion}})
    longs.push_back(o);
  longs.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;
  int opt;
  while ((opt = getopt_long(argc, argv, shorts, longs.data(), nullptr)) != -1) {
    switch (opt) {
      case 'h':
        std::fputs(help.c_str(), stdout);
        std::exit(0);
      case kVersion:
        std::printf("%s (metrivex-blenvex) %s\n", g_say.prog.c_str(), VEX_VERSION);
        std::puts(
            "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.");
        std::exit(0);
      case 'j':
        c->jobs_text = optarg;
        c->jobs_given = true;
        break;
      case kEngine:
        c->engine = optarg;
        break;
      case kPlugins:
        c->plugins = optarg;
        break;
      case kTimeout:
        set_timeout(c, optarg);
        break;
      case 'q':
        g_say.progress = false;
        break;
      case 'v':
        g_say.verbose = true;
        break;
      case ':': {
        const std::string given = argv[optind - 1];
        usage_error("option '" + given.substr(0, given.find('=')) + "' needs a value");
      }
      case '?': {
        const bool short_option =
            optopt > 0 && optopt < 128 && g_ascii_isalnum(static_cast<char>(optopt));
        const std::string given = short_option ? std::string("-") + static_cast<char>(optopt)
                                               : std::string(argv[optind - 1]);
        usage_error("unknown option '" + given + "'");
      }
      default:
        own_arg(opt, optarg != nullptr ? std::string(optarg) : std::string());
    }
  }
  for (int i = optind; i < argc; ++i) c->files.push_back(argv[i]);
  c->jobs = c->jobs_given ? count_value(c->jobs_text) : default_jobs();
}

// Checks common to both commands, once the command's own are done.
void check_common(Common *c) {
  if (c->files.empty()) usage_error("no input files");
}

void check_jobs(const Common &c) {
  if (c.jobs == 0)
    usage_error("-j needs a whole number of GIMP processes, 1 or more, not '" + c.jobs_text + "'");
}

// The route chosen with --engine or $VEX_ENGINE: direct (the default) or
// gimp.
bool gimp_route(const Common &c) {
  std::string e = c.engine;
  if (e.empty()) {
    const char *env = std::getenv("VEX_ENGINE");
    e = env != nullptr && *env != '\0' ? env : "direct";
  }
  if (e != "direct" && e != "gimp") usage_error("--engine is 'direct' or 'gimp', not '" + e + "'");
  return e == "gimp";
}

// What is wrong with the input `f`, or "" for a regular file that can be
// read. Anything else (a fifo, a device) could keep GIMP waiting.
std::string input_problem(const std::string &f) {
  struct stat st;
  if (f.empty()) return "empty file name";
  if (stat(f.c_str(), &st) != 0) {
    struct stat link;
    return lstat(f.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? "broken symbolic link"
                                                                 : "no such file";
  }
  if (S_ISDIR(st.st_mode)) return "is a folder, not an image file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (access(f.c_str(), R_OK) != 0) return "cannot be read (permission denied)";
  return "";
}

// A number as --tolerance takes it: digits with a decimal point or not, in
// plain decimal.
bool plain_decimal(const std::string &text) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  const bool digits = whole.find_first_not_of("0123456789") == std::string::npos &&
                      frac.find_first_not_of("0123456789") == std::string::npos;
  return digits && (!whole.empty() || !frac.empty());
}

std::string absolute(const std::string &path) {
  if (!path.empty() && path[0] == '/') return path;
  gchar *cwd = g_get_current_dir();
  std::string s = std::string(cwd) + "/" + path;
  g_free(cwd);
  return s;
}

// Where the command's shared files are: the source tree's bin/lib, else
// beside the installed command in ../libexec/metrivex-blenvex.
std::string g_tree;
std::string lib_dir() {
  if (!g_tree.empty()) return g_tree + "/bin/lib";
  gchar *exe = g_file_read_link("/proc/self/exe", nullptr);
  std::string dir = exe != nullptr ? exe : "";
  g_free(exe);
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/../libexec/metrivex-blenvex";
}

// The GIMP route's GIMP and plug-in; with `quiet`, only whether they are
// there.
bool find_gimp(Pool *pool, const std::string &plugin, const Common &c, bool quiet) {
  std::string why;
  if (!find_gimp_host(lib_dir(), plugin, c.plugins, g_tree, &pool->gimp, &why)) {
    if (quiet) return false;
    fatal_lines(why);
  }
  if (g_say.verbose && !quiet)
    msg("using the plug-in " + pool->gimp.plugin + " with " + pool->gimp.console + " (GIMP " +
        gimp_version_name(pool->gimp) + ")");
  return true;
}

void init_pool(Pool *pool, const Common &c, const char *command) {
  pool->jobs = c.jobs;
  pool->verbose = g_say.verbose;
  pool->prog = g_say.prog;
  pool->command = command;
  pool->timeout_us = c.timeout_us;
  pool->timeout_text = c.timeout_text;
  pool->say = [](const std::string &s) { msg(s); };
  pool->echo = [](const std::string &s) {
    close_progress();
    std::fprintf(stderr, "%s\n", s.c_str());
  };
}

// libvips for the direct route: started once, here, before the workers are
// forked; each gets several libvips threads (up to 4) when there are fewer
// files than jobs, so that one large file is computed in strips side by
// side.
void start_direct(const char *argv0, int jobs, int files) {
  const int workers = std::max(1, std::min(jobs, files));
  const int threads = std::clamp(jobs / workers, 1, kMaxThreadsPerFile);
  if (!engine_init(argv0, threads)) fatal("libvips failed to start");
  if (g_say.verbose)
    msg("using the direct engine (libvips " + std::string(vips_version_string()) + ")");
}

// The run's jobs, 0 .. n-1, each with its output to come. An outcome that
// leaves a job to the GIMP route is kept in `gimp_why` (the reason, by
// job); every other goes to `finish`.
std::vector<int> start_jobs(std::size_t n, Pool *pool, std::map<int, std::string> *gimp_why,
                            std::function<void(int, const Outcome &)> finish) {
  g_run.total = static_cast<int>(n);
  g_run.out.assign(n, "");
  g_run.over.assign(n, false);
  pool->done = [gimp_why, finish](int k, const Outcome &o) {
    if (o.kind == Outcome::Kind::kGimp)
      (*gimp_why)[k] = o.why;
    else
      finish(k, o);
  };
  std::vector<int> all;
  for (int k = 0; k < g_run.total; ++k) all.push_back(k);
  return all;
}

void run_direct(const Pool &pool, const std::vector<int> &jobs) {
  std::string why;
  if (!pool_run_direct(pool, jobs, &why)) {
    stop_if_signalled();
    msg("the direct engine stopped early: " + why);
  }
  stop_if_signalled();
}

void run_gimp(const Pool &pool, const std::vector<int> &jobs) {
  std::string why;
  if (!pool_run_gimp(pool, jobs, &why)) {
    stop_if_signalled();
    end_run();
    fatal(why);
  }
  stop_if_signalled();
}

std::string one_line(std::string text) {
  for (char &c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (text.size() > 1000) text.resize(1000);
  return text;
}

// An opened file's outcome when it is not for the direct route.
bool not_direct(const Opened &image, Outcome *o) {
  switch (image.verdict) {
    case Verdict::kFailed:
      o->stage = "load";
      break;
    case Verdict::kGimp:
      o->kind = Outcome::Kind::kGimp;
      break;
    case Verdict::kRefused:
      o->stage = "refuse";
      break;
    case Verdict::kDirect:
      return false;
  }
  o->why = one_line(image.reason);
  return true;
}

// What a file's failure at a stage both commands have means: `verb`, what
// the command does to a file (measure, smooth). The stages of time-outs
// and stopped GIMPs carry their whole reason.
std::string stage_reason(const std::string &stage, const std::string &why,
                         const std::string &verb) {
  if (stage == "load") return "cannot open it as an image: " + why;
  if (stage == "refuse")
    return why + ", which the direct engine does not " + verb + "; --engine gimp " + verb +
           "s it at 8 bits per channel";
  if (stage == "prepare") return "cannot merge its layers: " + why;
  return why;
}

// --- metrivex-area -----------------------------------------------------------

struct Area {
  int dpi = 0, scale = 0;  // dpi 0: each file's stored resolution
  std::vector<Rgb> colours;
  std::vector<std::string> hexes;
  MeasureRule rule;                         // --tolerance, --min-region
  AreaUnit area_unit = AreaUnit::kByScale;  // --unit
  std::string table = "text";               // text, csv or regions
  std::string unit;                         // as the lines name it
};

// The text lines of one file: "NAME: AREA UNIT", or with several colours
// "NAME #rrggbb: AREA UNIT" per colour.
std::string area_lines(const Area &a, const std::string &name,
                       const std::vector<std::string> &areas) {
  std::string lines;
  for (std::size_t i = 0; i < areas.size(); ++i)
    lines += show(name) + (a.hexes.size() == 1 ? "" : " #" + a.hexes[i]) + ": " + areas[i] + " " +
             a.unit + "\n";
  return lines;
}

Outcome measure_file(const Area &a, const std::string &path, const std::string &name) {
  Outcome o;
  const Opened image = open_file(path);
  if (not_direct(image, &o)) return o;
  if (image.type != ChannelType::kU8 && image.type != ChannelType::kU16) {
    o.stage = "refuse";
    o.why = "samples of more than 16 bits";
    return o;
  }
  std::string why;
  Resolution dpi{static_cast<double>(a.dpi), static_cast<double>(a.dpi)};
  if (a.dpi == 0) {
    StoredResolution stored;
    if (!read_stored_resolution(path, &stored, &why)) {
      o.stage = "resolution";
      o.why = one_line(why);
      return o;
    }
    dpi = {snap_resolution(stored.dpi_x), snap_resolution(stored.dpi_y)};
  }
  std::vector<ColourMeasure> measures;
  if (!measure_colours(image, a.colours, a.table == "regions", a.rule, &measures, &why)) {
    o.stage = "load";
    o.why = one_line(why);
    return o;
  }
  o.kind = Outcome::Kind::kOk;
  if (a.table == "text") {
    std::vector<std::string> areas;
    for (const ColourMeasure &m : measures) {
      const double area = area_in_unit(dpi.x, dpi.y, a.scale, m.pixels, a.area_unit);
      areas.push_back(a.area_unit == AreaUnit::kByScale ? std::to_string(area_result(area))
                                                        : format_area(area, a.area_unit));
    }
    o.text = area_lines(a, name, areas);
  } else {
    o.text = csv_rows(name, a.colours, measures, dpi, a.scale, a.table == "regions", a.area_unit);
  }
  return o;
}

// Whether GIMP's answer is one whole area per colour, blank-separated.
bool split_areas(const std::string &text, std::size_t n, std::vector<std::string> *areas) {
  gchar **words = g_strsplit(text.c_str(), " ", -1);
  for (gchar **w = words; *w != nullptr; ++w) {
    const char *s = *w + (**w == '-' ? 1 : 0);
    if (*s == '\0' || std::strspn(s, "0123456789") != std::strlen(s)) {
      g_strfreev(words);
      return false;
    }
    areas->push_back(*w);
  }
  g_strfreev(words);
  return areas->size() == n;
}

void area_done(const Area &a, int k, const Outcome &o) {
  const std::string &name = g_run.names[static_cast<std::size_t>(k)];
  std::string stage = o.stage, why = o.why;
  std::vector<std::string> areas;
  bool measured = o.kind == Outcome::Kind::kOk;
  // The direct route's rows (a table, which may have none) or lines; GIMP's
  // areas, one per colour.
  if (measured && (a.table != "text" || o.text.find('\n') != std::string::npos)) {
    g_run.out[static_cast<std::size_t>(k)] = o.text;
  } else if (measured && split_areas(o.text, a.hexes.size(), &areas)) {
    g_run.out[static_cast<std::size_t>(k)] = area_lines(a, name, areas);
  } else if (measured) {
    measured = false;
    stage = "measure";
    why = "the plug-in returned '" + o.text + "', not an area";
  }
  if (measured) {
    ++g_run.done;
  } else {
    if (stage == "resolution")
      why = "the file stores no resolution (" + why + "): give --dpi";
    else if (stage == "measure")
      why = "the area procedure failed on it: " + why;
    else
      why = stage_reason(stage, why, "measure");
    file_error(name, why);
  }
  job_over(k);
}

int metrivex_area(int argc, char **argv) {
  Common c;
  Area a;
  std::string dpi, scale, tolerance = "0", min_region = "1", unit;
  std::vector<std::string> colours;
  bool unit_given = false;
  bool dpi_given = false, scale_given = false;
  parse(argc, argv, ":j:qvh",
        {{"scale", required_argument, nullptr, kScale},
         {"colour", required_argument, nullptr, kColour},
         {"color", required_argument, nullptr, kColour},
         {"dpi", required_argument, nullptr, kDpi},
         {"tolerance", required_argument, nullptr, kTolerance},
         {"min-region", required_argument, nullptr, kMinRegion},
         {"unit", required_argument, nullptr, kUnit},
         {"csv", no_argument, nullptr, kCsv},
         {"regions", no_argument, nullptr, kRegions}},
        &c, metrivex_area_usage(g_say.prog, kDefaultTimeout), [&](int opt, const std::string &v) {
          switch (opt) {
            case kScale:
              scale = v;
              scale_given = true;
              break;
            case kColour:
              colours.push_back(v);
              break;
            case kDpi:
              dpi = v;
              dpi_given = true;
              break;
            case kTolerance:
              tolerance = v;
              break;
            case kMinRegion:
              min_region = v;
              break;
            case kUnit:
              unit = v;
              unit_given = true;
              break;
            case kCsv:
              if (a.table != "regions") a.table = "csv";
              break;
            case kRegions:
              a.table = "regions";
              break;
          }
        });
  if (!scale_given || scale.empty()) usage_error("--scale is required: N of the map scale 1:N");
  if (colours.empty())
    usage_error("--colour is required: the colour the regions are painted in, as '#rrggbb'");
  if (dpi_given && !dpi.empty() && (a.dpi = count_value(dpi)) == 0)
    usage_error("--dpi needs a whole number of dots per inch, 1 or more, not '" + dpi + "'");
  if ((a.scale = count_value(scale)) == 0)
    usage_error("--scale needs the whole number N of the scale 1:N, 1 or more, not '" + scale +
                "'");
  if (!plain_decimal(tolerance))
    usage_error(
        "--tolerance needs a number, 0 or more (the largest CIEDE2000 difference from a colour "
        "that still counts), not '" +
        tolerance + "'");
  a.rule.tolerance = g_ascii_strtod(tolerance.c_str(), nullptr);
  if ((a.rule.min_region = count_value(min_region)) == 0)
    usage_error("--min-region needs a whole number of pixels, 1 or more, not '" + min_region + "'");
  // Whether anything beyond the plain count is asked for.
  const bool beyond = a.rule.tolerance > 0 || a.rule.min_region != 1 || unit_given;
  for (const std::string &colour : colours) {
    const std::string hex = colour[0] == '#' ? colour.substr(1) : colour;
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      usage_error("--colour needs a colour as '#rrggbb' (six hex digits), not '" + colour + "'");
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    a.colours.push_back({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v)});
    gchar *lower = g_ascii_strdown(hex.c_str(), -1);
    a.hexes.push_back(lower);
    g_free(lower);
  }
  check_common(&c);
  check_jobs(c);
  const bool gimp = gimp_route(c);
  // GIMP's "area" returns a whole area: no pixel count for the CSV, no
  // regions, and it cannot tell a resolution the file stores from its
  // default.
  if (gimp && a.table != "text")
    usage_error(
        "--csv and --regions need the pixel counts, which only the direct engine gives: leave out "
        "--engine gimp");
  if (gimp && a.dpi == 0)
    usage_error(
        "--engine gimp needs --dpi: only the direct engine reads the resolution a file stores");
  if (gimp && beyond)
    usage_error(
        "--tolerance, --min-region and --unit are the direct engine's: leave out --engine gimp");
  if (unit_given && !parse_area_unit(unit.c_str(), &a.area_unit))
    usage_error("--unit needs one of mm2, m2, ha, km2 or acre, not '" + unit + "'");
  if (a.rule.tolerance > 0 && a.colours.size() > static_cast<std::size_t>(kRuleMaxColours))
    usage_error("--tolerance takes at most " + std::to_string(kRuleMaxColours) + " colours");
  a.unit = area_unit_label(a.area_unit, a.scale);
  Pool pool;
  init_pool(&pool, c, "metrivex-area");
  if (gimp) find_gimp(&pool, "metrivex", c, false);
  pool_catch_signals();

  std::vector<std::string> paths;
  for (const std::string &f : c.files) {
    const std::string problem = input_problem(f);
    if (!problem.empty()) {
      file_error(f, problem);
      continue;
    }
    paths.push_back(absolute(f));
    g_run.names.push_back(f);
  }
  if (a.table == "csv") print(kCsvHeader);
  if (a.table == "regions") print(kRegionsHeader);
  std::map<int, std::string> gimp_why;
  const std::vector<int> all = start_jobs(paths.size(), &pool, &gimp_why,
                                          [&](int k, const Outcome &o) { area_done(a, k, o); });
  std::vector<int> for_gimp;
  pool.expression = [&](int k) {
    std::string list = "(list";
    for (const Rgb &rgb : a.colours)
      list += " '(" + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
              std::to_string(rgb[2]) + ")";
    return "(mv-area " +
           scheme_path(paths[static_cast<std::size_t>(k)],
                       pool.scratch + "/links/in" + std::to_string(k)) +
           " " + std::to_string(a.dpi) + " " + std::to_string(a.scale) + " " + list + "))";
  };
  if (gimp) {
    for_gimp = all;
  } else if (!all.empty()) {
    start_direct(argv[0], c.jobs, g_run.total);
    pool.direct = [&](int k) {
      return measure_file(a, paths[static_cast<std::size_t>(k)],
                          g_run.names[static_cast<std::size_t>(k)]);
    };
    run_direct(pool, all);
    // What GIMP cannot do for the files the engine leaves to it.
    std::string lack;
    if (beyond)
      lack = "which has no --tolerance, --min-region or --unit";
    else if (a.table != "text")
      lack = "which gives no pixel counts for --csv or --regions";
    else if (a.dpi == 0)
      lack = "which cannot tell the resolution the file stores: give --dpi";
    const bool found = !gimp_why.empty() && lack.empty() && find_gimp(&pool, "metrivex", c, true);
    for (const auto &kw : gimp_why) {
      if (!lack.empty()) {
        area_done(a, kw.first,
                  {Outcome::Kind::kError, "gimp", kw.second + "; only GIMP reads it, " + lack, ""});
      } else if (!found) {
        area_done(
            a, kw.first,
            {Outcome::Kind::kError, "gimp",
             kw.second + "; GIMP could measure it, but GIMP or the metrivex plug-in is not found",
             ""});
      } else {
        if (g_say.verbose)
          msg(show(g_run.names[static_cast<std::size_t>(kw.first)]) + ": " + kw.second +
              ": measured through GIMP");
        for_gimp.push_back(kw.first);
      }
    }
  }
  if (!for_gimp.empty()) {
    pool.scratch = scratch();
    run_gimp(pool, for_gimp);
  }
  return finish(static_cast<int>(c.files.size()));
}

// --- blenvex-files -----------------------------------------------------------

struct Smooth {
  std::string out_dir = "smoothed";         // as given
  Edges edges;                              // --tile: wrapped round on both axes
  std::vector<std::string> in, dest, temp;  // by job
  std::vector<bool> by_gimp;
};

Outcome smooth_file(const std::string &in, const std::string &dest, Edges edges) {
  Outcome o;
  const Opened image = open_file(in);
  if (not_direct(image, &o)) return o;
  std::string why;
  if (!can_write(dest, &why)) {
    o.kind = Outcome::Kind::kGimp;
    o.why = one_line(why);
    return o;
  }
  if (!smooth_to_file(image, dest, edges, &o.stage, &why)) {
    o.why = one_line(why);
    return o;
  }
  o.kind = Outcome::Kind::kOk;
  return o;
}

std::string base_name(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension(const std::string &path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? "" : path.substr(dot + 1);
}

void smooth_done(const Smooth &s, int k, const Outcome &o) {
  const std::size_t i = static_cast<std::size_t>(k);
  std::string stage = o.stage, why = o.why;
  if (o.kind == Outcome::Kind::kOk && !s.by_gimp[i]) {
    ++g_run.done;
    job_over(k);
    return;
  }
  if (o.kind == Outcome::Kind::kOk) {
    // GIMP saved into the scratch folder: the result is put in place here.
    struct stat st;
    if (stat(s.temp[i].c_str(), &st) != 0) {
      stage = "save";
      why = "GIMP reported it saved, but left no file";
    } else if (output_copy(s.temp[i], s.dest[i], &why)) {
      unlink(s.temp[i].c_str());
      ++g_run.done;
      job_over(k);
      return;
    } else {
      unlink(s.temp[i].c_str());
      stage = "write";
    }
  }
  if (stage == "smooth")
    why = "blenvex failed on it: " + why;
  else if (stage == "save")
    why = "cannot save it as ." + extension(s.dest[i]) + ": " + why;
  else if (stage == "write")
    why = "cannot write " + show(s.out_dir + "/" + base_name(s.dest[i])) + ": " + why;
  else
    why = stage_reason(stage, why, "smooth");
  file_error(g_run.names[i], why);
  job_over(k);
}

int blenvex_files(int argc, char **argv) {
  Common c;
  Smooth s;
  parse(argc, argv, ":o:j:qvh",
        {{"out", required_argument, nullptr, 'o'}, {"tile", no_argument, nullptr, kTile}}, &c,
        blenvex_files_usage(g_say.prog, kDefaultTimeout), [&](int opt, const std::string &v) {
          if (opt == 'o') s.out_dir = v;
          if (opt == kTile) s.edges = Edges{EdgeMode::kWrap, EdgeMode::kWrap};
        });
  const bool tile = s.edges.columns == EdgeMode::kWrap;
  if (s.out_dir.empty()) usage_error("--out needs a folder name");
  check_common(&c);
  check_jobs(c);
  const bool gimp = gimp_route(c);
  // The plug-in takes no settings: it always repeats the edge pixels.
  if (tile && gimp)
    usage_error("--tile needs the direct engine: the GIMP plug-in cannot wrap the edges round");
  Pool pool;
  init_pool(&pool, c, "blenvex-files");
  if (gimp) find_gimp(&pool, "blenvex", c, false);
  // The output folder, made if missing and written into, or the reason why
  // not; stale temporary files of an earlier run that was killed go.
  std::string why;
  if (!output_prepare_folder(s.out_dir, &why)) fatal(one_line(why));
  gchar *real = realpath(s.out_dir.c_str(), nullptr);
  if (real == nullptr) fatal("cannot enter the output folder '" + s.out_dir + "'");
  const std::string out_abs = real;
  std::free(real);
  pool_catch_signals();

  // Which files are there to read, and the identity (device and inode) of
  // each input, so that an output path that is an input under another name
  // (a link, or --out pointing at the input's folder) is caught.
  std::vector<std::string> valid;
  std::set<std::pair<dev_t, ino_t>> inputs;
  for (const std::string &f : c.files) {
    const std::string problem = input_problem(f);
    if (!problem.empty()) {
      file_error(f, problem);
      continue;
    }
    valid.push_back(f);
    struct stat st;
    if (stat(f.c_str(), &st) == 0) inputs.insert({st.st_dev, st.st_ino});
  }
  // The job list: every input that has somewhere safe to go.
  std::map<std::string, std::string> owner;
  for (const std::string &f : valid) {
    const std::string base = base_name(f);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) {
      file_error(f, "the name has no extension, so GIMP cannot tell which format to write");
      continue;
    }
    const std::string dest = out_abs + "/" + base;
    const auto seen = owner.find(dest);
    if (seen != owner.end()) {
      file_error(f, "its result " + s.out_dir + "/" + base + " would replace that of " +
                        show(seen->second) + "; not written");
      continue;
    }
    struct stat st;
    if (stat(dest.c_str(), &st) == 0 && inputs.count({st.st_dev, st.st_ino}) != 0) {
      file_error(f, "its result " + s.out_dir + "/" + base +
                        " would overwrite an input; choose another --out folder");
      continue;
    }
    owner[dest] = f;
    s.in.push_back(absolute(f));
    s.dest.push_back(dest);
    g_run.names.push_back(f);
  }
  s.by_gimp.assign(s.in.size(), gimp);
  s.temp.assign(s.in.size(), "");
  std::map<int, std::string> gimp_why;
  const std::vector<int> all = start_jobs(s.in.size(), &pool, &gimp_why,
                                          [&](int k, const Outcome &o) { smooth_done(s, k, o); });
  std::vector<int> for_gimp;
  pool.expression = [&](int k) {
    const std::size_t i = static_cast<std::size_t>(k);
    s.temp[i] = pool.scratch + "/out/" + std::to_string(k) + "." + extension(s.dest[i]);
    return "(bx-smooth " + scheme_path(s.in[i], pool.scratch + "/links/in" + std::to_string(k)) +
           " " + scheme_string(s.temp[i]) + ")";
  };
  if (gimp) {
    for_gimp = all;
  } else if (!all.empty()) {
    start_direct(argv[0], c.jobs, g_run.total);
    pool.direct = [&](int k) {
      return smooth_file(s.in[static_cast<std::size_t>(k)], s.dest[static_cast<std::size_t>(k)],
                         s.edges);
    };
    run_direct(pool, all);
    const bool found = !gimp_why.empty() && !tile && find_gimp(&pool, "blenvex", c, true);
    for (const auto &kw : gimp_why) {
      const std::string &name = g_run.names[static_cast<std::size_t>(kw.first)];
      if (tile) {
        file_error(name, kw.second + "; only GIMP could smooth it, and not as a tile (--tile)");
        job_over(kw.first);
        continue;
      }
      if (!found) {
        file_error(
            name,
            kw.second + "; GIMP could smooth it, but GIMP or the blenvex plug-in is not found");
        job_over(kw.first);
        continue;
      }
      if (g_say.verbose) msg(show(name) + ": " + kw.second + ": smoothed through GIMP");
      s.by_gimp[static_cast<std::size_t>(kw.first)] = true;
      for_gimp.push_back(kw.first);
    }
  }
  if (!for_gimp.empty()) {
    pool.scratch = scratch();
    g_mkdir_with_parents((pool.scratch + "/out").c_str(), 0700);
    run_gimp(pool, for_gimp);
  }
  return finish(static_cast<int>(c.files.size()));
}

std::string env_or(const char *name, const std::string &fallback) {
  const char *v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

}  // namespace

int main(int argc, char **argv) {
  // Which command: as the source tree's bin/ says, else the name of the
  // installed program (a link to it elsewhere may have any name), else the
  // name it was called by.
  gchar *exe = g_file_read_link("/proc/self/exe", nullptr);
  gchar *exe_base = g_path_get_basename(exe != nullptr ? exe : argv[0]);
  gchar *called = g_path_get_basename(argv[0]);
  std::string command = env_or("VEX_COMMAND", exe_base);
  if (command != "metrivex-area" && command != "blenvex-files") command = called;
  g_say.prog = env_or("VEX_NAME", called);
  g_tree = env_or("VEX_TREE", "");
  g_free(exe);
  g_free(exe_base);
  g_free(called);
  // Not for what the command starts.
  unsetenv("VEX_COMMAND");
  unsetenv("VEX_NAME");
  unsetenv("VEX_TREE");
  g_say.tty = isatty(2) != 0;
  if (command == "metrivex-area") return metrivex_area(argc, argv);
  if (command == "blenvex-files") return blenvex_files(argc, argv);
  std::fprintf(stderr, "%s: run me as metrivex-area or blenvex-files\n", g_say.prog.c_str());
  return 2;
}
