// Every event handler runs through Guarded: an exception ends the handler, its message is shown
// in the application's error display, and the program carries on. No exception may unwind
// through Qt's frames.
#pragma once

#include <exception>
#include <utility>

void ShowCurrentException() noexcept;  // call only inside a catch block

template <class F>
void Guarded(F&& handler) noexcept {
  try {
    std::forward<F>(handler)();
  } catch (...) {
    ShowCurrentException();
  }
}
