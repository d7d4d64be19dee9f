// The general file module's entry point: what GeneralFiles() hands out.
#include "hostapp/GeneralFormats.h"
#include "hostapp/GeneralImageFiles.h"

extern "C" __attribute__((visibility("default"))) const orvhost::GeneralImageFiles* OrvGeneralImageFiles() {
  static const orvhost::GeneralImageFiles files{orvhost::GeneralDecode, orvhost::OpenGeneralWriter};
  return &files;
}
