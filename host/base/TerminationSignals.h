// SIGINT, SIGTERM and SIGHUP: not the end of the program but a request to
// end the command the clean way. A live run stops its module, which saves,
// and its settings are stored; a command that writes files stops between
// two frames and leaves nothing behind (no temporary, no partial output).
#pragma once

#include "base/HostError.h"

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
  // The first of them that arrived; 0 while none has.
  static int Signal();
  // A descriptor that becomes readable once one of them has arrived, for a
  // wait on other descriptors to end on too: a signal that comes just
  // before such a wait starts ends it all the same. -1 while they are not
  // caught.
  static int WakeFd();
  // When one has arrived: throws the HostError of an interrupted command,
  // with status 128 + the signal's number (130, 143, 129), as a shell
  // reports a program that the signal ended.
  static void ThrowIfRequested();
};

// The error ThrowIfRequested throws for `signal`.
HostError interrupted(int signal);

// SIGPIPE ignored for the whole process: a write into a pipe whose reader
// has gone fails with EPIPE, for the writer to report and clean up after,
// instead of ending the program on the spot.
void ignore_broken_pipes();

}  // namespace umbra
