#pragma once
// What becomes of a target that may exist: written, or skipped, as the standing
// choice or the user's answer to "Target file exists" says.
#include "ui/layout.h"

namespace corvina {

enum class TargetStep {
  write,  // create (or truncate) the target and copy
  skip,   // leave the target as it is
  fail,   // the target could not be opened for the date comparison (-6)
};

// `source` is the open handle of the source.
TargetStep overwrite_policy(const LayoutColors& colors, int source, const char* target);

}  // namespace corvina
