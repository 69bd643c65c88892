#pragma once

// Where the menu panel and what stands on it lie on the 320 by 240 screen.
// The preset chooser takes the menu's place, so both draw from these.
namespace MenuPanel {

const int x = 50;
const int y = 17;
// The right and bottom edges stay put whatever the panel picture's size.
const int rightEdgeX = 269;
const int bottomEdgeY = 207;
const int cursorX = 57;
const int cursorY = 41;
const int titleX = 60;
const int titleY = 25;
const int rowX = 70;
const int rowY = 40;
const int rowSpacing = 15;  // the chooser's rows
// The menu's entries, closer and higher, so that all seventeen stand above
// the bottom edge; its title stands right of the first entry.
const int entrySpacing = 11;
const int entryY = 20;
const int entryCursorY = 21;
const int menuTitleX = 232;
const int menuTitleY = 20;

}  // namespace MenuPanel
