// vanu-tone FILE FREQUENCY SECONDS [AMPLITUDE [RATE [CHANNELS]]]: writes a
// sine tone as a 16-bit WAV file, or as Ogg Vorbis when FILE ends in .ogg.
#include <cstdio>
#include <cstdlib>

#include "tone_tools.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: vanu-tone FILE FREQUENCY SECONDS [AMPLITUDE [RATE [CHANNELS]]]\n");
        return 2;
    }
    ToneSpec t;
    t.Frequency = f32(std::atof(argv[2]));
    t.Seconds = f32(std::atof(argv[3]));
    if (argc > 4) t.Amplitude = f32(std::atof(argv[4]));
    if (argc > 5) t.Rate = u32(std::atoi(argv[5]));
    if (argc > 6) t.Channels = u16(std::atoi(argv[6]));
    if (t.Seconds <= 0 || t.Rate == 0 || t.Channels == 0 || t.Channels > 2) {
        std::fprintf(stderr, "vanu-tone: bad tone\n");
        return 2;
    }
    if (!WriteTone(t, argv[1])) {
        std::fprintf(stderr, "vanu-tone: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
