#pragma once

#include "registry/Communication_Module.h"
#include "registry/Processor_Info.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The block a host stores for an instance: the parameter tree, the instance's module order and
// editor selections, and the track-button row's layout, which every instance of the process shares
// through the registry. A restore reads whatever bytes the host hands back, so every value in it
// is checked before it is used.
namespace Plugin_State
{
// The most entries a line-break list takes from a block. The lists hold track-button positions, one
// per instance at most, and no project holds this many instances; a fixed cap, so that what a
// block restores does not depend on how many instances happen to be alive.
inline constexpr int most_line_breaks = 4096;
// The tree's own depth: the root and its parameter entries. Deeper text is refused before
// parsing, as the parser descends once per level on the stack.
inline constexpr int deepest_nesting = 2;
// The editor's scale runs from its smallest width to the canvas width.
inline constexpr float smallest_scale = 659.0f / 2199.0f;
inline constexpr float largest_scale = 1.0f;

void write(juce::MemoryBlock& dest, juce::AudioProcessorValueTreeState& tree, const Processor_Info& record,
           const Communication_Module& registry);

// Restores a block `write` made. A block too short, of another format, of nothing, unreadable, too
// deeply nested or of another root changes nothing and returns false.
bool read(const void* data, int size, juce::AudioProcessorValueTreeState& tree, Processor_Info& record,
          Communication_Module& registry);

// The XML document inside a block, or null for any block `read` refuses on its envelope, text or
// nesting. (The root tag is read's to check.)
std::unique_ptr<juce::XmlElement> parse_block(const void* data, int size);

// Whether markup nests elements deeper than `depth` (comments, declarations, CDATA and quoted
// attribute values are skipped).
bool nested_deeper_than(const char* text, std::size_t length, int depth);

// A leading integer (optional space, an optional sign, digits), held at the ends of int's range
// rather than wrapping; 0 when the text does not start with a number.
int leading_integer(const juce::String& text);
} // namespace Plugin_State
