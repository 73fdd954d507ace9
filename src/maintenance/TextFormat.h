#pragma once

#include <cstdio>
#include <string>

namespace maintenance {

// One of the program's texts with its "%s" fields filled in.
template <class... Texts>
std::string formatText(const char* format, const Texts&... texts) {
    const int length = snprintf(nullptr, 0, format, std::string(texts).c_str()...);
    if (length <= 0) return {};
    std::string out(size_t(length) + 1, '\0');
    snprintf(out.data(), out.size(), format, std::string(texts).c_str()...);
    out.resize(size_t(length));
    return out;
}

}  // namespace maintenance
