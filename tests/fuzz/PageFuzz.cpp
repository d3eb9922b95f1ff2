// libFuzzer target: the grading page's request parameters. The server reads them in two steps: Debian's
// cpp-httplib splits and decodes the query (its parse_query_text), then each value is read strictly as a
// whole number, a colour in hex or a decimal. The server's own helpers for the second step are private to it,
// so this target runs the same two readers they call.
#include "tests/fuzz/FuzzInput.h"
#include "toolkit/NumberText.h"

#include <httplib.h>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    httplib::Params params;
    httplib::detail::parse_query_text(std::string(fuzz::textOf(data, size)), params);
    for (const auto& [name, value] : params) {
        tolvartool::numberFromText<int>(value);
        tolvartool::numberFromText<long>(value);
        tolvartool::numberFromText<unsigned>(value, 16);
        tolvartool::numberFromText<float>(value);
    }
    return 0;
}
