/*
 * Helpers over the global filter record that pick its 32-bit big-document rectangles when the host
 * set pluginUsing32BitCoordinates and its 16-bit ones otherwise. They also read and write the
 * optional result word, decode the operator byte of the parameters handle, and keep the
 * ChannelPorts suite pointer that the start call stores.
 */
#include "host/HostRecord.h"

#include "host/Operators.h"

namespace orv {
namespace {
const OrvChannelPortsSuite* gChannelPortsSuite = nullptr;

OrvRect32 Widen(const OrvRect16& r) { return {r.top, r.left, r.bottom, r.right}; }
OrvRect16 Narrow(const OrvRect32& r) {
  return {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left), static_cast<int16_t>(r.bottom),
          static_cast<int16_t>(r.right)};
}
}  // namespace

bool UsesBigCoordinates() {
  return gFilterRecord && gFilterRecord->bigDocumentData && gFilterRecord->bigDocumentData->pluginUsing32BitCoordinates;
}

// Needs a current filter record: without one this falls through and dereferences it.
OrvRect32 FilterRect() {
  if (UsesBigCoordinates()) return gFilterRecord->bigDocumentData->filterRect32;
  return Widen(gFilterRecord->filterRect);
}

void SetInputRect(const OrvRect32& rect) {
  if (UsesBigCoordinates())
    gFilterRecord->bigDocumentData->inRect32 = rect;
  else
    gFilterRecord->inRect = Narrow(rect);
}

void ClearPixelRects() {
  if (UsesBigCoordinates()) {
    OrvBigDocumentRecord* big = gFilterRecord->bigDocumentData;
    big->inRect32 = big->outRect32 = big->maskRect32 = OrvRect32{0, 0, 0, 0};
  } else {
    gFilterRecord->inRect = gFilterRecord->outRect = gFilterRecord->maskRect = OrvRect16{0, 0, 0, 0};
  }
}

void SetResult(int16_t code) {
  if (gResult) *gResult = code;
}

int16_t Result() { return gResult ? *gResult : 0; }

// Returns -1 before locking when any of the record, handle or handle procs is null; a lock that
// gives no bytes reads as kOrvOperatorUnset, and the handle is unlocked in both cases.
int HostOperatorRequest() {
  if (!gFilterRecord || !gFilterRecord->parameters || !gFilterRecord->handleProcs) return -1;
  OrvHandleProcs* procs = gFilterRecord->handleProcs;
  const char* bytes = procs->lockHandle(gFilterRecord->parameters, 0);
  const int code = bytes ? static_cast<unsigned char>(bytes[0]) : int(kOrvOperatorUnset);
  procs->unlockHandle(gFilterRecord->parameters);
  return OperatorOfCode(code);
}

const OrvChannelPortsSuite* ChannelPorts() { return gChannelPortsSuite; }
void SetChannelPorts(const OrvChannelPortsSuite* suite) { gChannelPortsSuite = suite; }

}  // namespace orv
