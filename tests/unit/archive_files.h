// Test archives written by hand, byte for byte, in a fresh temporary folder.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testfiles {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& b, int v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void put32(Bytes& b, long v) {
  for (int k = 0; k < 4; ++k) b.push_back((static_cast<unsigned long>(v) >> (8 * k)) & 0xFF);
}

struct Record {
  std::string name;  // stored as given, padded with zeros to 16 bytes (16 characters: no zero)
  long offset;
};

// Header, records, then `tail` (member data).
inline Bytes archive_bytes(int id, int files, const std::vector<Record>& records, const Bytes& tail) {
  Bytes b;
  put16(b, id);
  put16(b, files);
  for (const Record& r : records) {
    for (size_t k = 0; k < 16; ++k) b.push_back(k < r.name.size() ? r.name[k] : 0);
    put32(b, r.offset);
  }
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// An archive holding one member.
inline Bytes single_member(const std::string& name, const Bytes& data) {
  return archive_bytes(0, 1, {{name, 24}}, data);
}

inline int open_descriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

// A temporary folder with one archive file in it, removed afterwards.
class TempArchive {
 public:
  TempArchive() {
    char pattern[] = "/tmp/velkaran_test_XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
    path_ = dir_ + "/velkaran.dat";
  }
  ~TempArchive() {
    chmod(path_.c_str(), 0644);
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  void write(const Bytes& b) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  const std::string& dir() const { return dir_; }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(archive_.dir().empty()); }
  void write(const Bytes& b) { archive_.write(b); }
  TempArchive archive_;
  const std::string& dir_ = archive_.dir();
  const std::string& path_ = archive_.path();
};

// ---- Outside image tools ---------------------------------------------------------------

// The first of the paths that is an executable program, or "" when none is.
inline std::string find_tool(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates)
    if (access(c.c_str(), X_OK) == 0) return c;
  return "";
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixel bytes of a binary PPM (P6, maximum 255).
inline Bytes ppm_pixels(const Bytes& ppm) {
  int fields = 0;
  size_t k = 2;
  while (fields < 3 && k < ppm.size()) {
    while (k < ppm.size() && isspace(ppm[k])) ++k;
    while (k < ppm.size() && !isspace(ppm[k])) ++k;
    ++fields;
  }
  return Bytes(ppm.begin() + static_cast<long>(k + 1), ppm.end());
}

}  // namespace testfiles
