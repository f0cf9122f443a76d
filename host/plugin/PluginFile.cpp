/*
 * Decides whether a file can be handed to the dynamic loader as a plug-in, and turns a refusal
 * into a thrown HostError that names the file and the cause. check_plugin_file settles what the
 * path and the first bytes tell, then gives a 64-bit library of the host's byte order, read whole,
 * to LibraryCheck. That class works in a fixed order on one copy of the bytes: the program headers
 * yield the list of load segments, and the later stages translate addresses through that list, so
 * none of them can run before it is filled. Sections, dynamic section and the plug-in's interface
 * note follow, and the first contradiction ends the check.
 */
#include "plugin/PluginFile.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "PluginInterface.h"
#include "SupportDefs.h"
#include "base/HostError.h"

namespace fs = std::filesystem;

namespace umbra {

namespace {

// Builds the exception without throwing it, so the callers write the throw themselves and the
// compiler sees that control ends there.
HostError plugin_error(const fs::path& file, const std::string& cause) {
  return failure(file.string() + ": " + cause);
}

// Returns nullptr for a machine it has no name for; describe_machine then falls back to the
// number, so a message can still tell two unknown machines apart.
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
// EM_NONE switches off the machine comparison in check_plugin_file, so on a host not listed here
// the word size and the file type are still tested but the machine is not.
constexpr uint16 kHostMachine = EM_NONE;
#endif

std::string describe_machine(uint16 machine) {
  const char* known = machine_name(machine);
  return known ? known : "machine type " + std::to_string(machine);
}

// The longest result is "0x", sixteen digits and the terminator, 19 bytes, which fits the buffer.
std::string hex(uint64 value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Clearing the lowest set bit leaves nothing when there was just one: 0x1000 & 0x0fff is 0, while
// 0x3000 & 0x2fff is 0x2000. Zero is refused explicitly, which also keeps the alignment test in
// CheckSegments from dividing by zero.
bool power_of_two(uint64 value) { return value != 0 && (value & (value - 1)) == 0; }

// A name from the file as a message may show it: control characters
// escaped, cut short when long.
std::string shown(const std::string& name) {
  constexpr size_t kMost = 64;
  std::string out;
  for (size_t i = 0; i < name.size() && i < kMost; ++i) {
    // Without the cast, a byte above 0x7f would be negative where char is signed and would be
    // escaped as a control character. As it is, such bytes pass unchanged, so UTF-8 names stay
    // readable.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (name.size() > kMost) out += "...";
  return out;
}

// The sections a library writes to once it runs (.data, .bss and theirs),
// which the part made read-only after the relocations (GNU_RELRO) must not
// take in.
bool written_later(const std::string& name) {
  for (const char* prefix : {".data", ".bss"}) {
    const size_t n = std::strlen(prefix);
    // The prefix must be the whole name or be followed by a dot: ".data" and ".data.hot" match,
    // ".database" does not.
    if (name.compare(0, n, prefix) != 0 || (name.size() > n && name[n] != '.')) continue;
    // The .rel.ro variants are written during relocation and then meant to be locked, so they are
    // exempt: ".data.rel.ro" and ".data.rel.ro.local" give false, ".data.rel" gives true.
    return name.compare(n, std::string::npos, ".rel.ro") != 0 && name.rfind(std::string(prefix) + ".rel.ro.", 0) != 0;
  }
  return false;
}

// A 64-bit shared library of this machine's byte order, read whole, checked
// as the loader maps it: the segments it maps, the tables of the dynamic
// section it reads through them, and, where the file has them, the section
// headers, which must agree.
class LibraryCheck {
 public:
  // Keeps a reference to the path, not a copy, so the path must outlive the object. The bytes are
  // taken over and must hold at least a whole Elf64_Ehdr, because Run copies one out before any
  // bounds check.
  LibraryCheck(const fs::path& file, std::vector<unsigned char> bytes) : fFile(file), fBytes(std::move(bytes)) {}

  // The order matters. CheckHeader proves that the header tables lie in the file, CheckSegments
  // fills fLoads and sets fDynamic, fRelro and fEhFrame, and the remaining stages use those
  // without testing fDynamic for null.
  void Run() {
    std::memcpy(&fHeader, fBytes.data(), sizeof fHeader);
    CheckHeader();
    CheckSegments();
    CheckSections();
    CheckDynamic();
    CheckInterface();
  }

 private:
  // Being noreturn is relied on: callers dereference pointers straight after a failed test has
  // called this, and SymbolCount ends with it in place of a return.
  [[noreturn]] void Damaged(const char* part, const std::string& detail) const {
    throw plugin_error(fFile, std::string("cannot load: damaged ") + part + " (" + detail + ")");
  }
  [[noreturn]] void Truncated() const { throw plugin_error(fFile, "cannot load: the file is truncated"); }

  // Compares by subtraction because offset + length could wrap. With offset 100 and a length of
  // 2^64 - 50 the sum would be 50 and look harmless; here the length is held against size - 100
  // instead. A zero length at the very end of the file is accepted.
  bool InFile(uint64 offset, uint64 length) const {
    return offset <= fBytes.size() && length <= fBytes.size() - offset;
  }
  template <class T>
  T FileAt(uint64 offset) const {
    T value;
    if (!InFile(offset, sizeof value)) Truncated();
    // Copied rather than cast, since an offset taken from the file need not be aligned for T.
    std::memcpy(&value, fBytes.data() + offset, sizeof value);
    return value;
  }

  // The load segment whose memory holds [address, address + length), in
  // its part read from the file when `fromFile`; nullptr when none does.
  const Elf64_Phdr* LoadHolding(uint64 address, uint64 length, bool fromFile) const {
    // A range that would wrap round the address space is held by no segment. Past this, a segment
    // at 0x1000 with 0x200 bytes holds eight bytes at 0x11f8 but not at 0x11fc, where four remain;
    // an empty range at 0x1200 still counts as held.
    if (length > UINT64_MAX - address) return nullptr;
    for (const Elf64_Phdr& load : fLoads) {
      const uint64 size = fromFile ? load.p_filesz : load.p_memsz;
      if (address >= load.p_vaddr && address - load.p_vaddr <= size && length <= size - (address - load.p_vaddr))
        return &load;
    }
    return nullptr;
  }
  // Where in the file the loader finds the bytes it maps at `address`.
  uint64 FileOffsetOf(uint64 address, uint64 length, const char* what) const {
    const Elf64_Phdr* load = LoadHolding(address, length, true);
    if (!load) Damaged("dynamic section", std::string(what) + " at " + hex(address) + " is not in the file's segments");
    // A segment at address 0x4000 from file offset 0x3000 puts address 0x4010 at offset 0x3010.
    // The whole range then lies inside the file, because CheckSegments has tested the file part of
    // every load segment; callers that index fBytes directly depend on this.
    return load->p_offset + (address - load->p_vaddr);
  }
  template <class T>
  T MappedAt(uint64 address, const char* what) const {
    return FileAt<T>(FileOffsetOf(address, sizeof(T), what));
  }
  // A segment that the loader reads at its address must be the part of a
  // load segment that comes from the same place in the file.
  void RequireMapped(const Elf64_Phdr& segment, uint64 length, const char* what) const {
    // Address and file offset are recorded separately in a program header, so both are compared.
    // If they disagreed, the bytes checked at the offset would not be the ones found in memory at
    // the address.
    const Elf64_Phdr* load = LoadHolding(segment.p_vaddr, length, true);
    if (!load || segment.p_offset != load->p_offset + (segment.p_vaddr - load->p_vaddr))
      Damaged("program headers", std::string("the ") + what + " segment lies outside the loaded ones");
  }

  void CheckHeader() {
    if (fHeader.e_ident[EI_VERSION] != EV_CURRENT || fHeader.e_version != EV_CURRENT)
      Damaged("ELF header", "unknown version");
    if (fHeader.e_ehsize != sizeof(Elf64_Ehdr)) Damaged("ELF header", "header size " + std::to_string(fHeader.e_ehsize));
    // The entry size must match because the table is read in steps of sizeof(Elf64_Phdr). PN_XNUM
    // means that the real count is kept elsewhere, in the first section header; such a file is
    // refused rather than followed there.
    if (fHeader.e_phentsize != sizeof(Elf64_Phdr) || fHeader.e_phnum == 0 || fHeader.e_phnum == PN_XNUM)
      Damaged("ELF header", "no program headers of this machine's size");
    if (!InFile(fHeader.e_phoff, uint64{fHeader.e_phnum} * sizeof(Elf64_Phdr))) Truncated();
    // Section headers are optional for loading, so a library without them passes; CheckSections
    // then returns at once.
    if (fHeader.e_shnum != 0) {
      if (fHeader.e_shentsize != sizeof(Elf64_Shdr))
        Damaged("ELF header", "section header size " + std::to_string(fHeader.e_shentsize));
      if (!InFile(fHeader.e_shoff, uint64{fHeader.e_shnum} * sizeof(Elf64_Shdr))) Truncated();
    }
  }

  void CheckSegments() {
    const uint64 page = static_cast<uint64>(::sysconf(_SC_PAGESIZE));
    for (uint16 i = 0; i < fHeader.e_phnum; ++i)
      fSegments.push_back(FileAt<Elf64_Phdr>(fHeader.e_phoff + uint64{i} * sizeof(Elf64_Phdr)));
    std::map<uint32, int> count;
    for (size_t i = 0; i < fSegments.size(); ++i) {
      const Elf64_Phdr& s = fSegments[i];
      const uint32 type = s.p_type;
      const bool known = type <= PT_TLS || type == PT_GNU_EH_FRAME || type == PT_GNU_STACK ||
                         type == PT_GNU_RELRO || type == PT_GNU_PROPERTY || (type >= PT_LOOS && type <= PT_HIOS) ||
                         (type >= PT_LOPROC && type <= PT_HIPROC);
      if (!known || type == PT_SHLIB)
        Damaged("program headers", "segment " + std::to_string(i) + " is of unknown type " + hex(type));
      ++count[type];
      if (type != PT_LOAD) continue;
      if (!InFile(s.p_offset, s.p_filesz)) Truncated();
      // Memory may exceed the file part, the rest being zero-filled as for .bss, but not the
      // reverse. The second half keeps p_vaddr + p_memsz from wrapping, which the overlap test
      // below and later sums rely on.
      if (s.p_filesz > s.p_memsz || s.p_memsz > UINT64_MAX - s.p_vaddr)
        Damaged("program headers", "load segment " + std::to_string(i) + " is larger in the file than in memory");
      // A segment is mapped in whole pages, so address and file offset must agree modulo the
      // alignment. With alignment 0x1000, address 0x3d90 and offset 0x2d90 differ by 0x1000 and
      // pass; offset 0x2d80 leaves 0x1010 and fails.
      if (!power_of_two(s.p_align) || s.p_align % page != 0 || (s.p_vaddr - s.p_offset) % s.p_align != 0)
        Damaged("program headers", "load segment " + std::to_string(i) + " is not aligned");
      // Comparing with the last segment alone is enough, since each accepted one starts at or
      // after the end of its predecessor. This also enforces ascending addresses.
      if (!fLoads.empty() && s.p_vaddr < fLoads.back().p_vaddr + fLoads.back().p_memsz)
        Damaged("program headers", "load segment " + std::to_string(i) + " overlaps the one before");
      fLoads.push_back(s);
    }
    if (fLoads.empty()) Damaged("program headers", "nothing to load");
    if (count[PT_DYNAMIC] != 1) Damaged("program headers", std::to_string(count[PT_DYNAMIC]) + " dynamic segments");
    for (uint32 type : {PT_INTERP, PT_PHDR, PT_TLS, PT_GNU_EH_FRAME, PT_GNU_RELRO, PT_GNU_STACK, PT_GNU_PROPERTY})
      if (count[type] > 1) Damaged("program headers", "segment type " + hex(type) + " more than once");

    // A second pass, because a segment such as PT_PHDR usually stands before the load segments
    // that must contain it, and fLoads is complete only now. The pointers kept here point into
    // fSegments, so nothing may be added to that vector from here on.
    for (const Elf64_Phdr& s : fSegments) {
      switch (s.p_type) {
        case PT_DYNAMIC:
          fDynamic = &s;
          if (s.p_filesz < sizeof(Elf64_Dyn) || s.p_filesz > s.p_memsz)
            Damaged("program headers", "the dynamic segment's size");
          RequireMapped(s, s.p_filesz, "dynamic");
          break;
        case PT_INTERP:
        case PT_NOTE:
        case PT_GNU_PROPERTY:
        case PT_GNU_EH_FRAME:
          if (s.p_filesz > s.p_memsz) Damaged("program headers", "a segment is larger in the file than in memory");
          RequireMapped(s, s.p_filesz, s.p_type == PT_GNU_EH_FRAME ? "exception table" : "note");
          if (s.p_type == PT_GNU_EH_FRAME) fEhFrame = &s;
          break;
        case PT_PHDR:
          if (s.p_offset != fHeader.e_phoff || s.p_filesz != uint64{fHeader.e_phnum} * sizeof(Elf64_Phdr))
            Damaged("program headers", "the program header segment is not the program headers");
          RequireMapped(s, s.p_filesz, "program header");
          break;
        case PT_TLS:
          if (s.p_filesz > s.p_memsz || (s.p_align > 1 && !power_of_two(s.p_align)))
            Damaged("program headers", "the thread-local segment's size or alignment");
          RequireMapped(s, s.p_filesz, "thread-local");
          break;
        case PT_GNU_RELRO: {
          // Looked up by size in memory, not in the file, since the region to be locked may reach
          // beyond the bytes read from the file.
          const Elf64_Phdr* load = LoadHolding(s.p_vaddr, s.p_memsz, false);
          if (s.p_filesz > s.p_memsz || !load || !(load->p_flags & PF_W) ||
              s.p_offset != load->p_offset + (s.p_vaddr - load->p_vaddr))
            Damaged("program headers", "the read-only-after-relocation segment lies outside the writable one");
          fRelro = &s;
          break;
        }
        default: break;
      }
    }
  }

  void CheckSections() {
    if (fHeader.e_shnum == 0) return;
    for (uint16 i = 0; i < fHeader.e_shnum; ++i)
      fSections.push_back(FileAt<Elf64_Shdr>(fHeader.e_shoff + uint64{i} * sizeof(Elf64_Shdr)));
    // Entry 0 of the section table is reserved as an empty one, and index 0 (SHN_UNDEF) means "no
    // section", which is why the name table cannot have that index either.
    if (fSections[0].sh_type != SHT_NULL) Damaged("section headers", "the first is not empty");
    if (fHeader.e_shstrndx == SHN_UNDEF || fHeader.e_shstrndx >= fSections.size())
      Damaged("section headers", "no section names");
    const Elf64_Shdr& names = fSections[fHeader.e_shstrndx];
    if (names.sh_type != SHT_STRTAB || !InFile(names.sh_offset, names.sh_size) || names.sh_size == 0)
      Damaged("section headers", "the section names lie outside the file");
    auto name_of = [&](const Elf64_Shdr& s) -> std::string {
      if (s.sh_name >= names.sh_size) Damaged("section headers", "a section's name lies outside the names");
      const char* begin = reinterpret_cast<const char*>(fBytes.data() + names.sh_offset + s.sh_name);
      // The length is bounded by what remains of the name table, so a last name without its
      // terminator does not run on into other bytes.
      return std::string(begin, strnlen(begin, names.sh_size - s.sh_name));
    };
    const uint64 page = static_cast<uint64>(::sysconf(_SC_PAGESIZE));
    // Protection works on whole pages, and the loader rounds both ends down. With 4096-byte pages,
    // a region at 0x3d90 of 0x270 bytes ends at 0x4000 and locks 0x3000 up to 0x4000, so a .data
    // at 0x4000 stays writable. Without such a segment both bounds are 0 and the overlap test
    // below cannot succeed.
    const uint64 lockedBegin = fRelro ? fRelro->p_vaddr / page * page : 0;
    const uint64 lockedEnd = fRelro ? (fRelro->p_vaddr + fRelro->p_memsz) / page * page : 0;
    for (const Elf64_Shdr& s : fSections) {
      if (s.sh_type == SHT_NULL) continue;
      const std::string name = name_of(s);
      const bool inFile = s.sh_type != SHT_NOBITS;
      if (inFile && !InFile(s.sh_offset, s.sh_size))
        Damaged("section headers", "section " + shown(name) + " lies past the end of the file");
      // Sections that are not loaded, such as debug information, only had to lie inside the file;
      // the comparisons with the segments below do not concern them.
      if (!(s.sh_flags & SHF_ALLOC) || s.sh_size == 0) continue;
      if ((s.sh_flags & SHF_TLS) && !inFile) continue;  // .tbss takes no room in the segments
      // A section with no bytes in the file, such as .bss, is sought in a segment's memory size
      // and has no offset to compare; the others must lie in the part read from the file, at the
      // matching offset.
      const Elf64_Phdr* load = LoadHolding(s.sh_addr, s.sh_size, inFile);
      const bool placed = load && (!inFile || s.sh_offset == load->p_offset + (s.sh_addr - load->p_vaddr));
      if (!placed) Damaged("headers", "section " + shown(name) + " is not where the segments put it");
      if (((s.sh_flags & SHF_WRITE) && !(load->p_flags & PF_W)) ||
          ((s.sh_flags & SHF_EXECINSTR) && !(load->p_flags & PF_X)))
        Damaged("headers", "section " + shown(name) + " is in a segment without its access");
      if (s.sh_type == SHT_DYNAMIC && s.sh_addr != fDynamic->p_vaddr)
        Damaged("headers", "the dynamic section is not the dynamic segment");
      if (name == ".eh_frame_hdr" && fEhFrame && (s.sh_addr != fEhFrame->p_vaddr || s.sh_size != fEhFrame->p_filesz))
        Damaged("headers", "the exception table is not its segment");
      // The pages made read-only after the relocations hold no section
      // written later.
      if ((s.sh_flags & SHF_WRITE) && written_later(name) && s.sh_addr < lockedEnd &&
          s.sh_addr + s.sh_size > lockedBegin)
        Damaged("headers", "section " + shown(name) + " would be made read-only");
    }
  }

  void CheckDynamic() {
    const uint64 entries = fDynamic->p_filesz / sizeof(Elf64_Dyn);
    std::map<int64, uint64> tags;
    std::vector<uint64> strings;  // offsets into the string table
    bool ended = false;
    for (uint64 i = 0; i < entries && !ended; ++i) {
      const Elf64_Dyn d = MappedAt<Elf64_Dyn>(fDynamic->p_vaddr + i * sizeof(Elf64_Dyn), "the dynamic section");
      if (d.d_tag == DT_NULL) ended = true;
      // These tags hold offsets into a string table whose own tag may come later, and DT_NEEDED
      // may occur several times, so the offsets are gathered here and checked once the table is
      // known.
      if (d.d_tag == DT_NEEDED || d.d_tag == DT_SONAME || d.d_tag == DT_RPATH || d.d_tag == DT_RUNPATH)
        strings.push_back(d.d_un.d_val);
      tags.emplace(d.d_tag, d.d_un.d_val);
    }
    // The loader walks the entries until DT_NULL and pays no heed to the segment's size, so a list
    // without that end would be read past its bounds.
    if (!ended) Damaged("dynamic section", "it has no end");
    auto has = [&](int64 tag) { return tags.count(tag) != 0; };
    // A missing tag reads as 0, so an absent size means an empty table and absent DT_FLAGS mean no
    // flags. Where absence must be told from 0, has() is asked first.
    auto value = [&](int64 tag) { return has(tag) ? tags.at(tag) : 0; };
    if (!has(DT_STRTAB) || !has(DT_STRSZ) || !has(DT_SYMTAB)) Damaged("dynamic section", "no symbol or string table");
    if (has(DT_SYMENT) && value(DT_SYMENT) != sizeof(Elf64_Sym)) Damaged("dynamic section", "symbol size");

    // The string table, and every name in it the loader reads.
    const uint64 stringSize = value(DT_STRSZ);
    const uint64 stringsAt = FileOffsetOf(value(DT_STRTAB), stringSize, "the string table");
    auto check_name = [&](uint64 offset) {
      // The offset must be inside the table and a terminator must follow before the table ends.
      // With an empty table the first test refuses every name, so memchr is not reached with a
      // length that has wrapped.
      if (offset >= stringSize || !std::memchr(fBytes.data() + stringsAt + offset, '\0', stringSize - offset))
        Damaged("dynamic section", "a name lies outside the string table");
    };
    for (uint64 offset : strings) check_name(offset);

    // As many symbols as the hash table reaches.
    const uint64 symbols = SymbolCount(has(DT_GNU_HASH), value(DT_GNU_HASH), has(DT_HASH), value(DT_HASH));
    // The dynamic section gives no symbol count, so the one derived from the hash table sets how
    // much of the symbol table must be in the file and how many names are checked.
    const uint64 symbolsAt = FileOffsetOf(value(DT_SYMTAB), symbols * sizeof(Elf64_Sym), "the symbol table");
    for (uint64 i = 0; i < symbols; ++i) check_name(FileAt<Elf64_Sym>(symbolsAt + i * sizeof(Elf64_Sym)).st_name);
    if (has(DT_VERSYM)) FileOffsetOf(value(DT_VERSYM), symbols * sizeof(Elf64_Half), "the symbol versions");

    // Where the relocations write: writable memory of the library.
    const bool textRelocations = has(DT_TEXTREL) || (value(DT_FLAGS) & DF_TEXTREL);
    // Asked against the size in memory, because relocations may write to zero-filled space. A
    // library that declares text relocations may also have them in segments not marked writable.
    auto check_target = [&](uint64 address) {
      const Elf64_Phdr* load = LoadHolding(address, sizeof(uint64), false);
      if (!load || (!(load->p_flags & PF_W) && !textRelocations))
        Damaged("dynamic section", "a relocation writes outside the writable segment");
    };
    auto check_relocations = [&](int64 tableTag, int64 sizeTag, bool addends) {
      if (!has(tableTag)) return;
      const uint64 entry = addends ? sizeof(Elf64_Rela) : sizeof(Elf64_Rel);
      const uint64 size = value(sizeTag);
      if (size % entry != 0) Damaged("dynamic section", "a relocation table's size");
      const uint64 at = FileOffsetOf(value(tableTag), size, "a relocation table");
      for (uint64 offset = at; offset < at + size; offset += entry) {
        // Elf64_Rela starts with the same two fields as Elf64_Rel, so the shorter record serves
        // for both kinds; the addend is not looked at, and `entry` still sets the step.
        const Elf64_Rel r = FileAt<Elf64_Rel>(offset);
        if (ELF64_R_TYPE(r.r_info) == 0) continue;  // R_*_NONE: the linker's leftovers, applied nowhere
        check_target(r.r_offset);
        // Symbol 0 means that no symbol is involved. Others are looked up one by one, since an
        // index may lie beyond the count taken from the hash table.
        if (const uint64 symbol = ELF64_R_SYM(r.r_info); symbol != 0) {
          const uint64 at = value(DT_SYMTAB) + symbol * sizeof(Elf64_Sym);
          if (symbol > UINT64_MAX / sizeof(Elf64_Sym) || !LoadHolding(at, sizeof(Elf64_Sym), true))
            Damaged("dynamic section", "a relocation names no symbol");
          check_name(MappedAt<Elf64_Sym>(at, "the symbol table").st_name);
        }
      }
    };
    if (has(DT_RELAENT) && value(DT_RELAENT) != sizeof(Elf64_Rela)) Damaged("dynamic section", "relocation size");
    check_relocations(DT_RELA, DT_RELASZ, true);
    check_relocations(DT_REL, DT_RELSZ, false);
    if (has(DT_JMPREL)) {
      if (value(DT_PLTREL) != DT_RELA && value(DT_PLTREL) != DT_REL)
        Damaged("dynamic section", "the kind of the procedure linkage relocations");
      // This table can hold either kind of record, and DT_PLTREL says which; the wrong choice
      // would step through it by 16 bytes instead of 24, or the reverse.
      check_relocations(DT_JMPREL, DT_PLTRELSZ, value(DT_PLTREL) == DT_RELA);
    }
    if (has(DT_RELR)) {
      const uint64 size = value(DT_RELRSZ);
      if (size % sizeof(uint64) != 0) Damaged("dynamic section", "a relocation table's size");
      const uint64 at = FileOffsetOf(value(DT_RELR), size, "a relocation table");
      uint64 next = 0;
      for (uint64 offset = at; offset < at + size; offset += sizeof(uint64)) {
        const uint64 word = FileAt<uint64>(offset);
        // An even word is an address to relocate; an odd one is a bitmap for the 63 words after
        // the last position. After 0x1000, `next` is 0x1008; the word 0x7 then marks 0x1008 and
        // 0x1010, and `next` moves on by 504 bytes to 0x1200, however few bits were set.
        if ((word & 1) == 0) {
          check_target(word);
          next = word + sizeof(uint64);
        } else {
          for (uint64 bits = word >> 1, address = next; bits != 0; bits >>= 1, address += sizeof(uint64))
            if (bits & 1) check_target(address);
          next += 63 * sizeof(uint64);
        }
      }
    }
    // With lazy binding the loader stores entries of its own in this table, so it has to be as
    // writable as a relocation's target.
    if (has(DT_PLTGOT) && has(DT_JMPREL)) check_target(value(DT_PLTGOT));

    // The code run at loading and unloading.
    for (int64 tag : {DT_INIT, DT_FINI}) {
      if (!has(tag)) continue;
      // One byte is enough to place the entry point: it must come from the file and lie in an
      // executable segment.
      const Elf64_Phdr* load = LoadHolding(value(tag), 1, true);
      if (!load || !(load->p_flags & PF_X)) Damaged("dynamic section", "its initialiser is not in the code");
    }
    for (auto [array, size] : {std::pair{DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, std::pair{DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
                               std::pair{DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}}) {
      if (has(array) && !LoadHolding(value(array), value(size), true))
        Damaged("dynamic section", "its initialisers lie outside the segments");
    }

    // The versions the loader checks.
    CheckVersions(has(DT_VERNEED), value(DT_VERNEED), value(DT_VERNEEDNUM), stringSize, true);
    CheckVersions(has(DT_VERDEF), value(DT_VERDEF), value(DT_VERDEFNUM), stringSize, false);
  }

  // The interface version the plug-in's note names, from the notes the
  // loader maps; a note cut short ends its segment's list.
  void CheckInterface() const {
    std::vector<uint32> versions;
    for (const Elf64_Phdr& s : fSegments) {
      if (s.p_type != PT_NOTE) continue;
      const uint64 align = s.p_align == 8 ? 8 : 4;
      auto padded = [&](uint64 n) { return (n + align - 1) / align * align; };
      for (uint64 at = 0; s.p_filesz - at >= 12;) {
        const uint32 nameSize = FileAt<uint32>(s.p_offset + at), descSize = FileAt<uint32>(s.p_offset + at + 4);
        const uint32 type = FileAt<uint32>(s.p_offset + at + 8);
        const uint64 nameAt = at + 12, descAt = nameAt + padded(nameSize), next = descAt + padded(descSize);
        if (next > s.p_filesz) break;
        // The name's six bytes include its terminator, so the comparison covers "Umbra" and the
        // zero after it. Notes of other owners or types are stepped over, not refused.
        if (type == UMBRA_PLUGIN_INTERFACE_NOTE_TYPE && nameSize == 6 && descSize == 4 &&
            std::memcmp(fBytes.data() + s.p_offset + nameAt, "Umbra", 6) == 0)
          versions.push_back(FileAt<uint32>(s.p_offset + descAt));
        at = next;
      }
    }
    if (versions.empty())
      throw failure(fFile.string() + " carries no plug-in interface version: rebuild it against this kit");
    // Every matching note has to name this interface; one that fits does not excuse another that
    // differs.
    for (uint32 version : versions) {
      if (version == UMBRA_PLUGIN_INTERFACE) continue;
      throw failure(fFile.string() + " was built for Umbra's plug-in interface " + std::to_string(version) +
                    ", this is " + std::to_string(UMBRA_PLUGIN_INTERFACE) + ": rebuild it against this kit");
    }
  }

  // Returns one more than the highest symbol index the table reaches. The GNU table is preferred
  // when both are present; having neither is an error.
  uint64 SymbolCount(bool gnu, uint64 gnuAt, bool plain, uint64 plainAt) const {
    const char* what = "the symbol hash table";
    if (gnu) {
      const uint32 buckets = MappedAt<uint32>(gnuAt, what), first = MappedAt<uint32>(gnuAt + 4, what);
      const uint32 bloom = MappedAt<uint32>(gnuAt + 8, what), shift = MappedAt<uint32>(gnuAt + 12, what);
      // Rules out an empty bucket list, a filter whose size is not a power of two, and a shift as
      // wide as the 64-bit filter words or wider.
      if (buckets == 0 || !power_of_two(bloom) || shift >= 64) Damaged("dynamic section", what);
      const uint64 bucketsAt = gnuAt + 16 + uint64{bloom} * sizeof(uint64);
      FileOffsetOf(gnuAt, 16 + uint64{bloom} * sizeof(uint64) + uint64{buckets} * sizeof(uint32), what);
      uint32 last = 0;
      for (uint32 i = 0; i < buckets; ++i) last = std::max(last, MappedAt<uint32>(bucketsAt + uint64{i} * 4, what));
      // All buckets are empty, so the table reaches no symbol; those before `first` are outside it
      // by design and are still counted.
      if (last < first) return first;
      // The chain of the last bucket ends the table.
      const uint64 chainsAt = bucketsAt + uint64{buckets} * sizeof(uint32);
      // Chains hold entries from `first` on, and a set low bit marks the end of one. With first 5
      // and highest bucket 9, the walk starts at entry 4; if entry 5 is the odd one, index 10 is
      // the last symbol and 11 is returned. Without an end mark, MappedAt throws once the walk
      // leaves the segment.
      for (uint64 index = last;; ++index) {
        if (MappedAt<uint32>(chainsAt + (index - first) * 4, what) & 1) return index + 1;
      }
    }
    if (plain) {
      const uint64 at = FileOffsetOf(plainAt, 2 * sizeof(uint32), "the symbol hash table");
      const uint32 buckets = FileAt<uint32>(at), chains = FileAt<uint32>(at + 4);
      if (buckets == 0) Damaged("dynamic section", "the symbol hash table");
      FileOffsetOf(plainAt, (2 + uint64{buckets} + chains) * sizeof(uint32), "the symbol hash table");
      // In the older table the chain array has one entry per symbol, so its length is the count.
      return chains;
    }
    Damaged("dynamic section", "no symbol hash table");
  }

  // Version needs (Verneed, Vernaux) or definitions (Verdef, Verdaux): the
  // same chain of records with a chain of names each.
  void CheckVersions(bool present, uint64 address, uint64 count, uint64 stringSize, bool needs) const {
    if (!present) return;
    const uint64 limit = fBytes.size() / 16 + 1;  // more records than could fit is a loop
    if (count > limit) Damaged("dynamic section", "the symbol versions");
    for (uint64 i = 0; i < count; ++i) {
      uint16 version, auxCount;
      uint32 auxOffset, next, name = 0;
      if (needs) {
        const auto v = MappedAt<Elf64_Verneed>(address, "the symbol versions");
        version = v.vn_version, auxCount = v.vn_cnt, auxOffset = v.vn_aux, next = v.vn_next, name = v.vn_file;
      } else {
        const auto v = MappedAt<Elf64_Verdef>(address, "the symbol versions");
        version = v.vd_version, auxCount = v.vd_cnt, auxOffset = v.vd_aux, next = v.vd_next;
      }
      // For definitions `name` keeps its 0, since they carry no file name; the comparison matters
      // for version needs.
      if (version != 1 || name >= stringSize) Damaged("dynamic section", "the symbol versions");
      uint64 aux = address + auxOffset;
      for (uint16 j = 0; j < auxCount; ++j) {
        uint32 auxName, auxNext;
        if (needs) {
          const auto a = MappedAt<Elf64_Vernaux>(aux, "the symbol versions");
          auxName = a.vna_name, auxNext = a.vna_next;
        } else {
          const auto a = MappedAt<Elf64_Verdaux>(aux, "the symbol versions");
          auxName = a.vda_name, auxNext = a.vda_next;
        }
        if (auxName >= stringSize) Damaged("dynamic section", "the symbol versions");
        // Offsets are relative to the current record, so 0 would lead back to the same one; it
        // ends the chain even where the count promises more. The outer chain ends the same way.
        if (auxNext == 0) break;
        aux += auxNext;
      }
      if (next == 0) break;
      address += next;
    }
  }

  const fs::path& fFile;
  std::vector<unsigned char> fBytes;
  Elf64_Ehdr fHeader{};
  std::vector<Elf64_Phdr> fSegments;
  std::vector<Elf64_Phdr> fLoads;  // in the order of the file, which is that of their addresses
  std::vector<Elf64_Shdr> fSections;
  const Elf64_Phdr* fDynamic = nullptr;
  const Elf64_Phdr* fRelro = nullptr;
  const Elf64_Phdr* fEhFrame = nullptr;
};

}  // namespace

// Returns silently when the file passes and throws otherwise. The cheap tests come first, so that
// a wrong path or a foreign file gets a plain message before the file is read whole.
void check_plugin_file(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) throw plugin_error(file, "no such file");
  if (fs::is_directory(status)) throw plugin_error(file, "is a folder, not a plug-in file");
  // Refused before opening, since opening a named pipe for reading could block until something
  // writes to it. Symbolic links have been followed by fs::status and count as what they point to.
  if (!fs::is_regular_file(status)) throw plugin_error(file, "not a regular file");

  std::ifstream in(file, std::ios::binary);
  if (!in) throw plugin_error(file, std::string("cannot open: ") + std::strerror(errno));
  unsigned char header[sizeof(Elf64_Ehdr)] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const std::streamsize got = in.gcount();
  if (got == 0) throw plugin_error(file, "not a shared library (the file is empty)");
  if (got < EI_NIDENT || std::memcmp(header, ELFMAG, SELFMAG) != 0)
    throw plugin_error(file, "not a shared library (no ELF header)");
  // The smaller header of the 32-bit class is the least that either class needs, and it covers the
  // fields read next; the 64-bit size is asked for further down, once the class is known.
  if (got < static_cast<std::streamsize>(sizeof(Elf32_Ehdr)))
    throw plugin_error(file, "not a shared library (truncated ELF header)");

  const bool little = header[EI_DATA] == ELFDATA2LSB;
  // Reads in the file's own byte order, so that a foreign machine is named rightly: the bytes 00
  // 16 in a big-endian file give 22, s390, where the other order would give 0x1600.
  auto half = [&](size_t offset) {
    return static_cast<uint16>(little ? header[offset] | (header[offset + 1] << 8)
                                      : (header[offset] << 8) | header[offset + 1]);
  };
  // e_type and e_machine sit at the same offsets in both ELF classes.
  const uint16 type = half(16);
  const uint16 machine = half(18);
  if (kHostMachine != EM_NONE && machine != kHostMachine) {
    throw plugin_error(file, "built for another machine (" + describe_machine(machine) + "; this one is " +
                                 describe_machine(kHostMachine) + ")");
  }
  const unsigned char hostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  if (header[EI_CLASS] != hostClass) throw plugin_error(file, "built for another machine (wrong word size)");
  if (type != ET_DYN) throw plugin_error(file, "not a shared library (an ELF file of another kind)");
  // LibraryCheck copies 64-bit structures as they lie, without swapping bytes, so a library of
  // another layout that got this far has its check end here.
  if (header[EI_CLASS] != ELFCLASS64 || little != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)) return;
  if (got < static_cast<std::streamsize>(sizeof(Elf64_Ehdr)))
    throw plugin_error(file, "not a shared library (truncated ELF header)");

  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw plugin_error(file, "cannot read its size");
  // It is read whole; no plug-in comes near this.
  if (size > std::streamoff{1} << 30) throw plugin_error(file, "too large for a plug-in (over 1 GiB)");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw plugin_error(file, std::string("cannot read: ") + std::strerror(errno));
  LibraryCheck(file, std::move(bytes)).Run();
}

}  // namespace umbra
