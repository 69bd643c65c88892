#pragma once

// The handheld's screen, which every picture is laid out for; a desktop
// window shows it enlarged.
namespace ScreenSize {
constexpr int width = 320;
constexpr int height = 240;
}  // namespace ScreenSize
