/*
 * Tests the block a host saves and hands back to a processor instance. Small helpers turn an
 * instance into its saved block, the block into XML, and edited XML back into a block to restore,
 * so each test edits a fresh instance's own save and feeds it back. everything_of is the
 * comparison point: the whole saved XML as one string, so any change a restore makes shows up
 * there. The tests check the attributes a fresh save holds, a full round trip, how each value is
 * clamped or falls back, missing entries, refused blocks, the nesting check, and a seeded mutation
 * loop that counts what a restore allocates and runs an audio block after each restore.
 */
#include "processor/Plugin_State.h"
#include "processor/PluginProcessor.h"
#include "support/Allocation_Counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

// The block a host stores and hands back: what a fresh instance writes, what a restore takes from
// it, and that no byte sequence can crash a restore, hang it, make it allocate without bound or
// change anything when the block is refused.
namespace
{
// Each call is a new save, so comparing two calls shows what changed on the instance between them.
juce::MemoryBlock state_of(VelquinAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

std::unique_ptr<juce::XmlElement> xml_of(VelquinAudioProcessor& p)
{
    const auto block = state_of(p);
    // getXmlFromBinary gives null when the block cannot be read, which is why the layout test
    // asserts non-null before using the result.
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

juce::MemoryBlock block_of(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // The edited XML is packed the way a save packs it, so the restore reads it like a real host
    // block.
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

void restore(VelquinAudioProcessor& p, const juce::MemoryBlock& block)
{
    // A restore returns nothing, so every test judges it only by what the instance holds or writes
    // afterwards.
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Every parameter's text as the host shows it.
juce::StringArray texts_of(VelquinAudioProcessor& p)
{
    juce::StringArray texts;
    for (auto* parameter : p.getParameters())
        texts.add(parameter->getCurrentValueAsText());
    return texts;
}

// What a restore can change: the block the instance writes (its parameters, its own settings and
// the shared ones).
juce::String everything_of(VelquinAudioProcessor& p)
{
    // This dereferences the result, so it relies on the instance's own save always being readable.
    return xml_of(p)->toString();
}
} // namespace

TEST(PluginState, AFreshInstanceWritesItsSettingsInOrder)
{
    VelquinAudioProcessor p;
    const auto xml = xml_of(p);
    ASSERT_NE(xml, nullptr);
    // The mutation test uses this root tag, compared ignoring case, to predict whether a block is
    // taken.
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    // Attributes are checked by position, so this order is part of what is tested. The scale's
    // expected text is built from 0.4f widened to double, the same way the stored float becomes
    // text, rather than from the literal "0.4".
    const std::pair<const char*, juce::String> expected[] = {
        {"module0", "0"}, {"module1", "1"}, {"module2", "2"}, {"module3", "3"},
        {"eq_module_0_selected_band_index", "0"}, {"eq_module_1_selected_band_index", "0"},
        {"last_button_index", "-1"}, {"num_new_lines", "0"}, {"num_new_lines_by_user", "0"},
        {"last_resize_scale", juce::var(static_cast<double>(0.4f)).toString()},
        {"last_select_buttons_scroll_y_in_aff", juce::var(0.0).toString()}, {"last_show_hint", "1"},
        {"last_sort_buttons_by_track_order", "1"}};
    // The count is checked first so that an extra or missing attribute fails here, before the loop
    // indexes past the end of expected.
    ASSERT_EQ(xml->getNumAttributes(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto& [name, value] = expected[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(xml->getAttributeName(i), name);
        EXPECT_EQ(xml->getAttributeValue(i), value);
    }
    // One child element is written per parameter.
    EXPECT_EQ(xml->getNumChildElements(), p.getParameters().size());
}

// Every parameter away from its default, saved, restored into a new instance: the texts match,
// and every one of them had to change to match.
TEST(PluginState, SaveThenRestoreReproducesEveryParameter)
{
    juce::MemoryBlock block;
    juce::StringArray saved;
    {
        VelquinAudioProcessor source;
        for (auto* parameter : source.getParameters())
        {
            const float d = parameter->getDefaultValue();
            // Every parameter moves at least 0.3 in normalised terms from its default: a default
            // below 0.5 goes to 0.8, and any other default, 0.5 included, goes to 0.2.
            parameter->setValueNotifyingHost(d < 0.5f ? 0.8f : 0.2f);
        }
        saved = texts_of(source);
        // Texts and block are taken before source is destroyed at the end of the scope. Only the
        // block carries them into target.
        block = state_of(source);
    }
    VelquinAudioProcessor target;
    const auto before = texts_of(target);
    for (int i = 0; i < saved.size(); ++i)
        ASSERT_NE(before[i], saved[i]) << "parameter " << i << " is at its default";
    restore(target, block);
    EXPECT_EQ(texts_of(target), saved);
}

// One attribute or parameter entry edited in a saved block, and what the restore makes of it.
TEST(PluginState, RestoreChecksEachValueItTakes)
{
    struct Case
    {
        const char* name;
        std::function<void(juce::XmlElement&)> edit;
        std::function<void(VelquinAudioProcessor&)> check;
    };
    const auto set = [](const char* name, const juce::String& value) {
        // The name and value are captured by copy, so the edit can run after the arguments' scope
        // has ended.
        return [=](juce::XmlElement& xml) { xml.setAttribute(name, value); };
    };
    const auto param = [](const char* id, const char* value) {
        // Only the child whose id matches gets the new value. With no match the block is restored
        // unedited.
        return [=](juce::XmlElement& xml) {
            for (auto* child : xml.getChildIterator())
                if (child->getStringAttribute("id") == id)
                    child->setAttribute("value", value);
        };
    };
    // Worked cases. Band 9 is held at 5 and band -2 at 0. Setting module2 to 0 repeats module0's
    // 0, so the order falls back. In " +12abc" the space is skipped, then the sign and digits are
    // read to give 12. A count of 2 with only entry 1 written gives {0, 4}, so the missing entry 0
    // reads as 0. A count of two billion is cut to most_line_breaks, and a scale of 0.01 is raised
    // to smallest_scale.
    const Case cases[] = {
        {"selected band 9 is the sixth", set("eq_module_0_selected_band_index", "9"),
         [](auto& p) { EXPECT_EQ(p.info().eq_selected_band[0], 5); }},
        {"selected band -2 is the first", set("eq_module_1_selected_band_index", "-2"),
         [](auto& p) { EXPECT_EQ(p.info().eq_selected_band[1], 0); }},
        {"a valid order is taken", [](auto& xml) {
             // Writes 3, 2, 1, 0, a full permutation, so it must be taken as given.
             for (int i = 0; i < 4; ++i) xml.setAttribute("module" + juce::String(i), 3 - i); },
         [](auto& p) { EXPECT_EQ(p.info().module_order.get(), (Module_Order::Order{3, 2, 1, 0})); }},
        {"an order naming a module twice falls back", set("module2", "0"),
         [](auto& p) { EXPECT_EQ(p.info().module_order.get(), Module_Order::default_order); }},
        {"an order out of range falls back", set("module1", "7"),
         [](auto& p) { EXPECT_EQ(p.info().module_order.get(), Module_Order::default_order); }},
        {"leading integers: sign, digits, then anything", set("last_button_index", " +12abc"),
         [](auto& p) { EXPECT_EQ(p.info().last_button_index, 12); }},
        {"integers beyond int's range hold at its end", set("last_button_index", "-99999999999"),
         [](auto& p) { EXPECT_EQ(p.info().last_button_index, std::numeric_limits<int>::min()); }},
        {"line breaks with their entries", [](auto& xml) {
             xml.setAttribute("num_new_lines", 2);
             xml.setAttribute("button_i_to_go_to_new_line1", 4); },
         [](auto& p) { EXPECT_EQ(p.registry().automatic_line_breaks, (std::vector<int>{0, 4})); }},
        {"a negative count is none", set("num_new_lines_by_user", "-3"),
         [](auto& p) { EXPECT_TRUE(p.registry().user_line_breaks.empty()); }},
        {"a huge count is bounded", set("num_new_lines", "2000000000"),
         [](auto& p) { EXPECT_EQ(p.registry().automatic_line_breaks.size(), (size_t) Plugin_State::most_line_breaks); }},
        {"the scale is held in the editor's range", set("last_resize_scale", "0.01"),
         [](auto& p) { EXPECT_EQ(p.registry().editor_scale, Plugin_State::smallest_scale); }},
        {"a non-finite scale is ignored", set("last_resize_scale", "nan"),
         [](auto& p) { EXPECT_EQ(p.registry().editor_scale, 0.4f); }},
        {"a non-finite scroll is ignored", set("last_select_buttons_scroll_y_in_aff", "1e999"),
         [](auto& p) { EXPECT_EQ(p.registry().button_scroll, 0.0f); }},
        {"a NaN parameter keeps its value", param("compratio", "nan"),
         [](auto& p) { EXPECT_EQ(p.parameters().getParameter("compratio")->getValue(),
                                 p.parameters().getParameter("compratio")->getDefaultValue()); }},
        {"an infinite parameter keeps its value", param("input", "-inf"),
         [](auto& p) { EXPECT_EQ(p.parameters().getParameter("input")->getCurrentValueAsText(), "0.0 dB"); }},
        {"a value beyond float's range keeps its value", param("master out", "1e300"),
         [](auto& p) { EXPECT_EQ(p.parameters().getParameter("master out")->getCurrentValueAsText(), "0.0 dB"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh instance, so no edit carries over into the next case.
        VelquinAudioProcessor p;
        auto xml = xml_of(p);
        c.edit(*xml);
        restore(p, block_of(*xml));
        c.check(p);
        // The audio path takes what the restore left: a block runs and stays finite.
        p.prepareToPlay(48000.0, 64);
        juce::AudioBuffer<float> buffer(p.getTotalNumInputChannels(), 64);
        buffer.clear();
        // A single sample of 0.5 on channel 0 gives every stage non-zero input. A NaN or infinity
        // anywhere then shows up in the magnitude.
        buffer.setSample(0, 0, 0.5f);
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
        EXPECT_TRUE(std::isfinite(buffer.getMagnitude(0, 64)));
    }
}

// A block without a parameter's entry leaves that parameter as it is, and the next save still holds
// its value, so the restore after that does not fall back to the default.
TEST(PluginState, AMissingEntryKeepsItsValueThroughTheNextSave)
{
    VelquinAudioProcessor p;
    auto* input = p.parameters().getParameter("input");
    // 0.9 is away from the parameter's default, so keeping the value and falling back can be told
    // apart.
    input->setValueNotifyingHost(0.9f);
    const auto text = input->getCurrentValueAsText();
    auto xml = xml_of(p);
    // The second argument deletes the removed element.
    xml->removeChildElement(xml->getChildByAttribute("id", "input"), true);
    restore(p, block_of(*xml));
    EXPECT_EQ(input->getCurrentValueAsText(), text);

    VelquinAudioProcessor q;
    // A second instance restores the save written after the partial restore, which shows the
    // untouched value was saved again.
    restore(q, state_of(p));
    EXPECT_EQ(q.parameters().getParameter("input")->getCurrentValueAsText(), text);
}

// A restored block without line-break entries empties the shared lists.
TEST(PluginState, ABlockWithoutLineBreaksEmptiesTheSharedLists)
{
    VelquinAudioProcessor p;
    // The lists are filled first so that emptying them can be seen. The save then writes two
    // automatic entries and one user entry.
    p.registry().automatic_line_breaks = {2, 5};
    p.registry().user_line_breaks = {1};
    auto xml = xml_of(p);
    // Both counts and every entry the save wrote are removed, so the block holds no line-break
    // data at all.
    for (const char* name : {"num_new_lines", "button_i_to_go_to_new_line0", "button_i_to_go_to_new_line1",
                             "num_new_lines_by_user", "button_i_to_go_to_new_line_by_user0"})
        xml->removeAttribute(name);
    restore(p, block_of(*xml));
    EXPECT_TRUE(p.registry().automatic_line_breaks.empty());
    EXPECT_TRUE(p.registry().user_line_breaks.empty());
}

// Blocks a restore must refuse, each against an instance whose settings all differ from a fresh
// one's: nothing of them may change.
TEST(PluginState, ARefusedBlockChangesNothing)
{
    // Each setting differs from a fresh instance's, so a refused block that still reset something
    // to its default would be caught.
    VelquinAudioProcessor p;
    p.parameters().getParameter("input")->setValueNotifyingHost(0.9f);
    p.info().module_order.set({1, 0, 3, 2});
    p.info().eq_selected_band = {3, 4};
    p.registry().automatic_line_breaks = {2};
    p.registry().editor_scale = 0.7f;
    const auto valid = state_of(p);
    // Builds a block in the layout of a save: an 8-byte header (the magic value, then the text's
    // length), the text, and one zero byte.
    const auto text = [](const std::string& xml) {
        juce::MemoryBlock b;
        const std::uint32_t header[2] = {0x21324356u, static_cast<std::uint32_t>(xml.size())};
        b.append(header, sizeof header);
        b.append(xml.data(), xml.size());
        b.append("", 1);
        return b;
    };
    std::string nested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>";
    // 200000 unclosed elements under the root, far deeper than any save.
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty", juce::MemoryBlock()},
        {"the header alone", juce::MemoryBlock(valid.getData(), 8)},
        {"wrong magic", [&] { auto b = valid; b[0] = 'X'; return b; }()},
        {"zero length", [&] { auto b = valid; std::memset(static_cast<char*>(b.getData()) + 4, 0, 4); return b; }()},
        {"unparsable text", text("this is not markup")},
        {"another root", text("<SOMETHINGELSE module0=\"3\" module3=\"0\"><PARAM id=\"input\" value=\"-20\"/></SOMETHINGELSE>")},
        {"nested deeper than a state", text(nested)},
        // Found by fuzzing: the parser stepped past the end of the text after the broken sequence.
        {"broken UTF-8", text("<?xml ver\xf9\xf9\xf9\xf9sion=\"1.0\" encoding=\"UTF-8\"?> <PVC2!J")},
        {"an element inside a parameter", text("<PARAMETERS module0=\"3\"><PARAM id=\"input\" value=\"-20\"><x/></PARAM></PARAMETERS>")},
    };
    // One snapshot for all cases: a change made by any case also fails every case after it.
    const auto before = everything_of(p);
    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE(name);
        restore(p, block);
        EXPECT_EQ(everything_of(p), before);
    }
    // The same document as the last one, one level shallower, is taken.
    restore(p, text("<PARAMETERS module0=\"3\"><PARAM id=\"input\" value=\"-20\"/></PARAMETERS>"));
    EXPECT_EQ(p.parameters().getParameter("input")->getCurrentValueAsText(), "-20.0 dB");
}

TEST(PluginState, NestingIsCountedOnlyInMarkup)
{
    struct Case
    {
        const char* text;
        bool deeper_than_two;
    };
    // Worked depths against a limit of 2. A self-closing tag counts as a level, so a, b, c gives
    // 3. Markup inside attribute values, comments and CDATA is not counted. Surplus closing tags
    // do not push the count below zero: the final a, b, c after them still reaches 3. Text cut
    // short after c is counted as 3.
    const Case cases[] = {
        {"<a><b/><b></b></a>", false},
        {"<a><b><c/></b></a>", true},
        {"<a><b><c></c></b></a>", true},
        {"<a><b x=\"<c><d>\" y='/>'></b></a>", false},
        {"<a><!-- <b><c><d> --><b/></a>", false},
        {"<a><![CDATA[<b><c><d>]]></a>", false},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a><b/></a>", false},
        {"<a></b></b></b><b><c/></b></a>", false},
        {"<a></a></a></a><a><b><c>", true},
        {"<a><b><c", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Plugin_State::nested_deeper_than(c.text, std::strlen(c.text), 2), c.deeper_than_two);
    }
}

// Seeded mutations of a valid block: cut short, bytes flipped, lengths rewritten, values and names
// replaced. Each restore must return, leave the audio path finite, keep what it holds bounded, and
// change nothing when it refuses the block.
TEST(PluginState, RestoreSurvivesMutatedBlocks)
{
    VelquinAudioProcessor source;
    source.registry().automatic_line_breaks = {1, 3};
    const auto valid = state_of(source);
    // The text without the 8-byte header and the trailing zero byte, 9 bytes in all.
    const std::string valid_text(static_cast<const char*>(valid.getData()) + 8, valid.getSize() - 9);

    // A fixed seed makes the rounds repeatable, and the round number in the trace finds the block
    // that failed.
    std::mt19937 random(20261213u);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    // Values at the edges of reading: int overflow, NaN and infinities, a float overflow,
    // non-numeric text, an empty value, a hex prefix, a lone sign and a denormal.
    const char* const values[] = {"2000000000", "-2147483648", "99999999999", "-1", "nan", "inf", "-inf", "1e39",
                                  "abc", "", "0x10", "+", "\xff\xfe", "1e-320"};
    const char* const names[] = {"num_new_lines", "num_new_lines_by_user", "module0", "module3",
                                 "eq_module_0_selected_band_index", "last_resize_scale",
                                 "last_select_buttons_scroll_y_in_aff", "last_button_index"};
    // The length is passed apart from the text, so the header can disagree with what follows it.
    const auto with_text = [&](const std::string& text, std::uint32_t length) {
        juce::MemoryBlock b;
        const std::uint32_t header[2] = {0x21324356u, length};
        b.append(header, sizeof header);
        b.append(text.data(), text.size());
        b.append("", 1);
        return b;
    };
    // In order: cut at a random length (it can be zero), 1 to 8 bits flipped, a random header
    // length, text cut while the header keeps the full length, one named attribute's value
    // replaced, up to five parameter values replaced, and the root tag renamed.
    const std::vector<std::function<juce::MemoryBlock()>> mutations = {
        [&] { return juce::MemoryBlock(valid.getData(), pick(valid.getSize())); },
        [&] {
            auto b = valid;
            for (int k = 0, n = 1 + (int) pick(8); k < n; ++k)
                b[pick(b.getSize())] ^= static_cast<char>(1 << pick(8));
            return b;
        },
        [&] { return with_text(valid_text, static_cast<std::uint32_t>(random())); },
        [&] { return with_text(valid_text.substr(0, pick(valid_text.size())), (std::uint32_t) valid_text.size()); },
        [&] {
            auto text = valid_text;
            const std::string name = std::string(names[pick(std::size(names))]) + "=\"";
            if (const auto at = text.find(name); at != std::string::npos)
            {
                const auto start = at + name.size();
                // If no closing quote follows, the length becomes huge and replace stops at the
                // end of the string.
                text.replace(start, text.find('"', start) - start, values[pick(std::size(values))]);
            }
            return with_text(text, (std::uint32_t) text.size());
        },
        [&] {
            auto text = valid_text;
            const std::string value = "value=\"";
            for (int k = 0; k < 5; ++k)
            {
                // Each search starts at a random offset. A miss skips that try, so fewer than five
                // values may change.
                auto at = text.find(value, pick(text.size()));
                if (at == std::string::npos)
                    continue;
                at += value.size();
                text.replace(at, text.find('"', at) - at, values[pick(std::size(values))]);
            }
            return with_text(text, (std::uint32_t) text.size());
        },
        [&] {
            auto text = valid_text;
            // "parameters" differs from the root only in case and is still read as a state.
            // "PARAMETERZ" is refused.
            text.replace(text.find("PARAMETERS"), 10, pick(2) == 0 ? "PARAMETERZ" : "parameters");
            return with_text(text, (std::uint32_t) text.size());
        },
    };

    // One instance runs through every round, so each restore lands on whatever earlier rounds
    // left.
    VelquinAudioProcessor p;
    p.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(p.getTotalNumInputChannels(), 64);
    juce::MidiBuffer midi;
    int refused = 0, taken = 0;
    for (int round = 0; round < 1500; ++round)
    {
        const auto block = mutations[pick(mutations.size())]();
        SCOPED_TRACE(testing::Message() << "round " << round << " size " << block.getSize());
        const auto before = everything_of(p);
        const auto xml = Plugin_State::parse_block(block.getData(), (int) block.getSize());
        // Only blocks judged unreadable here must leave everything unchanged. A readable block may
        // change settings.
        const bool readable = xml != nullptr && xml->getTagName().equalsIgnoreCase("PARAMETERS");
        long long held = 0;
        {
            Count_Allocations counter;
            restore(p, block);
            // Net bytes still held once the restore has returned. The counter covers only the
            // restore, not the save or the audio block.
            held = counter.net_bytes();
        }
        // The bound is checked only where the counter works in this build.
        if (Allocation_Counter::available())
        {
            // A restore may keep at most 1 MiB, whatever counts the block claims.
            ASSERT_LT(held, 1 << 20);
        }
        if (!readable)
        {
            ++refused;
            ASSERT_EQ(everything_of(p), before);
        }
        else
            ++taken;
        buffer.clear();
        buffer.setSample(0, 0, 0.5f);
        p.processBlock(buffer, midi);
        ASSERT_TRUE(std::isfinite(buffer.getMagnitude(0, 64)));
        // Back to a valid block now and then, so that mutations start from settings of every kind.
        if (round % 50 == 49)
            restore(p, valid);
    }
    // Both kinds ran.
    EXPECT_GT(refused, 100);
    // With 1500 rounds, more than 100 of each shows that both branches were exercised.
    EXPECT_GT(taken, 100);
}
