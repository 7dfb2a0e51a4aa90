#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Interleaved float samples (-1..1) to an Ogg Vorbis file through FFmpeg's
// libvorbis encoder; false with a message on failure (no file is left).
bool WriteOggVorbis(const std::filesystem::path& file, std::vector<float> samples, int rate, int channels,
                    std::string& error);
