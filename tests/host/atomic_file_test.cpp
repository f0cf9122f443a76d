// The one writer of every output and of the settings store, on every kind of
// path a user may name: what it writes, what it leaves in place, and that it
// leaves no temporary file behind whatever happens.
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "base/HostError.h"
#include "host_process.h"

namespace fs = std::filesystem;

namespace umbra::test {
namespace {

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t mode_of(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

void write_through(const fs::path& target, const std::string& text) {
  AtomicFile file(target);
  std::fputs(text.c_str(), file.stream());
  file.Commit();
}

// A memory device (1, minor: 3 is null, 7 full) made in the test's folder,
// so that a writer that replaced it would replace nothing of the system's;
// false where devices cannot be made.
bool make_memory_device(const fs::path& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

struct Layout {
  std::string what;
  // Makes what the target path names.
  std::function<void(const TempDir&)> make;
  std::string target;    // the path written, in the folder
  std::string replaced;  // where the text must then be read
  mode_t type;           // what the target path must still be afterwards
  mode_t mode;           // the permission bits of `replaced` afterwards, or 0 not to check
  std::vector<std::string> entries;  // the folder's, afterwards: no temporary file
};

TEST(AtomicFile, WritesEveryKindOfPathTheWayItMust) {
  const mode_t mask = ::umask(022);
  // 255 bytes, the most a name may have: a temporary name longer than its
  // target's could not be made.
  const std::string longest = std::string(251, 'n') + ".png";
  const std::vector<Layout> layouts = {
      {"a new file", [](const TempDir&) {}, "new.png", "new.png", S_IFREG, 0644, {"new.png"}},
      {"a file replaced keeps its mode",
       [](const TempDir& d) {
         write_file(d / "old.png", "old");
         ::chmod((d / "old.png").c_str(), 0640);
       },
       "old.png", "old.png", S_IFREG, 0640, {"old.png"}},
      {"a link to a file in another folder: the file is replaced there, the link stays",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         write_file(d / "real" / "picture.png", "old");
         ::chmod((d / "real" / "picture.png").c_str(), 0600);
         fs::create_symlink("real/picture.png", d / "link.png");
       },
       "link.png", "real/picture.png", S_IFLNK, 0600, {"link.png", "real"}},
      {"a chain of links, relative and absolute",
       [](const TempDir& d) {
         write_file(d / "end.png", "old");
         fs::create_symlink("end.png", d / "middle.png");
         fs::create_symlink(d / "middle.png", d / "start.png");
       },
       "start.png", "end.png", S_IFLNK, 0, {"end.png", "middle.png", "start.png"}},
      {"a link that leads nowhere makes the file it names",
       [](const TempDir& d) { fs::create_symlink("made.png", d / "dangling.png"); }, "dangling.png", "made.png",
       S_IFLNK, 0644, {"dangling.png", "made.png"}},
      {"a name as long as a name can be", [](const TempDir&) {}, longest, longest, S_IFREG, 0644, {longest}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    TempDir dir;
    layout.make(dir);
    ASSERT_NO_THROW(write_through(dir / layout.target, "new"));
    EXPECT_EQ(read_file(dir / layout.replaced), "new");
    EXPECT_EQ(mode_of(dir / layout.target) & S_IFMT, layout.type);
    if (layout.mode != 0) {
      EXPECT_EQ(mode_of(dir / layout.replaced) & 07777, layout.mode);
    }
    EXPECT_EQ(dir.Entries(), layout.entries);
    if (fs::exists(dir / "real")) {
      EXPECT_EQ(fs::directory_iterator(dir / "real")->path().filename(), "picture.png");
    }
  }
  ::umask(mask);
}

// A FIFO or a device is the reader's: written into, never replaced by a
// regular file (as root, a replaced /dev/full was a real loss).
TEST(AtomicFile, WritesIntoAFifoOrADeviceAndLeavesItInPlace) {
  TempDir dir;
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(fifo); });
  EXPECT_NO_THROW(write_through(fifo, "picture"));
  reader.join();
  EXPECT_EQ(received, "picture");
  EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));

  if (!make_memory_device(dir / "null", 3)) GTEST_SKIP() << "no device nodes here";
  EXPECT_NO_THROW(write_through(dir / "null", "gone"));
  EXPECT_TRUE(S_ISCHR(mode_of(dir / "null")));
  // Through a link too, as /dev/stdout is one.
  fs::create_symlink("null", dir / "out");
  EXPECT_NO_THROW(write_through(dir / "out", "gone"));
  EXPECT_TRUE(S_ISCHR(mode_of(dir / "null")));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"null", "out", "pipe"}));
}

// A failed write names the file and the system's reason, and leaves the
// device as it was.
TEST(AtomicFile, AFailedWriteNamesTheFileAndTheReason) {
  TempDir dir;
  if (!make_memory_device(dir / "full", 7)) GTEST_SKIP() << "no device nodes here";
  const fs::path full = dir / "full";
  AtomicFile file(full);
  std::fputs("picture", file.stream());
  try {
    file.Commit();
    ADD_FAILURE() << "a write to a full device succeeded";
  } catch (const HostError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + full.string() + ": No space left on device");
  }
  EXPECT_TRUE(S_ISCHR(mode_of(full)));

  // The reason is kept from the moment the write failed, for a caller that
  // learns of it from its encoder.
  AtomicFile again(full);
  std::string big(1 << 17, 'x');
  std::fwrite(big.data(), 1, big.size(), again.stream());
  EXPECT_EQ(std::string(again.Failure("PNG encoding failed").what()),
            "cannot write " + full.string() + ": No space left on device");
}

TEST(AtomicFile, RefusesAFolderAndWhatCannotBeOpened) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  const struct {
    fs::path target;
    std::string why;
  } cases[] = {
      {dir / "folder", "is a folder"},
      {dir / "missing" / "x.png", "No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      AtomicFile file(c.target);
      ADD_FAILURE() << c.target << " was opened";
    } catch (const HostError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write " + c.target.string() + ": " + c.why);
    }
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder"});
}

// An interrupted command unwinds through the writer: whatever was written
// goes, and the old file stays.
TEST(AtomicFile, DestroyedUncommittedItLeavesNothingBehind) {
  TempDir dir;
  write_file(dir / "kept.png", "old");
  {
    AtomicFile file(dir / "kept.png");
    std::fputs("half a picture", file.stream());
    EXPECT_EQ(dir.Entries().size(), 2u);  // the temporary file is there while it is written
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kept.png"});
  EXPECT_EQ(read_file(dir / "kept.png"), "old");
}

// What /dev/stdout is, made in the test's folder so that a writer that
// replaced it would replace nothing of the system's: the picture goes down
// the program's standard output, as with ffmpeg or ImageMagick.
TEST(AtomicFile, APictureForStandardOutputGoesDownThePipe) {
  TempDir dir;
  fs::create_symlink("/proc/self/fd/1", dir / "stdout");
  const Outcome r = run_umbra({"trace", "Probe", "--frames", "1", "--png", (dir / "stdout").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\x89PNG\r\n\x1a\n"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dir / "stdout"));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"stdout"});
}

}  // namespace
}  // namespace umbra::test
