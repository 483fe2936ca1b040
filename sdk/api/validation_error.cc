/*
 * Builds the error texts. A ValidationError appends its cause's full text, and that text may
 * itself contain further causes, so a chain of nested failures prints as one line. A MultiError
 * joins its members' texts with "; ".
 */
#include "sdk/api/validation_error.h"

namespace orvo::api {

ValidationError::ValidationError(std::string message_name, std::string field, std::string reason,
                                 FailurePtr cause, bool key)
    : message_name_(std::move(message_name)),
      field_(std::move(field)),
      reason_(std::move(reason)),
      cause_(std::move(cause)),
      key_(key) {}

std::string ValidationError::ErrorName() const { return message_name_ + "ValidationError"; }

std::string ValidationError::Error() const {
  std::string text = "invalid ";
  if (key_) text += "key for ";
  text += message_name_ + "." + field_ + ": " + reason_;
  if (cause_) text += " | caused by: " + cause_->Error();
  return text;
}

std::string MultiError::Error() const {
  std::string text;
  for (const ViolationPtr& error : errors_) {
    if (!text.empty()) text += "; ";
    text += error->Error();
  }
  return text;
}

}  // namespace orvo::api
