#pragma once
// Handlers and timeouts run inside the toolkit's callbacks, which are C code:
// nothing may unwind through them, so a failure is reported on stderr and the
// dialog stays usable.
#include <exception>
#include <iostream>

namespace orv {

template <class F>
void Guarded(const char* what, F&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    std::cerr << "Orvelline: " << what << ": " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "Orvelline: " << what << " failed" << std::endl;
  }
}

}  // namespace orv
