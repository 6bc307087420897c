/*
 * Prints the containers that can be written, each as a line of type names followed by an indented
 * list of encodings. RunFormats walks WritableContainers() and has one helper describe the
 * encodings and another the compression. Both helpers work from the container's subtypes and
 * return text that is ready to append, separators included.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/parameter_options.h"
#include "host/files/output_format.h"
#include "host/files/sample_encoding.h"

namespace sorvanta::host {
namespace {

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// "--encoding pcm16 pcm24 float; also U-Law, A-Law": the names
// --encoding chooses, in its own order, then the encodings it has no name
// for. 8-bit PCM is signed in some containers and unsigned in others, and
// appears once.
std::string EncodingsOf(const WritableContainer& container)
{
    // Names are collected first and put in order below, because the container lists its subtypes
    // in an order of its own. Encodings without a name go straight to the other list and keep the
    // container's order.
    std::vector<std::string> named;
    std::string others;
    for (int subtype : container.subtypes) {
        const std::string mono = Contains(container.monoSubtypes, subtype) ? " (mono)" : "";
        if (const auto name = EncodingNameOf(subtype)) {
            named.push_back(*name + mono);
        } else {
            others += (others.empty() ? "" : ", ") + DescribeSubtype(subtype) + mono;
        }
    }
    std::string text;
    for (const SampleEncoding encoding : kSampleEncodings) {
        const std::string name = *EncodingNameOf(SubtypesFor(encoding).front());
        for (const std::string& entry : named) {
            // An entry is the bare name or the name with " (mono)" after it. Requiring the space
            // keeps a name from matching a longer one that merely begins with it.
            if (entry == name || entry.rfind(name + " ", 0) == 0) {
                text += (text.empty() ? "--encoding " : " ") + entry;
                // Two subtypes can share a name, as signed and unsigned 8-bit PCM do; stopping at
                // the first match prints it once, with that entry's mono mark.
                break;
            }
        }
    }
    if (!others.empty()) text += (text.empty() ? "" : "; ") + std::string("also ") + others;
    return text;
}

// "; --compression", or "; --compression with MPEG Layer III" where only
// some of its encodings take it.
std::string CompressionOf(const WritableContainer& container)
{
    std::string some;
    bool all = true;
    for (int subtype : container.subtypes) {
        // libsndfile's format word is the container and the subtype in one integer, hence the OR.
        if (TakesCompression(container.container | subtype)) {
            some += (some.empty() ? "" : ", ") + DescribeSubtype(subtype);
        } else {
            all = false;
        }
    }
    // This must come before the test of all, which is still true for a container with no subtypes.
    if (some.empty()) return "";
    return all ? "; --compression" : "; --compression with " + some;
}

} // namespace

void RunFormats(const Options&)
{
    std::printf("The containers this build writes: TYPE (OUT's extension, or -t TYPE),\n"
                "the container, and its encodings. --encoding chooses among those it\n"
                "names; the others are written when IN has them, or when the container\n"
                "holds no other. (mono): mono files only.\n\n");
    for (const WritableContainer& container : WritableContainers()) {
        std::string types;
        for (const std::string& type : container.types) types += (types.empty() ? "" : " ") + type;
        std::printf("%s: %s%s\n", types.c_str(), container.name.c_str(), CompressionOf(container).c_str());
        std::string encodings = Wrapped(EncodingsOf(container), 72);
        std::string indented = "    ";
        // Indents after wrapping: the first line starts with four spaces, and each line break
        // brings four more, so the indent comes on top of the 72 passed to Wrapped.
        for (const char c : encodings) indented += c == '\n' ? std::string("\n    ") : std::string(1, c);
        std::printf("%s\n", indented.c_str());
    }
}

} // namespace sorvanta::host
