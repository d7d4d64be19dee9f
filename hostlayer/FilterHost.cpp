/*
 * Serves one plug-in run. Static C routines in HostCallbacks reach the single live FilterHost
 * through gHost, and the constructor wires them and the host's own structures into the filter
 * record. Pixels move two ways. AdvanceState copies the requested input rectangle, interleaved and
 * possibly reduced by the input rate, into inBuffer_. The channel-port suite reads full-resolution
 * rows from the input and sends result rows either to the output document or to the encoded result
 * rows. Handles are counted heap blocks, descriptor tokens are empty markers, and a second host
 * cannot be built while one exists.
 */
#include "hostlayer/FilterHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace orvhost {

// The bytes belong to the handle. The lock count is only bookkept: locking never moves or pins
// anything, and the pointer stays valid until the handle is disposed.
struct HostHandle {
  std::vector<char> bytes;
  int locks = 0;
};

struct DescriptorToken {};

// The C routines reach the one host that serves the current run.
static FilterHost* gHost = nullptr;

// Every routine dereferences gHost, so they are meant to be called only while a FilterHost is
// alive.
struct HostCallbacks {
  static OrvHandle NewHandle(int32_t size) { return gHost->NewHandle(size); }
  static void DisposeHandle(OrvHandle handle) {
    if (!handle) return;
    delete reinterpret_cast<HostHandle*>(handle);
    // Pairs with the increment in NewHandle, so OpenHandles() counts handles not yet disposed.
    --gHost->openHandles_;
  }
  // The lock flags are ignored; the data pointer is stable because the vector is never resized
  // after NewHandle.
  static char* LockHandle(OrvHandle handle, uint8_t) {
    if (!handle) return nullptr;
    auto* h = reinterpret_cast<HostHandle*>(handle);
    ++h->locks;
    return h->bytes.data();
  }
  static void UnlockHandle(OrvHandle handle) {
    if (handle) {
      auto* h = reinterpret_cast<HostHandle*>(handle);
      // Clamped so that extra unlocks leave the count at 0 rather than negative.
      h->locks = std::max(0, h->locks - 1);
    }
  }

  // A null descriptor gives a null token; otherwise the token carries nothing.
  static OrvReadDescriptorToken OpenRead(OrvHandle descriptor, const uint32_t*) {
    return descriptor ? reinterpret_cast<OrvReadDescriptorToken>(new DescriptorToken) : nullptr;
  }
  static int16_t CloseRead(OrvReadDescriptorToken token) {
    delete reinterpret_cast<DescriptorToken*>(token);
    return 0;
  }
  static OrvWriteDescriptorToken OpenWrite() {
    return gHost->options_.writeTokenAvailable ? reinterpret_cast<OrvWriteDescriptorToken>(new DescriptorToken)
                                               : nullptr;
  }
  // The plug-in always gets back a fresh host handle holding a single zero byte, which is counted
  // in openHandles_.
  static int16_t CloseWrite(OrvWriteDescriptorToken token, OrvHandle* descriptor) {
    delete reinterpret_cast<DescriptorToken*>(token);
    *descriptor = gHost->NewHandle(0);
    return 0;
  }

  static int32_t AcquireSuite(const char* name, int32_t version, const void** suite) {
    // Only the channel ports suite at exactly this version is offered; any other request gets null
    // and -1.
    if (std::strcmp(name, ORV_CHANNEL_PORTS_SUITE) != 0 || version != ORV_CHANNEL_PORTS_SUITE_VERSION) {
      *suite = nullptr;
      return -1;
    }
    *suite = &gHost->channelPorts_;
    ++gHost->suitesHeld_;
    return 0;
  }
  static int32_t ReleaseSuite(const char*, int32_t) {
    --gHost->suitesHeld_;
    return 0;
  }

  // Ports hold plane + 1, so port 1 is plane 0 and a null port gives -1, which the bounds and copy
  // checks reject.
  static int Plane(OrvChannelReadPort port) { return static_cast<int>(reinterpret_cast<uintptr_t>(port)) - 1; }

  static int32_t LevelBounds(OrvChannelReadPort port, int32_t level, OrvRect32* bounds) {
    if (level != 0 || Plane(port) < 0 || Plane(port) > 2) return -1;
    *bounds = {0, 0, gHost->input_.Height(), gHost->input_.Width()};
    return 0;
  }
  static int32_t ReadPixels(OrvChannelReadPort port, int32_t level, const OrvRect32* rect,
                            const OrvPixelMemoryDesc* destination) {
    // Only level 0 exists; the plane and depth are checked in CopyRect.
    if (level != 0) return -1;
    gHost->ReadLevel(Plane(port), *rect, *destination);
    return 0;
  }
  static int32_t WritePixels(OrvChannelWritePort port, const OrvRect32* rect, const OrvPixelMemoryDesc* source) {
    gHost->WriteBase(Plane(port), *rect, *source);
    return 0;
  }
  static int16_t AdvanceState() { return gHost->AdvanceState(); }
  static uint8_t Abort() {
    // The flag is sticky: once onAbortCheck answers true, every later check reports an abort.
    if (gHost->onAbortCheck && gHost->onAbortCheck()) gHost->abortRequested_ = true;
    return gHost->abortRequested_ ? 1 : 0;
  }
};

// output_ is built from the parameter, not options_, because options_ is declared after output_
// and is not yet initialised here. With encoded output it stays an empty document.
FilterHost::FilterHost(const Document& input, HostOptions options)
    : input_(input),
      output_(options.encodedOutput ? Document() : input.FullDepthCopy(options.onCopy)),
      options_(options) {
  // The check follows the member copies; a throw leaves gHost pointing at the host already
  // serving.
  if (gHost) throw std::logic_error("only one filter host can serve at a time");
  gHost = this;

  handleProcs_ = {HostCallbacks::NewHandle, HostCallbacks::DisposeHandle, HostCallbacks::LockHandle,
                  HostCallbacks::UnlockHandle};
  readProcs_ = {HostCallbacks::OpenRead, HostCallbacks::CloseRead};
  writeProcs_ = {HostCallbacks::OpenWrite, HostCallbacks::CloseWrite};
  descriptorParameters_.playInfo = kOrvDialogDisplay;
  descriptorParameters_.readDescriptorProcs = &readProcs_;
  descriptorParameters_.writeDescriptorProcs = &writeProcs_;
  basic_ = {HostCallbacks::AcquireSuite, HostCallbacks::ReleaseSuite};
  channelPorts_ = {HostCallbacks::LevelBounds, HostCallbacks::ReadPixels, HostCallbacks::WritePixels};
  platform_.hostWindow = options.hostWindow;
  about_.platformData = &platform_;

  static const char* const kNames[3] = {"Red", "Green", "Blue"};
  for (int k = 0; k < 3; ++k) {
    // Ports are plane numbers + 1, so that no port is null.
    auto port = reinterpret_cast<OrvChannelReadPort>(static_cast<uintptr_t>(k + 1));
    // Links Red, Green and Blue into a chain through `next`; each channel uses one value for its
    // read and write ports.
    channels_[k] = {input.Depth(), port, port, kNames[k], k < 2 ? &channels_[k + 1] : nullptr};
  }
  documentInfo_.targetCompositeChannels = &channels_[0];

  // Documents beyond the 16-bit coordinate range always get 32-bit rectangles.
  const bool big = options.bigDocument || input.Width() > 30000 || input.Height() > 30000;
  // For example, a 40000-pixel-wide document always gets 32-bit rectangles, and then the 16-bit
  // filterRect stays zero.
  big_.pluginUsing32BitCoordinates = big ? 1 : 0;
  big_.filterRect32 = {0, 0, input.Height(), input.Width()};
  // When not big, both sides are at most 30000, so they fit int16_t.
  if (!big) record_.filterRect = {0, 0, static_cast<int16_t>(input.Height()), static_cast<int16_t>(input.Width())};
  record_.planes = 3;
  // 1.0 in 16.16 fixed point; AdvanceState rounds the plug-in's value, so 2 << 16 reduces the
  // image by 2.
  record_.inputRate = 1 << 16;
  record_.advanceState = HostCallbacks::AdvanceState;
  record_.abortProc = HostCallbacks::Abort;
  record_.handleProcs = &handleProcs_;
  record_.platformData = &platform_;
  record_.descriptorParameters = &descriptorParameters_;
  record_.documentInfo = &documentInfo_;
  record_.sSPBasic = &basic_;
  record_.depth = static_cast<int16_t>(input.Depth());
  record_.bigDocumentData = &big_;
}

FilterHost::~FilterHost() {
  // These disposals run before gHost is cleared, because DisposeHandle decrements
  // gHost->openHandles_. Null handles are skipped.
  HostCallbacks::DisposeHandle(dataWord_);
  HostCallbacks::DisposeHandle(record_.parameters);
  HostCallbacks::DisposeHandle(descriptorParameters_.descriptor);
  gHost = nullptr;
}

OrvHandle FilterHost::NewHandle(int32_t size) {
  if (size < 0) return nullptr;
  auto* handle = new HostHandle;
  // A zero-size request still gets one zeroed byte, so LockHandle never returns a pointer into
  // empty storage.
  handle->bytes.assign(static_cast<size_t>(std::max(size, 1)), 0);
  ++openHandles_;
  return reinterpret_cast<OrvHandle>(handle);
}

void FilterHost::SupplyDescriptor(int16_t playInfo) {
  // The descriptor is created only once; later calls change only playInfo.
  if (!descriptorParameters_.descriptor) descriptorParameters_.descriptor = NewHandle(0);
  descriptorParameters_.playInfo = playInfo;
}

void FilterHost::SupplyOperator(uint8_t code) {
  // Replaces any earlier parameters handle; the operator code is its single byte.
  HostCallbacks::DisposeHandle(record_.parameters);
  record_.parameters = NewHandle(1);
  reinterpret_cast<HostHandle*>(record_.parameters)->bytes[0] = static_cast<char>(code);
}

OrvRect32 FilterHost::InputRect() const {
  // The plug-in fills inRect32 or the 16-bit inRect depending on the coordinate mode chosen in the
  // constructor.
  if (big_.pluginUsing32BitCoordinates) return big_.inRect32;
  return {record_.inRect.top, record_.inRect.left, record_.inRect.bottom, record_.inRect.right};
}

namespace {
// Stored samples as they are.
struct AsStored {
  template <class S>
  S operator()(S s) const {
    return s;
  }
};
// Half-float bit patterns widened.
struct Widened {
  const float* table = HalfToFloatTable();
  float operator()(std::uint16_t s) const { return table[s]; }
};

// Fills the interleaved input buffer (samples of type T) from planes lo … lo +
// planes − 1 of the document (stored as S, read through `value`). A reduced
// sample is the mean of the full-resolution samples it covers (rounded for
// integer depths); samples outside the image take the padding value.
template <class T, class S = T, class Value = AsStored>
void DeliverInput(const Document& input, const OrvRect32& rect, int lo, int planes, int rate, float padValue,
                  unsigned char* buffer, size_t rowBytes, Value value = {}) {
  // Inverted rectangles give zero extent, so nothing is written.
  const int width = std::max(0, rect.right - rect.left), height = std::max(0, rect.bottom - rect.top);
  const int W = input.Width(), H = input.Height();
  const T pad = static_cast<T>(padValue);
  for (int j = 0; j < height; ++j) {
    T* row = reinterpret_cast<T*>(buffer + size_t(j) * rowBytes);
    // The first full-resolution row this output row covers.
    const int y0 = (rect.top + j) * rate;
    for (int p = 0; p < planes; ++p) {
      const S* plane = reinterpret_cast<const S*>(input.Plane(lo + p));
      if (rate == 1) {
        // Columns [first, last) lie inside the image; padding on either side.
        const bool inside = y0 >= 0 && y0 < H;
        // Example: left = −2, width = 10, W = 5 gives first = 2 and last = 7, so output columns 2
        // … 6 take source columns 0 … 4 and the rest is padding.
        const int first = inside ? std::clamp(-rect.left, 0, width) : width;
        const int last = inside ? std::clamp(W - rect.left, first, width) : width;
        const S* source = inside ? plane + size_t(y0) * W : nullptr;
        T* out = row + p;
        for (int i = 0; i < first; ++i) out[size_t(i) * planes] = pad;
        for (int i = first; i < last; ++i) out[size_t(i) * planes] = static_cast<T>(value(source[rect.left + i]));
        for (int i = last; i < width; ++i) out[size_t(i) * planes] = pad;
        continue;
      }
      for (int i = 0; i < width; ++i) {
        const int x0 = (rect.left + i) * rate;
        T& out = row[size_t(i) * planes + p];
        // A sample is padded only when the first sample it covers lies outside; a block that is
        // partly outside averages just its inside samples, e.g. 2 instead of 4 at the last column
        // of an odd width with rate 2.
        if (x0 < 0 || y0 < 0 || x0 >= W || y0 >= H) {
          out = pad;
        } else {
          double sum = 0;
          int count = 0;
          for (int y = y0; y < std::min(y0 + rate, H); ++y)
            for (int x = x0; x < std::min(x0 + rate, W); ++x, ++count) sum += value(plane[size_t(y) * W + x]);
          float mean = static_cast<float>(sum / count);
          // For example, an 8-bit mean of 127.5 rounds to 128 instead of truncating to 127.
          if (!std::is_floating_point<T>::value) mean = std::round(mean);
          out = static_cast<T>(mean);
        }
      }
    }
  }
}
}  // namespace

// Delivers the input rectangle, given in coordinates of the image reduced by
// the input rate, with the requested planes interleaved.
int16_t FilterHost::AdvanceState() {
  const OrvRect32 rect = InputRect();
  const int width = std::max(0, rect.right - rect.left);
  const int height = std::max(0, rect.bottom - rect.top);
  // Requested planes are clamped to 0 … 2; an empty range delivers no planes.
  const int lo = std::max<int>(0, record_.inLoPlane), hi = std::min<int>(2, record_.inHiPlane);
  const int planes = std::max(0, hi - lo + 1);
  const int bytes = input_.BytesPerSample();
  const int rate = std::max(1, static_cast<int>(std::lround(record_.inputRate / 65536.0)));

  record_.inRowBytes = width * planes * bytes;
  // The extra byte keeps the buffer non-empty, so inData is a real pointer even for a zero-size
  // rectangle.
  inBuffer_.resize(static_cast<size_t>(record_.inRowBytes) * height + 1);  // every sample is written below
  record_.inData = inBuffer_.data();

  // Padding is an 8-bit level scaled to the depth: 255 becomes 255, 32768 or 1.0, and 128 at 16
  // bits becomes 16448.25, stored as 16448.
  const int padding = std::clamp<int>(record_.inputPadding, 0, 255);
  const float padValue = input_.Depth() == 8    ? padding
                         : input_.Depth() == 16 ? padding * kHostMax16 / 255.0f
                                                : padding / 255.0f;
  const size_t rowBytes = static_cast<size_t>(record_.inRowBytes);
  switch (input_.Depth()) {
    case 8:
      DeliverInput<std::uint8_t>(input_, rect, lo, planes, rate, padValue, inBuffer_.data(), rowBytes);
      break;
    case 16:
      DeliverInput<std::uint16_t>(input_, rect, lo, planes, rate, padValue, inBuffer_.data(), rowBytes);
      break;
    default:
      // Half documents are read as uint16 bit patterns and widened through the table before
      // averaging.
      if (input_.HalfSamples())
        DeliverInput<float, std::uint16_t>(input_, rect, lo, planes, rate, padValue, inBuffer_.data(), rowBytes,
                                           Widened{});
      else
        DeliverInput<float>(input_, rect, lo, planes, rate, padValue, inBuffer_.data(), rowBytes);
  }
  return 0;
}

namespace {
// Copies rows between a document plane and plug-in memory, clipped to the image.
template <bool ToDocument, class Doc>
void CopyRect(Doc& document, int plane, const OrvRect32& rect, const OrvPixelMemoryDesc& memory) {
  const int bytes = document.BytesPerSample();
  // A plane out of range, a depth mismatch or interleaved memory (colBits ≠ depth) is ignored
  // without error.
  if (plane < 0 || plane > 2 || memory.depth != document.Depth() || memory.colBits != memory.depth) return;
  const size_t rowBytes = static_cast<size_t>(memory.rowBits) / 8;
  const int top = std::max(0, rect.top), left = std::max(0, rect.left);
  const int bottom = std::min(document.Height(), rect.bottom), right = std::min(document.Width(), rect.right);
  if (right <= left) return;
  for (int y = top; y < bottom; ++y) {
    // Offsets are taken from the rectangle's origin, so clipping skips the plug-in memory for
    // cut-off rows and columns; for example, rect.left = −3 starts 3 samples in.
    auto* mem = static_cast<unsigned char*>(memory.data) + (y - rect.top) * rowBytes + (left - rect.left) * bytes;
    const size_t span = static_cast<size_t>(right - left) * bytes;
    // Writes copy raw bytes, which works because the output document stores samples at full depth;
    // reads go through ReadSamples so that half samples are widened.
    if constexpr (ToDocument)
      std::memcpy(document.Sample(plane, left, y), mem, span);
    else
      document.ReadSamples(plane, left, y, right - left, mem);
  }
}
}  // namespace

void FilterHost::ReadLevel(int plane, const OrvRect32& rect, const OrvPixelMemoryDesc& destination) const {
  CopyRect<false>(input_, plane, rect, destination);
  if (onRead) onRead(rect);
}

void FilterHost::WriteBase(int plane, const OrvRect32& rect, const OrvPixelMemoryDesc& source) {
  // In this mode output_ is empty, and rows go straight to the ResultRows sink.
  if (ResultRows* encoded = options_.encodedOutput) {
    // Rows clipped to the image, as CopyRect does, encoded on arrival.
    const int bytes = input_.BytesPerSample();
    if (plane < 0 || plane > 2 || source.depth != input_.Depth() || source.colBits != source.depth) return;
    const int top = std::max(0, rect.top), left = std::max(0, rect.left);
    const int bottom = std::min(input_.Height(), rect.bottom), right = std::min(input_.Width(), rect.right);
    const size_t rowBytes = static_cast<size_t>(source.rowBits) / 8;
    for (int y = top; y < bottom && right > left; ++y)
      encoded->Put(
          plane, left, y,
          static_cast<const unsigned char*>(source.data) + (y - rect.top) * rowBytes + (left - rect.left) * bytes,
          right - left);
  } else {
    CopyRect<true>(output_, plane, rect, source);
  }
  // Called even when the write was rejected, with the rectangle as the plug-in gave it.
  if (onWrite) onWrite(rect);
}

}  // namespace orvhost
