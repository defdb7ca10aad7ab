/*
 * Encodes pictures and 16-bit sound with FFmpeg and muxes them into one file. Open builds both
 * encoders, the converters and the file, and writes the header. After that, Convert or Repeat
 * fills an EncoderPicture, WriteVideo sends it to the encoder, and WriteAudio gathers sound into
 * whole encoder frames; Finish drains both encoders and completes the file. Converting and
 * encoding may run on different threads because they use separate parts of the shared State, but a
 * picture must be filled before it is written, and Finish must come after the last write.
 */
#include "MediaWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace outputengine {
namespace {

std::string AvError(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

// sws_getContext's conversion, run by swscale's own threads: each makes
// whole rows of the picture from the whole frame with the same filters, so
// the picture is the one a single thread makes, in a fraction of the time.
SwsContext* ThreadedScaler(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH, AVPixelFormat dstFormat,
                           int flags) {
  SwsContext* c = sws_alloc_context();
  if (!c) return nullptr;
  const std::pair<const char*, int64_t> options[] = {
      {"srcw", srcW}, {"srch", srcH}, {"src_format", srcFormat}, {"dstw", dstW},
      {"dsth", dstH}, {"dst_format", dstFormat}, {"sws_flags", flags}, {"threads", 0}};
  // Options count only if set before sws_init_context. A "threads" value of 0 lets swscale choose
  // how many to use.
  for (const auto& [name, value] : options)
    if (av_opt_set_int(c, name, value, 0) < 0) return sws_freeContext(c), nullptr;
  if (sws_init_context(c, nullptr, nullptr) < 0) return sws_freeContext(c), nullptr;
  return c;
}

// The free callback for wrapped pixels: it does nothing because they belong to the caller.
void KeepBuffer(void*, uint8_t*) {}

}  // namespace

// Owns every FFmpeg object of one output. The destructor copes with a half-built state, so any
// early return from Open cleans up after itself.
struct MediaWriter::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* sound = nullptr;
  AVFrame* input = nullptr;  // a rendered frame as the scaler's input
  AVPacket* packet = nullptr;
  int sourceWidth = 0, sourceHeight = 0;
  // The encoder's picture, kept apart from its context: pictures are
  // converted on another thread while it encodes.
  AVPixelFormat pictureFormat = AV_PIX_FMT_NONE;
  // filledHeight is the number of rows scaled from the source; Convert paints those from there
  // down to pictureHeight black.
  int pictureWidth = 0, pictureHeight = 0, filledHeight = 0;
  int channels = 0;
  int audioFrameSize = 0;  // samples per encoded audio frame
  bool smallLastFrame = false;
  std::vector<int16_t> pending;  // sound not yet a whole encoder frame
  // Counted in frames and in samples per channel, which are the units of the two encoders' time
  // bases.
  int64_t videoPts = 0, audioPts = 0;
  bool headerWritten = false;

  ~State() {
    // The file is closed first because its handle is a field of the format context freed next.
    // After Finish the handle is already null.
    if (format && format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
    avformat_free_context(format);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_frame_free(&sound);
    av_frame_free(&input);
    av_packet_free(&packet);
  }

  // Sends a frame (null drains) and writes every packet that comes out.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    int r = avcodec_send_frame(codec, frame);
    // Draining an encoder that was already drained gives AVERROR_EOF, which is no failure.
    if (r < 0 && !(frame == nullptr && r == AVERROR_EOF)) {
      error = AvError("encoding", r);
      return false;
    }
    for (;;) {
      r = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants more input, EOF that it is drained. Reading until one of
      // them comes leaves room for the next frame.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        error = AvError("encoding", r);
        return false;
      }
      // The muxer may choose its own time base when the header is written. Frame 3 at 1/25 becomes
      // 3 x 12800 / 25 = 1536 in a stream of 1/12800.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the same one can be received
      // into again.
      r = av_interleaved_write_frame(format, packet);
      if (r < 0) {
        error = AvError("writing", r);
        return false;
      }
    }
  }

  bool EncodeSound(const int16_t* samples, int count, std::string& error) {
    // The encoder may still hold the buffer of the previous sound frame; writing into it would
    // change sound already handed over.
    if (av_frame_make_writable(sound) < 0) return error = "out of memory", false;
    // Must not exceed audioFrameSize, for which the buffer was allocated; the last frame may be
    // shorter.
    sound->nb_samples = count;
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples)};
    // Input and output rates are equal, so this changes the sample format and layout and count
    // samples give count samples.
    if (swr_convert(resampler, sound->data, count, in, count) < 0) return error = "converting sound", false;
    sound->pts = audioPts;
    audioPts += count;
    return Encode(audio, audioStream, sound, error);
  }
};

MediaWriter::MediaWriter() = default;
MediaWriter::~MediaWriter() { Close(); }

// Dropping the state without Finish closes the file with no trailer and discards sound still
// pending.
void MediaWriter::Close() { s_.reset(); }

bool MediaWriter::Open(const std::string& path, const WriterSettings& ws, std::string& error) {
  Close();
  // Built apart from s_ and moved there at the very end, so a failed Open leaves the writer
  // closed.
  auto s = std::make_unique<State>();
  const AVOutputFormat* muxer = av_guess_format(ws.muxer.c_str(), nullptr, nullptr);
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(ws.videoEncoder.c_str());
  const AVCodec* audioCodec = avcodec_find_encoder_by_name(ws.audioEncoder.c_str());
  if (!muxer || !videoCodec || !audioCodec) return error = "this FFmpeg cannot write the format", false;
  int r = avformat_alloc_output_context2(&s->format, muxer, nullptr, nullptr);
  if (r < 0) return error = AvError("output", r), false;
  s->packet = av_packet_alloc();
  s->sound = av_frame_alloc();
  s->input = av_frame_alloc();
  if (!s->packet || !s->sound || !s->input) return error = "out of memory", false;
  // Such containers keep the codec headers in the file header, not in the stream. The encoders
  // must be told before they are opened.
  const bool globalHeader = muxer->flags & AVFMT_GLOBALHEADER;

  // Video.
  AVCodecContext* v = s->video = avcodec_alloc_context3(videoCodec);
  if (!v) return error = "out of memory", false;
  v->width = ws.width;
  v->height = ws.height;
  // One tick is one frame, the inverse of the frame rate, so WriteVideo can number frames 0, 1, 2.
  v->time_base = AVRational{ws.rateDen, ws.rateNum};
  v->framerate = AVRational{ws.rateNum, ws.rateDen};
  v->bit_rate = ws.videoBitrate;
  v->pix_fmt = AV_PIX_FMT_YUV420P;
  if (videoCodec->pix_fmts) {
    // 4:2:0 is used when the encoder lists it, otherwise the first format it lists.
    bool has420 = false;
    for (const AVPixelFormat* f = videoCodec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) has420 |= *f == AV_PIX_FMT_YUV420P;
    if (!has420) v->pix_fmt = videoCodec->pix_fmts[0];
  }
  if (ws.sarNum > 0 && ws.sarDen > 0) v->sample_aspect_ratio = AVRational{ws.sarNum, ws.sarDen};
  else v->sample_aspect_ratio = AVRational{1, 1};
  if (ws.gopSize > 0) v->gop_size = ws.gopSize;
  // Zero is a real choice here (no B-frames), so a negative value is what leaves the encoder's
  // default; the settings around it use zero for that.
  if (ws.maxBFrames >= 0) v->max_b_frames = ws.maxBFrames;
  if (ws.maxRate > 0) v->rc_max_rate = ws.maxRate;
  if (ws.bufferSize > 0) v->rc_buffer_size = ws.bufferSize;
  // Zero lets the codec choose its number of threads.
  v->thread_count = 0;
  if (globalHeader) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* videoOptions = nullptr;
  for (const auto& [k, val] : ws.videoOptions) av_dict_set(&videoOptions, k.c_str(), val.c_str(), 0);
  // Options the encoder does not know stay in the dictionary and are freed with it, without an
  // error.
  r = avcodec_open2(v, videoCodec, &videoOptions);
  av_dict_free(&videoOptions);
  if (r < 0) return error = AvError("opening the video encoder", r), false;
  s->videoStream = avformat_new_stream(s->format, nullptr);
  if (!s->videoStream) return error = "out of memory", false;
  s->videoStream->time_base = v->time_base;
  s->videoStream->avg_frame_rate = v->framerate;
  s->videoStream->sample_aspect_ratio = v->sample_aspect_ratio;
  avcodec_parameters_from_context(s->videoStream->codecpar, v);
  if (ws.copyCpbSideData) {
    for (int i = 0; i < v->nb_coded_side_data; ++i) {
      const AVPacketSideData& sd = v->coded_side_data[i];
      // Only the rate control buffer's properties are carried over; if the copy cannot be
      // allocated, the file is written without them.
      if (sd.type != AV_PKT_DATA_CPB_PROPERTIES) continue;
      uint8_t* copy = av_stream_new_side_data(s->videoStream, sd.type, sd.size);
      if (copy) std::memcpy(copy, sd.data, sd.size);
    }
  }
  // Without a source size the frames are taken to have the output's size.
  s->sourceWidth = ws.sourceWidth > 0 ? ws.sourceWidth : ws.width;
  s->sourceHeight = ws.sourceHeight > 0 ? ws.sourceHeight : ws.height;
  s->pictureFormat = v->pix_fmt;
  s->pictureWidth = v->width;
  s->pictureHeight = v->height;
  // With a height of 1088 and a picture height of 1080, the source is scaled into rows 0 to 1079
  // and rows 1080 to 1087 become black. Zero or a height that is not smaller fills the whole
  // frame.
  s->filledHeight = ws.pictureHeight > 0 && ws.pictureHeight < v->height ? ws.pictureHeight : v->height;
  s->scaler = ThreadedScaler(s->sourceWidth, s->sourceHeight, AV_PIX_FMT_BGRA, v->width, s->filledHeight, v->pix_fmt,
                             SWS_BICUBIC);
  if (!s->scaler) return error = "no picture conversion for this size", false;

  // Sound.
  AVCodecContext* a = s->audio = avcodec_alloc_context3(audioCodec);
  if (!a) return error = "out of memory", false;
  a->sample_rate = ws.sampleRate;
  av_channel_layout_default(&a->ch_layout, ws.channels);
  a->sample_fmt = audioCodec->sample_fmts ? audioCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  a->bit_rate = ws.audioBitrate;
  a->time_base = AVRational{1, ws.sampleRate};
  if (globalHeader) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  r = avcodec_open2(a, audioCodec, nullptr);
  if (r < 0) return error = AvError("opening the sound encoder", r), false;
  s->audioStream = avformat_new_stream(s->format, nullptr);
  if (!s->audioStream) return error = "out of memory", false;
  s->audioStream->time_base = a->time_base;
  avcodec_parameters_from_context(s->audioStream->codecpar, a);
  s->channels = ws.channels;
  const bool variable = audioCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
  // Encoders without a fixed frame size, such as PCM, get 1024 samples at a time.
  s->audioFrameSize = a->frame_size > 0 && !variable ? a->frame_size : 1024;
  // Tells Finish whether the last sound frame may be short or has to be padded.
  s->smallLastFrame = variable || (audioCodec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  AVChannelLayout inLayout{};
  av_channel_layout_default(&inLayout, ws.channels);
  r = swr_alloc_set_opts2(&s->resampler, &a->ch_layout, a->sample_fmt, a->sample_rate, &inLayout, AV_SAMPLE_FMT_S16,
                          ws.sampleRate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (r < 0 || swr_init(s->resampler) < 0) return error = "no sound conversion", false;
  s->sound->format = a->sample_fmt;
  s->sound->sample_rate = a->sample_rate;
  av_channel_layout_copy(&s->sound->ch_layout, &a->ch_layout);
  // Sets the size of the buffer allocated next, a whole encoder frame.
  s->sound->nb_samples = s->audioFrameSize;
  if (av_frame_get_buffer(s->sound, 0) < 0) return error = "out of memory", false;

  // The file: always a plain file, whatever the path looks like.
  if (!(muxer->flags & AVFMT_NOFILE)) {
    // Without the prefix, a name with a colon near its start could be read as a protocol.
    r = avio_open(&s->format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
    if (r < 0) return error = AvError("creating the file", r), false;
  }
  AVDictionary* muxerOptions = nullptr;
  for (const auto& [k, val] : ws.muxerOptions) av_dict_set(&muxerOptions, k.c_str(), val.c_str(), 0);
  // Needs both streams in place. It may also change their time bases, which is why packets are
  // rescaled as they are written.
  r = avformat_write_header(s->format, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (r < 0) return error = AvError("writing the header", r), false;
  s->headerWritten = true;
  // From here on a non-null s_ means an open file with its header written, which the other methods
  // test for.
  s_ = std::move(s);
  return true;
}

EncoderPicture::~EncoderPicture() { av_frame_free(&frame_); }

// Returns the picture's frame, allocated on first use and kept for later ones, ready to be
// overwritten. It reads just those State fields that stay fixed after Open, so it can run while
// another thread encodes.
AVFrame* MediaWriter::Writable(EncoderPicture& picture, std::string& error) {
  if (!s_) return error = "not open", nullptr;
  // A reference, so that freeing or allocating below changes the picture's own pointer.
  AVFrame*& p = picture.frame_;
  const State& s = *s_;
  // A picture last used with a writer of another size or format is dropped and allocated anew.
  if (p && (p->format != s.pictureFormat || p->width != s.pictureWidth || p->height != s.pictureHeight))
    av_frame_free(&p);
  if (!p) {
    p = av_frame_alloc();
    if (!p) return error = "out of memory", nullptr;
    p->format = s.pictureFormat;
    p->width = s.pictureWidth;
    p->height = s.pictureHeight;
    if (av_frame_get_buffer(p, 0) < 0) return av_frame_free(&p), error = "out of memory", nullptr;
  }
  // The encoder may still hold the last one written from it (frames kept
  // for reordering): then this one goes to a fresh buffer.
  if (av_frame_make_writable(p) < 0) return error = "out of memory", nullptr;
  return p;
}

bool MediaWriter::Repeat(const EncoderPicture& from, EncoderPicture& picture, std::string& error) {
  if (!from.frame_) return error = "no picture", false;
  AVFrame* p = Writable(picture, error);
  if (!p) return false;
  // Copies the pixels into the picture's own buffer, so either picture can be refilled later
  // without touching the other. The timestamp is not copied; WriteVideo sets it.
  if (av_frame_copy(p, from.frame_) < 0) return error = "no picture", false;
  return true;
}

// Uses the one scaler and the one input frame of the State, so two conversions must not run at
// once.
bool MediaWriter::Convert(const uint8_t* pixels, int pitch, EncoderPicture& picture, std::string& error) {
  AVFrame* p = Writable(picture, error);
  if (!p) return false;
  const State& s = *s_;
  // The frame as swscale's input without a copy: a buffer it does not own.
  AVFrame* in = s.input;
  in->format = AV_PIX_FMT_BGRA;
  in->width = s.sourceWidth;
  in->height = s.sourceHeight;
  // The pixels must cover pitch x sourceHeight bytes and stay unchanged until this call returns.
  // swscale takes a reference to its input, and a frame without a counted buffer would be copied
  // for that.
  in->buf[0] = av_buffer_create(const_cast<uint8_t*>(pixels), size_t(pitch) * s.sourceHeight, KeepBuffer, nullptr, 0);
  if (!in->buf[0]) return error = "out of memory", false;
  in->data[0] = in->buf[0]->data;
  in->linesize[0] = pitch;
  // The order is fixed: start the frame, hand over all source rows, then ask for the finished
  // rows. A failed step skips those after it.
  int r = sws_frame_start(s.scaler, p, in);
  if (r >= 0) r = sws_send_slice(s.scaler, 0, s.sourceHeight);
  if (r >= 0) r = sws_receive_slice(s.scaler, 0, s.filledHeight);
  // Runs after a failure too, since it drops the scaler's references to both frames.
  sws_frame_end(s.scaler);
  // Lets go of the caller's pixels and blanks the input frame for the next call.
  av_frame_unref(in);
  if (r < 0) return error = AvError("converting the picture", r), false;
  if (s.filledHeight < p->height) {
    // Black below the picture (4:2:0: luma 16, chroma 128).
    const int y0 = s.filledHeight;
    for (int y = y0; y < p->height; ++y) std::memset(p->data[0] + y * p->linesize[0], 16, p->width);
    // Chroma has half the rows and half the width: for 1080 of 1088 rows, chroma rows 540 to 543
    // are filled.
    for (int y = y0 / 2; y < p->height / 2; ++y) {
      std::memset(p->data[1] + y * p->linesize[1], 128, p->width / 2);
      std::memset(p->data[2] + y * p->linesize[2], 128, p->width / 2);
    }
  }
  return true;
}

bool MediaWriter::WriteVideo(EncoderPicture& picture, std::string& error) {
  if (!s_) return error = "not open", false;
  if (!picture.frame_) return error = "no picture", false;
  // The timestamp comes from the order of the calls alone, so pictures must be written in display
  // order and a repeated one needs a call of its own.
  picture.frame_->pts = s_->videoPts++;
  return s_->Encode(s_->video, s_->videoStream, picture.frame_, error);
}

// Here count is in samples per channel, while pending holds interleaved values. With stereo and
// frames of 1024, a whole frame is 2048 values; 1500 waiting samples (3000 values) give one frame
// and leave 476 samples (952 values) for the next call.
bool MediaWriter::WriteAudio(const int16_t* samples, int count, std::string& error) {
  if (!s_) return error = "not open", false;
  s_->pending.insert(s_->pending.end(), samples, samples + size_t(count) * s_->channels);
  const size_t whole = size_t(s_->audioFrameSize) * s_->channels;
  size_t used = 0;
  while (s_->pending.size() - used >= whole) {
    if (!s_->EncodeSound(s_->pending.data() + used, s_->audioFrameSize, error)) return false;
    used += whole;
  }
  // Removed once after the loop, so the remainder is moved a single time however many frames were
  // encoded.
  s_->pending.erase(s_->pending.begin(), s_->pending.begin() + used);
  return true;
}

// Writes out what is still held back, in the order it depends on: leftover sound, delayed packets
// of both encoders, then the trailer. On failure the state stays until Close or the next Open.
bool MediaWriter::Finish(std::string& error) {
  if (!s_) return error = "not open", false;
  if (!s_->pending.empty()) {
    int count = static_cast<int>(s_->pending.size() / s_->channels);
    // Encoders that need whole frames get the rest padded with silence.
    if (!s_->smallLastFrame) {
      // 476 leftover samples in a frame of 1024 are followed by 548 samples of zeros.
      s_->pending.resize(size_t(s_->audioFrameSize) * s_->channels, 0);
      count = s_->audioFrameSize;
    }
    if (!s_->EncodeSound(s_->pending.data(), count, error)) return false;
    s_->pending.clear();
  }
  // A null frame makes an encoder give up the frames it held for reordering or lookahead. Their
  // packets have to be in the file before the trailer.
  if (!s_->Encode(s_->video, s_->videoStream, nullptr, error) || !s_->Encode(s_->audio, s_->audioStream, nullptr, error))
    return false;
  int r = av_write_trailer(s_->format);
  if (r < 0) return error = AvError("finishing the file", r), false;
  // Null for a muxer that opens no file of its own.
  if (s_->format->pb) {
    avio_flush(s_->format->pb);
    // Writes are buffered, so a full disk may show only after the flush; checking here keeps such
    // a file from being reported as finished.
    if (s_->format->pb->error < 0) return error = AvError("writing", s_->format->pb->error), false;
    // Also sets the handle to null, so the State's destructor does not close it again.
    r = avio_closep(&s_->format->pb);
    if (r < 0) return error = AvError("closing the file", r), false;
  }
  s_.reset();
  return true;
}

}  // namespace outputengine
