// SPDX-License-Identifier: GPL-3.0-or-later
// Unit tests of the batch commands' GIMP route apart from running GIMP:
// the Script-Fu string literals names go into, the reasons made plain from
// what Script-Fu and GIMP print, which of GIMP's lines say why something
// failed, a worker's script and GIMP's command line for each major.
#include "batch_engine/gimp_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Each literal carries its own surrounding quotes, so an empty name still gives two quote
// characters. In the fourth case a bare quote after x would close the string and leave (gimp-quit
// 0) to run as code; with a backslash before each quote the whole name stays one string.
TEST(SchemeString, NoNameEndsTheStringOrAddsCode) {
  const struct {
    const char *text, *literal;
  } cases[] = {
      {"plain.png", "\"plain.png\""},
      {"a \"quoted\" name", "\"a \\\"quoted\\\" name\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"x\") (gimp-quit 0) (\"y", "\"x\\\") (gimp-quit 0) (\\\"y\""},
      {"new\nline\ttab\rret", "\"new\\nline\\ttab\\rret\""},
      {"", "\"\""},
  };
  for (const auto &c : cases) EXPECT_EQ(scheme_string(c.text), c.literal) << c.text;
}

// A UTF-8 path goes into the literal as it is, even with letters outside ASCII. The byte \xff
// can't occur in UTF-8, so that path is reached through a symbolic link at the second argument.
TEST(SchemePath, NotUtf8GoesThroughALink) {
  char tmpl[] = "/tmp/gimp-host-test.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  EXPECT_EQ(scheme_path(dir + "/ünï.png", dir + "/links/in0"), "\"" + dir + "/ünï.png\"");
  const std::string odd = dir + "/not-utf8-\xff.png";
  // The link's name is given without an extension and takes the file's own: links/in1 becomes
  // links/in1.png.
  EXPECT_EQ(scheme_path(odd, dir + "/links/in1"), "\"" + dir + "/links/in1.png\"");
  char target[PATH_MAX] = {};
  // readlink writes no terminating zero; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink((dir + "/links/in1.png").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), odd);
  // rmdir takes only empty directories, so the link goes first, then links, then the directory
  // around it.
  unlink((dir + "/links/in1.png").c_str());
  rmdir((dir + "/links").c_str());
  rmdir(dir.c_str());
}

TEST(PlainReason, PlaceAndProcedureGone) {
  const struct {
    // The host text stands in only when the error names a failed procedure and gives no reason
    // after it; with both missing, the error's own words remain.
    const char *why, *host, *plain;
  } cases[] = {
      // GIMP 2.10: the place first.
      {"(/tmp/w/run.scm : 12) Error: Procedure execution of gimp-file-load failed: Could not open "
       "'x'",
       "", "Could not open 'x'"},
      // GIMP 3: the place last.
      {"Error: Procedure execution of gimp-file-load failed on invalid input arguments: bad file "
       "(/tmp/w/run.scm : 7)",
       "", "bad file"},
      // No reason of its own: what GIMP printed about it.
      {"Error: Procedure execution of plug-in-blenvex failed", "blenvex: cannot read",
       "blenvex: cannot read"},
      {"Error: Procedure execution of plug-in-blenvex failed", "",
       "Procedure execution of plug-in-blenvex failed"},
      {"car: argument 1 must be: pair", "", "car: argument 1 must be: pair"},
      {"", "", "no reason given"},
  };
  for (const auto &c : cases) EXPECT_EQ(plain_reason(c.why, c.host), c.plain) << c.why;
}

// The kind is cut out and the name before it kept: file-png-Message: damaged becomes file-png:
// damaged. Warnings, in either spelling, and lines without a kind are refused.
TEST(HostMessage, OnlyGimpsOwnReasons) {
  std::string m;
  EXPECT_TRUE(host_message("GIMP-Error: Opening 'x' failed: no such file", &m));
  EXPECT_EQ(m, "GIMP: Opening 'x' failed: no such file");
  EXPECT_TRUE(host_message("file-png-Message: damaged", &m));
  EXPECT_EQ(m, "file-png: damaged");
  for (const char *line :
       {"script-fu-Warning: @@gb ok 0 saved", "GEGL-WARNING: a warning: x", "just a line", ""})
    EXPECT_FALSE(host_message(line, &m)) << line;
}

TEST(WorkerScript, JobsByIndexThenTheEnd) {
  GimpHost gimp;
  gimp.major = 3;
  // Indices and calls pair by position, and an index may skip numbers: (b) is the second call but
  // reports as job 2.
  const std::string s = worker_script(gimp, "metrivex-area", {0, 2}, {"(a)", "(b)"});
  EXPECT_NE(s.find("(define gb-gimp3 #t)"), std::string::npos);
  EXPECT_NE(s.find("(define (mv-area "), std::string::npos);
  const std::string tail =
      "(gb-job 0 (lambda () (a)))\n(gb-job 2 (lambda () (b)))\n(gb-say \"end\")\n";
  // Without this check a shorter script would make the unsigned subtraction below wrap, and substr
  // would throw.
  ASSERT_GE(s.size(), tail.size());
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
  gimp.major = 2;
  const std::string b = worker_script(gimp, "blenvex-files", {}, {});
  EXPECT_NE(b.find("(define gb-gimp3 #f)"), std::string::npos);
  EXPECT_NE(b.find("(define (bx-smooth "), std::string::npos);
}

TEST(GimpCommand, EachMajorItsProfileAndBatchLine) {
  GimpHost gimp;
  gimp.console = "/usr/bin/gimp-console";
  gimp.major = 2;
  GimpCommand c = gimp_command(gimp, "/w/profile", "/w/run \"x\".scm", "/w");
  EXPECT_EQ(c.argv.back(), "(gimp-quit 0)");
  // The path is quoted twice over, as a Scheme string inside one argument, so its own quotes need
  // backslashes.
  EXPECT_EQ(c.argv[c.argv.size() - 3], "(load \"/w/run \\\"x\\\".scm\")");
  ASSERT_EQ(c.set_env.size(), 1u);
  EXPECT_EQ(c.set_env[0], "GIMP2_DIRECTORY=/w/profile");
  gimp.major = 3;
  char tmpl[] = "/tmp/gimp-host-test.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string own = tmpl;
  c = gimp_command(gimp, own + "/profile", own + "/run.scm", own);
  EXPECT_EQ(c.argv.back(), "(load \"" + own + "/run.scm\")");
  // For major 3 the load is the last argument and --quit ends GIMP, where major 2 ends with a
  // (gimp-quit 0) batch.
  EXPECT_NE(std::find(c.argv.begin(), c.argv.end(), "--quit"), c.argv.end());
  EXPECT_EQ(c.unset_env, std::vector<std::string>{"GIMP2_DIRECTORY"});
  EXPECT_EQ(c.set_env[0], "GIMP3_DIRECTORY=" + own + "/profile");
  EXPECT_EQ(c.set_env[1], "HOME=" + own + "/home");
  rmdir((own + "/home").c_str());
  rmdir((own + "/xdg").c_str());
  rmdir(own.c_str());
}

}  // namespace
