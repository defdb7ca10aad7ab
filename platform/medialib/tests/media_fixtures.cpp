/*
 * Makes the media files that tests read, and pulls single frames out of videos for comparison. The
 * writers follow FFmpeg's fixed order: create the streams, open the encoders, write the header,
 * send frames, flush the encoders, write the trailer. Drain carries the frames from an encoder
 * into the file, and Check turns a failed step into an exception. Pictures and sound are computed
 * from their position, so the same arguments give the same input to the encoders.
 */
#include "media_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "run_program.h"

namespace fixtures {

// Runs the ffmpeg program and reads one picture from its standard output. If the program fails or
// its output is malformed or short, the result is an empty frame.
PulledFrame PullFrame(const std::filesystem::path& video, double seconds) {
  std::string ppm;
  if (RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-ss", std::to_string(seconds), "-i", video.string(),
                  "-frames:v", "1", "-c:v", "ppm", "-f", "image2pipe", "-"},
                 &ppm) != 0)
    return {};
  // "P6\n<width> <height>\n255\n", then the pixels.
  PulledFrame f;
  int maxValue = 0, used = 0;
  // The %n is not counted in the result, so 3 means all numbers were read. The format stops right
  // after 255, because a trailing space in it could swallow pixel bytes that look like whitespace.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &f.width, &f.height, &maxValue, &used) != 3 || maxValue != 255)
    return {};
  // The extra 1 skips the newline after 255. For 64 by 48 the header text is 12 characters, so
  // pixels start at 13 and take 9216 bytes.
  const size_t bytes = size_t(f.width) * f.height * 3, at = size_t(used) + 1;
  if (f.width <= 0 || f.height <= 0 || ppm.size() < at + bytes) return {};
  f.rgb.assign(ppm.begin() + at, ppm.begin() + at + bytes);
  return f;
}

// Counts a pixel once however many of its channels differ by more than the tolerance; a difference
// equal to it still passes. Frames of different sizes give -1, and two empty frames give 0.
int DifferingPixels(const PulledFrame& a, const PulledFrame& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return -1;
  int n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    bool differs = false;
    for (size_t c = 0; c < 3; ++c) differs = differs || std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > tolerance;
    n += differs;
  }
  return n;
}

namespace {
// FFmpeg reports errors as negative numbers; zero and above count as success.
void Check(int r, const char* what) {
  if (r < 0) throw std::runtime_error(what);
}

// Owns the codec context but not the stream, which belongs to the format context. An encoder that
// was never set up is fine to destroy, since freeing a null context does nothing.
struct Encoder {
  AVCodecContext* ctx = nullptr;
  AVStream* st = nullptr;
  ~Encoder() { avcodec_free_context(&ctx); }
};

// Sends one frame and writes the packets that are ready, which may be none while the encoder is
// still buffering. A null frame tells the encoder to give up what it holds, after which it takes
// no more frames.
void Drain(AVFormatContext* fmt, Encoder& e, AVFrame* frame) {
  Check(avcodec_send_frame(e.ctx, frame), "send");
  AVPacket* pkt = av_packet_alloc();
  while (avcodec_receive_packet(e.ctx, pkt) >= 0) {
    // The muxer may choose another time base for the stream when it writes the header, so the
    // stream's current one is read for each packet.
    av_packet_rescale_ts(pkt, e.ctx->time_base, e.st->time_base);
    pkt->stream_index = e.st->index;
    // The write takes over the packet's data and leaves it blank, so the same packet can be used
    // again.
    Check(av_interleaved_write_frame(fmt, pkt), "write");
  }
  av_packet_free(&pkt);
}
}  // namespace

// Writes H.264 with AAC into MP4, or MPEG-4 with 16-bit PCM into Matroska.
void WriteVideo(const std::filesystem::path& path, const VideoSpec& spec) {
  AVFormatContext* fmt = nullptr;
  Check(avformat_alloc_output_context2(&fmt, nullptr, spec.h264 ? "mp4" : "matroska", path.c_str()), "output");
  Encoder v, a;
  const AVCodec* vc = spec.h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!vc) throw std::runtime_error("video encoder");
  v.st = avformat_new_stream(fmt, nullptr);
  v.ctx = avcodec_alloc_context3(vc);
  v.ctx->width = spec.width;
  v.ctx->height = spec.height;
  v.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one picture, so the picture number serves as its timestamp.
  v.ctx->time_base = {1, spec.fps};
  v.ctx->framerate = {spec.fps, 1};
  // At most one second between key frames.
  v.ctx->gop_size = spec.fps;
  // Widened first so the product cannot overflow an int. At 320 by 240 and 25 pictures a second it
  // gives 480000.
  v.ctx->bit_rate = int64_t(spec.width) * spec.height * spec.fps / 4;
  if (spec.h264) av_opt_set(v.ctx->priv_data, "preset", "ultrafast", 0);
  // Such containers keep the codec's setup data in the file header, so the flag must be set before
  // the encoder is opened.
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) v.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(v.ctx, vc, nullptr), "open video");
  avcodec_parameters_from_context(v.st->codecpar, v.ctx);
  v.st->time_base = v.ctx->time_base;

  const int rate = 44100;
  if (spec.audio) {
    const AVCodec* ac = avcodec_find_encoder(spec.h264 ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
    a.st = avformat_new_stream(fmt, nullptr);
    a.ctx = avcodec_alloc_context3(ac);
    a.ctx->sample_fmt = spec.h264 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    a.ctx->sample_rate = rate;
    av_channel_layout_default(&a.ctx->ch_layout, 2);
    a.ctx->time_base = {1, rate};
    a.ctx->bit_rate = 128000;
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) a.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(a.ctx, ac, nullptr), "open audio");
    avcodec_parameters_from_context(a.st->codecpar, a.ctx);
    a.st->time_base = a.ctx->time_base;
  }
  Check(avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE), "avio");
  Check(avformat_write_header(fmt, nullptr), "header");

  const int frames = int(std::lround(spec.seconds * spec.fps));
  AVFrame* pic = av_frame_alloc();
  pic->format = AV_PIX_FMT_YUV420P;
  pic->width = spec.width;
  pic->height = spec.height;
  Check(av_frame_get_buffer(pic, 0), "picture");
  const int totalSamples = int(std::lround(spec.seconds * rate));
  int sampleAt = 0;
  for (int n = 0; n < frames; ++n) {
    // The encoder may still hold the last picture; this makes a private copy if so, instead of
    // drawing over it.
    Check(av_frame_make_writable(pic), "writable");
    // Brightness climbs from 16 to 216: picture 5 of 11 gets 116. The lower limit of 1 avoids
    // dividing by zero for a single picture.
    const int grey = 16 + (n * 200) / std::max(frames - 1, 1);
    uint32_t seed = 12345u + uint32_t(n);
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x) {
        // Bright bars 8 pixels wide, one every 64, move 4 pixels left with each picture.
        int v = ((x + 4 * n) % 64) < 8 ? 235 : grey;
        if (spec.texture) {
          seed = seed * 1664525u + 1013904223u;
          // Adds noise from -24 to 23 and a moving wave of up to 20 either way, then keeps the
          // result within 16 to 235. The noise restarts from the picture number, so it is
          // repeatable.
          v = std::clamp(v + int((seed >> 24) % 48) - 24 + int(20 * std::sin((x + y + 3 * n) * 0.07)), 16, 235);
        }
        pic->data[0][y * pic->linesize[0] + x] = uint8_t(v);
      }
    for (int y = 0; y < spec.height / 2; ++y)
      for (int x = 0; x < spec.width / 2; ++x) {
        // 128 is neutral in both colour planes, which leaves the picture grey.
        pic->data[1][y * pic->linesize[1] + x] = 128;
        pic->data[2][y * pic->linesize[2] + x] = 128;
      }
    pic->pts = n;
    Drain(fmt, v, pic);
    // Sound up to the end of this picture, in the encoder's frame size.
    const int until = std::min(totalSamples, int(int64_t(n + 1) * rate / spec.fps));
    while (spec.audio && sampleAt < until) {
      // AAC needs full frames until the last one, so sound may run a little past the picture. PCM
      // has no frame size: at 25 pictures a second, the first 1764 samples go out as 1024 and 740.
      const int chunk = a.ctx->frame_size > 0 ? std::min(a.ctx->frame_size, totalSamples - sampleAt)
                                              : std::min(1024, until - sampleAt);
      AVFrame* s = av_frame_alloc();
      s->format = a.ctx->sample_fmt;
      s->sample_rate = rate;
      av_channel_layout_copy(&s->ch_layout, &a.ctx->ch_layout);
      s->nb_samples = chunk;
      Check(av_frame_get_buffer(s, 0), "samples");
      for (int i = 0; i < chunk; ++i) {
        // The phase comes from the position in the whole track, so the tone runs on smoothly from
        // one chunk to the next.
        const double v8000 = 8000.0 * std::sin(2 * M_PI * 440.0 * (sampleAt + i) / rate);
        if (spec.h264) {
          // AAC takes one plane per channel with floats between -1 and 1; PCM takes left and right
          // interleaved in a single plane.
          reinterpret_cast<float*>(s->data[0])[i] = float(v8000 / 32768.0);
          reinterpret_cast<float*>(s->data[1])[i] = float(v8000 / 32768.0);
        } else {
          reinterpret_cast<int16_t*>(s->data[0])[2 * i] = int16_t(v8000);
          reinterpret_cast<int16_t*>(s->data[0])[2 * i + 1] = int16_t(v8000);
        }
      }
      s->pts = sampleAt;
      sampleAt += chunk;
      Drain(fmt, a, s);
      av_frame_free(&s);
    }
  }
  av_frame_free(&pic);
  // Both encoders must be emptied before the trailer is written, or their last packets would be
  // missing.
  Drain(fmt, v, nullptr);
  if (spec.audio) Drain(fmt, a, nullptr);
  Check(av_write_trailer(fmt), "trailer");
  avio_closep(&fmt->pb);
  // Frees the streams too. The encoders are destroyed after this and touch just their own
  // contexts.
  avformat_free_context(fmt);
}

// Each byte fills one whole picture, with 3 bits of red, 3 of green and 2 of blue from the top.
void WriteAnimatedGif(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb332,
                      int delayMs) {
  AVFormatContext* fmt = nullptr;
  Check(avformat_alloc_output_context2(&fmt, nullptr, "gif", path.c_str()), "gif output");
  Encoder e;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
  e.st = avformat_new_stream(fmt, nullptr);
  e.ctx = avcodec_alloc_context3(codec);
  e.ctx->width = width;
  e.ctx->height = height;
  e.ctx->pix_fmt = AV_PIX_FMT_RGB8;
  // One tick lasts one delay: with 500 ms, pictures 0, 1 and 2 start at 0, 0.5 and 1 second.
  e.ctx->time_base = {delayMs, 1000};
  Check(avcodec_open2(e.ctx, codec, nullptr), "gif encoder");
  avcodec_parameters_from_context(e.st->codecpar, e.ctx);
  e.st->time_base = e.ctx->time_base;
  Check(avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE), "avio");
  Check(avformat_write_header(fmt, nullptr), "header");
  AVFrame* pic = av_frame_alloc();
  pic->format = AV_PIX_FMT_RGB8;
  pic->width = width;
  pic->height = height;
  Check(av_frame_get_buffer(pic, 0), "picture");
  for (size_t n = 0; n < rgb332.size(); ++n) {
    Check(av_frame_make_writable(pic), "writable");
    // Filled row by row, because a row in memory can be longer than the picture is wide.
    for (int y = 0; y < height; ++y) std::memset(pic->data[0] + y * pic->linesize[0], rgb332[n], size_t(width));
    pic->pts = int64_t(n);
    Drain(fmt, e, pic);
  }
  av_frame_free(&pic);
  Drain(fmt, e, nullptr);
  Check(av_write_trailer(fmt), "trailer");
  avio_closep(&fmt->pb);
  avformat_free_context(fmt);
}

}  // namespace fixtures
