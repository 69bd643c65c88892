#pragma once

#include <string>

class Display;
class SoundBank;

// Every line the program prints about itself goes through report: the stages
// of start-up, what went wrong on the way, and the errors at the end. Nothing
// below app/ prints; the parts keep what happened and the program tells it
// here, in the order of start-up.
enum class Channel {
    Progress,  // standard output: the stages and the notes that keep start-up going
    Problem,   // standard error: the reasons, as the system or SDL gives them
};

// Prints line and a line end on the channel's stream, at once.
void report(Channel channel, const std::string& line);

// The lines of the font sheet the Display made, or failed to make, when it
// was built.
void reportFontSheet(const Display& display);

// The lines of the audio device and of each sample, in the order loaded;
// a sample that did not load is followed by why, on the problem channel.
void reportSamples(const SoundBank& soundBank);
