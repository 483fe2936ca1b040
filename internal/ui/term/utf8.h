// The toolkit walks text rune by rune with the shared UTF-8 decoder.
#pragma once

#include "internal/encoding/utf8.h"

namespace orvo::ui::term {

using encoding::AppendRune;
using encoding::DecodeRune;
using encoding::EndsInPartialRune;
using encoding::FromRunes;
using encoding::kReplacementRune;
using encoding::ToRunes;

}  // namespace orvo::ui::term
