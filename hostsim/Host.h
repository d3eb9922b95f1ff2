// A host of our own: loads the effect module with dlopen and drives it through its exported entry
// points as After Effects or Premiere Pro would, keeping the parameter list and offering suites.
#pragma once

#include "hostsim/PanelDrawing.h"
#include "sdk/EffectInterface.h"
#include "sdk/GpuFilter.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hostsim {

enum class HostApp { AfterEffects, Premiere };

// What the effect passed to the registration callback.
struct Registration {
    int calls = 0;
    void* hostContext = nullptr;
    std::string effectName, matchName, category, entryPoint, supportUrl;
    A_long entryKind = 0, versionMajor = 0, versionMinor = 0, reservedInfo = 0;
};

// The loaded module and its entry points.
class Module {
public:
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    PF_PluginDataEntryFunc2 pluginDataEntry = nullptr;
    PF_EffectMainFunc effectMain = nullptr;
    TolvarControlKeyFunc controlKey = nullptr;
    PrGPUFilterEntryFunc gpuFilterEntry = nullptr;

    // Every control's key in host-index order (index = position + 1), asked of TolvarControlKey once at load.
    const std::vector<std::string>& keys() const { return keys_; }
    // The host index of a key; -1 when the module has no such control.
    int indexOf(const std::string& key) const;

    // The path of the module this build produced.
    static std::string builtPath();

private:
    void* handle_ = nullptr;
    std::vector<std::string> keys_;
    std::unordered_map<std::string, int> indexByKey_;
};

// One recorded call of PF_UpdateParamUI.
struct ParamUpdate {
    A_long index;
    PF_ParamDef def;
};

class Host {
public:
    explicit Host(HostApp app = HostApp::AfterEffects, const std::string& modulePath = Module::builtPath());
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Registration and the two set-up commands, in the order a host sends them.
    PF_Err registerEffect();
    PF_Err globalSetup();
    PF_Err paramsSetup();
    // registerEffect, globalSetup and paramsSetup; throws when one fails.
    void start();

    // Sends any command with the host's records; the parameter list is the one PARAMS_SETUP built.
    PF_Err command(PF_Cmd cmd, PF_LayerDef* output = nullptr, void* extra = nullptr);

    const Registration& registration() const { return registration_; }
    PF_InData& inData() { return in_; }
    PF_OutData& outData() { return out_; }
    HostApp app() const { return app_; }
    Module& module() { return module_; }

    // The parameter list: index 0 is the input layer, then one definition per added parameter.
    std::vector<PF_ParamDef>& params() { return params_; }
    PF_ParamDef** paramArray();

    // Controls by key, through the module's TolvarControlKey.
    int indexOf(const std::string& key) const { return module_.indexOf(key); }
    const std::vector<std::string>& keys() const { return module_.keys(); }
    double value(const std::string& key) const;
    void setValue(const std::string& key, double value);
    void setColor(const std::string& key, PF_Pixel color);

    // USER_CHANGED_PARAM as a host sends it: every definition's change flags cleared, then the command
    // with the changed index in its extra record. changedParams() then names what the effect wrote.
    PF_Err userChangedParam(int index);
    PF_Err userChangedParam(const std::string& key);
    // A colour picked into a swatch: written into the colour parameter first, then USER_CHANGED_PARAM.
    PF_Err pickColor(const std::string& key, PF_Pixel color);
    // Host indices whose change flags mark a value the effect changed, in index order.
    std::vector<int> changedParams() const;
    // UPDATE_PARAMS_UI; what the effect updated is recorded in paramUpdates.
    PF_Err updateParamsUi();

    // A draw event for the custom control at this host index in the given frame, in the control area of
    // the effect controls window; what was drawn is in `drawing` (and in its target picture, when set).
    PF_EventExtra drawControl(int index, const PF_Rect& frame);
    PanelDrawing drawing;
    // A mouse gesture on a custom control as a host sends it: a click (clicks 2 or more is a double click;
    // modifiers 0x100 is Command/Control), then, while the effect asks for them, drags; the last drag of a
    // gesture has last_time set. Points are in the frame's panel units.
    PF_EventExtra clickControl(int index, const PF_Rect& frame, PF_Point point, A_long clicks = 1,
                               A_long modifiers = 0);
    PF_EventExtra dragControl(int index, const PF_Rect& frame, PF_Point point, bool last);

    // Makes the n-th add_param call (counted from 1) fail with this error.
    void failAddParamAt(int call, PF_Err error) { addParamFailure_ = {call, error}; }
    bool offerRegisterUi = true;
    int registerUiCalls = 0;
    A_long registeredUiEvents = 0;

    // Suites: which the host offers, and how often each was acquired and released.
    void withholdSuite(const std::string& name) { withheld_.push_back(name); }
    int acquired(const std::string& name) const;
    int released(const std::string& name) const;
    bool suitesBalanced() const;

    // Pixel format suite records.
    int clearedFormats = 0;
    std::vector<PF_PixelFormat> addedFormats;
    PF_PixelFormat frameFormat = PF_PixelFormat_BGRA8;
    // Param utils suite records.
    std::vector<ParamUpdate> paramUpdates;
    PF_Err updateParamResult = PF_Err_NONE;
    // App suite records.
    std::vector<PF_Rect> invalidatedRects;
    PF_Err invalidateResult = PF_Err_NONE;

private:
    friend struct SuiteCallbacks;
    struct Scope;
    PF_EventExtra customEvent(PF_EventType type, int index, const PF_Rect& frame, PF_Point point, A_long clicks,
                              A_long modifiers, bool last);

    HostApp app_;
    Module module_;
    Registration registration_;
    PF_InData in_{};
    PF_OutData out_{};
    SPBasicSuite basic_{};
    std::vector<PF_ParamDef> params_;
    std::vector<PF_ParamDef*> paramPointers_;
    std::pair<int, PF_Err> addParamFailure_{0, PF_Err_NONE};
    int addParamCalls_ = 0;
    std::vector<std::string> withheld_;
    std::map<std::string, std::pair<int, int>> suiteCounts_;
};

}  // namespace hostsim
