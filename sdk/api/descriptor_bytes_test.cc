/*
 * Checks the legacy descriptor form against the generated search schemas. The compressed bytes
 * must be cached per file, start with the gzip magic bytes 1f 8b, and inflate back to the expected
 * FileDescriptorProto. Index paths must match the types' positions. Message counts and positions
 * in these files are pinned, so adding or reordering types there changes the expected values.
 */
#include "sdk/api/descriptor_bytes.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>

#include "search/cache/search.pb.h"
#include "search/database/search.pb.h"
#include "search/instance/instance.pb.h"
#include "search/instance/search.pb.h"

namespace orvo::api {
namespace {

namespace search = corvana::stellarch::search;

TEST(DescriptorBytesTest, GzipOfTheFileMadeOnce) {
  const google::protobuf::FileDescriptor& file = *search::cache::CacheSort::descriptor()->file();
  const std::string& first = CompressedFileDescriptor(file);
  const std::string& second = CompressedFileDescriptor(file);
  // Equal addresses prove that the second call returned the cached string rather than compressing
  // again.
  EXPECT_EQ(&first, &second);
  // Another message of the same file gets the same bytes.
  EXPECT_EQ(&CompressedFileDescriptor(*search::cache::CacheQuery::descriptor()->file()), &first);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first.substr(0, 2), "\x1f\x8b");

  google::protobuf::io::ArrayInputStream raw(first.data(), static_cast<int>(first.size()));
  google::protobuf::io::GzipInputStream gzip(&raw, google::protobuf::io::GzipInputStream::GZIP);
  google::protobuf::FileDescriptorProto proto;
  ASSERT_TRUE(proto.ParseFromZeroCopyStream(&gzip));
  EXPECT_EQ(proto.name(), "search/cache/search.proto");
  EXPECT_EQ(proto.message_type_size(), 16);
  EXPECT_EQ(proto.enum_type_size(), 1);
}

TEST(DescriptorBytesTest, IndexPaths) {
  // CacheSort at {15} is the last of the file's 16 top-level messages.
  EXPECT_EQ(IndexPath(*search::cache::CacheSort::descriptor()), std::vector<int>{15});
  EXPECT_EQ(IndexPath(*search::database::DatabaseSearchRequest::descriptor()),
            std::vector<int>{14});
  EXPECT_EQ(IndexPath(*search::instance::Domain::descriptor()), std::vector<int>{2});
  EXPECT_EQ(IndexPath(*search::instance::Instance::descriptor()->nested_type(0)),
            (std::vector<int>{0, 0}));
  EXPECT_EQ(IndexPath(*search::instance::InstanceField_descriptor()), std::vector<int>{0});
}

}  // namespace
}  // namespace orvo::api
