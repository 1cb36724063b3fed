// Where the tests find the examples folder, as the running system names it.
#pragma once

#include <string>

inline std::string ExamplesDir() {
#if defined(_WIN32)
  return std::string("Z:") + PINCALL_SOURCE_DIR + "/examples/";  // Wine maps the Unix root to drive Z:
#else
  return std::string(PINCALL_SOURCE_DIR) + "/examples/";
#endif
}
