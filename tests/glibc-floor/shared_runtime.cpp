#include <string>

// Linked with the shared C++ runtime, as a library is by default.
std::string floorSharedRuntime(const char *text) { return std::string(text) + "!"; }
