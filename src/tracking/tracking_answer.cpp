#include "tracking/tracking_answer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/http/large_pages.h"
#include "platform/text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yjx {

namespace {

constexpr std::size_t kBlock = 64;
constexpr std::size_t kSample = 64 * 1024;
// Room made ahead for at most this many steps: an answer that announces a huge length gets no more
// than this before it has really come.
constexpr std::size_t kMostRoom = std::size_t{1} << 18;
constexpr std::uint64_t kEvenBits = 0x5555555555555555ULL;
constexpr std::uint64_t kOddBits = ~kEvenBits;

// The high bit alone marks a lead byte, which is what lets a block's lead bytes be found at once.
static_assert(IsLeadByte('\x80') && IsLeadByte('\xFF') && !IsLeadByte('\x7F'));

// Which of a block's 64 bytes are of the kinds reading an answer looks at.
struct BlockBits {
    std::uint64_t high = 0;  // 0x80 and above: a double-byte character's lead, or its second byte
    std::uint64_t blank = 0;
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t nul = 0;
};

BlockBits Classify(const char* block) {
    BlockBits bits;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const auto mask = [](__m128i matches) {
            return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(matches)));
        };
        const int shift = 16 * part;
        bits.high |= mask(bytes) << shift;
        bits.blank |= mask(_mm_cmpeq_epi8(bytes, blank)) << shift;
        bits.cr |= mask(_mm_cmpeq_epi8(bytes, cr)) << shift;
        bits.lf |= mask(_mm_cmpeq_epi8(bytes, lf)) << shift;
        bits.nul |= mask(_mm_cmpeq_epi8(bytes, nul)) << shift;
    }
#else
    for (std::size_t k = 0; k < kBlock; ++k) {
        const auto c = static_cast<unsigned char>(block[k]);
        bits.high |= static_cast<std::uint64_t>(c >> 7) << k;
        bits.blank |= static_cast<std::uint64_t>(c == ' ') << k;
        bits.cr |= static_cast<std::uint64_t>(c == '\r') << k;
        bits.lf |= static_cast<std::uint64_t>(c == '\n') << k;
        bits.nul |= static_cast<std::uint64_t>(c == 0) << k;
    }
#endif
    return bits;
}

}  // namespace

// Lines as Split(text, "\r\n") makes them and each line's members as Split(line, "  ") does: an
// answer can be a hundred thousand lines long, so its bytes are looked at 64 at a time, and only line
// ends and separators are handled one by one. A byte that follows a double-byte character's lead byte
// is that character's second byte, even one that looks like a separator or a line end.
void TrackingAnswerLines::ReadLines(std::string_view text, bool whole) {
    if (state_ != State::Reading) return;
    MoveTo(text.data());
    const std::size_t size = text.size();
    while (scan_ < size) {
        // Whether a blank or CR at a block's last byte starts a separator or line end is told by the
        // byte after it: until that has come, the block waits.
        const char* block = text.data() + scan_;
        char after = 0;
        char padded[kBlock] = {};
        std::uint64_t inside = ~std::uint64_t{0};
        if (scan_ + kBlock < size) {
            after = text[scan_ + kBlock];
        } else if (whole) {
            std::memcpy(padded, block, size - scan_);
            block = padded;
            if (size - scan_ < kBlock) inside = (std::uint64_t{1} << (size - scan_)) - 1;
        } else {
            break;
        }
        const BlockBits bits = Classify(block);
        // A NUL ends the answer.
        const std::uint64_t nul = bits.nul & inside;
        if (nul) inside = (std::uint64_t{1} << std::countr_zero(nul)) - 1;

        // In each run of bytes of 0x80 and above, a lead byte comes first and every other byte after
        // it; a lead byte ending a run takes the byte after the run along. A run starting at an even
        // position is carried away by adding its first bit, which tells the runs apart.
        const std::uint64_t high = bits.high & ~static_cast<std::uint64_t>(trailIn_);
        const std::uint64_t evenStarts = high & ~(high << 1) & kEvenBits;
        const std::uint64_t evenRuns = high & ~(high + evenStarts);
        const std::uint64_t leads = (evenRuns & kEvenBits) | (high & ~evenRuns & kOddBits);
        const std::uint64_t seconds = (leads << 1) | static_cast<std::uint64_t>(trailIn_);
        trailIn_ = (leads >> 63) != 0;

        const std::uint64_t blanks = bits.blank & ~seconds;
        const std::uint64_t nextBlank = (bits.blank >> 1) | (static_cast<std::uint64_t>(after == ' ') << 63);
        const std::uint64_t nextLf = (bits.lf >> 1) | (static_cast<std::uint64_t>(after == '\n') << 63);
        const std::uint64_t lineEnds = bits.cr & ~seconds & nextLf;
        std::uint64_t events = ((blanks & nextBlank) | lineEnds) & inside;
        while (events) {
            const int bit = std::countr_zero(events);
            events &= events - 1;
            const std::size_t at = scan_ + static_cast<std::size_t>(bit);
            if (at < consumed_) continue;  // the second blank of a separator just taken
            if ((lineEnds >> bit) & 1) {
                if (!EndLine(text, at)) return;
                consumed_ = lineStart_ = memberStart_ = at + 2;
                count_ = 0;
            } else {
                if (count_ == 2) {
                    state_ = State::Broken;
                    return;
                }
                members_[count_++] = {memberStart_, at - memberStart_};
                consumed_ = memberStart_ = at + 2;
            }
        }
        if (nul) {
            End(text, scan_ + static_cast<std::size_t>(std::countr_zero(nul)));
            return;
        }
        scan_ += kBlock;
    }
    if (whole) End(text, size);
}

// What follows the last separator is a member only when there is something.
bool TrackingAnswerLines::EndLine(std::string_view text, std::size_t lineEnd) {
    if (lineEnd > lineStart_ && memberStart_ < lineEnd) {
        if (count_ == 2) {
            state_ = State::Broken;
            return false;
        }
        members_[count_++] = {memberStart_, lineEnd - memberStart_};
    }
    if (count_ != 2) {
        state_ = State::Broken;
        return false;
    }
    steps_.push_back(
        {text.substr(members_[0].at, members_[0].size), text.substr(members_[1].at, members_[1].size)});
    return true;
}

// The last line needs no CR LF.
void TrackingAnswerLines::End(std::string_view text, std::size_t end) {
    if (lineStart_ < end && !EndLine(text, end)) return;
    state_ = end > 0 ? State::Ended : State::Broken;  // an empty answer is no answer
}

// The answer so far may have moved as it grew: the steps read are moved along with it. Their old place
// is gone, so they are moved by the numbers their addresses were, never through them.
void TrackingAnswerLines::MoveTo(const char* text) {
    if (text == base_) return;
    const auto from = reinterpret_cast<std::uintptr_t>(base_);
    const auto moved = [&](std::string_view view) {
        return std::string_view(text + (reinterpret_cast<std::uintptr_t>(view.data()) - from), view.size());
    };
    for (TrackingStep& step : steps_) step = {moved(step.time), moved(step.description)};
    base_ = text;
}

// Room for every step at once: growing step by step would copy them again and again. The answer's
// first part tells roughly how long its lines are.
void TrackingAnswerLines::MakeRoom(std::string_view text, std::size_t expectedSize) {
    if (roomMade_ || text.size() < kSample) return;
    roomMade_ = true;
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.begin() + kSample, '\n'));
    const std::size_t expected = std::max(expectedSize, text.size()) / kSample * (lines + lines / 8 + 1);
    steps_.reserve(std::min(expected, kMostRoom));
    PreferLargePages(steps_.data(), steps_.capacity() * sizeof(TrackingStep));
}

void TrackingAnswerLines::ReadArrived(std::string_view soFar, std::size_t announcedSize) {
    MakeRoom(soFar, announcedSize);
    ReadLines(soFar, false);
}

bool TrackingAnswerLines::Finish(std::string_view body, std::vector<TrackingStep>& steps) {
    MakeRoom(body, body.size());
    ReadLines(body, true);
    MoveTo(body.data());
    if (steps.empty()) {
        steps.swap(steps_);
    } else {
        steps.insert(steps.end(), steps_.begin(), steps_.end());
    }
    steps_.clear();
    return state_ == State::Ended;
}

bool ParseTrackingAnswer(std::string_view body, std::vector<TrackingStep>& steps) {
    return TrackingAnswerLines().Finish(body, steps);
}

void AddSteps(TrackingResult& result, const std::vector<std::pair<Text, Text>>& steps) {
    // Every step, those already there too, points into one new text, sized first so that it never
    // moves while the views are taken.
    std::size_t size = 0;
    for (const TrackingStep& step : result.steps) size += step.time.size() + step.description.size();
    for (const auto& [time, description] : steps) size += time.size() + description.size();
    auto text = std::make_shared<std::string>();
    text->reserve(size);
    const auto keep = [&text](std::string_view part) {
        const std::size_t at = text->size();
        text->append(part);
        return std::string_view(*text).substr(at);
    };
    for (TrackingStep& step : result.steps) {
        step.time = keep(step.time);
        step.description = keep(step.description);
    }
    for (const auto& [time, description] : steps) {
        const std::string_view kept = keep(time);
        result.steps.push_back({kept, keep(description)});
    }
    result.text = std::move(text);
}

}  // namespace yjx
