// The host's boundary with a module's code.
//
// Every call into a module goes through call_module (or, where nothing may
// be thrown, a ModuleCall mark), so that the host knows which module runs
// and in which call:
//   - an exception that leaves the module becomes a HostError
//     "<Module> threw in <call>: <what>";
//   - a crash, or the module ending the program, is told in one line by
//     report_module_crashes (the umbra program turns it on);
//   - a probe's child reports each call as it begins (set_call_watcher),
//     so that its parent can tell where a child that died was.
//
// The marks are plain stores, cheap enough for every Draw.
#pragma once

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "base/HostError.h"

namespace umbra {

namespace module_call_detail {
// Read by the crash handler, hence lock-free atomics of plain pointers; one
// of each per thread, since a crash or an exit belongs to the thread that
// made it (the editor's preview runs a module beside the window's thread).
inline thread_local std::atomic<const char*> g_module{nullptr};
inline thread_local std::atomic<const char*> g_call{nullptr};
inline void (*g_watcher)(const char* call) = nullptr;
}  // namespace module_call_detail

// Names the module the host is dealing with while it lives; `name` must
// outlive it. Scopes nest.
class ModuleScope {
 public:
  explicit ModuleScope(const std::string& name)
      : fPrevious(module_call_detail::g_module.exchange(name.c_str())) {}
  ~ModuleScope() { module_call_detail::g_module.store(fPrevious); }
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  const char* fPrevious;
};

// Marks a call into the module of the current scope while it lives; `call`
// is a string literal such as "Draw".
class ModuleCall {
 public:
  explicit ModuleCall(const char* call) : fPrevious(module_call_detail::g_call.exchange(call)) {
    if (module_call_detail::g_watcher) module_call_detail::g_watcher(call);
  }
  ~ModuleCall() { module_call_detail::g_call.store(fPrevious); }
  ModuleCall(const ModuleCall&) = delete;
  ModuleCall& operator=(const ModuleCall&) = delete;

  // The module of the current scope, or nullptr.
  static const char* Module() { return module_call_detail::g_module.load(); }
  // The call in progress, or nullptr.
  static const char* Current() { return module_call_detail::g_call.load(); }

 private:
  const char* fPrevious;
};

// Calls `watcher` with each call's name as it begins; nullptr for none.
inline void set_call_watcher(void (*watcher)(const char* call)) { module_call_detail::g_watcher = watcher; }

// "<Module> threw in <call>: <what>", the error of an exception that left
// the module.
inline HostError module_threw(const char* call, const char* what) {
  const char* module = ModuleCall::Module();
  std::string text = std::string(module ? module : "the module") + " threw in " + call;
  text += what ? ": " + std::string(what) : std::string(" (an exception of no standard type)");
  return failure(text);
}

// Calls f() as the module's `call`; an exception that leaves it is thrown on
// as module_threw's HostError.
template <class F>
decltype(auto) call_module(const char* call, F&& f) {
  ModuleCall mark(call);
  try {
    return std::forward<F>(f)();
  } catch (const HostError&) {
    throw;  // the host's own, from a call back into it
  } catch (const std::exception& e) {
    throw module_threw(call, e.what());
  } catch (...) {
    throw module_threw(call, nullptr);
  }
}

// From now on a crash in a module's call (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS), or the module calling exit, ends the program
// with "umbra: <Module> crashed in <call> (<signal>)" or "umbra: <Module>
// called exit in <call>" on standard error and status 1; nothing after it
// runs, so no settings are stored. A crash outside a module's call goes to
// whoever handled the signal before. Installs an alternate signal stack, so
// that a module's runaway recursion is reported too.
void report_module_crashes();
// Undoes report_module_crashes: crashes kill the process by their signal
// again, and exit is the module's to call. For a probe's child, whose
// parent reads how it ended.
void leave_module_crashes_to_the_system();

// The words for a crash signal ("Segmentation fault"); nullptr for others.
const char* crash_signal_name(int signal);

}  // namespace umbra
