#include "plugin/Plugin.h"

#include <dlfcn.h>
#include <elf.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/HostError.h"
#include "run/ModuleCall.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

constexpr const char* kFactoryName = "instantiate_screen_saver";

image_id g_nextImage = 1;

HostError plugin_error(const fs::path& file, const std::string& cause) {
  return failure(file.string() + ": " + cause);
}

const char* machine_name(uint16 machine) {
  switch (machine) {
    case EM_386: return "x86";
    case EM_X86_64: return "x86-64";
    case EM_ARM: return "32-bit ARM";
    case EM_AARCH64: return "64-bit ARM";
    case EM_RISCV: return "RISC-V";
    case EM_PPC: return "PowerPC";
    case EM_PPC64: return "64-bit PowerPC";
    case EM_S390: return "s390";
    case EM_MIPS: return "MIPS";
    default: return nullptr;
  }
}

#if defined(__x86_64__)
constexpr uint16 kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16 kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16 kHostMachine = EM_386;
#elif defined(__arm__)
constexpr uint16 kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16 kHostMachine = EM_RISCV;
#else
constexpr uint16 kHostMachine = EM_NONE;
#endif

std::string describe_machine(uint16 machine) {
  const char* known = machine_name(machine);
  return known ? known : "machine type " + std::to_string(machine);
}

// The loader maps segments straight from the file: one cut short would
// fault on first touch instead of failing to load, so every loadable
// segment and the header tables must lie inside the file.
void check_segments(const fs::path& file, std::ifstream& in, const unsigned char* headerBytes) {
  Elf64_Ehdr header;
  std::memcpy(&header, headerBytes, sizeof header);
  std::error_code ec;
  const uint64 size = fs::file_size(file, ec);
  if (ec) throw plugin_error(file, "cannot read its size: " + ec.message());
  auto inside = [size](uint64 offset, uint64 length) { return offset <= size && length <= size - offset; };
  const HostError truncated = plugin_error(file, "cannot load: the file is truncated");
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
      !inside(header.e_phoff, static_cast<uint64>(header.e_phnum) * sizeof(Elf64_Phdr)))
    throw truncated;
  if (header.e_shnum != 0 && !inside(header.e_shoff, static_cast<uint64>(header.e_shnum) * header.e_shentsize))
    throw truncated;
  in.clear();
  in.seekg(static_cast<std::streamoff>(header.e_phoff));
  for (uint16 i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) throw truncated;
    if (segment.p_type == PT_LOAD && !inside(segment.p_offset, segment.p_filesz)) throw truncated;
  }
}

// dlopen's own messages are terse about the common mistakes, so the file is
// checked first and the cause said in plain words.
void check_file(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) throw plugin_error(file, "no such file");
  if (fs::is_directory(status)) throw plugin_error(file, "is a folder, not a plug-in file");
  if (!fs::is_regular_file(status)) throw plugin_error(file, "not a regular file");

  std::ifstream in(file, std::ios::binary);
  if (!in) throw plugin_error(file, std::string("cannot open: ") + std::strerror(errno));
  unsigned char header[sizeof(Elf64_Ehdr)] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const std::streamsize got = in.gcount();
  if (got == 0) throw plugin_error(file, "not a shared library (the file is empty)");
  if (got < EI_NIDENT || std::memcmp(header, ELFMAG, SELFMAG) != 0)
    throw plugin_error(file, "not a shared library (no ELF header)");
  if (got < static_cast<std::streamsize>(sizeof(Elf32_Ehdr)))
    throw plugin_error(file, "not a shared library (truncated ELF header)");

  const bool little = header[EI_DATA] == ELFDATA2LSB;
  auto half = [&](size_t offset) {
    return static_cast<uint16>(little ? header[offset] | (header[offset + 1] << 8)
                                      : (header[offset] << 8) | header[offset + 1]);
  };
  // e_type and e_machine sit at the same offsets in both ELF classes.
  const uint16 type = half(16);
  const uint16 machine = half(18);
  if (kHostMachine != EM_NONE && machine != kHostMachine) {
    throw plugin_error(file, "built for another machine (" + describe_machine(machine) +
                                 "; this one is " + describe_machine(kHostMachine) + ")");
  }
  const unsigned char hostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  if (header[EI_CLASS] != hostClass)
    throw plugin_error(file, "built for another machine (wrong word size)");
  if (type != ET_DYN) throw plugin_error(file, "not a shared library (an ELF file of another kind)");
  if (header[EI_CLASS] == ELFCLASS64 && little == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__))
    check_segments(file, in, header);
}

}  // namespace

std::unique_ptr<Plugin> Plugin::Load(const fs::path& file, const std::string& name) {
  check_file(file);
  dlerror();
  // A bare file name would send dlopen searching the library path.
  const fs::path openPath = file.has_parent_path() ? file : fs::path(".") / file;
  // The plug-in's own initialisers run in dlopen.
  ModuleScope scope(name);
  void* handle = call_module("dlopen", [&] { return dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL); });
  if (!handle) {
    const char* why = dlerror();
    throw plugin_error(file, std::string("cannot load: ") + (why ? why : "unknown error"));
  }
  dlerror();
  void* symbol = dlsym(handle, kFactoryName);
  if (!symbol) {
    dlclose(handle);
    throw plugin_error(file, std::string("has no ") + kFactoryName);
  }
  instantiate_screen_saver_func factory;
  static_assert(sizeof factory == sizeof symbol);
  std::memcpy(&factory, &symbol, sizeof factory);
  return std::unique_ptr<Plugin>(new Plugin(file, name, handle, factory, g_nextImage++));
}

Plugin::Plugin(fs::path file, std::string name, void* handle, instantiate_screen_saver_func factory,
               image_id image)
    : fFile(std::move(file)), fName(std::move(name)), fHandle(handle), fFactory(factory), fImage(image) {}

Plugin::~Plugin() {
  ModuleScope scope(fName);
  ModuleCall mark("dlclose");
  dlclose(fHandle);
}

BScreenSaver* Plugin::Instantiate(BMessage* settings) const {
  ModuleScope scope(fName);
  BScreenSaver* saver = call_module(kFactoryName, [&] { return fFactory(settings, fImage); });
  if (!saver) throw plugin_error(fFile, std::string(kFactoryName) + " returned null");
  return saver;
}

}  // namespace umbra
