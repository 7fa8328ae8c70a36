// SPDX-License-Identifier: GPL-3.0-or-later
// The setjmp behind libpng's error jump, kept in a file of its own so that
// no step is ever inlined into the function that calls setjmp.
#include "tests/support/png_guard.h"

#include <csetjmp>

namespace png_io {

bool run_guarded(png_structp png, GuardedStep step, void *data) {
  if (setjmp(png_jmpbuf(png))) return false;
  step(png, data);
  return true;
}

}  // namespace png_io
