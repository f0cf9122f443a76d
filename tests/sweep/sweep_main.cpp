// The settings sweep: every module plug-in in a folder, run on hostile
// settings records and tiny to large views, each case in a child process.
//
//   test_sweep --modules DIR [--shard K/N] [--module NAME] [--case I] [--list]
//              [--seconds S] [--leaks] [--frames-times K]
//
// --frames-times runs every case K times as many frames: a deeper sweep by
// hand, beyond what CI can afford.
//
// A failing case prints the module, what was changed, the view size and the
// `umbra trace` command that repeats it; the exit status is 1 if any failed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CaseRunner.h"
#include "base/HostError.h"
#include "plugin/Plugin.h"
#include "commands/RunRecord.h"
#include "settings/StoreFile.h"
#include "SweepCase.h"

namespace fs = std::filesystem;
using namespace umbra;
using namespace umbra::sweep;

#if defined(__SANITIZE_ADDRESS__)
#define UMBRA_SWEEP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UMBRA_SWEEP_SANITIZED 1
#endif
#endif

#ifdef UMBRA_SWEEP_SANITIZED
// A single allocation over the memory bound is reported at once instead of
// being paged in until the watcher notices; a smaller quarantine keeps the
// memory that earlier cases freed from counting against later ones.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=256:allocator_may_return_null=0:detect_leaks=1:quarantine_size_mb=32";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif

namespace {

struct Options {
  fs::path modules;
  int shard = 1;
  int shards = 1;
  std::string only;
  long caseIndex = -1;
  int framesTimes = 1;
  bool list = false;
  CaseLimits limits;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "test_sweep: %s\nusage: test_sweep --modules DIR [--shard K/N] [--module NAME] [--case I] "
               "[--list] [--seconds S] [--leaks] [--frames-times K]\n",
               why);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
#ifdef UMBRA_SWEEP_SANITIZED
  o.limits.seconds = 60;
  o.limits.checkLeaks = true;
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--modules") {
      o.modules = value();
    } else if (a == "--shard") {
      const std::string v = value();
      if (std::sscanf(v.c_str(), "%d/%d", &o.shard, &o.shards) != 2 || o.shards < 1 || o.shard < 1 ||
          o.shard > o.shards)
        usage("--shard takes K/N with 1 <= K <= N");
    } else if (a == "--module") {
      o.only = value();
    } else if (a == "--case") {
      o.caseIndex = std::strtol(value().c_str(), nullptr, 10);
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--seconds") {
      o.limits.seconds = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--frames-times") {
      o.framesTimes = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--leaks") {
      o.limits.checkLeaks = true;
    } else {
      usage(("unknown argument " + a).c_str());
    }
  }
  if (o.modules.empty()) usage("--modules DIR is required");
  return o;
}

// Every plug-in of the folder, sorted by name: a module added later is
// swept without anyone listing it.
std::vector<fs::path> plugin_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".so" && entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string size_text(const ViewSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

void report_failure(const SweepCase& c, long index, const CaseResult& r) {
  std::printf("FAIL %s case %ld: %s, with %s, view %s%s, %d frames\n", c.module.c_str(), index,
              r.Describe().c_str(), c.what.c_str(), size_text(c.size).c_str(), c.preview ? " (preview)" : "",
              static_cast<int>(c.frames));
  std::printf("  repeat: %s\n", trace_command_line(c).c_str());
  if (needs_store_file(c)) {
    // trace starts from an empty record, render from the stored one.
    std::printf("  --set refuses NaN and infinities; to repeat it, store the record below as "
                "$UMBRA_CONFIG_DIR/%s.toml and run: umbra render %s -o out/ --size %s --seed %u%s\n",
                c.module.c_str(), c.module.c_str(), size_text(c.size).c_str(), static_cast<unsigned>(c.seed),
                c.preview ? " --preview" : "");
    std::string file = format_settings_file(c.module, build_record(c.record));
    for (size_t at = 0; (at = file.find('\n', at)) != std::string::npos && at + 1 < file.size(); at += 5)
      file.replace(at, 1, "\n    ");
    std::printf("    %s", file.c_str());
  }
  std::string out = r.output;
  if (!out.empty()) {
    // The first lines of the report say what and where.
    size_t cut = 0;
    for (int line = 0; line < 25 && cut != std::string::npos; ++line) cut = out.find('\n', cut + 1);
    if (cut != std::string::npos) out.resize(cut);
    std::printf("  | %s\n", [&] {
      std::string indented;
      for (char ch : out) indented += ch == '\n' ? std::string("\n  | ") : std::string(1, ch);
      return indented;
    }().c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  const std::vector<fs::path> files = plugin_files(o.modules);
  if (files.empty()) {
    std::fprintf(stderr, "test_sweep: no plug-ins in %s\n", o.modules.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  long total = 0, run = 0, failed = 0;
  int loadFailures = 0;
  double slowest = 0;  // the module that took longest in this shard
  std::string slowestModule;
  for (const fs::path& file : files) {
    const std::string name = file.stem().string();
    if (!o.only.empty() && name != o.only) continue;
    std::unique_ptr<Plugin> plugin;
    BMessage defaults;
    try {
      plugin = Plugin::Load(file, name);
      defaults = default_record(*plugin);
    } catch (const HostError& e) {
      std::printf("FAIL %s: cannot load: %s\n", name.c_str(), e.what());
      ++loadFailures;
      continue;
    }
    std::vector<SweepCase> cases = module_cases(name, defaults);
    for (SweepCase& c : cases) c.frames *= o.framesTimes;
    std::vector<const SweepCase*> mine;
    std::vector<size_t> indices;
    for (size_t i = 0; i < cases.size(); ++i) {
      const long global = total++;
      if (o.caseIndex >= 0 ? static_cast<long>(i) != o.caseIndex : global % o.shards != o.shard - 1) continue;
      mine.push_back(&cases[i]);
      indices.push_back(i);
    }
    if (o.list) {
      for (size_t k = 0; k < mine.size(); ++k) {
        const SweepCase& c = *mine[k];
        std::printf("%s %zu: %s, %s%s, %d frames\n  %s\n", name.c_str(), indices[k], c.what.c_str(),
                    size_text(c.size).c_str(), c.preview ? " preview" : "", static_cast<int>(c.frames),
                    trace_command_line(c).c_str());
      }
      continue;
    }
    const auto moduleStart = std::chrono::steady_clock::now();
    const std::vector<CaseResult> results = run_cases(*plugin, mine, o.limits);
    run += static_cast<long>(mine.size());
    for (size_t k = 0; k < results.size(); ++k) {
      if (results[k].ok()) continue;
      ++failed;
      report_failure(*mine[k], static_cast<long>(indices[k]), results[k]);
    }
    const double moduleSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - moduleStart).count();
    if (moduleSeconds > slowest) {
      slowest = moduleSeconds;
      slowestModule = name;
    }
  }
  if (o.list) return 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sweep shard %d/%d: %ld of %ld cases run, %ld failed, %.1f s (longest module: %s, %.1f s)\n", o.shard,
              o.shards, run, total, failed, seconds, slowestModule.c_str(), slowest);
  return failed == 0 && loadFailures == 0 ? 0 : 1;
}
