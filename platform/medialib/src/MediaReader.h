#pragma once
// FFmpeg behind the clips: what a file holds, a video stream reader that
// finds the picture shown at a time, and an audio stream reader that
// delivers PCM in the caller's format from a sample-exact position. Each
// reader opens the file on its own, so video and audio move independently.
#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct AVAudioFifo;

namespace medialib {

struct MediaProbe {
  bool hasVideo = false;
  bool hasAudio = false;
  int width = 0, height = 0;
  double sampleAspect = 1.0;  // width of a pixel over its height
  int64_t videoLength = 0;    // 100 ns
  int64_t audioLength = 0;
  int sampleRate = 0, channels = 0;
  bool still = false;  // a picture file (an image demuxer): one frame
};

// False when the file cannot be opened or holds neither a decodable video
// nor a decodable audio stream (cover pictures do not count as video).
bool ProbeMedia(const std::string& path, MediaProbe& probe);

class VideoReader {
 public:
  VideoReader();
  ~VideoReader();
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

  bool Open(const std::string& path, int threads);
  void Close();
  bool IsOpen() const { return dec_ != nullptr; }
  // The picture shown at t (100 ns from the stream's start): the last frame
  // whose time is not after t, or the first frame when t lies before it.
  // Null when nothing could be decoded.
  const AVFrame* FrameAt(int64_t t);

 private:
  bool DecodeNext(AVFrame* out, int64_t& time);
  bool SeekTo(int64_t t);

  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* cur_ = nullptr;
  AVFrame* next_ = nullptr;
  int stream_ = -1;
  bool haveCur_ = false, haveNext_ = false, eof_ = false;
  int64_t curTime_ = 0, nextTime_ = 0;
  int64_t startPts_ = 0;
  int errors_ = 0;
};

class AudioReader {
 public:
  AudioReader();
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  // PCM interleaved at rate and channels; bits 8 (unsigned), 16 or 32.
  bool Open(const std::string& path, int rate, int channels, int bits);
  void Close();
  bool IsOpen() const { return dec_ != nullptr; }
  // The next Read starts at the sample of time t.
  bool SeekTo(int64_t t);
  // Fills up to bytes (whole sample frames); fewer only at the end of the
  // stream or after a decoding failure, which is logged once.
  int Read(unsigned char* dst, int bytes);

 private:
  bool DecodeMore();
  bool Convert(const AVFrame* in);

  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  std::string path_;
  int stream_ = -1;
  int rate_ = 0, channels_ = 0, blockAlign_ = 0;
  int sampleFormat_ = -1;
  int64_t startPts_ = 0;
  int64_t target_ = 0;     // output sample index the next Read starts at
  int64_t nextOut_ = -1;   // index of the next converted sample; -1 right after a seek
  bool eof_ = false, failed_ = false;
};

}  // namespace medialib
