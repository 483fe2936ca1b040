#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "internal/docker/engine/client.h"
#include "internal/error.h"

namespace orvo::docker::engine {
namespace {

constexpr size_t kBlock = 512;

// An octal number of `width` - 1 digits and a NUL, at `offset` of the header.
void PutOctal(std::string& header, size_t offset, size_t width, unsigned long long value) {
  std::snprintf(header.data() + offset, width, "%0*llo", static_cast<int>(width - 1), value);
}

}  // namespace

std::string SingleFileTar(const std::string& name, const std::string& content, int mode) {
  // ustar's name field holds 100 bytes; the files uploaded here have short names.
  if (name.empty() || name.size() > 100) throw Error("tar: file name must be 1 to 100 bytes");
  std::string header(kBlock, '\0');
  std::copy(name.begin(), name.end(), header.begin());
  PutOctal(header, 100, 8, static_cast<unsigned>(mode) & 07777);
  PutOctal(header, 108, 8, 0);  // uid
  PutOctal(header, 116, 8, 0);  // gid
  PutOctal(header, 124, 12, content.size());
  PutOctal(header, 136, 12, static_cast<unsigned long long>(std::time(nullptr)));
  header[156] = '0';  // a regular file
  std::memcpy(header.data() + 257,
              "ustar\0"
              "00",
              8);
  // The checksum is taken with its own field as blanks.
  std::fill_n(header.begin() + 148, 8, ' ');
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::snprintf(header.data() + 148, 8, "%06o", sum);
  header[155] = ' ';

  std::string archive = header + content;
  archive.resize(archive.size() + (kBlock - content.size() % kBlock) % kBlock, '\0');
  archive.resize(archive.size() + 2 * kBlock, '\0');
  return archive;
}

}  // namespace orvo::docker::engine
