// vanu-movie FILE [WIDTH HEIGHT [FPS [SECONDS [TONE [COLOUR...]]]]]: writes
// an AVI movie of solid-colour frames (MPEG-4) with a sine tone (16-bit PCM;
// TONE 0 for none). Each COLOUR (RRGGBB in hex) fills one second, in turn.
#include <cstdio>
#include <cstdlib>

#include "../platform/plat_movie.h"
#include "tool_usage.h"

namespace {

const char* const kUsage = "usage: vanu-movie FILE [WIDTH HEIGHT [FPS [SECONDS [TONE [COLOUR...]]]]]\n";
const char* const kDetails = "Writes an AVI movie of solid-colour frames with a sine tone of TONE Hz (0: no sound).\n"
                             "Each COLOUR (RRGGBB in hex) fills one second of the movie, in turn.\n"
                             "Defaults: 160 120 10 1 440 FF0000.\n";

} // namespace

int main(int argc, char** argv)
{
    if (AsksForHelp(argc, argv)) return ToolUsage(kUsage, kDetails, true);
    if (argc < 2 || argc == 3) return ToolUsage(kUsage, kDetails, false);
    PlatMovieSpec s;
    if (argc > 3) {
        s.Width = u32(std::atoi(argv[2]));
        s.Height = u32(std::atoi(argv[3]));
    }
    if (argc > 4) s.Fps = u32(std::atoi(argv[4]));
    if (argc > 5) s.Seconds = std::atof(argv[5]);
    if (argc > 6) s.ToneHz = std::atof(argv[6]);
    if (argc > 7) {
        s.Colours.clear();
        for (int i = 7; i < argc; ++i) s.Colours.push_back(u32(std::strtoul(argv[i], nullptr, 16)));
    }
    if (s.Width == 0 || s.Height == 0 || s.Width % 2 || s.Height % 2 || s.Fps == 0 || !(s.Seconds > 0)) {
        std::fprintf(stderr, "vanu-movie: bad movie (even sizes, a frame rate and a length are needed)\n");
        return 2;
    }
    if (!PlatWriteTestMovie(argv[1], s)) {
        std::fprintf(stderr, "vanu-movie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
