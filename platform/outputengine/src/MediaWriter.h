#pragma once
// Writes one video file with FFmpeg: frames in the frame layer's ARGB
// (scaled to the output size on the way) and 16-bit interleaved sound,
// encoded and muxed. The file is opened where the caller says; the caller
// owns the temporary-file-and-rename around it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct AVFrame;

namespace outputengine {

struct WriterSettings {
  std::string muxer, videoEncoder, audioEncoder;
  int width = 0, height = 0;           // the encoded picture
  int sourceWidth = 0, sourceHeight = 0;  // the frames given; 0: the encoded size
  int pictureHeight = 0;  // lines the frames fill from the top, black below; 0: all
  int rateNum = 0, rateDen = 1;
  int64_t videoBitrate = 0;  // bits per second
  int sampleRate = 0, channels = 0;
  int64_t audioBitrate = 0;
  int sarNum = 0, sarDen = 0;  // sample aspect; 0: square
  // Extra encoder and muxer options (FFmpeg option names).
  std::map<std::string, std::string> videoOptions, muxerOptions;
  int gopSize = 0, maxBFrames = -1;
  int64_t maxRate = 0;
  int bufferSize = 0;
  bool copyCpbSideData = false;
};

// A frame in the encoder's picture format, made by MediaWriter::Convert or
// Repeat on a thread of its own, so that the thread that encodes only
// encodes.
class EncoderPicture {
 public:
  EncoderPicture() = default;
  ~EncoderPicture();
  EncoderPicture(const EncoderPicture&) = delete;
  EncoderPicture& operator=(const EncoderPicture&) = delete;

 private:
  friend class MediaWriter;
  AVFrame* frame_ = nullptr;
};

class MediaWriter {
 public:
  MediaWriter();
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  // Opens the encoders and the file; false with a reason.
  bool Open(const std::string& path, const WriterSettings& settings, std::string& error);
  // A frame (rows of B, G, R, A bytes, pitch bytes apart) converted into
  // picture. One thread at a time converts; it may be another than the one
  // that writes, while it converts a picture not being written.
  bool Convert(const uint8_t* pixels, int pitch, EncoderPicture& picture, std::string& error);
  // The same frame again: from's picture copied into picture (from may be
  // being written meanwhile).
  bool Repeat(const EncoderPicture& from, EncoderPicture& picture, std::string& error);
  // The next frame, converted before.
  bool WriteVideo(EncoderPicture& picture, std::string& error);
  // count sample frames of channels interleaved 16-bit samples.
  bool WriteAudio(const int16_t* samples, int count, std::string& error);
  // Drains the encoders and finishes the file.
  bool Finish(std::string& error);
  // Closes without finishing (the file is the caller's to remove).
  void Close();

 private:
  struct State;
  // picture's frame allocated for the encoder's format and free to write.
  AVFrame* Writable(EncoderPicture& picture, std::string& error);
  std::unique_ptr<State> s_;
};

}  // namespace outputengine
