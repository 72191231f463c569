#pragma once

#include "Editor_Session.h"

// ardentis-host shot: the editor's picture in a PNG file; prints "shot W H".
int shot(const juce::File& bundle, const Editor_Options& options);

// ardentis-host edit: the editor stays open for a user or a test to drive, while standard input
// asks for parameter readings; prints "ready X Y W H" first.
int edit(const juce::File& bundle, const Editor_Options& options);
