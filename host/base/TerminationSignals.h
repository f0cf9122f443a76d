// SIGINT, SIGTERM and SIGHUP during a live run: not the end of the program
// but a request to end the run the clean way (the module stops, saves, and
// its settings are stored).
#pragma once

namespace umbra {

class TerminationSignals {
 public:
  // Catches the signals until destroyed; the previous handlers come back then.
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // True once one of the signals has arrived.
  static bool Requested();
};

}  // namespace umbra
