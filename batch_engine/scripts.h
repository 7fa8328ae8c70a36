// SPDX-License-Identifier: GPL-3.0-or-later
// The Script-Fu of the GIMP route (bin/lib/*.scm), built into the commands
// by batch_engine/CMakeLists.txt.
#pragma once

extern const char kGimpBatchScm[];     // gimp-batch.scm: the shared part
extern const char kGimp2CallsScm[];    // gimp2-calls.scm: GIMP 2.10's calls
extern const char kGimp3CallsScm[];    // gimp3-calls.scm: GIMP 3's calls
extern const char kMetrivexAreaScm[];  // metrivex-area.scm
extern const char kBlenvexFilesScm[];  // blenvex-files.scm
