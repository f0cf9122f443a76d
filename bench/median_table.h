// The console report, also kept: the median of every benchmark run with
// repetitions (the single run without), so that a program can print a table
// of them when all have run. The machine is shared; medians of repeated
// runs are what the tables show.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace umbra::bench {

struct Median {
  double cpuSeconds = 0;  // per iteration
  double realSeconds = 0;
  benchmark::UserCounters counters;
  std::string label;
};

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate ? r.aggregate_name != "median" : r.repetitions > 1) continue;
      const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
      fMedians[r.run_name.function_name] =
          Median{r.GetAdjustedCPUTime() / unit, r.GetAdjustedRealTime() / unit, r.counters, r.report_label};
    }
  }

  // By the benchmark's name (without the aggregate's), or nullptr.
  const Median* Find(const std::string& name) const {
    const auto it = fMedians.find(name);
    return it == fMedians.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Median> fMedians;
};

// Takes "--table=FILE" out of the arguments: where the program writes its
// table ("-" or nothing: standard output).
inline std::string take_table_argument(int* argc, char** argv) {
  std::string file = "-";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--table=", 8) == 0)
      file = argv[i] + 8;
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  return file;
}

// Opens the table's file (or standard output); nullptr after a message.
inline std::FILE* open_table(const std::string& file) {
  if (file == "-") return stdout;
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return out;
}

// Time in a unit chosen for its size: "412 us", "3.1 ms".
inline std::string format_seconds(double s) {
  char text[32];
  if (s >= 1.0)
    std::snprintf(text, sizeof text, "%.2f s", s);
  else if (s >= 1e-3)
    std::snprintf(text, sizeof text, "%.3g ms", s * 1e3);
  else if (s >= 1e-6)
    std::snprintf(text, sizeof text, "%.3g us", s * 1e6);
  else
    std::snprintf(text, sizeof text, "%.3g ns", s * 1e9);
  return text;
}

}  // namespace umbra::bench
