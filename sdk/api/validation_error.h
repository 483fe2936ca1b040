// The errors that message validation yields: one violation of a message's field rules, the list
// of every violation of a message, and the plain causes that some rules attach.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvo::api {

// Anything that validation reports or carries as a cause.
class ValidationFailure {
 public:
  virtual ~ValidationFailure() = default;
  virtual std::string Error() const = 0;
};

using FailurePtr = std::shared_ptr<const ValidationFailure>;

// A cause that is only a text, such as "invalid uuid format".
class PlainFailure final : public ValidationFailure {
 public:
  explicit PlainFailure(std::string text) : text_(std::move(text)) {}
  std::string Error() const override { return text_; }

 private:
  std::string text_;
};

// One violation of the message type `message_name` (the generated class name, such as
// "AggregationResult"): the field path, the reason, an optional cause and whether the violation
// concerns a map key rather than a value.
class ValidationError final : public ValidationFailure {
 public:
  ValidationError(std::string message_name, std::string field, std::string reason,
                  FailurePtr cause = nullptr, bool key = false);

  const std::string& Field() const { return field_; }
  const std::string& Reason() const { return reason_; }
  const FailurePtr& Cause() const { return cause_; }
  bool Key() const { return key_; }
  const std::string& MessageName() const { return message_name_; }
  // The message name followed by "ValidationError".
  std::string ErrorName() const;
  // "invalid [key for ]<Message>.<field>: <reason>[ | caused by: <cause>]".
  std::string Error() const override;

 private:
  std::string message_name_;
  std::string field_;
  std::string reason_;
  FailurePtr cause_;
  bool key_;
};

using ViolationPtr = std::shared_ptr<const ValidationError>;

// Every violation of one message, in the order found; never empty.
class MultiError final : public ValidationFailure {
 public:
  explicit MultiError(std::vector<ViolationPtr> errors) : errors_(std::move(errors)) {}

  const std::vector<ViolationPtr>& AllErrors() const { return errors_; }
  // The violations' texts joined with "; ".
  std::string Error() const override;

 private:
  std::vector<ViolationPtr> errors_;
};

}  // namespace orvo::api
