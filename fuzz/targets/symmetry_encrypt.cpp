// The cipher of the stored personal fields reading a damaged record: any text
// must decrypt to a value or a failure. Input starting with 'E' is instead a
// plain text that must come back from an encrypt and decrypt as it was (with
// malformed UTF-8 as U+FFFD, which is how the cipher takes such text).

#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "engine/core/Utf8.h"
#include "services/crypto/SymmetryEncrypt.h"

static const bool quiet = fuzz::QuietLogs();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The app's own pass phrase from the config asset.
    static const bool ready = services::SymmetryEncrypt::LoadConfig().Ok();
    if (!ready) {
        std::fprintf(stderr, "cipher config not found (MORVEXA_ASSETS)\n");
        std::abort();
    }
    auto text = fuzz::Text(data, size);
    if (!text.empty() && text[0] == 'E') {
        auto plain = text.substr(1);
        auto sealed = services::SymmetryEncrypt::Encrypto(plain);
        if (!sealed) std::abort();
        auto opened = services::SymmetryEncrypt::Decrypto(sealed.Value());
        if (!opened || opened.Value() != engine::EncodeUtf8(engine::DecodeUtf8(plain))) {
            std::fprintf(stderr, "round trip lost the text: %s\n", opened ? opened.Value().c_str() : opened.Error().c_str());
            std::abort();
        }
        return 0;
    }
    (void)services::SymmetryEncrypt::Decrypto(text);
    return 0;
}
