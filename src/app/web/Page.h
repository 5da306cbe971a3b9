#pragma once
// The browser host: the page's canvas as an SDL window with a WebGL 2 (OpenGL ES 3.0) context. Each
// frame it sizes the canvas to the page in device pixels (so a phone's high-density screen is drawn
// sharp), turns SDL's events into engine input (every finger on its own, the mouse as finger 0), draws
// the scene and the UI through the drawing shared with the desktop window, mixes the audio (the
// browser lets it start on the first touch) and, after every frame that saved progress, writes the data
// folder through to the browser's IndexedDB. Outside links open in a new tab.
#include <iosfwd>
#include <memory>

#include "app/Host.h"

namespace tri {
class Engine;
struct RunOptions;
}  // namespace tri

namespace tri::web {

// Opens the page's host for `engine`; null when the page has no WebGL 2 (said on `err`).
std::unique_ptr<Host> openPage(Engine& engine, const RunOptions& options, std::ostream& err);

}  // namespace tri::web
