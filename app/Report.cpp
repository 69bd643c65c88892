/*
 * Prints start-up messages line by line to standard output or standard error. The two reporters
 * only read results that the Display and the SoundBank already hold, and pass each line to report.
 */
#include "app/Report.h"

#include <cstdio>

#include "audio/SoundBank.h"
#include "display/Display.h"

void report(Channel channel, const std::string& line)
{
    std::FILE* stream = channel == Channel::Progress ? stdout : stderr;
    std::fprintf(stream, "%s\n", line.c_str());
    // Without the flush, buffered progress lines could appear after problem lines that were
    // reported later.
    std::fflush(stream);
}

void reportFontSheet(const Display& display)
{
    // A failed sheet gives two lines, the reason on standard error and the outcome on standard
    // output.
    if (!display.fontSheetMade) {
        report(Channel::Problem, "Error: " + display.fontSheetMade.error());
        report(Channel::Progress, "Error: could not create the font Surface.");
    } else if (!display.fontSheetSaved) {
        // The sheet an earlier start stored stands in, so this is not fatal,
        // whatever the line has always said.
        report(Channel::Progress, "Fatal Error: could not save the font Surface!");
    } else {
        report(Channel::Progress, "font has been created and saved.");
    }
}

void reportSamples(const SoundBank& soundBank)
{
    if (!soundBank.deviceOpen)
        report(Channel::Progress, "audio error");
    for (const std::string& name : soundBank.loadOrder) {
        report(Channel::Progress, "loading " + name + " ...");
        const std::string problem = soundBank.problemLine(name);
        if (!problem.empty())
            report(Channel::Problem, problem);
    }
}
