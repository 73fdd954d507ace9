#pragma once

#include <cstdint>
#include <string>

namespace dvrsim {

// Whole-text number parsers: the whole text (blanks at its ends aside) must be
// the number, and it must lie in [min, max].
bool parseInt(const std::string& text, long long min, long long max, long long* out);
bool parseDouble(const std::string& text, double min, double max, double* out);

}  // namespace dvrsim
