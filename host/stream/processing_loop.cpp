#include "host/stream/processing_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/pipeline/copy_bytes.h"
#include "host/pipeline/block_arena.h"
#include "host/pipeline/block_cycle.h"
#include "host/pipeline/stage_thread.h"
#include "host/host_error.h"
#include "host/stream/sample_conversion.h"

namespace sorvanta::host {
namespace {

// Reading and writing each take about as long as the effect on a long
// file, so each has a thread of its own and the three overlap; the
// effect's thread is the caller's, the only one that calls the plug-in.
// The input travels in the file's own sample type, the smallest form it
// has, and is converted where the plug-in's pull needs it; the output
// travels once, in doubles, to the threads that measure and write it, and
// is converted by the first of them.
//
// Frames per ProcessStream call on threads: a multiple of the plug-in's
// 4096-sample pulls, and large enough that libsndfile's per-call cost
// disappears.
constexpr std::size_t kHostBlockFrames = 16384;
// Frames per block between threads: two of the host's blocks, so that the
// threads wake each other rarely (65536 measured no faster, and took twice
// the memory).
constexpr std::size_t kTransferFrames = 2 * kHostBlockFrames;

// The frames of a stream's blocks: per ProcessStream call (a multiple of
// the plug-in's 4096-sample pulls) and per block between the stages.
struct BlockFrames {
    std::size_t host;
    std::size_t transfer;
};

// On threads, blocks large enough that libsndfile's per-call cost and the
// threads' hand-overs disappear. In line, every stage works on the same
// few thousand frames in turn, so blocks of one pull keep them in the
// processor's cache and take fewer fresh pages: on 10 s of audio 0.94-0.95
// of the time against the blocks on threads (16-bit and float, 120-150
// alternating runs; 8192 frames 0.95, 4096 with reader blocks of 16384
// 0.96). A dithered stream keeps the large blocks either way, since its
// noise goes a host block at a time (Dither): the same file whichever way
// it runs.
constexpr BlockFrames kFramesOnThreads{kHostBlockFrames, kTransferFrames};
constexpr BlockFrames kFramesInLine{4096, 4096};

BlockFrames FramesFor(bool onThreads, bool dither)
{
    return onThreads || dither ? kFramesOnThreads : kFramesInLine;
}

// The reader keeps ahead of the effect with a few blocks: reading from
// the page cache is steady.
constexpr std::size_t kInputBlocksInFlight = 4;

// Blocks for a stream of `frames` frames, when it is known, at most
// `most`: a file that fits in fewer needs no more memory than that (the
// reader's last block is the short one, which may be empty). Without
// threads of its own, one block goes round.
std::size_t BlocksFor(const std::optional<std::uint64_t>& frames, std::size_t most, bool onThreads)
{
    if (!onThreads) return 1;
    if (!frames) return most;
    return static_cast<std::size_t>(std::min<std::uint64_t>(most, *frames / kTransferFrames + 1));
}

// Stages on threads of their own pay where there is enough to overlap.
// On a short stream starting them, waking them for each block and the
// blocks in flight each way (2-6 MB of fresh memory) cost more than the
// overlap gains: on 10 s of audio a run in line took 0.7 of the time on
// threads when runs were spaced out as a user makes them, and 0.8-0.95
// when they followed each other (0.76-0.97 again with the output measured
// on the effect's thread, below); on 20 s in line was still ahead when
// spaced, but up to 1.15 behind in a row, and on 60 s behind either way.
constexpr std::uint64_t kInLineUpToFrames = std::uint64_t{1} << 19; // 11.9 s at 44.1 kHz

bool ThreadsPay(const std::optional<std::uint64_t>& frames)
{
    return !frames || *frames > kInLineUpToFrames;
}

// Huge pages pay where their memory is used long enough: on a long
// stream, or where this process has streamed before (a batch). The kernel
// zeroes a huge page whole when it is first touched, and where the system
// gives free memory back to its host (virtual machines that report free
// pages), the host backs it afresh: 8-25 ms for 6 MB in huge pages
// against 0.2-0.3 ms when the memory was freed a moment ago, and 3.7-4.5
// ms in small pages either way. A user's single run meets the slow case:
// on 60 s of audio, runs two seconds apart took 37 ms with huge pages
// against 22 ms without, though back to back they took 15.5 against 19
// ms; on ten minutes huge pages came out even when spaced and 10 % ahead
// back to back. A batch's later streams take memory its earlier ones
// gave back a moment before: 16 files of 60 s one at a time took 145 ms
// with huge pages against 198 ms without.
constexpr std::uint64_t kHugePagesFromFrames = std::uint64_t{1} << 24; // 6.3 min at 44.1 kHz

// Streams of this process that have given their memory back.
std::atomic<unsigned> streamsEnded{0};

struct CountsAsEnded {
    CountsAsEnded() = default;
    CountsAsEnded(const CountsAsEnded&) = delete;
    CountsAsEnded& operator=(const CountsAsEnded&) = delete;
    ~CountsAsEnded() { streamsEnded.fetch_add(1, std::memory_order_relaxed); }
};

BlockArena::Pages PagesFor(const std::optional<std::uint64_t>& frames)
{
    const bool pay = !frames || *frames >= kHugePagesFromFrames || streamsEnded.load(std::memory_order_relaxed) > 0;
    return pay ? BlockArena::Pages::kHugeWhereWhole : BlockArena::Pages::kSmall;
}

// The threads that take blocks from the effect's look for them at this
// interval while they have none, rather than being woken for each: a
// wake-up costs the thread that gives it a system call and, under a
// hypervisor, an interrupt sent to another processor, about 6 us each,
// and it was the effect's thread, the slowest stage, that gave them
// (`perf`: a tenth of its time on a minute of audio, in try_to_wake_up).
// The looking costs the threads with time to spare. A fraction of the
// time the effect takes for a block (100-150 us for 32768 frames here),
// so that a block seldom waits long: against waking, on 60 s of 16-bit
// audio 0.86 of the time (0.89 with --quiet), ten minutes 0.99 (16-bit)
// and 0.93-1.01 (float), 60 s and 20 s of float 1.01; every 50 us, which
// the kernel's timer slack makes 50-100, took ten minutes of float 1.07-
// 1.15 times as long (15-core AMD EPYC, Zen 5, 12-40 alternating runs).
constexpr std::chrono::microseconds kLookForBlocksEvery{25};

// `cycle`, whose `stage` takes the effect's blocks, set to look for them
// when the stages run on threads; before any of those threads starts.
template <typename CycleType>
std::unique_ptr<CycleType> LookingForBlocks(std::unique_ptr<CycleType> cycle, bool onThreads, std::size_t stage)
{
    if (onThreads) cycle->LookEvery(stage, kLookForBlocksEvery);
    return cycle;
}

// Runs one stage's work on a block. What it throws is kept for the stream's
// own thread to throw again, and cancels the cycle, so that every stage
// stops rather than wait for a block that will not come. False then.
template <typename Cycle, typename Work>
bool RunOrCancel(Cycle& cycle, std::exception_ptr& failure, Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (...) {
        failure = std::current_exception();
        cycle.Cancel();
        return false;
    }
}

// The input's blocks go from the reading thread to the effect's and back;
// when the input is tapped, they go on from the effect to a thread that
// measures them before they are read into again.
enum Stage : std::size_t { kFill, kDrain, kMeasure };
constexpr std::size_t kSourceStages = 3;

// A block of interleaved samples in a file's type, in the source's arena.
template <typename Stored>
struct StoredBlock {
    explicit StoredBlock(Stored* samples) : samples(samples) {}
    Stored* samples;
    std::size_t frames = 0;
    std::size_t handedOut = 0;  // of the input's frames, those the plug-in was given
};

template <typename Stored, std::size_t Stages>
using Cycle = BlockCycle<StoredBlock<Stored>, Stages>;

// The callback's side: a thread reads the file a host block at a time in
// its stored sample type; the callback hands out the frames in the
// plug-in's pull sizes, converted and spread over the arrays of the block
// it is handed, which for a chunk is a window into the host's arrays, not
// the host's block. With a tap, a third thread converts the frames handed
// out once more and measures them: the same conversion gives the same
// samples, and the effect's thread neither waits for the tap nor copies
// for it. Without threads of its own, the callback reads each block
// itself, one block going round, and hands the tap what it converted for
// the plug-in.
template <typename Stored>
class FileSource {
public:
    // What the source's blocks take of the stream's arena.
    static std::size_t ArenaBytes(SoundReader& reader, bool onThreads, BlockFrames frames)
    {
        const auto samples = frames.transfer * static_cast<std::size_t>(reader.Format().channels);
        return BlocksFor(reader.Frames(), kInputBlocksInFlight, onThreads) *
               (samples * sizeof(Stored) + BlockArena::kAlignment + BlockArena::kFileBlockSlack);
    }

    // The blocks come from `arena`, which outlives the source.
    FileSource(SoundReader& reader, const SampleTap& tap, bool onThreads, BlockFrames frames, BlockArena& arena)
        : reader_(reader),
          tap_(tap),
          channels_(reader.Format().channels),
          tapped_(static_cast<bool>(tap) && onThreads),
          tapsInLine_(static_cast<bool>(tap) && !onThreads),
          onThreads_(onThreads),
          blockFrames_(frames.transfer),
          tapLeft_(tapped_ ? kTapPieceFrames : 0),
          tapRight_(tapped_ && channels_ == 2 ? kTapPieceFrames : 0),
          blocks_(BlocksFor(reader.Frames(), kInputBlocksInFlight, onThreads)),
          arena_(arena),
          cycle_(LookingForBlocks(std::make_unique<Cycle<Stored, kSourceStages>>(
                                      blocks_,
                                      [this] {
                                          return std::make_unique<StoredBlock<Stored>>(
                                              arena_.TakeForFiles<Stored>(BlockSamples()));
                                      }),
                                  onThreads, tapped_ ? kMeasure : kFill)),
          measurer_(tapped_
                        ? std::make_unique<StageThread>([this] { cycle_->Cancel(); }, [this] { MeasureAll(); })
                        : nullptr),
          worker_(onThreads ? std::make_unique<StageThread>([this] { cycle_->Cancel(); }, [this] { ReadAll(); })
                            : nullptr)
    {
    }

    static std::uint32_t SORVANTA_CALL Pull(void* self, SampleBlock* block)
    {
        return static_cast<FileSource*>(self)->Fill(*block);
    }

    // A read error cannot travel through the plug-in's frames: it ends the
    // pull short and is raised again once ProcessStream has returned.
    void RethrowFailure()
    {
        if (!ended_) return;
        if (worker_) worker_->Join();
        if (failure_) std::rethrow_exception(failure_);
    }

    // Waits until the tap has seen every frame handed out. Throws what it
    // threw.
    void FinishTap()
    {
        if (!tapped_) {
            if (tapFailure_) std::rethrow_exception(tapFailure_);  // measured in line
            return;
        }
        if (current_ != nullptr) {
            current_->handedOut = next_;
            cycle_->Pass(kDrain, current_);
            current_ = nullptr;
        }
        cycle_->CloseAfter(kDrain);
        if (measurer_) {
            measurer_->Join();
        } else {
            MeasureAll();  // what is left; the stage is closed, so this does not wait
        }
        if (tapFailure_) std::rethrow_exception(tapFailure_);
    }

private:
    // Converted for the tap a cache-sized piece at a time, so that it reads
    // what was just written rather than fetching it back from memory.
    static constexpr std::size_t kTapPieceFrames = 2048;

    std::size_t BlockSamples() const { return blockFrames_ * static_cast<std::size_t>(channels_); }

    // Fills `block` and hands it to the effect. False at the end of the
    // file or on an error, once the effect's stage is closed.
    bool ReadBlock(StoredBlock<Stored>* block) noexcept
    {
        bool more = false;
        try {
            block->frames = reader_.Read(block->samples, blockFrames_);
            more = block->frames == blockFrames_;
            cycle_->Pass(kFill, block);
        } catch (...) {
            failure_ = std::current_exception();
        }
        if (!more) cycle_->CloseAfter(kFill);
        return more;
    }

    void ReadAll() noexcept
    {
        while (StoredBlock<Stored>* block = cycle_->Take(kFill)) {
            if (!ReadBlock(block)) return;
        }
    }

    // Measures what the plug-in was handed of `block` and gives it back to
    // the reader. False once the tap failed, which cancels the cycle.
    bool MeasureBlock(StoredBlock<Stored>* block) noexcept
    {
        return RunOrCancel(*cycle_, tapFailure_, [&] {
            double* rightOrNull = channels_ == 2 ? tapRight_.data() : nullptr;
            const auto channels = static_cast<std::size_t>(channels_);
            for (std::size_t done = 0; done < block->handedOut; done += kTapPieceFrames) {
                const std::size_t piece = std::min(kTapPieceFrames, block->handedOut - done);
                Deinterleave(block->samples + done * channels, piece, channels_, reader_.ToUnitScale(),
                             tapLeft_.data(), rightOrNull);
                tap_(tapLeft_.data(), rightOrNull, piece);
            }
            cycle_->Pass(kMeasure, block);
        });
    }

    void MeasureAll() noexcept
    {
        while (StoredBlock<Stored>* block = cycle_->Take(kMeasure)) {
            if (!MeasureBlock(block)) return;
        }
    }

    // Hands a block the plug-in has had all of to the measuring stage, or
    // without a tap straight back to the reader. Without threads, measures
    // it and reads the next into it here.
    void Done(StoredBlock<Stored>* block)
    {
        block->handedOut = block->frames;
        cycle_->Pass(tapped_ ? kDrain : kMeasure, block);
        if (!onThreads_) {
            if (tapped_) {
                if (StoredBlock<Stored>* measured = cycle_->Take(kMeasure)) MeasureBlock(measured);
            }
            ReadInline();
        }
    }

    // The one block is back with the reader, unless the cycle was cancelled.
    void ReadInline()
    {
        if (readEnded_) return;
        StoredBlock<Stored>* block = cycle_->Take(kFill);
        if (block == nullptr || !ReadBlock(block)) readEnded_ = true;
    }

    // Without threads: the tap sees the frames as the plug-in is handed
    // them, before it works on them. False once the tap failed, which ends
    // the stream (FinishTap() raises the error).
    bool TapInLine(const double* left, const double* right, std::size_t frames) noexcept
    {
        if (RunOrCancel(*cycle_, tapFailure_, [&] { tap_(left, channels_ == 2 ? right : nullptr, frames); })) {
            return true;
        }
        ended_ = true;
        return false;
    }

    std::uint32_t Fill(SampleBlock& block) noexcept
    {
        std::uint32_t filled = 0;
        while (filled < block.count && !ended_) {
            if (current_ == nullptr || next_ == current_->frames) {
                if (current_ != nullptr) {
                    Done(current_);
                } else if (!onThreads_ && !readEnded_) {
                    ReadInline();  // the first block
                }
                current_ = cycle_->Take(kDrain);
                next_ = 0;
                if (current_ == nullptr) {
                    ended_ = true;
                    break;
                }
            }
            const std::size_t take = std::min<std::size_t>(block.count - filled, current_->frames - next_);
            double* right = block.right != nullptr ? block.right + filled : nullptr;
            Deinterleave(current_->samples + next_ * static_cast<std::size_t>(channels_), take, channels_,
                         reader_.ToUnitScale(), block.left + filled, right);
            if (tapsInLine_ && !TapInLine(block.left + filled, right, take)) break;
            next_ += take;
            filled += static_cast<std::uint32_t>(take);
        }
        return filled;
    }

    SoundReader& reader_;
    const SampleTap& tap_;  // called on the measuring thread, or without threads on the caller's
    const int channels_;
    const bool tapped_;      // measured on a thread of its own
    const bool tapsInLine_;  // measured as the plug-in pulls, without threads
    const bool onThreads_;
    const std::size_t blockFrames_;
    std::vector<double> tapLeft_, tapRight_;  // the measuring stage's
    std::exception_ptr failure_;     // set by the reader before it closes the cycle
    std::exception_ptr tapFailure_;  // set by the measurer before it cancels the cycle
    const std::size_t blocks_;
    BlockArena& arena_;
    std::unique_ptr<Cycle<Stored, kSourceStages>> cycle_;
    StoredBlock<Stored>* current_ = nullptr;
    std::size_t next_ = 0;  // the first frame of current_ not handed out yet
    bool ended_ = false;
    bool readEnded_ = false;  // without threads: the last block has been read
    // Last: started once everything they use exists.
    std::unique_ptr<StageThread> measurer_;
    std::unique_ptr<StageThread> worker_;
};

// Triangular noise of one step either side of an integer file's steps,
// added in units of full scale before rounding: the difference of two
// uniform values in [0, 1) keeps the rounding error unrelated to the
// signal however quiet it gets.
class Dither {
public:
    explicit Dither(double fullScale) : stepInUnits_(1.0 / fullScale) {}

    void AddTo(double* samples, std::size_t count)
    {
        constexpr double kToUnit = 1.0 / 4294967296.0;  // 2^-32
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t bits = noise_();
            const double triangular =
                (static_cast<double>(bits >> 32) - static_cast<double>(bits & 0xFFFFFFFFu)) * kToUnit;
            samples[i] += triangular * stepInUnits_;
        }
    }

private:
    // Fixed, so that the same input gives the same file.
    static constexpr std::uint64_t kSeed = 0x5352564E54415F31u;
    double stepInUnits_;
    std::mt19937_64 noise_{kSeed};
};

// The output's side. Measured, each block the plug-in returns is copied
// into one of a few blocks of doubles that go round from the effect's
// thread to the measuring thread and on to the writing thread. The copy is
// one pass of streaming stores; a copy for the tap of its own would cost
// the effect's thread about what the effect does. The plug-in does not
// write into these blocks itself: its stores would first fetch every line
// back from the cores that read it last, which costs more than the copy.
// The measuring thread converts each block to the file's samples after
// measuring it, a plug-in block at a time while that is still in its
// cache, so the doubles come from memory once.
//
// Unmeasured, the effect's thread converts each block the plug-in returns
// into the file's samples while it is still in its cache, and only those
// go round, to the writing thread: for 16-bit samples a quarter of the
// bytes, and no doubles read back from memory by another core (a 10 s
// file: 7 MB of doubles through the cache before). Without threads (a
// batch's jobs, short files), and where the arena is in small pages
// (PagesFor), the effect's thread measures each plug-in block too, before
// converting it, so no doubles are copied at all: their blocks are most
// of the arena, and fresh small pages cost more than the measuring thread
// gains. On 60 s of audio in small pages measuring on the effect's
// thread took 0.81-0.92 of the time; on ten minutes of 16-bit audio in
// huge pages it took 1.13 times as long (float 0.97).
//
// On threads, a block is several of the plug-in's blocks (the transfer
// frames), so that hand-overs are few: each took the effect's thread, when
// it still woke the thread after it, as long as copying a few thousand
// frames (the writer now looks for blocks, kLookForBlocksEvery).
// A quarter of a million frames of slack for the threads after the effect:
// with fewer, the effect waited for the writer's bursts (10 ms a run).
constexpr std::size_t kOutputBlocksInFlight = 8;

template <typename Stored>
struct OutputBlock {
    // In `arena`, which outlives the block; the doubles only when the
    // block goes to the measuring thread.
    OutputBlock(BlockArena& arena, int channels, bool measured, std::size_t frames)
        : left(measured ? arena.Take<double>(frames) : nullptr),
          right(measured && channels == 2 ? arena.Take<double>(frames) : nullptr),
          stored(arena.Take<Stored>(frames * static_cast<std::size_t>(channels)))
    {
    }
    double* left;   // null unless measured
    double* right;  // null unless measured, and for mono
    // In the file's type.
    Stored* stored;
    std::size_t frames = 0;

    // What one block takes of an arena.
    static std::size_t Bytes(int channels, bool measured, std::size_t frames)
    {
        const auto c = static_cast<std::size_t>(channels);
        return (measured ? c * (frames * sizeof(double) + BlockArena::kAlignment) : 0) +
               frames * c * sizeof(Stored) + BlockArena::kAlignment;
    }
};

enum SinkStage : std::size_t { kProcess, kMeasureOutput, kWrite };
constexpr std::size_t kSinkStages = 3;

template <typename Stored>
class FileSink {
public:
    // What the sink's blocks take of the stream's arena.
    static std::size_t ArenaBytes(int channels, const SampleTap& tap, const std::optional<std::uint64_t>& frames,
                                  bool onThreads, BlockFrames blockFrames, BlockArena::Pages pages)
    {
        return BlocksFor(frames, kOutputBlocksInFlight, onThreads) *
               OutputBlock<Stored>::Bytes(channels, Measured(tap, onThreads, pages), blockFrames.transfer);
    }

    // `frames`: the stream's length, when known. Without threads of its
    // own, each plug-in block is measured and converted as it comes and
    // each block written as it fills. The blocks come from `arena`, which
    // outlives the sink, in `pages`.
    FileSink(SoundWriter& writer, int channels, bool dither, const SampleTap& tap,
             const std::optional<std::uint64_t>& frames, bool onThreads, BlockFrames blockFrames,
             BlockArena& arena, BlockArena::Pages pages)
        : writer_(writer),
          channels_(static_cast<std::size_t>(channels)),
          tap_(tap),
          measured_(Measured(tap, onThreads, pages)),
          onThreads_(onThreads),
          blockFrames_(blockFrames),
          blocks_(BlocksFor(frames, kOutputBlocksInFlight, onThreads)),
          arena_(arena),
          cycle_(LookingForBlocks(std::make_unique<SinkCycle>(blocks_,
                                                              [this, channels, measured = measured_] {
                                                                  return std::make_unique<OutputBlock<Stored>>(
                                                                      arena_, channels, measured,
                                                                      blockFrames_.transfer);
                                                              }),
                                  onThreads, measured_ ? kMeasureOutput : kWrite)),
          measurer_(measured_
                        ? std::make_unique<StageThread>([this] { cycle_->Cancel(); }, [this] { MeasureAll(); })
                        : nullptr),
          worker_(onThreads ? std::make_unique<StageThread>([this] { cycle_->Cancel(); }, [this] { WriteAll(); })
                            : nullptr)
    {
        if constexpr (std::is_integral_v<Stored>) {
            if (dither) dither_.emplace(writer.Quantiser().fullScale);
        }
    }

    // Hands on `frames` frames of the plug-in's output (`right` null for
    // mono), at most one plug-in block, which the dither may change.
    // Throws the error of the thread that gave up, once one has.
    void Write(std::size_t frames, double* left, double* right)
    {
        for (std::size_t done = 0; done < frames;) {
            if (current_ == nullptr) {
                current_ = cycle_->Take(kProcess);
                if (current_ == nullptr) Finish();  // only a failed stage cancels, and this raises its error
                if (current_ == nullptr) throw std::logic_error("the output's threads stopped without an error");
                current_->frames = 0;
            }
            const std::size_t take = std::min(frames - done, blockFrames_.transfer - current_->frames);
            if (measured_) {
                CopyPastCache(current_->left + current_->frames, left + done, take);
                if (right != nullptr) CopyPastCache(current_->right + current_->frames, right + done, take);
            } else {
                double* const pieceRight = right != nullptr ? right + done : nullptr;
                if (tap_) tap_(left + done, pieceRight, take);  // on this thread
                Convert(left + done, pieceRight, take, current_->stored + current_->frames * channels_);
            }
            current_->frames += take;
            done += take;
            if (current_->frames == blockFrames_.transfer) HandOn();
        }
    }

    // Waits until everything is measured and written. Throws the first
    // error of either thread.
    void Finish()
    {
        if (current_ != nullptr) HandOn();
        cycle_->CloseAfter(measured_ ? kProcess : kMeasureOutput);
        if (measurer_) measurer_->Join();
        if (worker_) worker_->Join();
        if (failure_) std::rethrow_exception(failure_);
        if (tapFailure_) std::rethrow_exception(tapFailure_);
    }

    std::uint64_t NonFinite() const { return nonFinite_; }

private:
    // Whether a thread of its own measures the output (see above).
    static bool Measured(const SampleTap& tap, bool onThreads, BlockArena::Pages pages)
    {
        return static_cast<bool>(tap) && onThreads && pages == BlockArena::Pages::kHugeWhereWhole;
    }

    void HandOn()
    {
        FinishCopyPastCache();  // before another thread can see the block
        cycle_->Pass(measured_ ? kProcess : kMeasureOutput, current_);
        current_ = nullptr;
        if (onThreads_) return;
        // The one block goes through the other stages here; after a failure
        // the cycle is cancelled and there is nothing to take.
        if (measured_) {
            if (OutputBlock<Stored>* block = cycle_->Take(kMeasureOutput)) MeasureBlock(block);
        }
        if (OutputBlock<Stored>* block = cycle_->Take(kWrite)) WriteBlock(block);
    }

    // Dithers and converts `frames` frames (`right` null for mono) into
    // `out`. The dither's noise goes a plug-in block at a time, left then
    // right, as it always has: callers convert no more than one at a time.
    void Convert(double* left, double* right, std::size_t frames, Stored* out)
    {
        if (dither_) {
            dither_->AddTo(left, frames);
            if (right != nullptr) dither_->AddTo(right, frames);
        }
        if constexpr (std::is_integral_v<Stored>) {
            nonFinite_ += InterleaveIntegers(frames, left, right, writer_.Quantiser(), out);
        } else {
            InterleaveFloats(frames, left, right, out);
        }
    }

    // Converts all of `block` into `out`, after `alsoFirst` has seen each
    // plug-in block of it undithered.
    template <typename SeeFirst>
    void ConvertBlock(OutputBlock<Stored>& block, Stored* out, SeeFirst&& alsoFirst)
    {
        for (std::size_t at = 0; at < block.frames; at += blockFrames_.host) {
            const std::size_t frames = std::min(blockFrames_.host, block.frames - at);
            alsoFirst(at, frames);
            Convert(block.left + at, channels_ == 2 ? block.right + at : nullptr, frames, out + at * channels_);
        }
    }

    // Converts `block` after the tap has seen it, and hands it to the
    // writer. False once the tap failed, which cancels the cycle.
    bool MeasureBlock(OutputBlock<Stored>* block) noexcept
    {
        return RunOrCancel(*cycle_, tapFailure_, [&] {
            ConvertBlock(*block, block->stored, [&](std::size_t at, std::size_t frames) {
                tap_(block->left + at, channels_ == 2 ? block->right + at : nullptr, frames);
            });
            cycle_->Pass(kMeasureOutput, block);
        });
    }

    void MeasureAll() noexcept
    {
        while (OutputBlock<Stored>* block = cycle_->Take(kMeasureOutput)) {
            if (!MeasureBlock(block)) return;
        }
        cycle_->CloseAfter(kMeasureOutput);
    }

    // Writes `block` and gives it back to the effect. False once writing
    // failed, which cancels the cycle.
    bool WriteBlock(OutputBlock<Stored>* block) noexcept
    {
        return RunOrCancel(*cycle_, failure_, [&] {
            writer_.Write(block->stored, block->frames);
            cycle_->Pass(kWrite, block);
        });
    }

    void WriteAll() noexcept
    {
        while (OutputBlock<Stored>* block = cycle_->Take(kWrite)) {
            if (!WriteBlock(block)) return;
        }
    }

    SoundWriter& writer_;
    const std::size_t channels_;
    const SampleTap& tap_;  // called on the measuring thread, or else on the caller's
    // With a tap and threads in huge pages, a thread between the effect
    // and the writer measures and converts each block; otherwise the
    // effect's thread converts, measuring first when there is a tap.
    const bool measured_;
    const bool onThreads_;
    const BlockFrames blockFrames_;
    std::optional<Dither> dither_;
    using SinkCycle = BlockCycle<OutputBlock<Stored>, kSinkStages>;
    const std::size_t blocks_;
    BlockArena& arena_;
    std::uint64_t nonFinite_ = 0;       // the converting thread's until it is joined
    std::exception_ptr failure_;     // set by the writer before it cancels the cycle
    std::exception_ptr tapFailure_;  // set by the measurer before it cancels the cycle
    std::unique_ptr<SinkCycle> cycle_;
    OutputBlock<Stored>* current_ = nullptr;  // being filled, not yet handed on
    // Last: started once everything they use exists.
    std::unique_ptr<StageThread> measurer_;
    std::unique_ptr<StageThread> worker_;
};

// Closes the stream on every way out, before the source it points at goes.
class OpenStreamGuard {
public:
    explicit OpenStreamGuard(Effect& effect) : effect_(effect) {}
    ~OpenStreamGuard() { effect_.CloseStream(); }
    OpenStreamGuard(const OpenStreamGuard&) = delete;
    OpenStreamGuard& operator=(const OpenStreamGuard&) = delete;

private:
    Effect& effect_;
};

template <typename In, typename Out>
StreamResult Stream(Effect& effect, SoundReader& reader, SoundWriter& writer, int streamChannels,
                    const std::function<void(std::uint64_t)>& onProgress, const StreamOptions& options)
{
    const bool stereo = streamChannels == 2;
    const bool onThreads = options.stagesOnThreads && ThreadsPay(reader.Frames());
    // Every buffer of the stream in one arena: where huge pages pay, their
    // sizes add up to more whole huge pages than each alone, so fewer of
    // them are faulted in 4 KiB at a time, and the last huge page is shared
    // rather than one rounded up for each. The host's block is left as the
    // system gives it (nothing reads more than the plug-in wrote).
    const BlockFrames blockFrames = FramesFor(onThreads, options.dither);
    const std::size_t hostFrames = blockFrames.host;
    const std::size_t hostBlockBytes = hostFrames * sizeof(double) + BlockArena::kAlignment;
    const CountsAsEnded countsOnceItsMemoryIsBack;
    const BlockArena::Pages pages = PagesFor(reader.Frames());
    BlockArena arena((stereo ? 2 : 1) * hostBlockBytes +
                         FileSink<Out>::ArenaBytes(streamChannels, options.output, reader.Frames(), onThreads,
                                                   blockFrames, pages) +
                         FileSource<In>::ArenaBytes(reader, onThreads, blockFrames),
                     pages);
    double* const left = arena.Take<double>(hostFrames);
    double* const right = stereo ? arena.Take<double>(hostFrames) : nullptr;
    // The output is as long as the input.
    FileSink<Out> sink(writer, streamChannels, options.dither, options.output, reader.Frames(), onThreads,
                       blockFrames, arena, pages);
    FileSource<In> source(reader, options.input, onThreads, blockFrames, arena);
    effect.OpenStream(streamChannels, reader.Format().sampleRate, &FileSource<In>::Pull, &source);
    const OpenStreamGuard closeStream(effect);

    StreamResult result;
    for (;;) {
        SampleBlock block{static_cast<std::uint32_t>(hostFrames), left, right};
        const std::uint32_t processed = effect.Process(block);
        source.RethrowFailure();
        if (processed > hostFrames) {
            throw HostError(effect.LibraryPath(), "the plug-in reported more samples than it was asked for");
        }
        sink.Write(processed, left, right);
        result.frames += processed;
        if (onProgress) onProgress(result.frames);
        // A short count is the end of the input.
        if (processed < hostFrames) break;
    }
    sink.Finish();
    source.FinishTap();
    result.nonFiniteSamples = sink.NonFinite();
    return result;
}

// Calls `run` with a value of the C++ type that carries `type`.
template <typename Run>
StreamResult WithStoredType(SampleType type, Run&& run)
{
    switch (type) {
    case SampleType::Short: return run(short{});
    case SampleType::Int: return run(int{});
    case SampleType::Float: return run(float{});
    case SampleType::Double: break;
    }
    return run(double{});
}

} // namespace

StreamResult RunEffect(Effect& effect, SoundReader& reader, SoundWriter& writer, int streamChannels,
                       const std::function<void(std::uint64_t)>& onProgress, const StreamOptions& options)
{
    return WithStoredType(reader.Type(), [&](auto in) {
        return WithStoredType(writer.Type(), [&](auto out) {
            return Stream<decltype(in), decltype(out)>(effect, reader, writer, streamChannels, onProgress, options);
        });
    });
}

} // namespace sorvanta::host
