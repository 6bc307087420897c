/*
 * Turns the texts of preset entries into 32-bit values and words the messages about them.
 * ParseStoredValue relies on ParseWholeNumber to tell "no number" from "too large a number", then
 * narrows the result or throws. RequireOptionRange is a separate, later check on the narrowed
 * value, and StoredValueMeaning supplies the wording of its error. No state is kept between calls.
 */
#include "host/presets/preset_parameters.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/host_error.h"
#include "host/message_text.h"

namespace sorvanta::host {

std::optional<std::int64_t> ParseWholeNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars takes a minus sign but no plus sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With no digits, end stays at the start; with trailing characters, as in "12x", it stops
    // short. An empty text needs its own test, since there the start is also the end. On overflow
    // end still moves past all the digits, so such a text gets through to the next check.
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    // Too many digits is a number too, just out of every range.
    if (error == std::errc::result_out_of_range) {
        // Clamping lets "99999999999999999999" fail the 32-bit check in ParseStoredValue as out of
        // range, not as something other than a number.
        return text.front() == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::int32_t ParseStoredValue(std::string_view text, const ParameterInfo& parameter, const std::string& origin)
{
    const std::string quoted = QuotedText(text);
    const auto value = ParseWholeNumber(text);
    if (!value) throw HostError(origin, std::string(parameter.key) + " is " + quoted + ", not a whole number");
    // The signed form is the only one taken: "-20" passes, while "4294967276", the same 32 bits
    // read as unsigned, is refused.
    if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
        throw HostError(origin, std::string(parameter.key) + " is " + quoted +
                                    ", out of range (a stored value lies from -2147483648 to 2147483647)");
    }
    return static_cast<std::int32_t>(*value);
}

std::string StoredValueMeaning(std::int32_t value, const ParameterInfo& parameter)
{
    char text[96];
    if (parameter.unit == ParameterUnit::Percent) {
        // The 32 bits read as unsigned, times 0.01.
        const auto stored = static_cast<std::uint32_t>(value);
        // Twelve significant digits hold the largest factor, 42949672.95, in full, and %g drops
        // trailing zeros, so 150 gives 1.5.
        std::snprintf(text, sizeof text, "%u %% (a factor of %.12g)", stored, stored * 0.01);
        return text;
    }
    // Widened before fabs, because the lowest 32-bit value has no positive counterpart in 32 bits.
    // The sign shows only in the milliseconds: -7200000 reads "a delay of -7200000 ms (2.0
    // hours)".
    const double magnitude = std::fabs(static_cast<double>(value));
    std::snprintf(text, sizeof text, "a delay of %d ms", value);
    std::string meaning = text;
    if (magnitude >= 3600000) {
        std::snprintf(text, sizeof text, " (%.1f hours)", magnitude / 3600000);
        meaning += text;
    } else if (magnitude >= 60000) {
        std::snprintf(text, sizeof text, " (%.1f minutes)", magnitude / 60000);
        meaning += text;
    }
    return meaning;
}

void RequireOptionRange(std::int32_t value, const ParameterInfo& parameter, const std::string& origin)
{
    // Both bounds are allowed values. A parameter that is not adjustable passes whatever it holds.
    if (!IsAdjustable(parameter) || (value >= parameter.minimum && value <= parameter.maximum)) return;
    throw HostError(origin, std::string(parameter.key) + " is " + std::to_string(value) + ", which the plug-in reads as " +
                                StoredValueMeaning(value, parameter) + "; " + parameter.option + " takes " +
                                std::to_string(parameter.minimum) + " to " + std::to_string(parameter.maximum) +
                                " (--stored-values-as-is uses stored values as they are)");
}

std::string NameList(const ParameterValues& values, bool present)
{
    std::string list;
    std::size_t remaining = 0;
    // Counted ahead so that the loop below knows how many names still follow. With no match the
    // list stays empty, which callers can test for.
    for (const auto& value : values) remaining += value.has_value() == present ? 1 : 0;
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (values[i].has_value() != present) continue;
        // For three names the count after each is 2, 1 and 0, which adds a comma, " and " and
        // nothing.
        --remaining;
        list += kParameters[i].key;
        if (remaining > 1) list += ", ";
        if (remaining == 1) list += " and ";
    }
    return list;
}

} // namespace sorvanta::host
