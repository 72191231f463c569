#pragma once

#include <juce_graphics/juce_graphics.h>

// The process-wide typeface, built once from the embedded font. Hold it through a
// juce::SharedResourcePointer member so it goes away with the last editor.
struct Custom_Typeface
{
    Custom_Typeface();
    juce::Typeface::Ptr typeface;
};

juce::Typeface::Ptr getCustomFont();

// A font of the custom typeface at the given height.
juce::Font custom_font(float height);

// The width of a line of text in a font (the call differs between framework versions).
float text_width(const juce::Font& font, const juce::String& text);
