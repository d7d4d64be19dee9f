#pragma once
// A file's size, channels, sample types and attributes, as the image-file library reads and
// writes them. One name for it across the host's file code and its tests.
#include <OpenImageIO/imageio.h>

namespace orvhost {

using FileHeader = OIIO::ImageSpec;

}  // namespace orvhost
