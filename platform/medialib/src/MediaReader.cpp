/*
 * Reads media files through FFmpeg: what a file contains, its picture at a given time, and its
 * sound in a chosen format. ProbeMedia opens a file just long enough to fill in its facts, while
 * VideoReader and AudioReader each keep their own file and decoder open. Both readers pull packets
 * through ReceiveFrame, and times go in and out as 100 ns ticks counted from the start of the
 * stream. A reader must be opened before use, and it holds a position that changes with each read,
 * so calls on one reader must not overlap.
 */
#include "MediaReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Picture.h"
#include "qvlog.h"

namespace medialib {

namespace {
constexpr AVRational kTicks = {1, 10000000};

// The stream's own length comes first, then that of the whole file; 0 means that neither is known.
int64_t StreamLength(const AVFormatContext* fmt, const AVStream* st) {
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return av_rescale_q(st->duration, st->time_base, kTicks);
  if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) return av_rescale_q(fmt->duration, AV_TIME_BASE_Q, kTicks);
  return 0;
}

// Many files do not start at timestamp 0. The readers subtract this value from frame times and add
// it to seek targets.
int64_t StreamStart(const AVStream* st) { return st->start_time != AV_NOPTS_VALUE ? st->start_time : 0; }

// Animated GIF and WebP files count as pictures here too, so ProbeMedia reports them as still,
// with a length of 0.
bool IsImageDemuxer(const AVInputFormat* f) {
  const std::string name = f->name;
  return name == "image2" || name.ends_with("_pipe") || name == "gif" || name == "webp";
}

// Streams we can show: a decoder exists, the size is real, and it is not a
// cover picture or the text-art decoder FFmpeg uses for plain text files.
bool UsableVideo(const AVStream* st) {
  const AVCodecParameters* p = st->codecpar;
  return p->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
         p->codec_id != AV_CODEC_ID_ANSI && p->width > 0 && p->height > 0 && avcodec_find_decoder(p->codec_id);
}

// More channels than this is no sound we can mix down (a damaged header).
constexpr int kMaxAudioChannels = 64;

bool UsableAudio(const AVStream* st) {
  const AVCodecParameters* p = st->codecpar;
  return p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 && p->ch_layout.nb_channels > 0 &&
         p->ch_layout.nb_channels <= kMaxAudioChannels && avcodec_find_decoder(p->codec_id);
}

// Says why a file's sound is left out, once per probe.
void LogUnusableAudio(AVFormatContext* fmt, const std::string& path) {
  // Only the first sound stream is reported, and a file without sound logs nothing.
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* p = fmt->streams[i]->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    OrvoPrintfTextA("Unusable sound in %s: %d channels, %d Hz", path.c_str(), p->ch_layout.nb_channels,
                    p->sample_rate);
    return;
  }
}

// FFmpeg's own choice is taken if it is usable; otherwise the first usable stream in file order.
// That way a cover picture chosen as best does not hide a real video stream. -1 means there is
// none.
int FindStream(AVFormatContext* fmt, AVMediaType type) {
  int best = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
  const auto usable = type == AVMEDIA_TYPE_VIDEO ? UsableVideo : UsableAudio;
  if (best >= 0 && usable(fmt->streams[best])) return best;
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (usable(fmt->streams[i])) return int(i);
  return -1;
}

// On success the caller owns fmt and must close it; on failure nothing stays open and fmt is null.
bool OpenInput(const std::string& path, AVFormatContext*& fmt) {
  fmt = nullptr;
  if (!MediaFileOpens(path) || avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return false;
  }
  return true;
}

// On success the caller owns dec; on failure it is null. A thread count of 0 leaves the number to
// FFmpeg.
bool OpenDecoder(AVFormatContext* fmt, int stream, int threads, AVCodecContext*& dec) {
  const AVStream* st = fmt->streams[stream];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  dec = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!dec) return false;
#if defined(__SANITIZE_THREAD__)
  // FFmpeg's decoder threads hand buffers over through atomics in libraries
  // the thread checker cannot see into; it would report every hand-over.
  threads = 1;
#endif
  dec->thread_count = threads;
  if (avcodec_parameters_to_context(dec, st->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0) {
    avcodec_free_context(&dec);
    return false;
  }
  dec->pkt_timebase = st->time_base;
  return true;
}

// Reads packets of one stream into the decoder until it gives a frame.
// 1: frame, 0: end of stream, -1: failure.
int ReceiveFrame(AVFormatContext* fmt, AVCodecContext* dec, AVPacket* pkt, int stream, AVFrame* out, bool& eof) {
  for (;;) {
    // Asks for a frame before sending anything, because one packet can yield several frames and
    // the decoder must be emptied first.
    const int r = avcodec_receive_frame(dec, out);
    if (r >= 0) return 1;
    if (r == AVERROR_EOF) return 0;
    if (r != AVERROR(EAGAIN)) return -1;
    // The file has ended and the decoder wants more input, so no further frame can come; without
    // this check the loop would go on reading past the end.
    if (eof) return 0;
    const int rr = av_read_frame(fmt, pkt);
    if (rr < 0) {
      // End of file or a read failure: drain what the decoder holds.
      eof = true;
      // An empty packet tells the decoder to give out the frames it still holds. After that it
      // accepts no input until it is flushed, as both SeekTo methods do.
      avcodec_send_packet(dec, nullptr);
      continue;
    }
    if (pkt->stream_index == stream) {
      const int s = avcodec_send_packet(dec, pkt);
      // The decoder holds its own reference to the data, so the packet can be released at once and
      // reused.
      av_packet_unref(pkt);
      // A damaged packet is dropped; the next one may decode.
      if (s < 0 && s != AVERROR(EAGAIN)) continue;
    } else {
      av_packet_unref(pkt);
    }
  }
}
}  // namespace

bool ProbeMedia(const std::string& path, MediaProbe& probe) {
  probe = MediaProbe{};
  AVFormatContext* fmt = nullptr;
  if (!OpenInput(path, fmt)) return false;
  const int v = FindStream(fmt, AVMEDIA_TYPE_VIDEO);
  const int a = FindStream(fmt, AVMEDIA_TYPE_AUDIO);
  if (v >= 0) {
    const AVStream* st = fmt->streams[v];
    probe.hasVideo = true;
    probe.width = st->codecpar->width;
    probe.height = st->codecpar->height;
    const AVRational sar = av_guess_sample_aspect_ratio(fmt, const_cast<AVStream*>(st), nullptr);
    // An unknown sample aspect leaves the default of MediaProbe in place.
    if (sar.num > 0 && sar.den > 0) probe.sampleAspect = av_q2d(sar);
    probe.still = IsImageDemuxer(fmt->iformat);
    probe.videoLength = probe.still ? 0 : StreamLength(fmt, st);
  }
  if (a < 0) LogUnusableAudio(fmt, path);
  if (a >= 0) {
    const AVStream* st = fmt->streams[a];
    probe.hasAudio = true;
    probe.sampleRate = st->codecpar->sample_rate;
    probe.channels = st->codecpar->ch_layout.nb_channels;
    probe.audioLength = StreamLength(fmt, st);
  }
  avformat_close_input(&fmt);
  return probe.hasVideo || probe.hasAudio;
}

// ---- VideoReader ----------------------------------------------------------

VideoReader::VideoReader() = default;
VideoReader::~VideoReader() { Close(); }

// A failure at any step goes through Close, so the reader is either fully open or fully closed.
bool VideoReader::Open(const std::string& path, int threads) {
  Close();
  if (!OpenInput(path, fmt_)) return false;
  stream_ = FindStream(fmt_, AVMEDIA_TYPE_VIDEO);
  if (stream_ < 0 || !OpenDecoder(fmt_, stream_, threads, dec_)) {
    Close();
    return false;
  }
  // The demuxer can then skip the packets of the other streams instead of handing them over to be
  // dropped.
  for (unsigned i = 0; i < fmt_->nb_streams; ++i)
    if (int(i) != stream_) fmt_->streams[i]->discard = AVDISCARD_ALL;
  startPts_ = StreamStart(fmt_->streams[stream_]);
  pkt_ = av_packet_alloc();
  cur_ = av_frame_alloc();
  next_ = av_frame_alloc();
  if (!pkt_ || !cur_ || !next_) {
    Close();
    return false;
  }
  return true;
}

// FFmpeg's free functions accept null and reset the pointers, so this works on a reader that is
// half open or already closed.
void VideoReader::Close() {
  av_frame_free(&cur_);
  av_frame_free(&next_);
  av_packet_free(&pkt_);
  avcodec_free_context(&dec_);
  avformat_close_input(&fmt_);
  stream_ = -1;
  haveCur_ = haveNext_ = eof_ = false;
  errors_ = 0;
}

// False stands for both the end of the stream and a failure; only the first failure after opening
// is logged.
bool VideoReader::DecodeNext(AVFrame* out, int64_t& time) {
  av_frame_unref(out);
  const int r = ReceiveFrame(fmt_, dec_, pkt_, stream_, out, eof_);
  if (r <= 0) {
    if (r < 0 && errors_++ == 0) OrvoPrintfTextA("Video decoding failed in stream %d", stream_);
    return false;
  }
  int64_t pts = out->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = out->pts;
  // A frame without a timestamp is placed one tick after the current one, so times keep rising.
  // Otherwise, with a time base of 1/90000 and a start of 3600, a timestamp of 93600 becomes
  // 10000000, one second.
  time = pts == AV_NOPTS_VALUE ? (haveCur_ ? curTime_ + 1 : 0)
                               : av_rescale_q(pts - startPts_, fmt_->streams[stream_]->time_base, kTicks);
  return true;
}

// Lands on a key frame at or before t, not on t itself; FrameAt then decodes forward to the wanted
// frame. The second attempt accepts any frame for files where no key frame is found.
bool VideoReader::SeekTo(int64_t t) {
  const AVStream* st = fmt_->streams[stream_];
  const int64_t ts = av_rescale_q(std::max<int64_t>(t, 0), kTicks, st->time_base) + startPts_;
  // Frames from the old position must not come out after the seek. The flush also lets a decoder
  // that has reached its end take packets again.
  avcodec_flush_buffers(dec_);
  haveCur_ = haveNext_ = eof_ = false;
  if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  return true;
}

// Keeps two frames: cur_, the last one at or before t, and next_, the first one after it. With
// frames at 0, 400000 and 800000, a t of 500000 returns the second and holds the third. The result
// belongs to the reader and is good only until the next call or Close.
const AVFrame* VideoReader::FrameAt(int64_t t) {
  if (!dec_) return nullptr;
  // Forward walks decode on; going back or far ahead seeks to a key frame.
  constexpr int64_t kSeekAhead = 30000000;
  // The limit is 3 s: from 1 s, a request for 3.5 s decodes on, while one for 5 s seeks.
  if (haveCur_ && (t < curTime_ || t > curTime_ + kSeekAhead)) {
    if (!SeekTo(t)) {
      // Streams that cannot seek start again from the beginning.
      if (t < curTime_) {
        avformat_seek_file(fmt_, stream_, INT64_MIN, 0, 0, 0);
        avcodec_flush_buffers(dec_);
        haveCur_ = haveNext_ = eof_ = false;
      }
    }
  }
  for (;;) {
    if (!haveNext_) {
      haveNext_ = DecodeNext(next_, nextTime_);
      // At the end of the stream cur_ stays, so times past the last frame keep showing it.
      if (!haveNext_) break;
    }
    // The first frame is taken even when it lies after t, so a time before the start of the
    // picture still gives one.
    if (!haveCur_ || nextTime_ <= t) {
      // Only the pointers change places; DecodeNext releases the old picture before it fills that
      // frame again.
      std::swap(cur_, next_);
      curTime_ = nextTime_;
      haveCur_ = true;
      haveNext_ = false;
      continue;
    }
    break;
  }
  return haveCur_ ? cur_ : nullptr;
}

// ---- AudioReader ----------------------------------------------------------

AudioReader::AudioReader() = default;
AudioReader::~AudioReader() { Close(); }

bool AudioReader::Open(const std::string& path, int rate, int channels, int bits) {
  Close();
  // These are all interleaved formats, so the buffers below need just one plane. Other bit depths
  // are refused.
  const AVSampleFormat f = bits == 8 ? AV_SAMPLE_FMT_U8 : bits == 16 ? AV_SAMPLE_FMT_S16 : bits == 32 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_NONE;
  if (f == AV_SAMPLE_FMT_NONE || rate <= 0 || channels <= 0 || channels > 8) return false;
  if (!OpenInput(path, fmt_)) return false;
  stream_ = FindStream(fmt_, AVMEDIA_TYPE_AUDIO);
  if (stream_ < 0 || !OpenDecoder(fmt_, stream_, 1, dec_)) {
    Close();
    return false;
  }
  for (unsigned i = 0; i < fmt_->nb_streams; ++i)
    if (int(i) != stream_) fmt_->streams[i]->discard = AVDISCARD_ALL;
  path_ = path;
  rate_ = rate;
  channels_ = channels;
  sampleFormat_ = f;
  // Bytes for one sample of all channels: stereo at 16 bits gives 4.
  blockAlign_ = channels * bits / 8;
  startPts_ = StreamStart(fmt_->streams[stream_]);
  pkt_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  fifo_ = av_audio_fifo_alloc(f, channels, 4096);
  if (!pkt_ || !frame_ || !fifo_) {
    Close();
    return false;
  }
  // target_ is the first output sample wanted, and nextOut_ the position of the next converted
  // one; -1 means it is not known until a frame arrives.
  target_ = 0;
  nextOut_ = -1;
  return true;
}

void AudioReader::Close() {
  if (fifo_) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  swr_free(&swr_);
  av_frame_free(&frame_);
  av_packet_free(&pkt_);
  avcodec_free_context(&dec_);
  avformat_close_input(&fmt_);
  stream_ = -1;
  eof_ = failed_ = false;
}

// Queued sound, decoder and resampler all hold samples from the old position, so all three are
// cleared. Convert builds a new resampler from the next frame.
bool AudioReader::SeekTo(int64_t t) {
  if (!dec_) return false;
  t = std::max<int64_t>(t, 0);
  const AVStream* st = fmt_->streams[stream_];
  const int64_t ts = av_rescale_q(t, kTicks, st->time_base) + startPts_;
  av_audio_fifo_reset(fifo_);
  avcodec_flush_buffers(dec_);
  swr_free(&swr_);
  eof_ = false;
  // The target in output samples: 1.5 s, or 15000000 ticks, at 44100 Hz is 66150.
  target_ = av_rescale(t, rate_, 10000000);
  nextOut_ = -1;
  if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(fmt_, stream_, INT64_MIN, ts, ts, 0) < 0) {
    // Not seekable: decode from the start and drop what lies before t.
    if (avformat_seek_file(fmt_, stream_, INT64_MIN, startPts_, startPts_, 0) < 0) return false;
  }
  return true;
}

bool AudioReader::Convert(const AVFrame* in) {
  AVChannelLayout inLayout{};
  // The resampler needs a real layout, so a frame that gives only a channel count gets the usual
  // layout for that count.
  if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || in->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&inLayout, in->ch_layout.nb_channels > 0 ? in->ch_layout.nb_channels : dec_->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&inLayout, &in->ch_layout);
  if (!swr_) {
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels_);
    const int r = swr_alloc_set_opts2(&swr_, &outLayout, AVSampleFormat(sampleFormat_), rate_, &inLayout,
                                      AVSampleFormat(in->format), in->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (r < 0 || swr_init(swr_) < 0) {
      av_channel_layout_uninit(&inLayout);
      swr_free(&swr_);
      return false;
    }
  }
  av_channel_layout_uninit(&inLayout);

  if (nextOut_ < 0) {
    // The first frame after a seek fixes where the converted samples lie.
    int64_t pts = in->best_effort_timestamp != AV_NOPTS_VALUE ? in->best_effort_timestamp : in->pts;
    const int64_t t = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts - startPts_, fmt_->streams[stream_]->time_base, kTicks);
    nextOut_ = av_rescale(std::max<int64_t>(t, 0), rate_, 10000000);
    if (nextOut_ > target_) {
      // The stream starts late: silence up to its first sample.
      const int gap = int(std::min<int64_t>(nextOut_ - target_, rate_ * 10LL));
      // In unsigned 8-bit sound silence is the middle value 0x80; in the signed formats it is 0.
      std::vector<unsigned char> zero(size_t(gap) * blockAlign_, sampleFormat_ == AV_SAMPLE_FMT_U8 ? 0x80 : 0);
      void* planes[1] = {zero.data()};
      av_audio_fifo_write(fifo_, planes, gap);
      // Both positions move past the silence, so the samples that follow are queued directly
      // behind it and none are skipped.
      nextOut_ = target_ + gap;
      target_ = nextOut_;
    }
  }
  const int room = swr_get_out_samples(swr_, in->nb_samples);
  if (room <= 0) return true;
  // The resampler writes in vector blocks: into a buffer FFmpeg allocates
  // with its alignment and padding.
  uint8_t* out[1] = {nullptr};
  if (av_samples_alloc(out, nullptr, channels_, room, AVSampleFormat(sampleFormat_), 0) < 0) return false;
  const std::unique_ptr<uint8_t, void (*)(void*)> owned(out[0], av_free);
  const int n = swr_convert(swr_, out, room, const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
  // Zero samples is no failure: the resampler may keep its input until more arrives.
  if (n <= 0) return n == 0;
  int skip = 0;
  // A seek usually lands before the target, and the samples in front of it are dropped. With
  // target_ 66150, nextOut_ 66000 and 1024 samples, 150 are skipped and 874 queued.
  if (nextOut_ < target_) skip = int(std::min<int64_t>(target_ - nextOut_, n));
  nextOut_ += n;
  if (n > skip) {
    void* planes[1] = {out[0] + size_t(skip) * blockAlign_};
    av_audio_fifo_write(fifo_, planes, n - skip);
  }
  return true;
}

bool AudioReader::DecodeMore() {
  const int r = ReceiveFrame(fmt_, dec_, pkt_, stream_, frame_, eof_);
  if (r > 0) {
    const bool ok = Convert(frame_);
    av_frame_unref(frame_);
    if (!ok && !failed_) {
      failed_ = true;
      OrvoPrintfTextA("Audio conversion failed in %s", path_.c_str());
    }
    // True even when the conversion failed, so Read goes on with the next frame; false means that
    // no more sound will come.
    return true;
  }
  if (r < 0 && !failed_) {
    failed_ = true;
    OrvoPrintfTextA("Audio decoding failed in %s", path_.c_str());
  }
  return false;
}

// Works in whole blocks: 4098 bytes with a block of 4 asks for 1024 samples and returns at most
// 4096. Fewer bytes than that mean the sound has ended or failed, and the rest of dst is left
// untouched.
int AudioReader::Read(unsigned char* dst, int bytes) {
  if (!dec_ || blockAlign_ <= 0) return 0;
  const int want = bytes / blockAlign_;
  // One frame rarely matches the request, so decoding goes on until the queue holds enough; what
  // is left over serves the next call.
  while (av_audio_fifo_size(fifo_) < want && DecodeMore()) {
  }
  const int n = std::min(want, av_audio_fifo_size(fifo_));
  if (n <= 0) return 0;
  void* planes[1] = {dst};
  const int got = av_audio_fifo_read(fifo_, planes, n);
  return std::max(got, 0) * blockAlign_;
}

}  // namespace medialib
