/*
 * Each tick adds the step to the progress, calls the handler, and stops at 1.
 */
#include "editor/Animation_Task.h"

#include <algorithm>

void Animation_Task_Base::start()
{
    running = true;
    finished = false;
    progress = 0.0f;
    if (!isTimerRunning())
        startTimer(tick_ms);
}

void Animation_Task_Base::stop()
{
    running = false;
    stopTimer();
}

void Animation_Task_Base::timerCallback()
{
    progress = std::clamp(progress + step, 0.0f, 1.0f);
    // Runs before the stop, so the handler also sees the final progress of 1.
    handle_animation();
    if (progress >= 1.0f)
    {
        finished = true;
        stop();
    }
}
