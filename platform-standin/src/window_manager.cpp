// The window manager: top-level windows by class name and text.
#include "state.h"

namespace standin {
void resetWindowManager() {}
}  // namespace standin
