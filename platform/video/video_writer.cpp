#include "platform/video/video_writer.h"

#include "platform/headless/temporary_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace vantoli::video {

namespace {

// What each format is made of.
struct Recipe {
    const char* container;
    const char* encoder;
    const char* encoder_label;  // as a person looks for it in their FFmpeg
    AVPixelFormat pixels;
    // Encoder options, name and value.
    std::array<std::pair<const char*, const char*>, 5> options;
};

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
    case Format::Matroska: break;
    }
    // bgr0 is the byte order B, G, R, unused: the palette's colours as they are.
    return {"matroska", "ffv1", "FFV1", AV_PIX_FMT_BGR0, {{{"level", "3"}, {"slicecrc", "1"}, {}, {}, {}}}};
}

std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

std::optional<Format> format_for(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    if (extension == ".mp4")
        return Format::Mp4;
    if (extension == ".webm")
        return Format::WebM;
    if (extension == ".mkv")
        return Format::Matroska;
    return std::nullopt;
}

// The libraries' state for one video, released in one place.
struct VideoWriter::Encoder {
    explicit Encoder(const std::filesystem::path& path)
        : file(path)
    {
    }
    ~Encoder()
    {
        if (output != nullptr && output->pb != nullptr)
            avio_closep(&output->pb);
        avformat_free_context(output);
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Hands every packet the encoder has ready to the container.
    bool drain(std::string& error)
    {
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0) {
                error = "encoding failed: " + describe(received);
                return false;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(output, packet);
            if (written < 0) {
                error = describe(written);
                return false;
            }
        }
    }

    headless::TemporaryFile file;
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> rgb;  // one screen as R, G, B bytes, for the scaler
    std::int64_t frames = 0;
};

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

bool VideoWriter::open(const std::filesystem::path& path, double frames_per_second, std::string& error)
{
    m_encoder.reset();
    const std::optional<Format> format = format_for(path);
    if (!format) {
        error = "not a video name (.mp4, .webm or .mkv)";
        return false;
    }
    const Recipe recipe = recipe_for(*format);
    av_log_set_level(AV_LOG_QUIET);

    auto encoder = std::make_unique<Encoder>(path);
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.encoder);
    if (codec == nullptr) {
        error = std::string("this FFmpeg has no ") + recipe.encoder_label + " encoder";
        return false;
    }
    // A video is put in place by a rename, which a device or a pipe cannot
    // take, and its container is written out of order, which they cannot hold.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "it is a directory" : "not a regular file";
        return false;
    }
    if (!encoder->file.open(error))
        return false;
    // The file protocol named outright: a colon in the name is no protocol.
    const std::string url = "file:" + encoder->file.hand_over();

    if (avformat_alloc_output_context2(&encoder->output, nullptr, recipe.container, url.c_str()) < 0 ||
        (encoder->stream = avformat_new_stream(encoder->output, nullptr)) == nullptr ||
        (encoder->codec = avcodec_alloc_context3(codec)) == nullptr || (encoder->frame = av_frame_alloc()) == nullptr ||
        (encoder->packet = av_packet_alloc()) == nullptr) {
        error = "out of memory for the encoder";
        return false;
    }

    AVCodecContext* context = encoder->codec;
    const AVRational rate = av_d2q(frames_per_second, 100'000);
    context->width = kScreenWidth;
    context->height = kScreenHeight;
    context->pix_fmt = recipe.pixels;
    context->framerate = rate;
    context->time_base = av_inv_q(rate);
    context->sample_aspect_ratio = {1, 1};
    // A few threads: the encoder's own default uses one, or every core of a shared machine.
    context->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (*format == Format::Matroska) {
        context->color_range = AVCOL_RANGE_JPEG;
        context->colorspace = AVCOL_SPC_RGB;
    } else {
        // The sky's blue and the palette's other colours keep their values
        // within the codec's rounding only when the player converts back with
        // the matrix and range they were made with: the stream says which.
        context->color_range = AVCOL_RANGE_MPEG;
        context->colorspace = AVCOL_SPC_BT709;
        context->color_primaries = AVCOL_PRI_BT709;
        context->color_trc = AVCOL_TRC_BT709;
    }
    if ((encoder->output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : recipe.options)
        if (name != nullptr)
            av_dict_set(&options, name, value, 0);
    const int opened = avcodec_open2(context, codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = std::string("cannot start the ") + recipe.encoder_label + " encoder: " + describe(opened);
        return false;
    }
    if (avcodec_parameters_from_context(encoder->stream->codecpar, context) < 0) {
        error = "out of memory for the encoder";
        return false;
    }
    encoder->stream->time_base = context->time_base;
    encoder->stream->avg_frame_rate = rate;

    encoder->frame->format = context->pix_fmt;
    encoder->frame->width = kScreenWidth;
    encoder->frame->height = kScreenHeight;
    encoder->frame->color_range = context->color_range;
    encoder->frame->colorspace = context->colorspace;
    encoder->frame->color_primaries = context->color_primaries;
    encoder->frame->color_trc = context->color_trc;
    if (av_frame_get_buffer(encoder->frame, 0) < 0) {
        error = "out of memory for the encoder";
        return false;
    }
    if (recipe.pixels == AV_PIX_FMT_YUV420P) {
        encoder->scaler = sws_getContext(kScreenWidth, kScreenHeight, AV_PIX_FMT_RGB24, kScreenWidth, kScreenHeight,
                                         AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                         nullptr, nullptr, nullptr);
        if (encoder->scaler == nullptr) {
            error = "cannot convert the screen's colours for the encoder";
            return false;
        }
        // From full-range RGB to BT.709 limited range, as the stream is tagged.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(encoder->scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        encoder->rgb.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 3);
    }

    const int io = avio_open(&encoder->output->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (io < 0) {
        error = describe(io);
        return false;
    }
    AVDictionary* muxing = nullptr;
    if (*format == Format::Mp4)
        av_dict_set(&muxing, "movflags", "+faststart", 0);  // playable while it loads
    const int header = avformat_write_header(encoder->output, &muxing);
    av_dict_free(&muxing);
    if (header < 0) {
        error = describe(header);
        return false;
    }
    m_encoder = std::move(encoder);
    return true;
}

bool VideoWriter::add(const Framebuffer& screen, std::string& error)
{
    Encoder& encoder = *m_encoder;
    AVFrame* frame = encoder.frame;
    if (av_frame_make_writable(frame) < 0) {
        error = "out of memory for the encoder";
        m_encoder.reset();
        return false;
    }
    if (encoder.scaler == nullptr) {
        for (int y = 0; y < kScreenHeight; ++y) {
            std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::uint32_t colour = kPalette[screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)]];
                row[4 * x] = static_cast<std::uint8_t>(colour);
                row[4 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
                row[4 * x + 2] = static_cast<std::uint8_t>(colour >> 16);
                row[4 * x + 3] = 0;
            }
        }
    } else {
        for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
            const std::uint32_t colour = kPalette[screen.pixels[i]];
            encoder.rgb[3 * i] = static_cast<std::uint8_t>(colour >> 16);
            encoder.rgb[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
            encoder.rgb[3 * i + 2] = static_cast<std::uint8_t>(colour);
        }
        const std::uint8_t* source[] = {encoder.rgb.data()};
        const int stride[] = {kScreenWidth * 3};
        sws_scale(encoder.scaler, source, stride, 0, kScreenHeight, frame->data, frame->linesize);
    }
    frame->pts = encoder.frames++;
    const int sent = avcodec_send_frame(encoder.codec, frame);
    if (sent < 0) {
        error = "encoding failed: " + describe(sent);
        m_encoder.reset();
        return false;
    }
    if (!encoder.drain(error)) {
        m_encoder.reset();
        return false;
    }
    return true;
}

bool VideoWriter::finish(std::string& error)
{
    std::unique_ptr<Encoder> encoder = std::move(m_encoder);
    const int flushed = avcodec_send_frame(encoder->codec, nullptr);
    if (flushed < 0) {
        error = "encoding failed: " + describe(flushed);
        return false;
    }
    if (!encoder->drain(error))
        return false;
    const int trailer = av_write_trailer(encoder->output);
    if (trailer < 0) {
        error = describe(trailer);
        return false;
    }
    const int closed = avio_closep(&encoder->output->pb);
    if (closed < 0) {
        error = describe(closed);
        return false;
    }
    return encoder->file.keep(error);
}

}  // namespace vantoli::video
