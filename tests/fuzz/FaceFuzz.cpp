// libFuzzer target: the companion's face request; its token must never lead a write out of the folder.
#include "services/CompanionRequests.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto face = tolvar::parseFaceRequest(fuzz::textOf(data, size))) {
        fuzz::require(!face->token.empty() && face->token.size() <= tolvar::kRequestTokenLimit);
        fuzz::require(face->token.find('/') == std::string::npos && face->token != "." && face->token != "..");
        fuzz::require(face->token.find_first_of(" \t\r\n") == std::string::npos);
    }
    return 0;
}
