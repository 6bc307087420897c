#include "dsp/delay_line.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

namespace sorvanta {
namespace {

// Allocation of `length` slots without an exception and without the size
// product wrapping on a 32-bit address space. The compiler's array new
// throws for more than PTRDIFF_MAX bytes even in its non-throwing form, and
// a throw here would end the host's process, so that is the limit.
std::unique_ptr<double[]> AllocateSlots(std::uint32_t length) noexcept
{
    constexpr auto kMaxBytes = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    if (std::size_t{length} > kMaxBytes / sizeof(double)) return nullptr;
    return std::unique_ptr<double[]>(new (std::nothrow) double[length]);
}

} // namespace

DelayLine::DelayLine(const DelayLine& other)
{
    *this = other;
}

DelayLine& DelayLine::operator=(const DelayLine& other)
{
    if (this == &other) return *this;
    Release();
    if (other.length_ == 0) return *this;
    buffer_ = AllocateSlots(other.length_);
    if (!buffer_) throw std::bad_alloc();
    std::copy_n(other.buffer_.get(), other.length_, buffer_.get());
    factor_ = other.factor_;
    position_ = other.position_;
    length_ = other.length_;
    return *this;
}

bool DelayLine::Init(double factor, std::uint32_t length) noexcept
{
    Release();
    if (length == 0) length = 1;
    buffer_ = AllocateSlots(length);
    if (!buffer_) return false;
    std::fill_n(buffer_.get(), length, 0.0);
    position_ = 0;
    factor_ = factor;
    length_ = length;
    return true;
}

void DelayLine::Release() noexcept
{
    if (length_ == 0) return;
    buffer_.reset();
    factor_ = 0.0;
    length_ = 0;
    position_ = 0;
}

} // namespace sorvanta
