// SPDX-License-Identifier: GPL-3.0-or-later
// libpng reports an error by longjmp back to a setjmp on its jump buffer.
// The tests' one setjmp is in run_guarded (png_guard.cc), a function with
// nothing of its own that changes after the setjmp: the libpng work runs in
// the step it is given, whose frame the jump leaves behind. So a step must
// hold no object with a destructor while it calls libpng; what it fills
// (vectors, images, results) belongs to the caller of run_guarded, whose
// frame the jump does not touch, and is reached by pointer or reference.
#pragma once

#include <png.h>

namespace png_io {

using GuardedStep = void (*)(png_structp png, void *data);

// Calls step(png, data) with libpng's jump buffer set. True when the step
// returned, false when libpng reported an error during it.
bool run_guarded(png_structp png, GuardedStep step, void *data);

// The same for a lambda or other callable taking the png_structp.
template <class Step>
bool run_guarded(png_structp png, const Step &step) {
  return run_guarded(
      png, [](png_structp p, void *d) { (*static_cast<const Step *>(d))(p); },
      const_cast<Step *>(&step));
}

}  // namespace png_io
