// A fixed-length ring of 64-bit samples with a feedback factor.
//
// Per sample the caller reads Current() and then Push()es the new sample, so
// the line delays its input by exactly Length() samples. Push, Current and the
// run accessors take constant time, never allocate and take no lock: they run
// on the processing thread. Only Init, copying and Release allocate or free.
#pragma once

#include <cstdint>
#include <memory>

namespace sorvanta {

class DelayLine {
public:
    DelayLine() = default;
    DelayLine(const DelayLine& other);
    DelayLine& operator=(const DelayLine& other);
    virtual ~DelayLine() = default;

    // Discards the old slots and makes `length` fresh slots of 0.0 (a length
    // of 0 is raised to 1). Returns false, leaving the line empty, when the
    // slots cannot be allocated; a slot count whose byte size does not fit
    // in the address space is refused rather than wrapped.
    bool Init(double factor, std::uint32_t length) noexcept;
    void Release() noexcept;

    void Push(double sample) noexcept
    {
        if (length_ == 0) return;
        double& slot = buffer_[position_];
        slot = factor_ * slot + sample;
        Advance(1);
    }

    double Current() const noexcept { return length_ == 0 ? 0.0 : buffer_[position_]; }

    // The slots from the current position up to the end of the storage, for
    // loops that read and push many samples without a wrap check per sample.
    // Slot k of the run is what Current() returns after k pushes; the caller
    // writes each slot as Push() would and then calls Advance(count).
    double* RunStart() noexcept { return buffer_.get() + position_; }
    std::uint32_t RunLength() const noexcept { return length_ - position_; }
    void Advance(std::uint32_t count) noexcept
    {
        position_ += count;
        if (position_ >= length_) position_ -= length_;
    }

    double Factor() const noexcept { return factor_; }
    std::uint32_t Position() const noexcept { return position_; }
    std::uint32_t Length() const noexcept { return length_; }
    bool Empty() const noexcept { return length_ == 0; }

private:
    double factor_ = 0.0;
    std::unique_ptr<double[]> buffer_;
    std::uint32_t position_ = 0;
    std::uint32_t length_ = 0;
};

} // namespace sorvanta
