// Test tooling of the player layer: Ogg Vorbis encoding through
// libvorbisenc, for the tone writer.
#include <cstring>
#include <vorbis/vorbisenc.h>

#include "../plat_audio.h"

namespace {

void Append(std::vector<u8>& out, const ogg_page& page)
{
    // The page's pointers lead into the stream state's own buffers, so the bytes are copied out
    // before the next call on that stream.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

// Gives false, with out already emptied, for zero channels or settings the encoder refuses.
// Samples that do not fill a whole frame at the end are dropped: 5 samples in 2 channels make 2
// frames.
bool PlatAudioEncodeOgg(const std::vector<f32>& samples, u16 channels, u32 rate, std::vector<u8>& out)
{
    out.clear();
    if (channels == 0) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, long(rate), 0.4f) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1); // a fixed serial: the same tone gives the same bytes
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing puts the three header packets out at once, so that the audio begins on a fresh
    // page, as Vorbis in Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

    size_t frames = samples.size() / channels;
    constexpr size_t kBlock = 1024;
    for (size_t at = 0;; at += kBlock) {
        // 2500 frames go in as 1024, 1024 and 452; the fourth pass finds at past the end and gets
        // 0.
        size_t n = at < frames ? (frames - at < kBlock ? frames - at : kBlock) : 0;
        if (n) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t f = 0; f < n; ++f)
                for (u16 c = 0; c < channels; ++c) buf[c][f] = samples[(at + f) * channels + c];
        }
        // A count of 0 tells the encoder that the input has ended. The loop below must still run
        // after it, to drain the last blocks, so the break comes only afterwards.
        vorbis_analysis_wrote(&vd, int(n));
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet p;
            while (vorbis_bitrate_flushpacket(&vd, &p)) {
                ogg_stream_packetin(&os, &p);
                while (ogg_stream_pageout(&os, &page) != 0) Append(out, page);
            }
        }
        if (n == 0) break;
    }
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);
    // The block and the dsp state refer to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}
