/*
 * Builds the shared typeface from the embedded font data and makes fonts from it, choosing the
 * framework call by major version.
 */
#include "editor/Custom_Font.h"

#include <BinaryData.h>

Custom_Typeface::Custom_Typeface()
    : typeface(juce::Typeface::createSystemTypefaceFor(BinaryData::NunitoSans7ptCondensedBold_ttf,
                                                       BinaryData::NunitoSans7ptCondensedBold_ttfSize))
{
}

juce::Typeface::Ptr getCustomFont()
{
    juce::SharedResourcePointer<Custom_Typeface> shared;
    // The returned reference-counted pointer keeps the typeface alive even if this was the last
    // shared holder.
    return shared->typeface;
}

juce::Font custom_font(float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font(juce::FontOptions(getCustomFont())).withHeight(height);
#else
    return juce::Font(getCustomFont()).withHeight(height);
#endif
}

float text_width(const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth(font, text);
#else
    return font.getStringWidthFloat(text);
#endif
}
