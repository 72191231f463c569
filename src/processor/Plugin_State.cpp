#include "processor/Plugin_State.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

namespace Plugin_State
{
namespace
{
// "VC2!", the envelope's magic, read as a little-endian word.
constexpr std::uint32_t magic = 0x21324356u;
constexpr int header_bytes = 8;
constexpr int highest_band = 5;

namespace Attribute
{
const juce::String module = "module";
juce::String selected_band(std::size_t e) { return "eq_module_" + juce::String((int) e) + "_selected_band_index"; }
const juce::Identifier last_button_index = "last_button_index";
const juce::String automatic_count = "num_new_lines";
const juce::String automatic_entry = "button_i_to_go_to_new_line";
const juce::String user_count = "num_new_lines_by_user";
const juce::String user_entry = "button_i_to_go_to_new_line_by_user";
const juce::Identifier scale = "last_resize_scale";
const juce::Identifier scroll = "last_select_buttons_scroll_y_in_aff";
const juce::Identifier show_hint = "last_show_hint";
const juce::Identifier sort_by_track_order = "last_sort_buttons_by_track_order";
} // namespace Attribute
// How the parameter tree stores a parameter: an entry with its ID and its value in real units.
const juce::Identifier parameter_entry = "PARAM";
const juce::Identifier id_property = "id";
const juce::Identifier value_property = "value";

void write_list(juce::XmlElement& root, const juce::String& count, const juce::String& entry,
                const std::vector<int>& list)
{
    root.setAttribute(count, static_cast<int>(list.size()));
    for (size_t k = 0; k < list.size(); ++k)
        root.setAttribute(entry + juce::String((int) k), list[k]);
}

int integer_attribute(const juce::XmlElement& root, const juce::String& name, int otherwise)
{
    return root.hasAttribute(name) ? leading_integer(root.getStringAttribute(name)) : otherwise;
}

// A decimal attribute that is present and finite, or nothing.
std::optional<float> decimal_attribute(const juce::XmlElement& root, const juce::Identifier& name)
{
    if (!root.hasAttribute(name))
        return std::nullopt;
    const auto value = static_cast<float>(root.getDoubleAttribute(name));
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

void read_list(const juce::XmlElement& root, const juce::String& count, const juce::String& entry,
               std::vector<int>& list)
{
    const int n = std::clamp(integer_attribute(root, count, 0), 0, most_line_breaks);
    list.assign(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k)
        list[(size_t) k] = integer_attribute(root, entry + juce::String(k), 0);
}

// Read into a copy, checked, then published in one store, as a reorder does: the audio thread
// never sees a half-restored or invalid order.
void read_module_order(const juce::XmlElement& root, Processor_Info& record)
{
    auto order = record.module_order.get();
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = integer_attribute(root, Attribute::module + juce::String((int) i), order[i]);
    record.module_order.set(order);
    record.editor_refresh.set();
}

void read_instance_settings(const juce::XmlElement& root, Processor_Info& record)
{
    read_module_order(root, record);
    for (size_t e = 0; e < record.eq_selected_band.size(); ++e)
        record.eq_selected_band[e] =
            std::clamp(integer_attribute(root, Attribute::selected_band(e), record.eq_selected_band[e]), 0, highest_band);
    record.last_button_index =
        integer_attribute(root, Attribute::last_button_index.toString(), record.last_button_index);
}

void read_shared_settings(const juce::XmlElement& root, Communication_Module& registry)
{
    read_list(root, Attribute::automatic_count, Attribute::automatic_entry, registry.automatic_line_breaks);
    read_list(root, Attribute::user_count, Attribute::user_entry, registry.user_line_breaks);
    if (const auto scale = decimal_attribute(root, Attribute::scale))
        registry.editor_scale = std::clamp(*scale, smallest_scale, largest_scale);
    if (const auto scroll = decimal_attribute(root, Attribute::scroll))
        registry.button_scroll = *scroll;
    registry.show_hint = root.getBoolAttribute(Attribute::show_hint, registry.show_hint);
    registry.sort_by_track_order = root.getBoolAttribute(Attribute::sort_by_track_order, registry.sort_by_track_order);
}

// A value the parameters would read as infinite or NaN counts as missing: their range's clamp
// would pass a NaN on to the listeners.
bool finite_entry(const juce::ValueTree& entry)
{
    const auto& value = entry.getProperty(value_property);
    return !value.isVoid() && std::isfinite(static_cast<float>(static_cast<double>(value)));
}

// Drops the entries without a usable value, then gives every parameter without an entry one with
// the value it has now. The tree restores a missing entry as the parameter's current value but
// saves it again without any, and the restore after that would take the default instead.
void complete_entries(juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    std::set<juce::String> present;
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto entry = state.getChild(i);
        if (finite_entry(entry))
            present.insert(entry.getProperty(id_property).toString());
        else
            state.removeChild(i, nullptr);
    }
    for (auto* parameter : tree.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr || present.contains(ranged->getParameterID()))
            continue;
        juce::ValueTree entry(parameter_entry);
        entry.setProperty(id_property, ranged->getParameterID(), nullptr);
        entry.setProperty(value_property, ranged->convertFrom0to1(ranged->getValue()), nullptr);
        state.appendChild(entry, nullptr);
    }
}
} // namespace

void write(juce::MemoryBlock& dest, juce::AudioProcessorValueTreeState& tree, const Processor_Info& record,
           const Communication_Module& registry)
{
    auto root = tree.copyState().createXml();
    if (root == nullptr)
        return;
    // The tree keeps the attributes of the last restore; these are written afresh, in their order.
    root->removeAllAttributes();
    const auto order = record.module_order.get();
    for (size_t i = 0; i < order.size(); ++i)
        root->setAttribute(Attribute::module + juce::String((int) i), order[i]);
    for (size_t e = 0; e < record.eq_selected_band.size(); ++e)
        root->setAttribute(Attribute::selected_band(e), record.eq_selected_band[e]);
    root->setAttribute(Attribute::last_button_index, record.last_button_index);
    write_list(*root, Attribute::automatic_count, Attribute::automatic_entry, registry.automatic_line_breaks);
    write_list(*root, Attribute::user_count, Attribute::user_entry, registry.user_line_breaks);
    root->setAttribute(Attribute::scale, static_cast<double>(registry.editor_scale));
    root->setAttribute(Attribute::scroll, static_cast<double>(registry.button_scroll));
    root->setAttribute(Attribute::show_hint, registry.show_hint ? 1 : 0);
    root->setAttribute(Attribute::sort_by_track_order, registry.sort_by_track_order ? 1 : 0);
    juce::AudioProcessor::copyXmlToBinary(*root, dest);
}

bool read(const void* data, int size, juce::AudioProcessorValueTreeState& tree, Processor_Info& record,
          Communication_Module& registry)
{
    const auto root = parse_block(data, size);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(tree.state.getType().toString()))
        return false;
    read_instance_settings(*root, record);
    read_shared_settings(*root, registry);
    auto state = juce::ValueTree::fromXml(*root);
    complete_entries(state, tree);
    tree.replaceState(state);
    return true;
}

std::unique_ptr<juce::XmlElement> parse_block(const void* data, int size)
{
    if (data == nullptr || size <= header_bytes)
        return nullptr;
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != magic)
        return nullptr;
    const auto stored = juce::ByteOrder::littleEndianInt(bytes + 4);
    if (stored == 0)
        return nullptr;
    const auto* text = bytes + header_bytes;
    // The text ends at the stored length, the block's end or a zero byte, whichever comes first:
    // the decoder would read on through a zero byte, the parser stops at it.
    const auto* end = std::find(text, text + std::min<std::size_t>(stored, static_cast<std::size_t>(size - header_bytes)), '\0');
    const auto length = static_cast<std::size_t>(end - text);
    // The parser steps over a multi-byte sequence by its first byte alone, past the end of the
    // text where the sequence is broken off: only well-formed UTF-8 is parsed.
    if (length == 0 || nested_deeper_than(text, length, deepest_nesting)
        || !juce::CharPointer_UTF8::isValidString(text, static_cast<int>(length)))
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(length)));
}

bool nested_deeper_than(const char* text, std::size_t length, int depth)
{
    const std::string_view s(text, length);
    std::size_t i = 0;
    int level = 0;
    // From the markup's '<' to past the text that ends it.
    const auto skip_past = [&](std::string_view end) {
        const auto at = s.find(end, i + 1);
        i = at == std::string_view::npos ? length : at + end.size();
    };
    while ((i = s.find('<', i)) != std::string_view::npos)
    {
        const auto rest = s.substr(i);
        if (rest.starts_with("<!--"))
            skip_past("-->");
        else if (rest.starts_with("<![CDATA["))
            skip_past("]]>");
        else if (rest.starts_with("<?") || rest.starts_with("<!"))
            skip_past(">");
        else if (rest.starts_with("</"))
        {
            // A stray closing tag must not make room for deeper nesting later.
            level = std::max(0, level - 1);
            skip_past(">");
        }
        else
        {
            // An opening tag, to its '>' outside quoted values; "/>" makes it an empty element.
            char quote = 0;
            bool empty_element = false;
            for (++i; i < length; ++i)
            {
                const char c = s[i];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    empty_element = s[i - 1] == '/';
                    ++i;
                    break;
                }
            }
            // An empty element is one level deeper too, for as long as the parser reads it.
            if (level + 1 > depth)
                return true;
            if (!empty_element)
                ++level;
        }
    }
    return false;
}

int leading_integer(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min(magnitude * 10 + (*p - '0'), largest + 1);
    return static_cast<int>(negative ? -magnitude : std::min(magnitude, largest));
}
} // namespace Plugin_State
