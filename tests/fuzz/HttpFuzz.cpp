// libFuzzer target: the grading page's request framing (webgrade/RequestFrame), which reads every request's
// line, headers and body framing (a length or chunks) before cpp-httplib parses it. Besides never failing:
// a whole request is whole again alone and every shorter beginning of it waits for more, so bytes split
// anywhere by the network frame the same; no length passes the bound; a refusal says why.
#include "tests/fuzz/FuzzInput.h"
#include "webgrade/RequestFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Kind = webgrade::RequestFrame::Kind;
    constexpr size_t kBound = 2048;  // small, so that the fuzzer reaches it
    const std::string_view sent = fuzz::textOf(data, size);
    const webgrade::RequestFrame frame = webgrade::frameRequest(sent, kBound);
    fuzz::require(frame.length <= kBound);
    if (frame.kind == Kind::Refused) fuzz::require((frame.status == 400 || frame.status == 413) && !frame.why.empty());
    if (frame.kind == Kind::Partial) fuzz::require(frame.length == 0 || frame.length > sent.size());
    if (frame.kind == Kind::Whole) {
        fuzz::require(frame.length > 0 && frame.length <= sent.size());
        const std::string_view request = sent.substr(0, frame.length);
        const webgrade::RequestFrame alone = webgrade::frameRequest(request, kBound);
        fuzz::require(alone.kind == Kind::Whole && alone.length == frame.length);
        for (const size_t cut : {frame.length - 1, frame.length / 2, size_t{1}})
            if (cut < frame.length) fuzz::require(webgrade::frameRequest(request.substr(0, cut), kBound).kind == Kind::Partial);
    }
    return 0;
}
