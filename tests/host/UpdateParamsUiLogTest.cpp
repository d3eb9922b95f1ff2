/*
 * Checks the line that updateParamsUi leaves in ui-log.txt when a control's height is sent to the
 * host, once with the host accepting and once refusing. A small fake host stores the parameters:
 * paramsSetup fills its vector through add_param, the test changes one height, and the update
 * comes back through the suite. The fake's state is static, so it must be set before
 * updateParamsUi runs.
 */
#include "controls/ControlLookup.h"
#include "host/HostCommands.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tolvar;
using testsupport::readText;
using testsupport::TempHome;
using testsupport::writeText;

namespace {

// A Premiere Pro host offering only "PF Param Utils Suite" 3, whose update is applied unless it fails.
struct ParamUtilsHost {
    // The suite holds plain function pointers with no room for a context, so update finds the
    // test's vector through this static.
    static inline std::vector<PF_ParamDef>* defs = nullptr;
    static inline PF_Err result = PF_Err_NONE;

    static PF_Err update(PF_ProgPtr, A_long index, const PF_ParamDef* def) {
        // A refused update leaves the old definition in place, which is why the failing case logs
        // 241 as the held height.
        if (result == PF_Err_NONE) (*defs)[index] = *def;
        return result;
    }
    static SPErr acquire(const char* name, A_long version, const void** suite) {
        static const PF_ParamUtilsSuite3 utils{update};
        if (std::string(name) != kPF_ParamUtilsSuite || version != 3) return 1;
        *suite = &utils;
        return 0;
    }
    static SPErr release(const char*, A_long) { return 0; }
};

}  // namespace

// The log line gives the height the host holds after the call and the recorded width before the 120 minimum.
TEST(UpdateParamsUiLog, HeightLineNamesTheHeldHeightAndTheRecordedWidth) {
    // Width 100 counts as 120 for the height, giving 65 in both cases, yet the line must still say
    // 100.
    const std::pair<PF_Err, const char*> cases[] = {
        {PF_Err_NONE, "update: drawing 1 height 65 to 65 at width 100 (err 0)"},
        {5, "update: drawing 1 height 241 to 65 at width 100 (err 5)"},
    };
    for (const auto& [result, line] : cases) {
        const PF_Err err = result;
        const std::string expected = line;
        testsupport::inFreshProcess([&] {
            TempHome home;
            writeText(home.cache() / "ui-widths.txt", "0 100");  // the colour wheels were drawn 100 wide

            std::vector<PF_ParamDef> defs(1);
            // Index 0 is the zeroed input layer, so the first control added lands at index 1.
            std::memset(defs.data(), 0, sizeof(PF_ParamDef));
            SPBasicSuite basic{ParamUtilsHost::acquire, ParamUtilsHost::release};
            PF_InData in{};
            PF_OutData out{};
            in.appl_id = kPremiereAppId;
            in.pica_basicP = &basic;
            // The host callback gets this pointer back as its first argument, which lets the
            // captureless lambda below reach the vector.
            in.effect_ref = &defs;
            in.inter.add_param = [](PF_ProgPtr ref, A_long, PF_ParamDef* def) -> PF_Err {
                static_cast<std::vector<PF_ParamDef>*>(ref)->push_back(*def);
                return PF_Err_NONE;
            };
            ASSERT_EQ(paramsSetup(&in, &out), 0);
            const int wheels = findControl("Color Wheels");
            ASSERT_EQ(defs[wheels].ui_height, 65);
            // Setup already gave 65. Moving the held height away makes an applied update (65) and
            // a refused one (241) log differently.
            defs[wheels].ui_height = 241;

            std::vector<PF_ParamDef*> params;
            // Addresses are taken only after setup, because push_back may move the elements and
            // leave earlier pointers dangling.
            for (auto& def : defs) params.push_back(&def);
            ParamUtilsHost::defs = &defs;
            ParamUtilsHost::result = err;
            ASSERT_EQ(updateParamsUi(&in, params.data()), 0);
            EXPECT_EQ(readText(home.cache() / "ui-log.txt"), expected + "\n");
        });
    }
}
