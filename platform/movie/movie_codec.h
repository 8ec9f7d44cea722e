// FFmpeg's demuxer and one stream's decoder, as the movie player and its
// sound track open them.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <memory>
#include <string>

#include "../audio/audio_decode.h"

struct MovieStream {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    int Index = -1;
    bool InputEnded = false; // the demuxer has no more packets (the decoder is being drained)
    bool Ended = false;      // the decoder gave its last frame
    ~MovieStream();
    // Opens the file and the best stream of the type with its decoder; false
    // when there is none or it cannot be opened.
    bool Open(const std::string& path, AVMediaType type);
    // The next decoded frame into Frame; false at the end or on an error.
    bool Next();
    // Back to the start; false when the seek fails.
    bool Rewind();
    AVStream* Stream() const { return Format->streams[Index]; }
};

// The movie's sound track as a decoder of the mixer: 44.1 kHz stereo f32.
// Null when the file has no sound that decodes.
std::unique_ptr<AudioDecoder> OpenMovieSound(const std::string& path);
