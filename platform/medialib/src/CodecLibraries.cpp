// FFmpeg's demuxers, decoders and resampler, opened the first time a sound
// or video file is read. Linked, they bring a hundred libraries of their own
// (every codec and protocol FFmpeg was built with), which each process
// would map, relocate and finish at exit even when it only shows photos:
// the largest part of such a process's start. Pictures are scaled with
// swscale, linked as usual.
//
// The calls the clips make are defined here under FFmpeg's own names, hidden
// inside this library; each finds the real one on its first use. When the
// library cannot be loaded a call fails as FFmpeg's would fail on a file it
// cannot read.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/macros.h>
#include <libswresample/swresample.h>
}

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <type_traits>

#include "qvlog.h"

namespace {

enum Library { kFormat, kCodec, kResample, kLibraries };

std::atomic<void*> g_handles[kLibraries];

void* Open(Library library) {
  static const char* const kNames[kLibraries] = {
      "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
      "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
      "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)};
  static std::once_flag opened[kLibraries];
  std::call_once(opened[library], [library] {
    void* handle = dlopen(kNames[library], RTLD_NOW | RTLD_LOCAL);
    if (!handle) OrvoPrintfTextA("Cannot load %s: %s", kNames[library], dlerror());
    g_handles[library] = handle;
  });
  return g_handles[library];
}

// Calls the real function of the same type as Ours in library, found once.
template <auto Ours, typename... Args>
auto Forward(Library library, const char* name, Args... args) {
  using Fn = decltype(Ours);
  using Result = std::invoke_result_t<Fn, Args...>;
  // The calls without a result free or close what the library made: before
  // it is loaded there is nothing of it to let go (a reader never opened).
  if constexpr (std::is_void_v<Result>)
    if (!g_handles[library].load()) return;
  static const Fn real = [&]() -> Fn {
    void* handle = Open(library);
    return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
  }();
  if (real) return real(args...);
  if constexpr (std::is_same_v<Result, int>) return AVERROR(ENOSYS);
  else if constexpr (std::is_same_v<Result, AVRational>) return AVRational{0, 1};
  else if constexpr (!std::is_void_v<Result>) return Result{};
}

#define QV_FORWARD(library, name, ...) Forward<&name>(library, #name, __VA_ARGS__)

}  // namespace

// ---- libavformat ----

int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options) {
  return QV_FORWARD(kFormat, avformat_open_input, ps, url, fmt, options);
}
int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
  return QV_FORWARD(kFormat, avformat_find_stream_info, ic, options);
}
void avformat_close_input(AVFormatContext** s) { QV_FORWARD(kFormat, avformat_close_input, s); }
int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted, int related,
                        const AVCodec** decoder, int flags) {
  return QV_FORWARD(kFormat, av_find_best_stream, ic, type, wanted, related, decoder, flags);
}
AVRational av_guess_sample_aspect_ratio(AVFormatContext* format, AVStream* stream, AVFrame* frame) {
  return QV_FORWARD(kFormat, av_guess_sample_aspect_ratio, format, stream, frame);
}
int av_read_frame(AVFormatContext* s, AVPacket* pkt) { return QV_FORWARD(kFormat, av_read_frame, s, pkt); }
int av_seek_frame(AVFormatContext* s, int stream, int64_t timestamp, int flags) {
  return QV_FORWARD(kFormat, av_seek_frame, s, stream, timestamp, flags);
}
int avformat_seek_file(AVFormatContext* s, int stream, int64_t min, int64_t ts, int64_t max, int flags) {
  return QV_FORWARD(kFormat, avformat_seek_file, s, stream, min, ts, max, flags);
}

// ---- libavcodec ----

AVPacket* av_packet_alloc() { return Forward<&av_packet_alloc>(kCodec, "av_packet_alloc"); }
void av_packet_free(AVPacket** pkt) { QV_FORWARD(kCodec, av_packet_free, pkt); }
void av_packet_unref(AVPacket* pkt) { QV_FORWARD(kCodec, av_packet_unref, pkt); }
const AVCodec* avcodec_find_decoder(enum AVCodecID id) { return QV_FORWARD(kCodec, avcodec_find_decoder, id); }
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
  return QV_FORWARD(kCodec, avcodec_alloc_context3, codec);
}
void avcodec_free_context(AVCodecContext** avctx) { QV_FORWARD(kCodec, avcodec_free_context, avctx); }
int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par) {
  return QV_FORWARD(kCodec, avcodec_parameters_to_context, codec, par);
}
int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
  return QV_FORWARD(kCodec, avcodec_open2, avctx, codec, options);
}
void avcodec_flush_buffers(AVCodecContext* avctx) { QV_FORWARD(kCodec, avcodec_flush_buffers, avctx); }
int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt) {
  return QV_FORWARD(kCodec, avcodec_send_packet, avctx, avpkt);
}
int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame) {
  return QV_FORWARD(kCodec, avcodec_receive_frame, avctx, frame);
}

// ---- libswresample ----

int swr_alloc_set_opts2(SwrContext** ps, AVChannelLayout* outLayout, enum AVSampleFormat outFormat,
                        int outRate, AVChannelLayout* inLayout, enum AVSampleFormat inFormat, int inRate,
                        int logOffset, void* logContext) {
  return QV_FORWARD(kResample, swr_alloc_set_opts2, ps, outLayout, outFormat, outRate, inLayout, inFormat, inRate,
                    logOffset, logContext);
}
int swr_init(SwrContext* s) { return QV_FORWARD(kResample, swr_init, s); }
void swr_free(SwrContext** s) { QV_FORWARD(kResample, swr_free, s); }
int swr_get_out_samples(SwrContext* s, int inSamples) { return QV_FORWARD(kResample, swr_get_out_samples, s, inSamples); }
int swr_convert(SwrContext* s, uint8_t** out, int outCount, const uint8_t** in, int inCount) {
  return QV_FORWARD(kResample, swr_convert, s, out, outCount, in, inCount);
}
