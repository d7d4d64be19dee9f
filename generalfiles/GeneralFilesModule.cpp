// The general file module's entry point: what GeneralFiles() hands out.
#include "files/GeneralImageFiles.h"
#include "generalfiles/GeneralFormats.h"

extern "C" __attribute__((visibility("default"))) const orvhost::GeneralImageFiles* OrvGeneralImageFiles() {
  static const orvhost::GeneralImageFiles files = [] {
    orvhost::GeneralImageFiles table;
    table.decode = orvhost::GeneralDecode;
    table.openWriter = orvhost::OpenGeneralWriter;
    return table;
  }();
  return &files;
}
