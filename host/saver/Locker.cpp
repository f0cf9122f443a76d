/*
 * Runs the session's lock command as the leader of its own process group and signals that whole
 * group when it must end. The constructor spawns it and hands its pid to a child watch; End asks
 * with SIGTERM and arms a timer that turns to SIGKILL, and OnExit, in the main loop, cancels the
 * timer and reports the ending. fRunning guards each signal sent by these methods, because a pid
 * already reaped may belong to another process.
 */
#include "saver/Locker.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/HostError.h"

namespace umbra {

namespace {

// In the new process before it becomes the locker.
void own_group(gpointer) { ::setpgid(0, 0); }

void kill_group(pid_t pid, int signal) {
  // A locker that is stopped ends too.
  ::kill(-pid, signal);
  ::kill(-pid, SIGCONT);
}

}  // namespace

std::string Locker::CommandProblem(const std::string& command) {
  gchar** argv = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, &error)) {
    const std::string why = error->message;
    g_clear_error(&error);
    return why;
  }
  // argv[0] exists here, since g_shell_parse_argv reports an empty command as an error.
  gchar* program = g_find_program_in_path(argv[0]);
  const std::string name = argv[0];
  g_strfreev(argv);
  if (program == nullptr)
    return name.find('/') != std::string::npos ? "no program " + name : "no program named " + name + " on PATH";
  g_free(program);
  return "";
}

Locker::Locker(const std::string& command, EndHandler onEnd) : fOnEnd(std::move(onEnd)) {
  gchar** argv = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, &error)) {
    const std::string why = error->message;
    g_clear_error(&error);
    throw failure("cannot run lock_command \"" + command + "\": " + why);
  }
  gchar* base = g_path_get_basename(argv[0]);
  fName = base;
  g_free(base);
  GPid pid = 0;
  // DO_NOT_REAP_CHILD leaves the exit status to the child watch, or to the destructor's waitpid.
  const gboolean ok = g_spawn_async(nullptr, argv, nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                    own_group, nullptr, &pid, &error);
  g_strfreev(argv);
  if (!ok) {
    const std::string why = error->message;
    g_clear_error(&error);
    throw failure("cannot run lock_command \"" + command + "\": " + why);
  }
  // Set from both sides: a signal sent before the child has run must reach
  // the group all the same.
  ::setpgid(pid, pid);
  fPid = pid;
  fRunning = true;
  fStarted = g_get_monotonic_time();
  fExitSource = g_child_watch_add(fPid, OnExit, this);
}

Locker::~Locker() {
  if (fRunning) {
    // The end handler is not called on this path; waitpid reaps the child, which the watch can no
    // longer do once its source is removed.
    kill_group(fPid, SIGKILL);
    int status = 0;
    while (::waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (guint source : {fExitSource, fGraceSource})
    if (source != 0) g_source_remove(source);
}

void Locker::End() {
  if (!fRunning) return;
  fRequested = true;
  kill_group(fPid, SIGTERM);
  if (fGraceSource == 0) fGraceSource = g_timeout_add(1000, OnGraceOver, this);
}

void Locker::Leave() {
  for (guint* source : {&fExitSource, &fGraceSource}) {
    if (*source != 0) g_source_remove(*source);
    *source = 0;
  }
  // With fRunning false the destructor neither kills nor waits, so the locker outlives this
  // object.
  fRunning = false;
}

gboolean Locker::OnGraceOver(gpointer self) {
  auto* l = static_cast<Locker*>(self);
  l->fGraceSource = 0;
  if (l->fRunning) kill_group(l->fPid, SIGKILL);
  return G_SOURCE_REMOVE;
}

void Locker::OnExit(GPid, gint status, gpointer self) {
  auto* l = static_cast<Locker*>(self);
  l->fExitSource = 0;
  l->fRunning = false;
  if (l->fGraceSource != 0) {
    g_source_remove(l->fGraceSource);
    l->fGraceSource = 0;
  }
  // What it left in its group stays: a locker that forked goes on in it.
  g_spawn_close_pid(l->fPid);
  const ModuleProcess::Ending ending = ModuleProcess::Ending::Of(status, l->fRequested);
  // The handler may destroy this object.
  EndHandler handler = l->fOnEnd;
  // Called through the copy, because fOnEnd would be destroyed with its object while still
  // running.
  handler(ending);
}

}  // namespace umbra
