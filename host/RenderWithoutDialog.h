#pragma once
// The run without dialog, as when the filter is repeated: the stored
// settings, the operator the host asks for and Auto when requested decide the
// render. It builds no window and needs no display.
namespace orv {

/// Reads the source, prepares the render from the stored settings and renders
/// every tile on `threads` threads (0: RenderThreads()); the result goes into
/// the host's result word.
void RenderWithoutDialog(int threads = 0);

}  // namespace orv
