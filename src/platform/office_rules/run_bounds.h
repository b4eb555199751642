// How long a run waits for the office, each bound said once: the rules of
// the office's start (office_start.h) and of a call (call_watch.h) take
// their defaults from here, and the backend's options from them.
#pragma once

#include <chrono>

namespace spc::office {

struct RunBounds {
  using Duration = std::chrono::steady_clock::duration;
  // How long a started office may take to answer, all waits of a run
  // together: its first start in a fresh profile takes tens of seconds on a
  // slow machine.
  Duration start = std::chrono::seconds(60);
  // How long an office that already ran has to answer once the started
  // soffice has handed its arguments over to it.
  Duration handOver = std::chrono::seconds(15);
  // How long a call waits while the office gives no sign of life.
  Duration silence = std::chrono::seconds(60);
  // How long a call waits while the office stays busy without progress.
  Duration ceiling = std::chrono::minutes(5);
  // How long each call of the run's end waits, whatever the office does,
  // and how long an office asked to end may take before it is made to.
  Duration end = std::chrono::seconds(10);
  // How long a new connection may take at the run's end, to ask what the
  // office holds: an office that answers at all answers far sooner.
  Duration freshConnection = std::chrono::seconds(3);
  // An office whose main loop ran one of the launcher's callbacks this
  // recently when a call was given up was still answering then (it does
  // several times a second while it turns); one silent for longer is not
  // asked again at the run's end (run_record.h).
  Duration stillAnswering = std::chrono::seconds(1);
};

}  // namespace spc::office
