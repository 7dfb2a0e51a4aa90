// The texts the record, message and help pages read from server replies:
// number texts, JSON maps of number texts, a course message's content, a
// web address, a version's update type. Each must give a value or "none"
// for any text, and keep its promises about what it gives.

#include <cmath>
#include <cstdlib>

#include "FuzzInput.h"
#include "account/help/HelpPages.h"
#include "account/messages/MessagePages.h"
#include "account/records/RecordFigures.h"

static const bool quiet = fuzz::QuietLogs();

namespace rf = record_figures;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    const int pick = in.Byte() % 5;
    const std::string text = in.Rest();
    switch (pick) {
        case 0: {  // number texts and the figures made of them
            if (!std::isfinite(rf::Number(text))) std::abort();
            (void)rf::Integer(text);
            for (auto ring : {rf::CompletionRing(text), rf::AmountRing(text), rf::AccuracyRing(text)})
                if (ring.first > ring.second) std::abort();
            if (rf::ZoneValue(text) < 0.01) std::abort();
            (void)rf::HeartPercentage(text, text, 180);
            break;
        }
        case 1:  // a JSON map of number texts
            for (const auto& [key, value] : rf::NumberMap(text))
                if (!std::isfinite(value)) std::abort();
            break;
        case 2:  // a course message's content
            if (auto course = MyMessageListForm::MessageCourseData::Parse(text); course)
                (void)course->courseShowLabelUuids.size();
            break;
        case 3:  // a message's web address
            if (MyMessageListForm::IsWebAddress(text) && text.find("://") == std::string::npos) std::abort();
            break;
        default:  // a version's update type, and a duration
            (void)WholeNumber(text);
            (void)rf::Duration(static_cast<int64_t>(rf::Integer(text)));
            break;
    }
    return 0;
}
