/*
 * Sends commands to the effect through a simulated host and checks its answers: return codes, the
 * output record, the parameters it adds and the control keys it exports. A test builds a Host,
 * issues a command and then reads back what the host recorded. The one piece of state outside the
 * host is ecw.txt in the cache directory, which decides at parameter setup whether the Midtones
 * control is shown, so the fixture deletes it before a test runs.
 */
#include "hostsim/Host.h"
#include "tests/e2e/Env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using hostsim::Host;
using hostsim::HostApp;

namespace {

struct Commands : ::testing::Test {
    void SetUp() override {
        e2e::testHome();
        // std::filesystem::remove does not fail on a missing file, so a first run needs no special
        // case.
        std::filesystem::remove(e2e::cacheDir() / "ecw.txt");
    }
};

}  // namespace

TEST_F(Commands, RegistrationPassesTheEffectsIdentity) {
    Host host;
    ASSERT_EQ(host.registerEffect(), 0);
    const auto& r = host.registration();
    EXPECT_EQ(r.calls, 1);
    // The effect has to hand back the same context pointer the host gave it; otherwise the host
    // could not tell whose registration it is receiving.
    EXPECT_EQ(r.hostContext, &host);
    EXPECT_EQ(r.effectName, "Tolvar Color");
    EXPECT_EQ(r.matchName, "R3 Tolvar Color");
    EXPECT_EQ(r.category, "$$$/MediaCore/FiltersAndEffects/Category/ColorCorrection=Color Correction");
    EXPECT_EQ(r.entryPoint, "EffectMain");
    EXPECT_EQ(r.entryKind, 0x65464B54);
    EXPECT_EQ(r.versionMajor, 13);
    EXPECT_EQ(r.versionMinor, 29);
    EXPECT_EQ(r.reservedInfo, 8);
    EXPECT_EQ(r.supportUrl, "");
}

TEST_F(Commands, AboutWritesTheName) {
    Host host;
    ASSERT_EQ(host.command(PF_Cmd_ABOUT), 0);
    EXPECT_STREQ(host.outData().return_msg, "Tolvar Color");
}

TEST_F(Commands, IgnoredCommandsLeaveTheOutputRecordAlone) {
    Host host;
    host.start();
    for (int cmd : {2, 3, 5, 7, 10, 12, 16, 40}) {
        // The record is filled with a non-zero pattern on each round, so a handler that merely
        // writes zeros is caught as well. The byte comparison then covers the whole record,
        // including fields no other test looks at.
        std::memset(&host.outData(), 0xA5, sizeof(PF_OutData));
        PF_OutData before = host.outData();
        EXPECT_EQ(host.command(static_cast<PF_Cmd>(cmd)), 0) << cmd;
        EXPECT_EQ(std::memcmp(&before, &host.outData(), sizeof before), 0) << cmd;
    }
}

TEST_F(Commands, GlobalSetupFlagsForBothHosts) {
    for (HostApp app : {HostApp::AfterEffects, HostApp::Premiere}) {
        Host host(app);
        ASSERT_EQ(host.globalSetup(), 0);
        EXPECT_EQ(host.outData().my_version, 0x88001u);
        EXPECT_EQ(host.outData().out_flags, 0x4008004);
        EXPECT_EQ(host.outData().out_flags2, 0x8000008);
        EXPECT_TRUE(host.suitesBalanced());
        // Flags and version are the same in both hosts; only the pixel format work differs. In
        // After Effects the suite must not even be acquired, while in Premiere the format list is
        // cleared once and then filled with two formats in a fixed order.
        if (app == HostApp::AfterEffects) {
            EXPECT_EQ(host.acquired("PF Pixel Format Suite"), 0);
        } else {
            EXPECT_EQ(host.clearedFormats, 1);
            EXPECT_EQ(host.addedFormats, (std::vector<PF_PixelFormat>{0x61724742, 0x61726762}));
            EXPECT_EQ(host.acquired("PF Pixel Format Suite"), 1);
        }
    }
}

// A missing suite is not an error: setup still returns 0 and sets the same flags, and only the
// list of added formats stays empty.
TEST_F(Commands, GlobalSetupWithoutThePixelFormatSuiteStillSucceeds) {
    Host host(HostApp::Premiere);
    host.withholdSuite("PF Pixel Format Suite");
    EXPECT_EQ(host.globalSetup(), 0);
    EXPECT_EQ(host.outData().out_flags, 0x4008004);
    EXPECT_TRUE(host.addedFormats.empty());
}

TEST_F(Commands, ParamsSetupAddsEveryControlInTableOrder) {
    Host host;
    ASSERT_EQ(host.registerEffect(), 0);
    ASSERT_EQ(host.paramsSetup(), 0);
    // The 450 parameters are the input layer at index 0 and 449 controls after it. The exported
    // keys leave the layer out and run from 0 to 448, so control i is host parameter i + 1.
    EXPECT_EQ(host.outData().num_params, 450);
    ASSERT_EQ(host.params().size(), 450u);
    EXPECT_EQ(host.registerUiCalls, 1);
    EXPECT_EQ(host.registeredUiEvents, PF_CustomEFlag_EFFECT);

    const auto& p = host.params();
    // Sliders: float range and default; the value is the float default widened.
    const PF_ParamDef& exposure = p[host.indexOf("Exposure")];
    EXPECT_EQ(exposure.param_type, PF_Param_FLOAT_SLIDER);
    EXPECT_EQ(exposure.uu.id, 1005);
    EXPECT_STREQ(exposure.name, "Exposure");
    EXPECT_EQ(exposure.u.fs_d.valid_min, -5.0f);
    EXPECT_EQ(exposure.u.fs_d.slider_max, 5.0f);
    EXPECT_EQ(exposure.u.fs_d.precision, 1);
    EXPECT_EQ(exposure.ui_flags, 0);
    const PF_ParamDef& keyLow = p[host.indexOf("Key H Low")];
    EXPECT_EQ(keyLow.u.fs_d.dephault, 0.5f);
    EXPECT_EQ(keyLow.u.fs_d.value, 0.5);
    const PF_ParamDef& snapshot = p[host.indexOf("Snapshot")];
    // Snapshot holds the key that ties an instance to the companion's files, not an amount to
    // adjust, hence the very wide range and the hidden slider.
    EXPECT_EQ(snapshot.u.fs_d.valid_max, 1e9f);
    EXPECT_EQ(snapshot.ui_flags, PF_PUI_INVISIBLE);
    // Lookup goes by key, not by the name shown. Several panels can therefore show a plain
    // "Saturation" while their keys stay distinct.
    EXPECT_STREQ(p[host.indexOf("Basic Saturation")].name, "Saturation");

    // Checkboxes: caption, default, and the flag for the panel's own switches.
    const PF_ParamDef& basicOn = p[host.indexOf("Basic On")];
    EXPECT_EQ(basicOn.param_type, PF_Param_CHECKBOX);
    EXPECT_EQ(basicOn.u.bd.value, 1);
    EXPECT_STREQ(basicOn.u.bd.nameptr, "Active");
    EXPECT_STREQ(basicOn.name, "");
    EXPECT_EQ(basicOn.flags, PF_ParamFlag_CANNOT_TIME_VARY);
    EXPECT_EQ(p[host.indexOf("Key Invert")].flags, PF_ParamFlag_CANNOT_TIME_VARY);
    // Unlike the switches above, the channel's On box may vary over time, so it carries no flag.
    EXPECT_EQ(p[host.indexOf("Key H On")].flags, 0);
    EXPECT_EQ(p[host.indexOf("Key Show Mask")].u.bd.dephault, 0);
    EXPECT_EQ(p[host.indexOf("Effect On")].ui_flags, PF_PUI_INVISIBLE);

    // Popup, button, colour and custom controls.
    const PF_ParamDef& mask = p[host.indexOf("Key Mask")];
    EXPECT_EQ(mask.param_type, PF_Param_POPUP);
    EXPECT_EQ(mask.u.pd.num_choices, 3);
    // Popup choices count from 1, so the default 1 is the first entry, "Color/Gray".
    EXPECT_EQ(mask.u.pd.dephault, 1);
    EXPECT_STREQ(mask.u.pd.namesptr, "Color/Gray|Color/Black|White/Black");
    EXPECT_EQ(mask.flags, 66);
    const PF_ParamDef& reset = p[host.indexOf("Key Reset")];
    EXPECT_EQ(reset.param_type, PF_Param_BUTTON);
    EXPECT_STREQ(reset.u.button_d.namesptr, "Reset");
    EXPECT_EQ(reset.flags, 66);
    const PF_ParamDef& setColor = p[host.indexOf("Key Set Color")];
    EXPECT_EQ(setColor.param_type, PF_Param_COLOR);
    EXPECT_STREQ(setColor.name, "Set color");
    EXPECT_EQ(setColor.u.cd.dephault.alpha, 255);
    EXPECT_EQ(setColor.u.cd.dephault.red, 128);
    EXPECT_EQ(setColor.flags, 66);
    EXPECT_EQ(p[host.indexOf("Hue vs Sat Selector")].ui_flags, PF_PUI_INVISIBLE);
    EXPECT_EQ(p[host.indexOf("Hue vs Hue Selector")].ui_flags, 0);

    const std::pair<const char*, int> heights[] = {{"Tint Wheels", 121}, {"Color Wheels", 241},
                                                   {"HSL Wheels", 256},  {"HSL Key", 150},
                                                   {"RGB Curve", 280},   {"Sat vs Sat Curve", 231}};
    for (const auto& [key, height] : heights) {
        const PF_ParamDef& custom = p[host.indexOf(key)];
        // These controls carry no value of their own; the host only reserves an area of the given
        // height for the effect to draw in.
        EXPECT_EQ(custom.param_type, PF_Param_NO_DATA) << key;
        EXPECT_EQ(custom.ui_flags, PF_PUI_CONTROL) << key;
        EXPECT_EQ(custom.ui_width, 4000) << key;
        EXPECT_EQ(custom.ui_height, height) << key;
    }

    // Groups open or collapsed.
    EXPECT_EQ(p[host.indexOf("Basic Correction")].flags, PF_ParamFlag_START_COLLAPSED);
    EXPECT_EQ(p[host.indexOf("Color")].flags, 0);
    EXPECT_EQ(p[host.indexOf("Master Curve")].ui_flags, PF_PUI_INVISIBLE);
    // A group end has an empty key, so it is addressed by position: parameter 35 here is key 34,
    // which the export returns as "".
    EXPECT_EQ(p[35].param_type, PF_Param_GROUP_END);
    EXPECT_EQ(p[35].uu.id, 199);
}

TEST_F(Commands, MidtonesVisibilityFollowsTheSwitchFile) {
    // Puts the switch file in the wanted state, null meaning no file, and runs parameter setup in
    // a new Host. It returns whether Midtones is shown, and the UI flags of all parameters for the
    // comparison at the end.
    auto shown = [](const char* ecw) {
        if (ecw != nullptr) e2e::writeFile(e2e::cacheDir() / "ecw.txt", ecw);
        else std::filesystem::remove(e2e::cacheDir() / "ecw.txt");
        Host host;
        host.paramsSetup();
        std::vector<A_long> flags;
        for (const auto& def : host.params()) flags.push_back(def.ui_flags);
        return std::make_pair(host.params()[host.indexOf("Midtones")].ui_flags == 0, flags);
    };
    const auto [hiddenNoFile, flagsHidden] = shown(nullptr);
    const auto [visible, flagsVisible] = shown("midtones=1");
    EXPECT_FALSE(hiddenNoFile);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(shown("x;midtones=1;y").first);
    EXPECT_FALSE(shown("midtones=0").first);
    EXPECT_FALSE(shown("Midtones=1").first);
    // The switch is found anywhere in the text and its case matters, but only near the start of
    // the file: here it would take up bytes 250 to 259 and is no longer seen.
    EXPECT_FALSE(shown((std::string(250, ' ') + "midtones=1").c_str()).first);
    // Index 152 is Midtones, key 151 plus one for the layer. Every other parameter must keep its
    // flags, so the switch cannot show or hide a second control unnoticed.
    for (size_t i = 0; i < flagsHidden.size(); ++i)
        if (static_cast<int>(i) != 152) {
            EXPECT_EQ(flagsHidden[i], flagsVisible[i]) << i;
        }
}

TEST_F(Commands, AFailingAddParamStopsParamsSetup) {
    Host host;
    // The third add returns 77, a value with no meaning of its own, so getting 77 back proves that
    // the host's error is passed on unchanged. Custom UI registration comes after the last add and
    // is therefore never reached.
    host.failAddParamAt(3, 77);
    EXPECT_EQ(host.paramsSetup(), 77);
    EXPECT_EQ(host.params().size(), 3u);  // the layer and the two parameters added before
    EXPECT_EQ(host.registerUiCalls, 0);
}

TEST_F(Commands, ControlKeysThroughTheExport) {
    Host host;
    auto key = host.module().controlKey;
    // Both ends are tested one step outside the range 0 to 448; the answer there is null, which
    // differs from the empty string of a group end.
    EXPECT_EQ(key(-1), nullptr);
    EXPECT_EQ(key(449), nullptr);
    EXPECT_STREQ(key(448), "Log");
    EXPECT_STREQ(key(0), "Master Curve");
    EXPECT_STREQ(key(34), "");
    EXPECT_STREQ(key(151), "Midtones");
    EXPECT_STREQ(key(388), "Key Mask");
    EXPECT_EQ(key(448), key(448));  // stays valid: the same text every call
}
