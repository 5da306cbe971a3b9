// The page's program: the same run as the command line's (the page passes its arguments: the data folder
// kept in IndexedDB, the packed assets, and --autoplay when the address asks for it), played in the
// page's host. The browser owns the frame loop: main() starts the run and returns, and the display's
// frames call one runner frame each until the run is over.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "app/web/Page.h"

namespace {

tri::GameRun* theRun = nullptr;

EM_JS(void, reportEnd, (int code), {
  if (Module.onGameEnd) Module.onGameEnd(code);
});

void end(int code) {
  std::fflush(stdout);
  std::cout.flush();
  std::cerr.flush();
  reportEnd(code);
}

void frame(void*) {
  int code = -1;
  try {
    if (theRun->frame()) return;
    code = theRun->finish(std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "trimorph: stopped by an unexpected error: " << e.what() << '\n';
    code = 1;
  }
  emscripten_cancel_main_loop();
  delete theRun;
  theRun = nullptr;
  end(code);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int code = 1;
  try {
    auto started = tri::GameRun::start(args, std::cerr);
    if (auto* early = std::get_if<int>(&started)) {
      code = *early;
    } else {
      std::unique_ptr<tri::GameRun> run = std::move(std::get<std::unique_ptr<tri::GameRun>>(started));
      code = run->openHost(&tri::web::openPage, std::cerr);
      if (code == 0) {
        theRun = run.release();
        emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
        return 0;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "trimorph: stopped by an unexpected error: " << e.what() << '\n';
    code = 1;
  }
  end(code);
  return code;
}
