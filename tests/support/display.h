// Host display tests: a fixture with the headless display, a fake clock and
// default settings, and helpers that read the host surface back.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdint>

#include "configuration.h"

using Rgb = std::array<int, 3>;

// Colour of a surface pixel (32-bit surfaces of any channel layout).
Rgb Display_Pixel(const SDL_Surface *surface, int x, int y);
// Writes a pixel of the given colour.
void Display_SetPixel(SDL_Surface *surface, int x, int y, Rgb colour);
// Whether the two surfaces hold the same colours inside the rectangle.
bool Display_SameRegion(const SDL_Surface *a, const SDL_Surface *b, const SDL_Rect &rect);

class DisplayTest : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
	// Advances the fake clock.
	static void AdvanceMs(int ms);
	// Resolution_Init and Screen_Init with the current settings on a
	// headless desktop of the given size.
	static void StartScreen(int desktop_w = 1024, int desktop_h = 768);

private:
	ConfigParams saved_config;
};
