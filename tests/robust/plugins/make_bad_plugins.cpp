// Writes the plug-in files that are no plug-ins into a folder: an empty
// file, random bytes, and a bare ELF header of a shared library for 64-bit
// ARM, the smallest file that is a library for another machine.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

bool write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void put16(std::vector<unsigned char>* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<unsigned char>(v);
  (*b)[at + 1] = static_cast<unsigned char>(v >> 8);
}

void put32(std::vector<unsigned char>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// An ELF64 little-endian header: type ET_DYN, machine EM_AARCH64, no
// program or section headers.
std::vector<unsigned char> aarch64_header() {
  std::vector<unsigned char> h(64, 0);
  h[0] = 0x7f;
  h[1] = 'E';
  h[2] = 'L';
  h[3] = 'F';
  h[4] = 2;  // 64-bit
  h[5] = 1;  // little-endian
  h[6] = 1;  // ELF version
  put16(&h, 16, 3);    // e_type: shared object
  put16(&h, 18, 183);  // e_machine: AArch64
  put32(&h, 20, 1);    // e_version
  put16(&h, 52, 64);   // e_ehsize
  put16(&h, 54, 56);   // e_phentsize
  put16(&h, 58, 64);   // e_shentsize
  return h;
}

std::vector<unsigned char> noise() {
  std::mt19937 gen(20240607);
  std::vector<unsigned char> bytes(4096);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(gen());
  bytes[0] = 'N';  // never the ELF magic, whatever the generator gives
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bad_plugins FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = write(dir + "/Empty.so", {}) && write(dir + "/Noise.so", noise()) &&
                  write(dir + "/Arm.so", aarch64_header());
  if (!ok) std::fprintf(stderr, "make_bad_plugins: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
