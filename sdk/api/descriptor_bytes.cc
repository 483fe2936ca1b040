/*
 * Builds the legacy descriptor form of schema types. The first form is a file's
 * FileDescriptorProto written through a gzip stream, cached per FileDescriptor address so that it
 * is compressed only once. The second is a type's index path from the file's top level down, which
 * both IndexPath overloads take from MessagePath.
 */
#include "sdk/api/descriptor_bytes.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace orvo::api {
namespace {

std::string Compress(const google::protobuf::FileDescriptor& file) {
  google::protobuf::FileDescriptorProto proto;
  file.CopyTo(&proto);
  std::string bytes;
  {
    google::protobuf::io::StringOutputStream sink(&bytes);
    google::protobuf::io::GzipOutputStream::Options options;
    options.format = google::protobuf::io::GzipOutputStream::GZIP;
    google::protobuf::io::GzipOutputStream gzip(&sink, options);
    proto.SerializeToZeroCopyStream(&gzip);
    // Close flushes the last compressed block and the gzip trailer into bytes before the streams
    // leave scope and bytes is returned.
    gzip.Close();
  }
  return bytes;
}

// Path of `message` and its enclosing messages; empty for none.
std::vector<int> MessagePath(const google::protobuf::Descriptor* message) {
  std::vector<int> path;
  for (; message != nullptr; message = message->containing_type()) {
    path.push_back(message->index());
  }
  // Indices are pushed innermost first: type 1 nested in top-level type 0 collects {1, 0}, and the
  // reverse gives {0, 1}.
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

const std::string& CompressedFileDescriptor(const google::protobuf::FileDescriptor& file) {
  // One latch per file: concurrent first calls compress once and all see the finished bytes.
  struct Slot {
    std::once_flag once;
    std::string bytes;
  };
  static std::mutex mutex;
  // unique_ptr keeps each Slot, and its once_flag, at a fixed address that is used after the lock
  // is released; entries are never erased, so the returned reference stays valid.
  static std::map<const google::protobuf::FileDescriptor*, std::unique_ptr<Slot>> slots;
  Slot* slot;
  {
    std::lock_guard lock(mutex);
    std::unique_ptr<Slot>& entry = slots[&file];
    if (!entry) entry = std::make_unique<Slot>();
    slot = entry.get();
  }
  // Compression runs outside the mutex, so a slow first call for one file does not hold up lookups
  // for other files.
  std::call_once(slot->once, [&] { slot->bytes = Compress(file); });
  return slot->bytes;
}

std::vector<int> IndexPath(const google::protobuf::Descriptor& message) {
  return MessagePath(&message);
}

std::vector<int> IndexPath(const google::protobuf::EnumDescriptor& type) {
  std::vector<int> path = MessagePath(type.containing_type());
  path.push_back(type.index());
  return path;
}

}  // namespace orvo::api
