// Nothing lost: the real program, killed with SIGKILL at moments spread
// over its whole life while it changes a module's stored settings, leaves
// the store file as it was or as newly written, never damaged; and
// programs changing settings at the same time lose none of the changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Message.h"
#include "settings/RecordFormat.h"
#include "settings/SettingsStore.h"
#include "host_process.h"
#include "live_x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace umbra::test {
namespace {

// A module of the build: its settings are what a user changes.
constexpr const char* kModule = "Melt";

std::chrono::microseconds since(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start);
}

// The moments to kill at: spread evenly over [0, span), in a scrambled but
// fixed order, so every run of the test tries the same ones.
std::chrono::microseconds moment(int round, int rounds, std::chrono::microseconds span) {
  const int slot = static_cast<int>((static_cast<long long>(round) * 37) % rounds);
  return span * slot / rounds;
}

int32 stored_int(const BMessage& record, const char* name) {
  int32 v = -12345;
  record.FindInt32(name, &v);
  return v;
}

class StoreUnderKills : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Env() const {
    return {{"UMBRA_CONFIG_DIR", fDir.path().string()}, {"DISPLAY", ""}};
  }
  SettingsStore::LoadResult Load(const std::string& module = kModule) const {
    return SettingsStore(fDir.path()).Load(module);
  }
  // `umbra settings MODULE --set ...` run to its end.
  void Set(const std::vector<std::string>& sets) {
    std::vector<std::string> args{"settings", kModule};
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    const Outcome r = run_umbra(args, Env());
    ASSERT_EQ(r.status, 0) << r.err;
  }

  TempDir fDir;
};

TEST_F(StoreUnderKills, AKilledSettingsWriterLeavesTheOldRecordOrTheNewOne) {
  ASSERT_NO_FATAL_FAILURE(Set({"delay=1", "mode=1"}));
  // How long a writer lives, to spread the kills over all of it: loading
  // the plug-in, reading, writing, syncing and renaming the file.
  const auto start = SteadyClock::now();
  ASSERT_NO_FATAL_FAILURE(Set({"delay=2", "mode=2"}));
  const auto life = since(start);

  constexpr int kRounds = 60;
  int32 previous = 2;
  int replaced = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int32 next = 100 + round;
    {
      UmbraProcess writer({"settings", kModule, "--set", "delay=" + std::to_string(next), "--set",
                           "mode=" + std::to_string(next % 11)},
                          Env());
      std::this_thread::sleep_for(moment(round, kRounds, life * 5 / 4));
      writer.Signal(SIGKILL);
      ASSERT_TRUE(writer.Wait(5s));
    }
    const SettingsStore::LoadResult r = Load();
    ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << r.error;
    const int32 delay = stored_int(r.record, "delay");
    const int32 mode = stored_int(r.record, "mode");
    if (delay == next) {
      EXPECT_EQ(mode, next % 11) << "half of a change";
      ++replaced;
    } else {
      EXPECT_EQ(delay, previous);
      EXPECT_EQ(mode, previous == 2 ? 2 : previous % 11) << "half of a change";
    }
    previous = delay;
  }
  // Some kills came too late to stop the writer, most too early: both ends
  // were reached.
  EXPECT_GT(replaced, 0);
  EXPECT_LT(replaced, kRounds);
  // A writer killed while it held the lock does not block the next one,
  // which also clears away the temporary files the killed ones left.
  ASSERT_NO_FATAL_FAILURE(Set({"delay=7"}));
  EXPECT_EQ(stored_int(Load().record, "delay"), 7);
  EXPECT_EQ(fDir.Entries(), (std::vector<std::string>{"Melt.lock", "Melt.toml"}));
}

TEST_F(StoreUnderKills, WritersAtTheSameTimeLoseNoChange) {
  const char* keys[] = {"eraseMode", "eraseSpeed", "delay", "mode"};
  // A value for each key and round, inside the key's range (the erasers
  // count 0 to 8, the modes 0 to 10).
  auto value = [](int round, int k) { return k == 0 ? round % 9 : k == 3 ? round % 11 : round * 10 + k; };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<UmbraProcess>> writers;
    for (int k = 0; k < 4; ++k)
      writers.push_back(std::make_unique<UmbraProcess>(
          std::vector<std::string>{"settings", kModule, "--set", std::string(keys[k]) + "=" + std::to_string(value(round, k))},
          Env()));
    for (auto& w : writers) {
      const auto outcome = w->Wait(20s);
      ASSERT_TRUE(outcome);
      EXPECT_EQ(outcome->status, 0) << outcome->err;
    }
    const SettingsStore::LoadResult r = Load();
    ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << r.error;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(stored_int(r.record, keys[k]), value(round, k)) << keys[k];
  }
}

// What a killed writer leaves — its temporary file — the next writer of
// that module clears away; another module's are not its business.
TEST(StoreLeftOvers, TheNextWriterRemovesTemporaryFilesOfKilledOnes) {
  TempDir dir;
  const SettingsStore store(dir.path());
  BMessage record;
  record.AddInt32("delay", 3);
  std::string error;
  ASSERT_TRUE(store.Save("Melt", record, &error)) << error;
  for (const char* name : {"Melt.toml.tmp.4242", "Melt.toml.tmp.1", "Melty.toml.tmp.7", "Melt.toml.bak"})
    std::ofstream(dir / name) << "[[field]\n";
  ASSERT_TRUE(store.Save("Melt", record, &error)) << error;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Melt.lock", "Melt.toml", "Melt.toml.bak", "Melty.toml.tmp.7"}));
  EXPECT_EQ(store.Load("Melt").status, SettingsStore::Status::kLoaded);
}

// `umbra run` reads the store and never writes it. Killed at moments spread
// over a whole run — while it starts, while it draws, after SIGTERM while it
// stops — the file holds the record from before the run.
TEST(RunUnderKills, AKilledRunLeavesTheRecordAsItWas) {
  if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb x("320x240");
  ASSERT_TRUE(x.Started());
  TempDir dir;
  const SettingsStore store(dir.path());
  const std::map<std::string, std::string> env = {
      {"DISPLAY", x.Name()}, {"UMBRA_CONFIG_DIR", dir.path().string()}, {"SDL_VIDEODRIVER", "x11"}};
  const std::vector<std::string> run = {"run", "Probe", "--size", "64x48"};
  BMessage before;
  before.AddInt32("delay", 25000);
  std::string error;

  // A clean run first: how long its parts take.
  ASSERT_TRUE(store.Save("Probe", before, &error)) << error;
  const std::vector<std::string> oldLines = format_record(before);
  auto start = SteadyClock::now();
  std::chrono::microseconds up{}, down{};
  {
    UmbraProcess umbra(run, env);
    while (find_window(x.display(), "Probe") == 0 && since(start) < 5s) std::this_thread::sleep_for(10ms);
    ASSERT_NE(find_window(x.display(), "Probe"), 0u) << "no window";
    up = since(start);
    const auto stopping = SteadyClock::now();
    umbra.Signal(SIGTERM);
    const auto outcome = umbra.Wait(5s);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->status, 0) << outcome->err;
    down = since(stopping);
  }
  const SettingsStore::LoadResult clean = store.Load("Probe");
  ASSERT_EQ(clean.status, SettingsStore::Status::kLoaded) << clean.error;
  ASSERT_EQ(format_record(clean.record), oldLines);

  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(store.Reset("Probe", &error)) << error;
    ASSERT_TRUE(store.Save("Probe", before, &error)) << error;
    // SIGTERM once the run is up; SIGKILL at a moment from the start to
    // well past the end of a clean stop.
    const auto kill = moment(round, kRounds, up + down * 3 / 2);
    {
      UmbraProcess umbra(run, env);
      start = SteadyClock::now();
      if (kill > up) {
        std::this_thread::sleep_for(up);
        umbra.Signal(SIGTERM);
      }
      std::this_thread::sleep_for(kill - since(start));
      umbra.Signal(SIGKILL);
      ASSERT_TRUE(umbra.Wait(5s));
    }
    const SettingsStore::LoadResult r = store.Load("Probe");
    ASSERT_EQ(r.status, SettingsStore::Status::kLoaded) << r.error;
    EXPECT_EQ(format_record(r.record), oldLines);
  }
}

}  // namespace
}  // namespace umbra::test
