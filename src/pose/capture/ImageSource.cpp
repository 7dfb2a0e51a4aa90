/*
 * Formats a resolution as text and holds the process-wide current image source in a weak handle,
 * which Initialize replaces and ImageSource reads.
 */
#include "pose/capture/ImageSource.h"

#include <sstream>

namespace Morvexa {

std::string ResolutionStruct::ToString() const {
    std::ostringstream out;
    // 1280 by 720 at 30 gives "1280x720 (30Hz)".
    out << width << "x" << height << " (" << frameRate << "Hz)";
    return out.str();
}

engine::Weak<Morvexa::ImageSource>& ImageSourceProvider::Current() {
    static engine::Weak<Morvexa::ImageSource> current;
    return current;
}

Morvexa::ImageSource* ImageSourceProvider::ImageSource() { return Current().Get(); }

void ImageSourceProvider::Initialize(Morvexa::ImageSource* source) { Current().Reset(source); }

}  // namespace Morvexa
