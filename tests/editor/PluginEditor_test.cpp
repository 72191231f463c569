#include "editor/Custom_Font.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST(Editor, OpensAtTheSharedScaleAndDrawsWithTheEmbeddedTypeface)
{
    ASSERT_NE(getCustomFont(), nullptr);
    EXPECT_TRUE(getCustomFont()->getName().containsIgnoreCase("Nunito")) << getCustomFont()->getName();

    VelquinAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), juce::roundToInt(2199.0f * 0.4f));
    EXPECT_EQ(editor->getHeight(), juce::roundToInt(1957.5f * 0.4f));

    const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
    int dark = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            dark += image.getPixelAt(x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT(dark, 100) << "the name is drawn";
    EXPECT_EQ(image.getPixelAt(2, 2), juce::Colours::white);

    processor.editorBeingDeleted(editor.get());
}
