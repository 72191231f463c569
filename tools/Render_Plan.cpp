#include "Render_Plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace
{
// A time typed in seconds names a sample even when seconds x rate lands a hair below it.
constexpr double sample_tolerance = 1e-6;
constexpr int max_text_length = 1024;
const juce::String ramp_separator = "..";

std::string text(const juce::String& s) { return s.toStdString(); }

std::optional<double> number(const juce::String& typed)
{
    const auto s = typed.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double seconds(const juce::String& option, const juce::String& typed)
{
    if (const auto value = number(typed))
        return *value;
    throw Host_Error(text(option) + " wants a time in seconds, got: " + text(typed));
}

std::pair<juce::String, juce::String> split_assignment(const juce::String& option, const juce::String& assignment,
                                                       const char* form)
{
    if (!assignment.contains("="))
        throw Host_Error(text(option) + " wants " + form + ", got: " + text(assignment));
    return {assignment.upToFirstOccurrenceOf("=", false, false), assignment.fromFirstOccurrenceOf("=", false, false)};
}

bool starts_with_number(const juce::String& typed)
{
    auto p = typed.trimStart().getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    return juce::CharacterFunctions::isDigit(*p);
}

juce::String compact(const juce::String& s) { return s.removeCharacters(" ").toLowerCase(); }
const char* const letters_and_digits = "abcdefghijklmnopqrstuvwxyz0123456789";

// The plug-in reads any text as some value (what it cannot make sense of lands on the start of the
// range), so the host judges the text itself: a continuous parameter reads a leading number with
// any unit after it, and every parameter reads the text it shows for the value the text gives, in
// any case, spaced or not, with or without a trailing symbol such as "%".
bool readable(const juce::AudioProcessorParameter& p, const juce::String& typed)
{
    if (!p.isDiscrete() && starts_with_number(typed))
        return true;
    const auto given = compact(typed);
    const auto shown = compact(p.getText(p.getValueForText(typed), max_text_length));
    const auto rest = shown.substring(given.length());
    return given.isNotEmpty() && shown.startsWith(given) && rest.retainCharacters(letters_and_digits).isEmpty();
}

// Through the parameter's own conversion, as --set does.
float normalised(const juce::String& option, const juce::String& id, juce::AudioProcessorParameter& p,
                 const juce::String& typed)
{
    if (!readable(p, typed))
        throw Host_Error(text(option) + ": " + text(id) + " cannot read \"" + text(typed) + "\" (it shows values like \"" +
                         text(p.getCurrentValueAsText()) + "\")");
    return p.getValueForText(typed);
}

juce::AudioProcessorParameter& parameter(Plugin_Host& host, const juce::String& option, const juce::String& id)
{
    if (auto* p = host.find(id))
        return *p;
    throw Host_Error(text(option) + ": unknown parameter ID: " + text(id));
}

int block_at(const Block_Grid& grid, const juce::String& option, double seconds)
{
    if (seconds < 0.0)
        throw Host_Error(text(option) + ": a time before the start of the render");
    const double sample = std::floor(seconds * grid.rate + sample_tolerance);
    if (sample >= grid.length)
        throw Host_Error(text(option) + ": a time past the end of the render (" +
                         text(juce::String(grid.length / grid.rate)) + " s)");
    return static_cast<int>(sample) / grid.block_size;
}

// One change per block from the block holding the first time to the block holding the second,
// linear in the block's start time; both ends get their own value exactly.
void add_line(std::vector<Timed_Change>& changes, Plugin_Host& host, const Block_Grid& grid, const Automation_Line& line)
{
    if (line.to_seconds < line.from_seconds)
        throw Host_Error(text(line.option) + ": the ramp ends before it starts");
    const int first = block_at(grid, line.option, line.from_seconds);
    const int last = block_at(grid, line.option, line.to_seconds);
    auto& p = parameter(host, line.option, line.id);
    const float from = normalised(line.option, line.id, p, line.from_text);
    const float to = normalised(line.option, line.id, p, line.to_text);
    for (int block = first; block <= last; ++block)
    {
        const float along = last == first ? 1.0f : static_cast<float>(block - first) / static_cast<float>(last - first);
        changes.push_back({block, &p, std::lerp(from, to, along)});
    }
}

// How many multiples of the interval lie at or before a sample (the one at zero included).
long long multiples_through(double interval_samples, int sample)
{
    return static_cast<long long>(std::floor((sample + sample_tolerance) / interval_samples)) + 1;
}

juce::String shortest(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}
} // namespace

Automation_Line parse_at(const juce::String& time, const juce::String& assignment)
{
    Automation_Line line;
    line.option = "--at " + time;
    line.from_seconds = line.to_seconds = seconds(line.option, time);
    std::tie(line.id, line.from_text) = split_assignment(line.option, assignment, "ID=TEXT");
    line.to_text = line.from_text;
    return line;
}

Automation_Line parse_ramp(const juce::String& from, const juce::String& to, const juce::String& assignment)
{
    Automation_Line line;
    line.option = "--ramp " + from + " " + to;
    line.from_seconds = seconds(line.option, from);
    line.to_seconds = seconds(line.option, to);
    const char* const form = "ID=TEXT_FROM..TEXT_TO";
    juce::String texts;
    std::tie(line.id, texts) = split_assignment(line.option, assignment, form);
    if (!texts.contains(ramp_separator))
        throw Host_Error(text(line.option) + " wants " + form + ", got: " + text(assignment));
    line.from_text = texts.upToFirstOccurrenceOf(ramp_separator, false, false);
    line.to_text = texts.fromFirstOccurrenceOf(ramp_separator, false, false);
    return line;
}

Poll_Request parse_poll(const juce::String& interval, const juce::String& id)
{
    Poll_Request poll{"--print-every " + interval, 0.0, id};
    poll.interval_seconds = seconds(poll.option, interval);
    if (poll.interval_seconds <= 0.0)
        throw Host_Error(text(poll.option) + ": the interval must be positive");
    return poll;
}

juce::String Watched_Parameter::reading() const
{
    return id + "\t" + parameter->getCurrentValueAsText() + "\t" + shortest(parameter->getValue());
}

bool Poll::due(const Block_Grid& grid, int block) const
{
    if (block == 0)
        return true;
    return multiples_through(interval_samples, grid.start(block)) >
           multiples_through(interval_samples, grid.start(block - 1));
}

Render_Plan make_render_plan(Plugin_Host& host, const Block_Grid& grid, const Render_Requests& requests)
{
    Render_Plan plan;
    for (const auto& line : requests.automation)
        add_line(plan.changes, host, grid, line);
    // Stable: changes that fall in one block keep their command-line order.
    std::stable_sort(plan.changes.begin(), plan.changes.end(),
                     [](const Timed_Change& a, const Timed_Change& b) { return a.block < b.block; });

    for (const auto& poll : requests.polls)
        plan.polls.push_back({poll.interval_seconds * grid.rate, {poll.id, &parameter(host, poll.option, poll.id)}});
    for (const auto& id : requests.prints)
        plan.prints.push_back({id, &parameter(host, "--print", id)});
    return plan;
}

void Automation_Player::apply(int block)
{
    for (; next < changes.size() && changes[next].block <= block; ++next)
        changes[next].parameter->setValueNotifyingHost(changes[next].value);
}
