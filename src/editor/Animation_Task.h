#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// A progress from 0 to 1 advanced by a fixed step on each 33 ms tick; the timer stops when the
// progress reaches 1. The timer lives and dies with the task, so nothing it does can outlive its
// owner.
class Animation_Task_Base : private juce::Timer
{
public:
    static constexpr int tick_ms = 33;

    explicit Animation_Task_Base(float step_) : step(step_) {}
    ~Animation_Task_Base() override = default;

    // Restarts from 0; the timer keeps its phase if it already runs.
    void start();
    void stop();

    bool is_running() const { return running; }
    bool is_finished() const { return finished; }
    float get_progress() const { return progress; }

protected:
    virtual void handle_animation() {}

private:
    void timerCallback() override;

    float step;
    float progress = 0.0f;
    bool running = false;
    bool finished = false;
};

// The hint line's opacity: full after 8 ticks.
class Hint_Fade_Animation_Task final : public Animation_Task_Base
{
public:
    Hint_Fade_Animation_Task() : Animation_Task_Base(0.12820514f) {}
};

// A task whose ticks are handled by its owner.
class Callback_Animation_Task final : public Animation_Task_Base
{
public:
    Callback_Animation_Task(float step_, std::function<void()> on_tick_)
        : Animation_Task_Base(step_), on_tick(std::move(on_tick_))
    {
    }

private:
    void handle_animation() override { on_tick(); }

    std::function<void()> on_tick;
};
