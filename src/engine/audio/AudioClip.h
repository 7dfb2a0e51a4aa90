#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine {

// A sound held whole in memory, already in the mixer's format (rate and
// channels), so playing it is a copy into a stream and seeking is an index.
class AudioClip {
public:
    AudioClip(std::string name, AudioFormat format, std::vector<float> samples);

    // Decodes the whole file (any format FFmpeg reads, Ogg Vorbis among them)
    // and converts it to `format`. Null with `error` set when the file is
    // missing, unreadable or holds no sound. The clip is named after the file
    // without folder or extension.
    static std::shared_ptr<AudioClip> Load(const std::string& path, AudioFormat format,
                                           std::string* error = nullptr);

    const std::string& name() const { return name_; }
    const AudioFormat& format() const { return format_; }
    int channels() const { return format_.channels(); }
    int frequency() const { return format_.sampleRate; }
    std::int64_t samples() const { return frames_; }  // frames per channel
    double length() const { return static_cast<double>(frames_) / format_.sampleRate; }
    // Interleaved samples, frames() * channels() of them.
    const std::vector<float>& data() const { return data_; }

private:
    std::string name_;
    AudioFormat format_;
    std::vector<float> data_;
    std::int64_t frames_ = 0;
};

}  // namespace engine
