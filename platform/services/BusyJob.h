// Long work on a large photo (reading a picture, an operation) on a worker thread, without
// freezing the window and without any input reaching it meanwhile.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `job` on a worker thread and returns its result, or rethrows its exception here, on
// the GUI thread. Meanwhile the GUI thread keeps painting and running timers, and the busy
// cursor shows once the job has taken longer than a moment. No user input reaches any
// window meanwhile: Qt holds back the window system's input, and a window's close request
// with it, until the job is done; whatever input still arrives (a drop from another program,
// synthetic events) is refused. So no handler runs during a job.
//
// The job may only read data that the GUI thread leaves alone while no handler runs (a
// page's picture) and must not touch widgets. Never put a question or dialog in a job.
template <class F>
std::invoke_result_t<F&> RunBusy(F job);

// True while RunBusy waits for its job: a close request then must not start questions.
bool BusyJobRunning();

void RunBusyJob(const std::function<void()>& job);  // RunBusy's untyped part

template <class F>
std::invoke_result_t<F&> RunBusy(F job) {
  std::optional<std::invoke_result_t<F&>> result;
  RunBusyJob([&] { result.emplace(job()); });
  return std::move(*result);
}
