// The video module: screens into H.264, VP9, FFV1 or GIF through FFmpeg's
// libraries, the only code of the project that links them.

#include "platform/video/encoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vantoli::video {

namespace {

// What each format is made of.
struct Recipe {
    // Names the muxer outright, so the container never depends on the extension of the file
    // written, which may be a temporary one.
    const char* container;
    const char* encoder;
    const char* encoder_label;  // as a person looks for it in their FFmpeg
    AVPixelFormat pixels;
    // Encoder options, name and value.
    std::array<std::pair<const char*, const char*>, 5> options;
};

// The container, encoder, pixels and options of a format.
Recipe recipe_for(Format format)
{
    switch (format) {
    case Format::Mp4:
        return {"mp4",
                "libx264",
                "H.264 (libx264)",
                AV_PIX_FMT_YUV420P,
                {{{"preset", "medium"}, {"crf", "18"}, {"tune", "animation"}, {"profile", "high"}, {}}}};
    case Format::WebM:
        return {"webm",
                "libvpx-vp9",
                "VP9 (libvpx-vp9)",
                AV_PIX_FMT_YUV420P,
                {{{"crf", "30"}, {"b", "0"}, {"deadline", "good"}, {"cpu-used", "5"}, {"row-mt", "1"}}}};
    case Format::Gif:
        // Only the part of each frame that changed, the rest left to show
        // through, and the one palette for the whole file: FFmpeg's defaults.
        return {"gif", "gif", "GIF", AV_PIX_FMT_PAL8, {}};
    case Format::Matroska: break;
    }
    // bgr0 is the byte order B, G, R, unused: the palette's colours as they are.
    return {"matroska", "ffv1", "FFV1", AV_PIX_FMT_BGR0, {{{"level", "3"}, {"slicecrc", "1"}, {}, {}, {}}}};
}

// FFmpeg's words for one of its error codes.
std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // Writes a generic text even for a code it does not know, so the result needs no check.
    av_strerror(code, text, sizeof text);
    return text;
}

// The libraries' state for one video, released in one place.
class FfmpegEncoding final : public Encoding {
public:
    FfmpegEncoding() = default;
    ~FfmpegEncoding() override
    {
        // Still open here only when the video was given up before finish closed it. Freeing the
        // format context does not close pb, so this comes first. The calls below accept null,
        // which lets a half-opened object be destroyed.
        if (m_output != nullptr && m_output->pb != nullptr)
            avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        avcodec_free_context(&m_codec);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        sws_freeContext(m_scaler);
    }
    FfmpegEncoding(const FfmpegEncoding&) = delete;
    FfmpegEncoding& operator=(const FfmpegEncoding&) = delete;

    bool open(const char* file_name, const VideoSettings& settings, std::string& error);
    bool add(const Framebuffer& screen, std::string& error) override;
    bool finish(std::string& error) override;

private:
    // Hands every packet the encoder has ready to the container.
    bool drain(std::string& error)
    {
        // One frame may yield no packet or several, since encoders hold frames back. EAGAIN means
        // it wants more input, AVERROR_EOF that a flush is complete; both end the loop as success.
        for (;;) {
            const int received = avcodec_receive_packet(m_codec, m_packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0) {
                error = "encoding failed: " + describe(received);
                return false;
            }
            // The encoder counts in frames, the container in its own ticks: at 30 frames a second,
            // frame 1 becomes 33 in Matroska's milliseconds.
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // Takes over the packet's data and leaves m_packet blank even on error, so the next
            // round reuses it without an unref.
            const int written = av_interleaved_write_frame(m_output, m_packet);
            if (written < 0) {
                error = describe(written);
                return false;
            }
        }
    }

    AVFormatContext* m_output = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    std::vector<std::uint8_t> m_rgb;  // one enlarged screen as R, G, B bytes, for the scaler
    int m_scale = 1;
    // The next frame's timestamp, in ticks of the codec's time base.
    std::int64_t m_frames = 0;
};

// Writes the screen enlarged `scale` times, nearest-neighbour, into rows of
// `linesize` bytes at `out`, each pixel as `Pixel` (bytes per pixel, from its
// colour index) makes it.
template <int kBytes, typename Pixel>
void enlarge(const Framebuffer& screen, int scale, std::uint8_t* out, std::ptrdiff_t linesize, Pixel pixel)
{
    const std::size_t row_bytes = static_cast<std::size_t>(kScreenWidth) * static_cast<std::size_t>(scale) * kBytes;
    for (int y = 0; y < kScreenHeight; ++y) {
        std::uint8_t* first = out + static_cast<std::ptrdiff_t>(y) * scale * linesize;
        std::uint8_t* at = first;
        for (const Colour index : screen.row(y)) {
            std::array<std::uint8_t, kBytes> bytes{};
            pixel(index, bytes.data());
            for (int copy = 0; copy < scale; ++copy, at += kBytes)
                std::memcpy(at, bytes.data(), kBytes);
        }
        for (int copy = 1; copy < scale; ++copy)
            std::memcpy(first + copy * linesize, first, row_bytes);
    }
}

bool FfmpegEncoding::open(const char* file_name, const VideoSettings& settings, std::string& error)
{
    const Format format = settings.format;
    const Recipe recipe = recipe_for(format);
    m_scale = settings.scale;
    const int width = kScreenWidth * m_scale;
    const int height = kScreenHeight * m_scale;
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* found = avcodec_find_encoder_by_name(recipe.encoder);
    if (found == nullptr) {
        error = std::string("this FFmpeg has no ") + recipe.encoder_label + " encoder";
        return false;
    }
    // The file protocol named outright: a colon in the name is no protocol.
    const std::string url = std::string("file:") + file_name;

    if (avformat_alloc_output_context2(&m_output, nullptr, recipe.container, url.c_str()) < 0 ||
        (m_stream = avformat_new_stream(m_output, nullptr)) == nullptr ||
        (m_codec = avcodec_alloc_context3(found)) == nullptr || (m_frame = av_frame_alloc()) == nullptr ||
        (m_packet = av_packet_alloc()) == nullptr) {
        error = "out of memory for the encoder";
        return false;
    }

    AVCodecContext* context = m_codec;
    const AVRational rate = av_d2q(settings.frames_per_second, 100'000);
    context->width = width;
    context->height = height;
    context->pix_fmt = recipe.pixels;
    context->framerate = rate;
    context->time_base = av_inv_q(rate);
    context->sample_aspect_ratio = {1, 1};
    // A few threads: the encoder's own default uses one, or every core of a shared machine.
    context->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (format == Format::Matroska) {
        context->color_range = AVCOL_RANGE_JPEG;
        context->colorspace = AVCOL_SPC_RGB;
    } else if (format != Format::Gif) {
        // The sky's blue and the palette's other colours keep their values
        // within the codec's rounding only when the player converts back with
        // the matrix and range they were made with: the stream says which.
        context->color_range = AVCOL_RANGE_MPEG;
        context->colorspace = AVCOL_SPC_BT709;
        context->color_primaries = AVCOL_PRI_BT709;
        context->color_trc = AVCOL_TRC_BT709;
    }
    if ((m_output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : recipe.options)
        if (name != nullptr)
            av_dict_set(&options, name, value, 0);
    const int opened = avcodec_open2(context, found, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = std::string("cannot start the ") + recipe.encoder_label + " encoder: " + describe(opened);
        return false;
    }
    if (avcodec_parameters_from_context(m_stream->codecpar, context) < 0) {
        error = "out of memory for the encoder";
        return false;
    }
    m_stream->time_base = context->time_base;
    m_stream->avg_frame_rate = rate;

    m_frame->format = context->pix_fmt;
    m_frame->width = width;
    m_frame->height = height;
    m_frame->color_range = context->color_range;
    m_frame->colorspace = context->colorspace;
    m_frame->color_primaries = context->color_primaries;
    m_frame->color_trc = context->color_trc;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        error = "out of memory for the encoder";
        return false;
    }
    if (recipe.pixels == AV_PIX_FMT_YUV420P) {
        // Each colour sample the mean of the 2 x 2 pixels it stands for (an
        // area filter; bicubic would mix in the neighbours): at an even scale
        // they are one screen pixel, whose colour it keeps.
        m_scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                  SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        if (m_scaler == nullptr) {
            error = "cannot convert the screen's colours for the encoder";
            return false;
        }
        // From full-range RGB to BT.709 limited range, as the stream is tagged.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        m_rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    }

    const int io = avio_open(&m_output->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (io < 0) {
        error = describe(io);
        return false;
    }
    AVDictionary* muxing = nullptr;
    if (format == Format::Mp4)
        av_dict_set(&muxing, "movflags", "+faststart", 0);  // playable while it loads
    const int header = avformat_write_header(m_output, &muxing);
    av_dict_free(&muxing);
    if (header < 0) {
        error = describe(header);
        return false;
    }
    return true;
}

bool FfmpegEncoding::add(const Framebuffer& screen, std::string& error)
{
    if (av_frame_make_writable(m_frame) < 0) {
        error = "out of memory for the encoder";
        return false;
    }
    switch (m_frame->format) {
    case AV_PIX_FMT_BGR0:
        enlarge<4>(screen, m_scale, m_frame->data[0], m_frame->linesize[0], [](Colour index, std::uint8_t* bytes) {
            const std::uint32_t colour = kPalette[index];
            bytes[0] = static_cast<std::uint8_t>(colour);
            bytes[1] = static_cast<std::uint8_t>(colour >> 8);
            bytes[2] = static_cast<std::uint8_t>(colour >> 16);
        });
        break;
    case AV_PIX_FMT_PAL8: {
        enlarge<1>(screen, m_scale, m_frame->data[0], m_frame->linesize[0],
                   [](Colour index, std::uint8_t* bytes) { bytes[0] = index; });
        // The palette as opaque 0xAARRGGBB, the unused entries opaque black: no
        // colour of the screen is ever taken for transparent.
        auto* palette = reinterpret_cast<std::uint32_t*>(m_frame->data[1]);
        std::fill(palette, palette + AVPALETTE_COUNT, 0xFF000000u);
        for (std::size_t index = 0; index < kPalette.size(); ++index)
            palette[index] = 0xFF000000u | kPalette[index];
        break;
    }
    default: {
        const int width = kScreenWidth * m_scale;
        enlarge<3>(screen, m_scale, m_rgb.data(), static_cast<std::ptrdiff_t>(width) * 3,
                   [](Colour index, std::uint8_t* bytes) {
                       const std::uint32_t colour = kPalette[index];
                       bytes[0] = static_cast<std::uint8_t>(colour >> 16);
                       bytes[1] = static_cast<std::uint8_t>(colour >> 8);
                       bytes[2] = static_cast<std::uint8_t>(colour);
                   });
        const std::uint8_t* source[] = {m_rgb.data()};
        const int stride[] = {width * 3};
        sws_scale(m_scaler, source, stride, 0, kScreenHeight * m_scale, m_frame->data, m_frame->linesize);
    }
    }
    m_frame->pts = m_frames++;
    const int sent = avcodec_send_frame(m_codec, m_frame);
    if (sent < 0) {
        error = "encoding failed: " + describe(sent);
        return false;
    }
    return drain(error);
}

bool FfmpegEncoding::finish(std::string& error)
{
    // A null frame starts the flush: the encoder takes no more frames, and drain then collects
    // those held back until AVERROR_EOF. They must reach the container before the trailer.
    const int flushed = avcodec_send_frame(m_codec, nullptr);
    if (flushed < 0) {
        error = "encoding failed: " + describe(flushed);
        return false;
    }
    if (!drain(error))
        return false;
    const int trailer = av_write_trailer(m_output);
    if (trailer < 0) {
        error = describe(trailer);
        return false;
    }
    // Bytes still buffered are written here, so a full disk may show only now. It also sets pb to
    // null, which keeps the destructor from closing it again.
    const int closed = avio_closep(&m_output->pb);
    if (closed < 0) {
        error = describe(closed);
        return false;
    }
    return true;
}

}  // namespace

}  // namespace vantoli::video

// The entry point the renderer looks up.
extern "C" __attribute__((visibility("default"))) vantoli::video::Encoding*
vantoli_video_start_encoding(const char* file_name, const vantoli::video::VideoSettings& settings, std::string& error)
{
    auto encoding = std::make_unique<vantoli::video::FfmpegEncoding>();
    if (!encoding->open(file_name, settings, error))
        return nullptr;
    return encoding.release();
}
