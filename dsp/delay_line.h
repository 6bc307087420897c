// A fixed-length ring of 64-bit samples with a feedback factor.
//
// Per sample the caller reads Current() and then Push()es the new sample, so
// the line delays its input by exactly Length() samples. Push, Current and the
// run accessors take constant time, never allocate and take no lock: they run
// on the processing thread. Only Init, copying and Release allocate or free.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace sorvanta {

// How a push overwrites a slot: factor × old + sample, the product first,
// in IEEE double arithmetic. A zero factor, though, keeps nothing of the
// old content, not even a NaN or an infinity (0 × NaN is NaN, which would
// stay in the line for ever): the old content then counts only by its
// sign, which is all that 0 × old keeps of any finite old value. So every
// finite input is written exactly as factor × old + sample writes it,
// signed zeros included, and a non-finite sample leaves a pure delay after
// one pass.
//
// The old content goes through a mask: all bits for a nonzero factor, the
// sign bit alone for a zero one.
inline std::uint64_t SlotKeepBits(double factor) noexcept
{
    return factor == 0.0 ? std::uint64_t{1} << 63 : ~std::uint64_t{0};
}

// The rule itself, written once for one sample and for the mix's vectors
// of samples alike: `Samples` is double or a vector of doubles (GCC's
// vector types, lane-wise + and *), and `Bits` an unsigned integer, or an
// integer vector, of the same size holding SlotKeepBits in every lane.
template <class Samples, class Bits>
inline void WriteSlot(Samples& slot, const Samples& sample, const Samples& factor, const Bits& keep) noexcept
{
    static_assert(sizeof(Samples) == sizeof(Bits), "one mask bit per sample bit");
    Bits bits;
    std::memcpy(&bits, &slot, sizeof bits);
    bits &= keep;
    Samples kept;
    std::memcpy(&kept, &bits, sizeof kept);
    slot = factor * kept + sample;
}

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
        WriteSlot(buffer_[position_], sample, factor_, SlotKeepBits(factor_));
        Advance(1);
    }

    double Current() const noexcept { return length_ == 0 ? 0.0 : buffer_[position_]; }

    // The slots from the current position up to the end of the storage, for
    // loops that read and push many samples without a wrap check per sample.
    // Slot k of the run is what Current() returns after k pushes; the caller
    // writes each slot by WriteSlot, as Push() does, and then calls
    // Advance(count).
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
