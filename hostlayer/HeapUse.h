#pragma once
// How the C library's heap serves a run's large buffers: a run without dialog
// makes one pass over the picture, the dialog computes its preview again at
// every view change and edit.
#include <malloc.h>

namespace orvhost {

/// Buffers of 4 MiB and more (decoding bands, pyramid levels, temporaries)
/// come from the system and go back to it when freed. By default the
/// threshold rises after the first such buffer is freed, and later ones stay
/// in the heap: about 11 MB more at the peak of a 24 MP run. Two heaps for all
/// threads (the decoder's, the tile workers', the file writer's): memory one
/// thread frees is reused by the others instead of a fresh heap faulting in new
/// pages (a 24 MP run: 0.08 s less system time).
inline void UseHeapForOnePass() {
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  ::mallopt(M_ARENA_MAX, 2);
}

/// The dialog's temporaries (tens of MiB at coarse zooms) stay in the heap and
/// are reused at the next view change instead of faulting in fresh pages: on a
/// 24 MP picture the Compressor's preview at 1:4 took 340 ms with the one-pass
/// heap and takes 200 ms so (bench/dialog_bench).
inline void UseHeapForTheDialog() {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

}  // namespace orvhost
