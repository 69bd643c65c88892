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
// The menu's entries, closer, so that all thirteen stand above the bottom edge.
const int entrySpacing = 12;

}  // namespace MenuPanel
