#include "Host_Child.h"
#include "Host_Run.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

// The editor as the command-line host shows it on the X server in $DISPLAY (xvfb-run gives one),
// driven by xdotool as a user's hand would drive it.
class HostEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        if (Host_Run::run_program({"xdotool", "version"}).exit_code != 0)
            GTEST_SKIP() << "xdotool is not installed";
    }
};

namespace
{
// Editor pixels per design unit by default.
constexpr double default_scale = 0.4;
// The input knob's square on the design canvas.
constexpr double knob_x = 2027.3, knob_y = 309.1, knob_size = 79.0;
// A plain drag moves the value by this much (normalised) per pixel moved up.
constexpr double drag_per_pixel = 0.0006;
constexpr double fine_per_pixel = 0.0002;

struct Pixel_Census
{
    int white = 0, dark = 0, total = 0;
};

Pixel_Census census(const juce::Image& image)
{
    Pixel_Census c;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = image.getPixelAt(x, y);
            const int lowest = juce::jmin(colour.getRed(), colour.getGreen(), colour.getBlue());
            const int highest = juce::jmax(colour.getRed(), colour.getGreen(), colour.getBlue());
            c.white += lowest >= 240 ? 1 : 0;
            c.dark += highest <= 80 ? 1 : 0;
            ++c.total;
        }
    return c;
}

// "get ID" on the running host: one normalised value per instance; empty on a bad answer.
std::vector<double> values(Host_Child& host, const juce::String& id)
{
    if (!host.send("get " + id))
        return {};
    const auto line = host.read_line();
    const auto words = juce::StringArray::fromTokens(line.value_or(""), " ", "");
    std::vector<double> result;
    if (words.size() < 2 || words[0] != id)
        return result;
    for (int i = 1; i < words.size(); ++i)
        result.push_back(words[i].getDoubleValue());
    return result;
}

// A loaded machine may still be delivering the drag's last events: read until two readings agree.
std::vector<double> settled_values(Host_Child& host, const juce::String& id)
{
    auto last = values(host, id);
    for (int tries = 0; tries < 30; ++tries)
    {
        juce::Thread::sleep(100);
        auto now = values(host, id);
        if (now == last)
            return now;
        last = std::move(now);
    }
    return last;
}

juce::Point<int> pointer_location()
{
    // "x:123 y:456 screen:0 window:789"
    const auto words = juce::StringArray::fromTokens(Host_Run::run_program({"xdotool", "getmouselocation"}).output, " ", "");
    juce::Point<int> at{-1, -1};
    for (const auto& word : words)
    {
        if (word.startsWith("x:"))
            at.x = word.substring(2).getIntValue();
        if (word.startsWith("y:"))
            at.y = word.substring(2).getIntValue();
    }
    return at;
}

// The pointer's place once it is within 2 pixels of `expected`, or after 3 s.
juce::Point<int> pointer_location_near(juce::Point<int> expected)
{
    auto at = pointer_location();
    for (int tries = 0; tries < 30 && at.getDistanceFrom(expected) > 2; ++tries)
    {
        juce::Thread::sleep(100);
        at = pointer_location();
    }
    return at;
}

// Where the running `edit` shows the editor on the screen, once it is ready.
std::optional<juce::Point<int>> editor_origin(Host_Child& host)
{
    if (!host.started())
        return std::nullopt;
    const auto ready = host.read_line(60000);
    if (!ready.has_value() || !ready->startsWith("ready "))
    {
        ADD_FAILURE() << ready.value_or("(no output)");
        return std::nullopt;
    }
    const auto bounds = juce::StringArray::fromTokens(*ready, " ", "");
    return juce::Point<int>{bounds[1].getIntValue(), bounds[2].getIntValue()};
}
} // namespace

namespace
{
// The picture `shot` takes with these options added; invalid (and a failure) when it takes none.
juce::Image shot_of(const juce::StringArray& options)
{
    juce::TemporaryFile png(".png");
    juce::StringArray args{"shot", Host_Run::bundle(), "--out", png.getFile().getFullPathName()};
    args.addArray(options);
    const auto run = Host_Run::run(args);
    auto image = juce::ImageFileFormat::loadFrom(png.getFile());
    if (run.exit_code != 0 || !image.isValid())
        ADD_FAILURE() << run.output;
    return image;
}

double dark_fraction(const juce::Image& image, juce::Rectangle<int> area)
{
    return static_cast<double>(census(image.getClippedImage(area)).dark) / (area.getWidth() * area.getHeight());
}
} // namespace

// With the hint line on, a pointer resting on a control shows the control's value bubble and its
// hint, which were not there before.
TEST_F(HostEditor, RestingOnAControlShowsItsBubbleAndHint)
{
    const auto canvas = [](double x, double y, double w, double h) {
        return (juce::Rectangle<double>(x, y, w, h) * default_scale).toNearestInt();
    };
    // The middle of the input knob's one-line bubble, and the hint line below the track area's
    // outline.
    const auto bubble = canvas(1662.9 + 60.0, 423.6 + 12.0, 369.9 - 120.0, 50.0);
    const auto hint_line = canvas(48.3, 1915.9 + 10.0, 1853.6, 91.6);
    const auto knob = canvas(knob_x + knob_size / 2, knob_y + knob_size / 2, 0, 0).getPosition();

    const auto resting = shot_of({});
    const auto hovering = shot_of({"--hover", juce::String(knob.x) + "," + juce::String(knob.y)});
    ASSERT_TRUE(resting.isValid() && hovering.isValid());
    EXPECT_LT(dark_fraction(resting, bubble), 0.2);
    EXPECT_GT(dark_fraction(hovering, bubble), 0.6);
    EXPECT_EQ(census(resting.getClippedImage(hint_line)).dark, 0);
    EXPECT_GT(census(hovering.getClippedImage(hint_line)).dark, 30);
}

// Three instances in one process, the second one shown: the picture is the editor's own, at the
// default size and at a size asked for and corrected by the plug-in to its aspect ratio.
TEST_F(HostEditor, ShotWritesThePictureOfTheEditor)
{
    struct Case
    {
        juce::String scale;
        int width, height, tolerance;
    };
    // Sizes with the hint line, which is on by default.
    const Case cases[] = {{"", 880, 807, 0}, {"0.5", 1100, 1009, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("scale " + (c.scale.isEmpty() ? juce::String("default") : c.scale));
        juce::TemporaryFile png(".png");
        juce::StringArray args{"shot", Host_Run::bundle(), "--instances", "3", "--show", "1",
                               "--out", png.getFile().getFullPathName()};
        if (c.scale.isNotEmpty())
            args.addArray({"--scale", c.scale});
        const auto run = Host_Run::run(args);
        ASSERT_EQ(run.exit_code, 0) << run.output;

        const auto image = juce::ImageFileFormat::loadFrom(png.getFile());
        ASSERT_TRUE(image.isValid()) << run.output;
        EXPECT_NEAR(image.getWidth(), c.width, c.tolerance);
        EXPECT_NEAR(image.getHeight(), c.height, c.tolerance);
        EXPECT_TRUE(run.output.contains("shot " + juce::String(image.getWidth()) + " " + juce::String(image.getHeight())))
            << run.output;

        // A white face with dark drawing on it; a blank or black capture is neither.
        const auto pixels = census(image);
        EXPECT_GT(pixels.white, pixels.total / 2);
        EXPECT_GT(pixels.dark, pixels.total / 1000);
    }
}

// A drag up the shown track's input knob moves the linked track by the same amount from its own
// value, and the pointer ends where it was pressed.
TEST_F(HostEditor, DragOnTheInputKnobMovesEveryLinkedTrack)
{
    Host_Child host({ARDENTIS_HOST_PATH, "edit", Host_Run::bundle(), "--instances", "2", "--link", "1",
                     "--set", "0:input=-6", "--set", "1:input=3"});
    const auto origin = editor_origin(host);
    ASSERT_TRUE(origin.has_value());
    const juce::Point<int> press = *origin + juce::Point<double>((knob_x + knob_size / 2) * default_scale,
                                                                (knob_y + knob_size / 2) * default_scale)
                                                .roundToInt();
    struct Case
    {
        const char* name;
        bool shift;
        double per_pixel;
    };
    // Shift held during the drag fine-tunes: a third of the speed.
    for (const Case c : {Case{"plain", false, drag_per_pixel}, Case{"shift", true, fine_per_pixel}})
    {
        SCOPED_TRACE(c.name);
        const auto before = values(host, "input");
        ASSERT_EQ(before.size(), 2u);
        ASSERT_GT(std::abs(before[0] - before[1]), 0.01) << "the tracks start from the same value";

        // 100 pixels up in steps of 10, pausing so each step arrives as a motion of its own.
        constexpr int steps = 10, step_pixels = 10;
        juce::StringArray drag{"xdotool", "mousemove", juce::String(press.x), juce::String(press.y), "sleep", "0.3"};
        if (c.shift)
            drag.addArray({"keydown", "shift"});
        drag.addArray({"mousedown", "1", "sleep", "0.1"});
        for (int i = 0; i < steps; ++i)
            drag.addArray({"mousemove_relative", "--", "0", juce::String(-step_pixels), "sleep", "0.05"});
        drag.addArray({"mouseup", "1", "sleep", "0.3"});
        if (c.shift)
            drag.addArray({"keyup", "shift"});
        const auto moved = Host_Run::run_program(drag);
        ASSERT_EQ(moved.exit_code, 0) << moved.output;

        const auto after = settled_values(host, "input");
        ASSERT_EQ(after.size(), 2u);
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i] - before[i], steps * step_pixels * c.per_pixel, 0.0015) << "instance " << i;

        const auto released = pointer_location_near(press);
        EXPECT_LE(std::abs(released.x - press.x), 2) << released.x << "," << released.y;
        EXPECT_LE(std::abs(released.y - press.y), 2) << released.x << "," << released.y;
    }

    ASSERT_TRUE(host.send("quit"));
    EXPECT_EQ(host.finish(), 0);
}

// The wheel changes the stereo image's width only while a button is held on it, on every linked
// track by the same step from its own value.
TEST_F(HostEditor, WheelChangesWidthOnlyWhileAButtonIsHeld)
{
    Host_Child host({ARDENTIS_HOST_PATH, "edit", Host_Run::bundle(), "--instances", "2", "--link", "1",
                     "--set", "0:width=50%", "--set", "1:width=80%"});
    const auto origin = editor_origin(host);
    ASSERT_TRUE(origin.has_value());
    // At pan 0 the image is centred on the master-out knob's centre.
    const juce::Point<int> image = *origin + juce::Point<double>(2050.5 * default_scale, 1200.25 * default_scale).roundToInt();
    // Three notches up: the system's wheel step (50 / 256) times 10 × 0.0006 each.
    constexpr double three_notches = 3 * 50.0 / 256.0 * 10 * drag_per_pixel;
    // "width" runs from -3 to 3 in steps of 0.01.
    constexpr double width_grid = 0.01 / 6.0;

    struct Case
    {
        const char* name;
        bool held;
        double change;
    };
    for (const Case c : {Case{"hovering", false, 0.0}, Case{"held", true, three_notches}})
    {
        SCOPED_TRACE(c.name);
        const auto before = settled_values(host, "width");
        ASSERT_EQ(before.size(), 2u);
        juce::StringArray wheel{"xdotool", "mousemove", juce::String(image.x), juce::String(image.y), "sleep", "0.3"};
        if (c.held)
            wheel.addArray({"mousedown", "1", "sleep", "0.1"});
        wheel.addArray({"click", "--repeat", "3", "--delay", "50", "4", "sleep", "0.1"});
        if (c.held)
            wheel.addArray({"mouseup", "1", "sleep", "0.3"});
        const auto turned = Host_Run::run_program(wheel);
        ASSERT_EQ(turned.exit_code, 0) << turned.output;

        const auto after = settled_values(host, "width");
        ASSERT_EQ(after.size(), 2u);
        for (size_t i = 0; i < after.size(); ++i)
        {
            // Each step starts from the value the parameter holds, on its 1 % grid.
            EXPECT_GE(after[i] - before[i], c.change - 1e-5) << "instance " << i;
            EXPECT_LE(after[i] - before[i], c.change + (c.held ? width_grid : 1e-5)) << "instance " << i;
        }
        EXPECT_NEAR(after[0] - before[0], after[1] - before[1], 1e-5);
    }

    ASSERT_TRUE(host.send("quit"));
    EXPECT_EQ(host.finish(), 0);
}
