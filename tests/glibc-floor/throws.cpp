#include <stdexcept>
#include <string>

namespace {
// Out of line, so that the throw crosses a frame the unwinder must find.
[[gnu::noinline]] void fail(const std::string &why) { throw std::runtime_error(why); }
}  // namespace

// The message of what it caught; empty when nothing was thrown.
extern "C" [[gnu::visibility("default")]] const char *floorThrowAndCatch(const char *why) {
  static thread_local std::string caught;
  caught.clear();
  try {
    fail(why);
  } catch (const std::runtime_error &e) {
    caught = e.what();
  }
  return caught.c_str();
}
