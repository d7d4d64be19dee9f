// Collects the reports that go through the error handler while it is alive.
#ifndef ORV_TESTS_ROOTCORE_ERROR_CAPTURE_H
#define ORV_TESTS_ROOTCORE_ERROR_CAPTURE_H

#include <string>
#include <vector>

#include "TError.h"

struct Report {
  int level;
  std::string location;
  std::string message;
};

class ErrorCapture {
 public:
  // Installs Handle and keeps the handler it replaced, so the destructor can put it back; clears
  // the shared list so that only reports made while this capture lives are seen.
  ErrorCapture() : fPrevious(SetErrorHandler(&ErrorCapture::Handle)) { Reports().clear(); }
  ~ErrorCapture() { SetErrorHandler(fPrevious); }
  ErrorCapture(const ErrorCapture &) = delete;
  ErrorCapture &operator=(const ErrorCapture &) = delete;

  // The list is a function-local static shared by every capture, so it stays readable after the
  // capture ends, until the next capture clears it.
  static std::vector<Report> &Reports() {
    static std::vector<Report> reports;
    return reports;
  }

 private:
  // Only records, turning null pointers into empty strings; nothing is passed on to the previous
  // handler, and the boolean argument is ignored.
  static void Handle(int level, Bool_t, const char *location, const char *msg) {
    Reports().push_back({level, location ? location : "", msg ? msg : ""});
  }
  ErrorHandlerFunc_t fPrevious;
};

#endif
