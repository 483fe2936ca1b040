// The legacy descriptor form: a schema file's serialized descriptor, gzip-compressed, and a
// type's index path within its file.
#pragma once

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

namespace orvo::api {

// The gzip stream of the file's serialized FileDescriptorProto. Made once per file on the first
// call, from any thread; every later call returns the same bytes.
const std::string& CompressedFileDescriptor(const google::protobuf::FileDescriptor& file);

// Positions from the file's top level down: {3} for the fourth top-level message, {0, 1} for the
// second type nested in the first.
std::vector<int> IndexPath(const google::protobuf::Descriptor& message);
std::vector<int> IndexPath(const google::protobuf::EnumDescriptor& type);

}  // namespace orvo::api
