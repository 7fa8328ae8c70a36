// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_engine/usage.h"

namespace {

// Builds the help texts of the two batch commands from constant pieces. Each public function hands
// its command's head and tail, with its plug-in's name, to fill, which sets kCommon between them
// and then swaps the @...@ markers for real values. Nothing is added at the joins, so the pieces
// carry their own line breaks and blank lines. The constants are never changed, and each call
// returns a fresh string. This head stops inside the Options list, without a blank line, so that
// kCommon's first entry, --plugins, carries the same list on.
const char kMetrivexAreaHead[] =
    "Usage: @PROG@ --scale N --colour '#rrggbb' [--dpi N] [OPTION]... FILE...\n"
    "Count the pixels of one or more colours (exactly, or within --tolerance)\n"
    "on each image FILE (all of it, all visible layers, no selection) as the\n"
    "metrivex GIMP plug-in counts them, turn each count into an area on the\n"
    "ground from the scan resolution and the map scale 1:N, and print on\n"
    "stdout, in the order given, one line per file:\n"
    "\n"
    "  NAME: AREA UNIT^2\n"
    "\n"
    "or, with several colours, one line per file and colour, in the order the\n"
    "colours were given:\n"
    "\n"
    "  NAME #rrggbb: AREA UNIT^2\n"
    "\n"
    "AREA is a whole number in the unit that follows the scale: mm^2 up to 1:10,\n"
    "m^2 up to 1:100000, km^2 beyond; with --unit, the area in that unit with\n"
    "four decimals (UNIT^2 is then mm^2, m^2, ha, km^2 or acre). A pixel counts\n"
    "when its colour is exactly the given one, whatever its alpha; grey and\n"
    "palette images are measured in their own colours.\n"
    "\n"
    "A scan or a JPEG has no exact colours: --tolerance T counts a pixel for the\n"
    "nearest given colour whose CIEDE2000 difference to it is at most T (on a\n"
    "tie the colour given first; a pixel farther than T from every colour counts\n"
    "for none), a 16-bit pixel through its sRGB value. A few units suit a clean\n"
    "scan, 10 or more a JPEG. --min-region N leaves out the specks: the regions\n"
    "of a colour (its pixels joined through their 8 neighbours) of fewer than N\n"
    "pixels count nowhere, in the lines, --csv and --regions alike.\n"
    "\n"
    "The resolution: --dpi when given, for every file. Without it, each file's\n"
    "own: a PNG's pHYs chunk, a TIFF's XResolution and YResolution, a JPEG's\n"
    "Exif resolution or else its JFIF density; a resolution within 0.02 dpi of a\n"
    "whole number is taken as that number (a PNG keeps whole pixels per metre:\n"
    "600 dpi comes back as 599.9988). Where the two differ, a pixel covers 1/X\n"
    "by 1/Y inches. A file that stores no resolution (or only an aspect ratio)\n"
    "fails, and says to give --dpi; the other files are still measured.\n"
    "\n"
    "--csv prints instead the header\n"
    "  file,colour,dpi,scale,pixels,area,unit\n"
    "and one row per file and colour: the file as given, the colour as #rrggbb,\n"
    "the dpi used (XxY where across and down differ), N, the pixel count, the\n"
    "area with three decimals as the Metrivex dialog shows it (four with --unit),\n"
    "and the unit. --regions prints the header\n"
    "  file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y\n"
    "and one row per region of each colour: a region is a set of pixels of the\n"
    "colour joined through their 8 neighbours, numbered from 1 in the order of\n"
    "their first pixel (top row first, then left to right), with its bounding\n"
    "box in pixels and the mean of its pixel centres (x + 0.5, y + 0.5) with\n"
    "three decimals. A field that holds a comma, a double quote or a line break\n"
    "is quoted as CSV does (RFC 4180).\n"
    "\n"
    "The direct engine reads PNG, JPEG, TIFF, WebP, GIF and PNM itself, without\n"
    "GIMP, each file once whatever the number of colours. Files it cannot read\n"
    "(XCF, BMP, files of several layers or frames, CMYK) go through GIMP, which\n"
    "needs --dpi and gives no --csv or --regions. The direct engine compares\n"
    "16-bit images in 16 bits (the colour's 8 bits times 257) and refuses\n"
    "deeper ones.\n"
    "\n"
    "Options:\n"
    "      --scale N      the map's scale 1:N (required)\n"
    "      --colour '#rrggbb', --color '#rrggbb'\n"
    "                     a colour the regions are painted in (required; once\n"
    "                     more for each further colour)\n"
    "      --dpi N        resolution of the scan, dots per inch, for every file\n"
    "                     (default: the resolution each file stores)\n"
    "      --tolerance T  count the pixels within the CIEDE2000 difference T of\n"
    "                     a colour, each for the nearest colour (a number, 0\n"
    "                     or more; default 0: the exact colour only)\n"
    "      --min-region N leave out regions of fewer than N pixels (a whole\n"
    "                     number, 1 or more; default 1: every pixel)\n"
    "      --unit U       give every area in U: mm2, m2, ha, km2 or acre (default:\n"
    "                     the unit that follows the scale)\n"
    "      --csv          print a CSV table: one row per file and colour\n"
    "      --regions      print a CSV table of the regions: one row per region\n"
    "  -j, --jobs N       measure N files side by side; with GIMP, run N GIMP\n"
    "                     processes (default: the number of cores)\n"
    "      --engine E     direct (the default) or gimp: every file through the\n"
    "                     metrivex GIMP plug-in in gimp-console, as before (needs\n"
    "                     --dpi; no --csv, --regions, --tolerance, --min-region\n"
    "                     or --unit)\n";

// Like the other head, this one must end with a line break and no blank line, because kCommon
// continues its Options list. An option that this command alone takes belongs here and so prints
// above the shared ones; one that both take belongs in kCommon, where a single edit changes both
// help texts. Markers work here too, since fill searches the joined text and not just the common
// part.
const char kBlenvexFilesHead[] =
    "Usage: @PROG@ [OPTION]... FILE...\n"
    "Smooth the stair-stepped edges of each image FILE with blenvex's pixel rule\n"
    "and write the result to the output folder under the same name, in the format\n"
    "the name's extension names (PNG, JPEG, TIFF, WebP, GIF, ...), with exactly\n"
    "the pixels the blenvex GIMP plug-in gives. Palette images are smoothed in\n"
    "their colours; alpha is kept where the format has it; PNG, TIFF and WebP\n"
    "results are lossless. Inputs are never overwritten: a file whose result would\n"
    "land on an input is refused. A result appears whole or not at all.\n"
    "\n"
    "The direct engine reads and writes PNG, JPEG, TIFF, WebP, GIF and PNM itself,\n"
    "without GIMP. Files it cannot read (XCF, BMP, files of several layers or\n"
    "frames, CMYK) go through GIMP, whose plug-in merges all visible layers into\n"
    "one. The direct engine smooths 16- and 32-bit and floating-point images in\n"
    "their own precision; the GIMP 2.10 plug-in works at 8 bits per channel.\n"
    "\n"
    "Options:\n"
    "  -o, --out DIR      write the results into DIR, made if missing\n"
    "                     (default: ./smoothed)\n"
    "  -j, --jobs N       smooth N files side by side, or strips of one large\n"
    "                     file; with GIMP, run N GIMP processes (default: the\n"
    "                     number of cores)\n"
    "      --engine E     direct (the default) or gimp: every file through the\n"
    "                     blenvex GIMP plug-in in gimp-console, as before\n"
    "      --tile         the images are tiles that repeat: beyond each edge the\n"
    "                     smoothing sees the opposite edge, so the result still\n"
    "                     tiles without a seam (direct engine only, refused with\n"
    "                     --engine gimp; each image is read into memory whole;\n"
    "                     the GEGL operation's edges=wrap does the same)\n";

// The options both commands have, and what follows them.
const char kCommon[] =
    "      --plugins DIR  take the @PLUGIN@ plug-in from DIR (the folder or its\n"
    "                     @PLUGIN@/ sub-folder); without it: $GIMP_BATCH_PLUGINS,\n"
    "                     else this source tree's build/plugins (build/plugins-gimp3\n"
    "                     for GIMP 3), the user's GIMP plug-ins folder, then the\n"
    "                     system's\n"
    "      --timeout SECONDS\n"
    "                     the time GIMP may take over one file, and to start\n"
    "                     (default: @TIMEOUT@ s; 0: no limit); a GIMP that takes\n"
    "                     longer is ended with all of its processes, that file\n"
    "                     fails, and a fresh GIMP does the remaining files\n"
    "  -q, --quiet        no \"k/N name\" progress lines nor closing summary on\n"
    "                     stderr: only the failing files' own lines\n"
    "  -v, --verbose      show which engine and plug-in are used, which files go\n"
    "                     through GIMP and why, and what libvips and GIMP print\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "  --                 end of options: every later argument is a FILE\n"
    "\n"
    "Progress lines \"k/N name\", the failing files' messages and a closing\n"
    "\"@PROG@: D done, F failed, T s\" go to stderr.\n"
    "\n"
    "Environment: VEX_ENGINE (direct or gimp, when --engine is not given),\n"
    "GIMP_BATCH_PLUGINS (the folder searched for the plug-in when --plugins is\n"
    "not given), GIMP_CONSOLE (the gimp-console program to run; GIMP 2.10 and\n"
    "GIMP 3 both work, each with plug-ins built for it), TMPDIR (where the\n"
    "throw-away GIMP profiles go; they are removed at the end).\n";

// Opens with an empty line to set the exit status apart from the Environment paragraph that ends
// kCommon. The colour with a leading # is quoted because a shell would otherwise take the rest of
// the line as a comment; the bare ff0000 needs no quotes. The doubled backslash prints as one, so
// the last example can be pasted as a single command over two lines. In the first example a pixel
// is 25.4 / 300 = 0.0847 mm wide on the map, about 2.117 m on the ground at 1:25000, hence some
// 4.48 m^2, and that scale prints in m^2.
const char kMetrivexAreaTail[] =
    "\n"
    "Exit status: 0 when every file was measured, 1 when any file failed (the\n"
    "others are still measured) or the lines could not be written, 2 on a bad\n"
    "option or when, for the GIMP route, GIMP or the plug-in cannot be found.\n"
    "\n"
    "Examples:\n"
    "  @PROG@ --dpi 300 --scale 25000 --colour '#ff0000' sheets/*.png\n"
    "  @PROG@ --scale 50000 --colour ff0000 --colour 0000ff --regions a.tif\n"
    "  @PROG@ --dpi 150 --scale 50000 --colour ff0000 --tolerance 10 \\\n"
    "      --min-region 20 --unit ha scan.jpg\n";

// Kept apart from the other command's tail because the exit statuses differ: this command writes
// files, so status 2 also covers an output folder that cannot be made or written into, while a
// single result that cannot be written counts as a failed file and gives 1. In the example,
// sprites/a.png would give smooth/a.png, as results keep their names. The leading line break makes
// the blank line after kCommon.
const char kBlenvexFilesTail[] =
    "\n"
    "A result that cannot be written (a full disk, a folder that refuses it) fails\n"
    "with the output's name and the system's reason, and leaves nothing behind.\n"
    "\n"
    "Exit status: 0 when every file was smoothed, 1 when any file failed (the\n"
    "others are still done), 2 on a bad option, an output folder that cannot be\n"
    "made or written into (the reason is given), or when, for the GIMP route,\n"
    "GIMP or the plug-in cannot be found.\n"
    "\n"
    "Example:\n"
    "  @PROG@ --out smooth/ sprites/*.png\n";

// A command's text, its own parts around the common one, with @PROG@,
// @PLUGIN@ and @TIMEOUT@ filled in.
std::string fill(const char *head, const char *tail, const std::string &prog, const char *plugin,
                 const std::string &timeout) {
  // The head is turned into a std::string first because two character arrays cannot be joined with
  // +. Joining before the markers are filled in lets one pass serve all three pieces: @PROG@
  // stands in each of them, @PLUGIN@ and @TIMEOUT@ in kCommon alone.
  std::string text = std::string(head) + kCommon + tail;
  // Every marker used in the texts needs an entry here, or it is printed as it stands. The entries
  // are applied in this order to the whole text, values already put in included, so a prog that
  // held @PLUGIN@ would have that part replaced as well.
  const std::pair<const char *, std::string> fields[] = {
      {"@PROG@", prog}, {"@PLUGIN@", plugin}, {"@TIMEOUT@", timeout}};
  // Each search starts again from the beginning and ends when the marker is gone, so a value must
  // not contain its own marker. For the metrivex text @PROG@ is replaced five times: once in the
  // head, once in kCommon and three times in the tail. The length cut out is the marker's, not the
  // value's: with a prog of 13 characters the 6 of @PROG@ go and the text grows by 7 each time.
  for (const auto &f : fields)
    for (std::size_t at; (at = text.find(f.first)) != std::string::npos;)
      text.replace(at, std::string(f.first).size(), f.second);
  // Lines are not wrapped again after the filling, so a long program name simply makes its lines
  // longer. The text already ends with the tail's line break.
  return text;
}

}  // namespace

// The timeout goes in as given, before the " s" that kCommon already holds, so it should be a bare
// number of seconds: "300" prints as "default: 300 s". The plug-in's name is fixed here and does
// not follow prog, so the --plugins text names the right folder whatever name the command was
// called by.
std::string metrivex_area_usage(const std::string &prog, const std::string &timeout) {
  return fill(kMetrivexAreaHead, kMetrivexAreaTail, prog, "metrivex", timeout);
}

// The head, the tail and the plug-in's name must be changed together, since fill cannot tell
// whether they belong to the same command. As the name also stands for the sub-folder, the
// --plugins entry reads "blenvex/ sub-folder" here.
std::string blenvex_files_usage(const std::string &prog, const std::string &timeout) {
  return fill(kBlenvexFilesHead, kBlenvexFilesTail, prog, "blenvex", timeout);
}
