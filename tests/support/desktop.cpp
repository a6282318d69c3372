#include "support/desktop.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/command.h"
#include "support/guestmachine.h"
#include "support/tempfolder.h"

namespace {

constexpr int MONO_HOST_W = 640, MONO_HOST_H = 436;

bool IsBlack(const Rgb &c) { return c[0] < 64 && c[1] < 64 && c[2] < 64; }
bool IsWhite(const Rgb &c) { return c[0] > 192 && c[1] > 192 && c[2] > 192; }
bool IsGreen(const Rgb &c) { return c[0] < 64 && c[1] > 192 && c[2] < 64; }

template <typename Pred>
int Count(const DesktopPicture &p, int x0, int y0, int x1, int y1, Pred pred)
{
	int n = 0;
	for (int y = y0; y < y1; y++)
		for (int x = x0; x < x1; x++)
			n += pred(p.StPixel(x, y)) ? 1 : 0;
	return n;
}

// Where the menu bar's parts are, in ST pixels: the screen's width, the
// bar's rows, the end of its titles and how many black pixels they have
// at least, where its empty right part starts, and the rows in which the
// line under it is.
struct MenuBarLayout {
	int width, rows, titles_end, title_pixels, empty_from, line_from, line_to;
};

std::string SizeMissing(const DesktopPicture &p)
{
	return "picture of " + std::to_string(p.width) + " x " + std::to_string(p.height);
}

// The menu bar: white with the black titles "Desk File View Options" at
// its left, nothing at its right, and a black line under it.
std::string MenuBarMissing(const DesktopPicture &p, const MenuBarLayout &m)
{
	std::string missing;
	if (p.CountWhite(0, 0, m.width, m.rows) + p.CountBlack(0, 0, m.width, m.rows) != m.width * m.rows)
		missing += "menu bar not black and white; ";
	if (p.CountBlack(16, 0, m.titles_end, m.rows) < m.title_pixels)
		missing += "no menu titles; ";
	if (p.CountBlack(m.empty_from, 0, m.width, m.rows) != 0)
		missing += "menu bar not empty at its right; ";
	bool line = false;
	for (int y = m.line_from; y < m.line_to && !line; y++)
		line = p.CountBlack(0, y, m.width, y + 1) == m.width;
	if (!line)
		missing += "no line under the menu bar; ";
	return missing;
}

} // namespace

Rgb DesktopPicture::StPixel(int sx, int sy) const { return host_pixel(left + zoom * sx, top + zoom * sy); }
int DesktopPicture::CountBlack(int x0, int y0, int x1, int y1) const { return Count(*this, x0, y0, x1, y1, IsBlack); }
int DesktopPicture::CountWhite(int x0, int y0, int x1, int y1) const { return Count(*this, x0, y0, x1, y1, IsWhite); }
int DesktopPicture::CountGreen(int x0, int y0, int x1, int y1) const { return Count(*this, x0, y0, x1, y1, IsGreen); }
int DesktopPicture::CountLikeRightNeighbour(int x0, int y0, int x1, int y1) const
{
	int n = 0;
	for (int y = y0; y < y1; y++)
		for (int x = x0; x < x1; x++)
			n += IsBlack(StPixel(x, y)) == IsBlack(StPixel(x + 1, y)) ? 1 : 0;
	return n;
}

DesktopPicture Desktop_FromSurface(const SDL_Surface *surface)
{
	DesktopPicture p;
	if (!surface)
		return p;
	p.width = surface->w;
	p.height = surface->h;
	p.host_pixel = [surface](int x, int y) { return Display_Pixel(surface, x, y); };
	return p;
}

DesktopPicture Desktop_FromMonoSurface(const SDL_Surface *surface)
{
	DesktopPicture p = Desktop_FromSurface(surface);
	p.left = p.top = 0;
	p.zoom = 1;
	return p;
}

DesktopPicture Desktop_FromGenericSurface(const SDL_Surface *surface)
{
	DesktopPicture p = Desktop_FromMonoSurface(surface);
	p.zoom = 2;
	p.host_w = MONO_HOST_W;
	p.host_h = MONO_HOST_H;
	return p;
}

DesktopPicture Desktop_FromPng(const PngImage &png)
{
	DesktopPicture p;
	if (!png.ok)
		return p;
	p.width = png.width;
	p.height = png.height;
	p.host_pixel = [&png](int x, int y) { return Rgb{png.R(x, y), png.G(x, y), png.B(x, y)}; };
	return p;
}

DesktopPicture Desktop_FromStLowRam(const GuestMachine &machine)
{
	DesktopPicture p;
	p.width = p.host_w = 320;
	p.height = p.host_h = 200;
	p.left = p.top = 0;
	p.zoom = 1;
	const uint32_t base = (machine.ReadByte(0xFF8201) << 16) | (machine.ReadByte(0xFF8203) << 8) |
	                      (machine.ReadByte(0xFF820D) & 0xFE);
	p.host_pixel = [&machine, base](int x, int y) {
		// Four interleaved planes: the 16-pixel group's word of each plane.
		const uint32_t group = base + static_cast<uint32_t>(y * 160 + (x / 16) * 8);
		const int bit = 15 - x % 16;
		int colour = 0;
		for (int plane = 0; plane < 4; plane++)
			colour |= ((machine.ReadWord(group + 2 * plane) >> bit) & 1) << plane;
		// STE order: each 4-bit field's top bit is its least significant one.
		const uint16_t entry = machine.ReadWord(0xFF8240 + 2 * static_cast<uint32_t>(colour));
		Rgb rgb;
		for (int c = 0; c < 3; c++) {
			const int field = (entry >> (8 - 4 * c)) & 0xF;
			rgb[static_cast<size_t>(c)] = (((field & 7) << 1) | (field >> 3)) * 17;
		}
		return rgb;
	};
	return p;
}

std::string Desktop_Missing(const DesktopPicture &p)
{
	if (p.width != p.host_w || p.height != p.host_h)
		return SizeMissing(p);
	std::string missing = MenuBarMissing(p, {320, 9, 240, 200, 260, 8, 13});
	// The desktop's pattern, green and white pixels in even amounts, right
	// of the pointer's first place, below a third drive's icon and above
	// the printer.
	const int area = (300 - 184) * (140 - 60);
	const int green = p.CountGreen(184, 60, 300, 140), white = p.CountWhite(184, 60, 300, 140);
	if (green + white != area || green < area / 3 || white < area / 3)
		missing += "no desktop pattern (" + std::to_string(green) + " green, " + std::to_string(white) +
			   " white of " + std::to_string(area) + "); ";
	// The icons of floppy drives A and B with their labels, and only the
	// pattern between them.
	if (p.CountBlack(12, 14, 60, 52) < 200)
		missing += "no icon of drive A; ";
	if (p.CountBlack(92, 14, 140, 52) < 200)
		missing += "no icon of drive B; ";
	if (p.CountBlack(62, 14, 90, 44) != 0)
		missing += "something between the drive icons; ";
	return missing;
}

std::string Desktop_MonoMissing(const DesktopPicture &p)
{
	if (p.width != MONO_HOST_W || p.height != MONO_HOST_H)
		return SizeMissing(p);
	std::string missing = MenuBarMissing(p, {640, 17, 480, 400, 520, 15, 24});
	// The desktop's pattern, black and white pixels checkered, right of the
	// pointer's first place, below a third drive's icon and above the
	// printer.
	const int area = (600 - 368) * (280 - 120);
	const int black = p.CountBlack(368, 120, 600, 280), white = p.CountWhite(368, 120, 600, 280);
	if (black + white != area || black != area / 2 || p.CountLikeRightNeighbour(368, 120, 600, 280) != 0)
		missing += "no desktop pattern (" + std::to_string(black) + " black, " + std::to_string(white) +
			   " white of " + std::to_string(area) + "); ";
	// The icons of floppy drives A and B with their labels, and only the
	// pattern between them.
	if (p.CountLikeRightNeighbour(16, 24, 64, 58) < 400 || p.CountBlack(16, 24, 64, 58) < 200)
		missing += "no icon of drive A; ";
	if (p.CountLikeRightNeighbour(96, 24, 144, 58) < 400 || p.CountBlack(96, 24, 144, 58) < 200)
		missing += "no icon of drive B; ";
	if (p.CountLikeRightNeighbour(56, 20, 100, 50) != 0)
		missing += "something between the drive icons; ";
	return missing;
}

DesktopPicture Desktop_FromVdiSurface(const SDL_Surface *surface) { return Desktop_FromMonoSurface(surface); }

std::string Desktop_VdiMissing(const DesktopPicture &p, int width, int height, int planes)
{
	if (p.width != width || p.height <= height)
		return SizeMissing(p);
	// The large font's menu bar, as on the monochrome monitor, but as wide
	// as the screen.
	std::string missing = MenuBarMissing(p, {width, 17, 480, 400, 520, 15, 24});
	// The pattern over a band right of the screen's centre, where the
	// pointer starts, clear of the icons.
	const int x0 = width / 2 + 40, x1 = width - 80, y0 = height / 4, y1 = height / 2 + 40;
	const int area = (x1 - x0) * (y1 - y0);
	if (planes == 1) {
		const int black = p.CountBlack(x0, y0, x1, y1), white = p.CountWhite(x0, y0, x1, y1);
		if (black + white != area || black != area / 2 || p.CountLikeRightNeighbour(x0, y0, x1, y1) != 0)
			missing += "no desktop pattern (" + std::to_string(black) + " black, " + std::to_string(white) +
				   " white of " + std::to_string(area) + "); ";
	} else {
		const int green = p.CountGreen(x0, y0, x1, y1), white = p.CountWhite(x0, y0, x1, y1);
		if (green + white != area || green < area / 3 || white < area / 3)
			missing += "no desktop pattern (" + std::to_string(green) + " green, " + std::to_string(white) +
				   " white of " + std::to_string(area) + "); ";
	}
	return missing;
}

bool Desktop_FindPointer(const DesktopPicture &p, int x0, int y0, int x1, int y1, int *sx, int *sy)
{
	for (int y = y0; y < y1; y++) {
		for (int x = x0; x < x1; x++) {
			if (IsBlack(p.StPixel(x, y))) {
				*sx = x;
				*sy = y;
				return true;
			}
		}
	}
	return false;
}

PngImage Desktop_LastAviFrame(const std::string &path, int *frames, size_t *sound_bytes)
{
	*frames = 0;
	*sound_bytes = 0;
	const std::vector<uint8_t> bytes = ReadWholeFile(path);
	// The chunks of the "movi" list follow the 404 bytes of the headers.
	const uint8_t *last = nullptr;
	uint32_t last_size = 0;
	for (size_t pos = 404; pos + 8 <= bytes.size();) {
		const uint8_t *p = bytes.data() + pos;
		const uint32_t size = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
		// (A PNG frame still being written has the size 0 in its header.)
		if (std::string(p, p + 4) == "idx1" || size > bytes.size() - pos - 8 ||
		    (size == 0 && std::string(p, p + 4) == "00dc"))
			break;
		if (std::string(p, p + 4) == "00dc") {
			last = p + 8;
			last_size = size;
			++*frames;
		}
		if (std::string(p, p + 4) == "01wb")
			*sound_bytes += size;
		pos += 8 + size + (size & 1);
	}
	return last ? Png_Read(last, last_size) : PngImage{};
}

void Desktop_WritePpm(const DesktopPicture &p, const std::string &path)
{
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return;
	fprintf(f, "P6 %d %d 255\n", p.width, p.height);
	for (int y = 0; y < p.height; y++) {
		for (int x = 0; x < p.width; x++) {
			const Rgb c = p.host_pixel(x, y);
			fputc(c[0], f);
			fputc(c[1], f);
			fputc(c[2], f);
		}
	}
	fclose(f);
}

DovrinRun Desktop_RunDovrinOnRom(const std::string &rom, int vbls, const char *video_driver,
				 const std::string &env, const std::string &options)
{
	DovrinRun run;
	const TempFolder folder("display-system");
	const std::string &dir = folder.Path();
	if (!Guest_WriteRomImage(rom, dir + "/rom.img")) {
		run.output = "no ROM " + rom;
		return run;
	}
	Command command{.args = {DOVRIN_BINARY_DIR "/src/dovrin", "--tos", "rom.img", "--fast-forward", "on", "--frameskips",
	                         "0", "--run-vbls", std::to_string(vbls), "--avirecord", "--avi-file", "run.avi"},
	                .dir = dir,
	                .env = {"HOME=" + dir, std::string("SDL_VIDEODRIVER=") + video_driver, "SDL_AUDIODRIVER=dummy"},
	                .out = "out.txt"};
	for (std::string &entry : Command_Words(env))
		command.env.push_back(std::move(entry));
	for (std::string &word : Command_Words(options))
		command.args.push_back(std::move(word));
	run.status = Command_Run(command);
	const std::vector<uint8_t> output = ReadWholeFile(dir + "/out.txt");
	run.output.assign(output.begin(), output.end());
	size_t sound_bytes = 0;
	run.last = Desktop_LastAviFrame(dir + "/run.avi", &run.frames, &sound_bytes);
	return run;
}
