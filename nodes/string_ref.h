// A name or value handed to a tree operation: either a string of the tree's
// own type, whose buffer the tree may then share, or plain text, which the
// tree always copies.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "nodes/xml_string.h"

namespace sorvanta {

class StringRef {
public:
    StringRef(const XmlString& string) noexcept : shared_(&string) {}
    StringRef(const char* text) noexcept : text_(text != nullptr ? text : ""), length_(std::strlen(text_)) {}
    StringRef(const std::string& text) noexcept : text_(text.c_str()), length_(text.size()) {}

    // NUL-terminated; what name comparisons read.
    const char* CStr() const noexcept { return shared_ != nullptr ? TextOf(*shared_) : text_; }

    // `target` becomes a copy (sharing only a tree string's buffer). False,
    // with `target` as it was, when memory runs out.
    bool CopyInto(XmlString& target) const noexcept
    {
        return shared_ != nullptr ? AssignString(target, *shared_) : AssignText(target, text_, length_);
    }

private:
    const XmlString* shared_ = nullptr;
    const char* text_ = nullptr;
    std::size_t length_ = 0;
};

} // namespace sorvanta
