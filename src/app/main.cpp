/*
 * Passes the command line to runTrimorph, adding openWindow in viewer builds.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/Runner.h"
#ifdef TRIMORPH_WITH_VIEWER
#include "app/desktop/Window.h"
#endif

int main(int argc, char** argv) {
  // Skips the program name; argc 0 gives an empty list.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#ifdef TRIMORPH_WITH_VIEWER
  return tri::runTrimorph(args, std::cerr, &tri::desktop::openWindow);
#else
  return tri::runTrimorph(args, std::cerr);
#endif
}
