// Owns one tree string on the caller's side (a result location, a value
// to store) and releases its buffer when it goes.
#pragma once

#include <string_view>

#include "nodes/xml_string.h"

namespace sorvanta {

class ScopedXmlString {
public:
    ScopedXmlString() noexcept = default;
    ScopedXmlString(const ScopedXmlString&) = delete;
    ScopedXmlString& operator=(const ScopedXmlString&) = delete;
    ScopedXmlString(ScopedXmlString&& other) noexcept : string_(other.string_) { other.string_ = XmlString{}; }
    ScopedXmlString& operator=(ScopedXmlString&& other) noexcept
    {
        if (this != &other) {
            ReleaseString(string_);
            string_ = other.string_;
            other.string_ = XmlString{};
        }
        return *this;
    }
    ~ScopedXmlString() { ReleaseString(string_); }

    XmlString& get() noexcept { return string_; }
    const XmlString& get() const noexcept { return string_; }
    std::string_view view() const noexcept { return {TextOf(string_), LengthOf(string_)}; }

private:
    XmlString string_{};
};

} // namespace sorvanta
