// protoc plugin that gives every generated message class the members Validate() and
// ValidateAll(), and defers each file's descriptor registration. It runs after --cpp_out into the
// same directory and writes into the C++ generator's insertion points; the members delegate to the
// one reflection-based engine of sdk/api/validation.h, so the rules stay in the descriptors and no
// per-message code is generated.
#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <memory>
#include <string>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::compiler::GeneratorContext;

constexpr char kMembers[] = R"(
// Null when the message keeps every field rule; otherwise the first violation.
std::shared_ptr<const ::orvo::api::ValidationError> Validate() const {
  return ::orvo::api::Validate(*this);
}
// Null when the message keeps every field rule; otherwise every violation, in the order found.
std::shared_ptr<const ::orvo::api::MultiError> ValidateAll() const {
  return ::orvo::api::ValidateAll(*this);
}
)";

// The file's start-up registration only records its table; see sdk/api/deferred_descriptors.h.
constexpr char kDeferRegistration[] = R"(#include "sdk/api/deferred_descriptors.h"
#define AddDescriptorsRunner DeferredDescriptorsRunner
)";

void Insert(GeneratorContext* context, const std::string& file, const std::string& point,
            const char* text) {
  std::unique_ptr<google::protobuf::io::ZeroCopyOutputStream> out(
      context->OpenForInsert(file, point));
  google::protobuf::io::Printer printer(out.get(), '$');
  printer.PrintRaw(text);
}

// Map entries get no class of their own in the C++ output, so they have no insertion point.
void InsertMembers(GeneratorContext* context, const std::string& header,
                   const Descriptor* message) {
  if (message->options().map_entry()) return;
  Insert(context, header, "class_scope:" + message->full_name(), kMembers);
  for (int i = 0; i < message->nested_type_count(); ++i) {
    InsertMembers(context, header, message->nested_type(i));
  }
}

class ValidateMembersGenerator : public google::protobuf::compiler::CodeGenerator {
 public:
  // The members do not depend on field presence, so proto3 optional fields need nothing.
  uint64_t GetSupportedFeatures() const override { return FEATURE_PROTO3_OPTIONAL; }

  bool Generate(const FileDescriptor* file, const std::string& /*parameter*/,
                GeneratorContext* context, std::string* /*error*/) const override {
    std::string stem = file->name().substr(0, file->name().size() - std::string(".proto").size());
    Insert(context, stem + ".pb.cc", "includes", kDeferRegistration);
    if (file->message_type_count() == 0) return true;
    std::string header = stem + ".pb.h";
    Insert(context, header, "includes", "#include \"sdk/api/validation.h\"\n");
    for (int i = 0; i < file->message_type_count(); ++i) {
      InsertMembers(context, header, file->message_type(i));
    }
    return true;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  ValidateMembersGenerator generator;
  return google::protobuf::compiler::PluginMain(argc, argv, &generator);
}
