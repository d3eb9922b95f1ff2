// Runs a test body in a new process of the test binary, so process-wide state that is fixed at first
// use (the cache folder, the log counters, the recorded widths) starts afresh for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace testsupport {

// The child's failures are echoed on standard error, where the parent shows them.
inline void exitWithChildResult() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed()) std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(), part.message());
    }
    std::exit(result->Failed() ? 1 : 0);
}

inline void inFreshProcess(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            exitWithChildResult();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace testsupport
