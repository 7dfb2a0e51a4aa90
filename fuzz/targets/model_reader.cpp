// The pose detector's model reader: a .tflite file (downloaded model files
// are outside input) read by ParseModel, which must give a model it has
// checked or an error, for any bytes.

#include <span>
#include <string>

#include "FuzzInput.h"
#include "platform/pose_detector/tflite/TfliteModel.h"

static const bool quiet = fuzz::QuietLogs();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto model = platform::tflite::ParseModel(std::span<const std::uint8_t>(data, size), "fuzz.tflite", &error);
    if (model) {
        (void)model->Flops();
        (void)model->FindTensor("out");
    }
    return 0;
}
