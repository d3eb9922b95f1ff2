/*
 * Loads an effect module and plays the host towards it: it sends commands with one set of input
 * and output records and answers the callbacks and suites the module asks for. Registration and
 * commands enter the module inside a Scope, which publishes the calling host in a process-wide
 * pointer. Callbacks that receive an effect reference find their host through it, the others
 * through that pointer. What the module does is recorded in the Host's members for the caller to
 * inspect. Controls can be read or written by key only after paramsSetup has filled the parameter
 * list.
 */
#include "hostsim/Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace hostsim {

Module::Module(const std::string& path) {
    // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load
    // instead of a later call. RTLD_LOCAL keeps its symbols from satisfying those of libraries
    // loaded afterwards.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error("cannot load the effect module " + path + ": " + ::dlerror());
    pluginDataEntry = reinterpret_cast<PF_PluginDataEntryFunc2>(::dlsym(handle_, "PluginDataEntryFunction2"));
    effectMain = reinterpret_cast<PF_EffectMainFunc>(::dlsym(handle_, "EffectMain"));
    controlKey = reinterpret_cast<TolvarControlKeyFunc>(::dlsym(handle_, "TolvarControlKey"));
    gpuFilterEntry = reinterpret_cast<PrGPUFilterEntryFunc>(::dlsym(handle_, "xGPUFilterEntry"));
    // All four entry points are required, so code that calls through these pointers later needs no
    // null check.
    if (pluginDataEntry == nullptr || effectMain == nullptr || controlKey == nullptr || gpuFilterEntry == nullptr)
        throw std::runtime_error("the module " + path + " lacks an entry point");
    // The module gives no count: positions are asked from 0 upwards until it answers null.
    // Position 0 becomes host index 1, because index 0 belongs to the input layer.
    for (int position = 0;; ++position) {
        const char* name = controlKey(position);
        if (name == nullptr) break;
        keys_.emplace_back(name);
        // An empty key still takes its place in keys_ but cannot be looked up. Keys "a", "", "b"
        // give "a" index 1 and "b" index 3.
        if (*name != '\0') indexByKey_.emplace(name, position + 1);  // the first of a repeated key wins
    }
}

int Module::indexOf(const std::string& key) const {
    const auto found = indexByKey_.find(key);
    return found == indexByKey_.end() ? -1 : found->second;
}

Module::~Module() {
    // The module's process-wide state lives until the process ends, as in a real host.
}

std::string Module::builtPath() {
#ifdef TOLVAR_MODULE_PATH
    return TOLVAR_MODULE_PATH;
#else
    return "TolvarColor.so";
#endif
}

// The suites carry no context pointer, so the host that is currently calling into the module answers them.
namespace {
// Null while no host is inside a Scope. It is one pointer for the process, not one per thread, so
// calls by different hosts may nest but must not overlap.
std::atomic<Host*> activeHost{nullptr};
Host* hostOf(PF_ProgPtr ref) { return static_cast<Host*>(ref); }
}  // namespace

// Puts back the host that was active before, not null, so a host driven from within another host's
// call hands control back correctly, also when an exception unwinds the call.
struct Host::Scope {
    explicit Scope(Host* host) : previous(activeHost.exchange(host)) {}
    ~Scope() { activeHost.store(previous); }
    Host* previous;
};

// Static functions, because the suite tables and records hold plain function pointers without an
// object. Host names this struct as a friend so that they can reach its private records.
struct SuiteCallbacks {
    static PF_Err addParam(PF_ProgPtr ref, A_long index, PF_ParamDef* def) {
        Host* host = hostOf(ref);
        // Counted before the comparison, so the first call is number 1 and the default failure
        // position 0 never matches. A call made to fail adds no parameter.
        ++host->addParamCalls_;
        if (host->addParamCalls_ == host->addParamFailure_.first) return host->addParamFailure_.second;
        // Only -1, meaning append, is accepted. The definition is copied, so the module may reuse
        // its record for the next parameter.
        if (index != -1) return 1;
        host->params_.push_back(*def);
        return PF_Err_NONE;
    }
    static PF_Err registerUi(PF_ProgPtr ref, PF_CustomUIInfo* info) {
        Host* host = hostOf(ref);
        ++host->registerUiCalls;
        host->registeredUiEvents = info->events;
        return PF_Err_NONE;
    }

    static PF_Err addFormat(PF_ProgPtr ref, PF_PixelFormat format) {
        hostOf(ref)->addedFormats.push_back(format);
        return PF_Err_NONE;
    }
    static PF_Err clearFormats(PF_ProgPtr ref) {
        ++hostOf(ref)->clearedFormats;
        return PF_Err_NONE;
    }
    // The world argument is ignored: the answer is whatever the active host's frameFormat holds,
    // which render() sets before it sends the command.
    static PF_Err frameFormat(PF_EffectWorld*, PF_PixelFormat* format) {
        *format = activeHost.load()->frameFormat;
        return PF_Err_NONE;
    }
    static PF_Err updateParamUi(PF_ProgPtr ref, A_long index, const PF_ParamDef* def) {
        Host* host = hostOf(ref);
        // Recorded before any check, so refused updates and indices out of range show up in
        // paramUpdates too. The list itself changes only when the configured result is success and
        // the index exists; an element is overwritten in place, which keeps the pointers handed
        // out by paramArray valid.
        host->paramUpdates.push_back({index, *def});
        if (host->updateParamResult == PF_Err_NONE && index >= 0 && index < static_cast<A_long>(host->params_.size()))
            host->params_[index] = *def;
        return host->updateParamResult;
    }
    static PF_Err invalidateRect(PF_ContextH, const PF_Rect* rect) {
        Host* host = activeHost.load();
        host->invalidatedRects.push_back(*rect);
        return host->invalidateResult;
    }

    static constexpr PF_PixelFormatSuite1 pixelFormatSuite{addFormat, clearFormats, frameFormat};
    static constexpr PF_ParamUtilsSuite3 paramUtilsSuite{updateParamUi};
    static constexpr PFAppSuite6 appSuite{invalidateRect};

    // Name and version must both match. Whatever is not one of the three suites here is passed on
    // to the drawing suites, which answer null for an unknown one.
    static const void* suiteNamed(const std::string& name, A_long version) {
        if (name == kPF_PixelFormatSuite && version == 1) return &pixelFormatSuite;
        if (name == kPF_ParamUtilsSuite && version == 3) return &paramUtilsSuite;
        if (name == kPF_AppSuite && version == 6) return &appSuite;
        return drawingSuiteNamed(name, version);
    }

    // The result is cleared first, so the module sees null on each failure: no active host, a
    // withheld name, or an unknown suite. Only a successful acquire is counted, under a key such
    // as "name/1".
    static SPErr acquire(const char* name, A_long version, const void** suite) {
        Host* host = activeHost.load();
        *suite = nullptr;
        if (host == nullptr) return 1;
        const std::string key = name;
        if (std::find(host->withheld_.begin(), host->withheld_.end(), key) != host->withheld_.end()) return 1;
        const void* found = suiteNamed(key, version);
        if (found == nullptr) return 1;
        ++host->suiteCounts_[key + "/" + std::to_string(version)].first;
        *suite = found;
        return 0;
    }
    static SPErr release(const char* name, A_long version) {
        Host* host = activeHost.load();
        if (host == nullptr) return 1;
        // No earlier acquire is needed: the map then creates the entry, and its counts of 0 and 1
        // make suitesBalanced() false.
        ++host->suiteCounts_[std::string(name) + "/" + std::to_string(version)].second;
        return 0;
    }

    static PF_Err registration(void* context, const char* effectName, const char* matchName, const char* category,
                               const char* entryPoint, A_long entryKind, A_long major, A_long minor, A_long reserved,
                               const char* supportUrl) {
        // The host comes from the active pointer, while the context is only recorded for
        // comparison. Strings are copied, so they outlive the call; a second registration
        // overwrites the first but raises the count.
        Registration& r = activeHost.load()->registration_;
        ++r.calls;
        r.hostContext = context;
        r.effectName = effectName;
        r.matchName = matchName;
        r.category = category;
        r.entryPoint = entryPoint;
        r.entryKind = entryKind;
        r.versionMajor = major;
        r.versionMinor = minor;
        r.reservedInfo = reserved;
        r.supportUrl = supportUrl;
        return PF_Err_NONE;
    }
};

// The records handed to the module point back into this object (effect_ref, pica_basicP), so a
// Host must stay at one address.
Host::Host(HostApp app, const std::string& modulePath) : app_(app), module_(modulePath) {
    basic_.AcquireSuite = SuiteCallbacks::acquire;
    basic_.ReleaseSuite = SuiteCallbacks::release;
    in_.inter.add_param = SuiteCallbacks::addParam;
    in_.appl_id = app == HostApp::Premiere ? kPremiereAppId : 0x46584546;  // "FXTC", After Effects
    in_.pica_basicP = &basic_;
    in_.effect_ref = this;
    in_.downsample_x = in_.downsample_y = PF_RationalScale{1, 1};
    in_.time_scale = 24;
    // A zeroed layer holds index 0 from the start, which is what makes a control's index its
    // position plus one.
    PF_ParamDef layer;
    std::memset(&layer, 0, sizeof layer);
    layer.param_type = PF_Param_LAYER;
    params_.push_back(layer);
}

Host::~Host() = default;

PF_Err Host::registerEffect() {
    Scope scope(this);
    return module_.pluginDataEntry(this, SuiteCallbacks::registration, &basic_, "hostsim", "1.0");
}

PF_Err Host::globalSetup() { return command(PF_Cmd_GLOBAL_SETUP); }

PF_Err Host::paramsSetup() {
    in_.inter.register_ui = offerRegisterUi ? SuiteCallbacks::registerUi : nullptr;
    // Keeps the input layer and drops earlier controls, so a repeated set-up does not append them
    // twice. The call counter restarts with it, so a failure position counts within one set-up.
    params_.resize(1);
    addParamCalls_ = 0;
    return command(PF_Cmd_PARAMS_SETUP);
}

void Host::start() {
    // Evaluation stops at the first failure, so a later step is never sent after a refused one.
    if (registerEffect() != PF_Err_NONE || globalSetup() != PF_Err_NONE || paramsSetup() != PF_Err_NONE)
        throw std::runtime_error("the effect refused to start");
}

PF_Err Host::command(PF_Cmd cmd, PF_LayerDef* output, void* extra) {
    Scope scope(this);
    return module_.effectMain(cmd, &in_, &out_, paramArray(), output, extra);
}

PF_ParamDef** Host::paramArray() {
    // Rebuilt for each command, because adding to params_ can move the definitions. A returned
    // array is good only until params_ grows or this is called again.
    paramPointers_.clear();
    for (auto& def : params_) paramPointers_.push_back(&def);
    return paramPointers_.data();
}

double Host::value(const std::string& key) const {
    const int index = indexOf(key);
    // The second test catches a key the module knows but whose parameter has not been added yet.
    if (index < 0 || index >= static_cast<int>(params_.size())) throw std::out_of_range("no control " + key);
    const PF_ParamDef& def = params_[index];
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: return def.u.fs_d.value;
        case PF_Param_CHECKBOX: return def.u.bd.value;
        case PF_Param_POPUP: return def.u.pd.value;
        default: throw std::invalid_argument("the control " + key + " holds no number");
    }
}

void Host::setValue(const std::string& key, double value) {
    const int index = indexOf(key);
    if (index < 0 || index >= static_cast<int>(params_.size())) throw std::out_of_range("no control " + key);
    PF_ParamDef& def = params_[index];
    // Only the stored value changes; the effect is not told and no change flag is set. A checkbox
    // takes any non-zero number as 1, and a popup drops the fraction, so 2.9 becomes 2.
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = value; break;
        case PF_Param_CHECKBOX: def.u.bd.value = value != 0 ? 1 : 0; break;
        case PF_Param_POPUP: def.u.pd.value = static_cast<A_long>(value); break;
        default: throw std::invalid_argument("the control " + key + " holds no number");
    }
}

void Host::setColor(const std::string& key, PF_Pixel color) {
    const int index = indexOf(key);
    if (index < 0 || index >= static_cast<int>(params_.size()) || params_[index].param_type != PF_Param_COLOR)
        throw std::invalid_argument("the control " + key + " is not a colour");
    params_[index].u.cd.value = color;
}

PF_Err Host::userChangedParam(int index) {
    // Stale flags would otherwise be reported by changedParams() as the work of this command.
    for (auto& def : params_) def.change_flags = 0;
    PF_UserChangedParamExtra extra{index};
    return command(PF_Cmd_USER_CHANGED_PARAM, nullptr, &extra);
}

PF_Err Host::userChangedParam(const std::string& key) {
    const int index = indexOf(key);
    if (index < 0) throw std::out_of_range("no control " + key);
    return userChangedParam(index);
}

PF_Err Host::pickColor(const std::string& key, PF_Pixel color) {
    setColor(key, color);
    return userChangedParam(key);
}

std::vector<int> Host::changedParams() const {
    std::vector<int> changed;
    for (size_t index = 0; index < params_.size(); ++index)
        if (params_[index].change_flags & PF_ChangeFlag_CHANGED_VALUE) changed.push_back(static_cast<int>(index));
    return changed;
}

PF_Err Host::updateParamsUi() { return command(PF_Cmd_UPDATE_PARAMS_UI); }

PF_EventExtra Host::customEvent(PF_EventType type, int index, const PF_Rect& frame, PF_Point point, A_long clicks,
                                A_long modifiers, bool last) {
    PF_EventExtra event{};
    // The drawing suites cast this context back to a PanelDrawing, so it must point to one.
    event.contextH = &drawing;
    event.e_type = type;
    event.window_type = PF_Window_EFFECT;
    event.area = PF_EA_CONTROL;
    event.param_index = index;
    event.current_frame = frame;
    event.screen_point = point;
    event.num_clicks = clicks;
    event.modifiers = modifiers;
    event.last_time = last ? 1 : 0;
    command(PF_Cmd_EVENT, nullptr, &event);
    // The effect writes its answer into the record, so the record is returned by value. The
    // command's own error code is not passed on.
    return event;
}

PF_EventExtra Host::drawControl(int index, const PF_Rect& frame) {
    return customEvent(PF_Event_DRAW, index, frame, {}, 0, 0, false);
}

PF_EventExtra Host::clickControl(int index, const PF_Rect& frame, PF_Point point, A_long clicks, A_long modifiers) {
    return customEvent(PF_Event_DO_CLICK, index, frame, point, clicks, modifiers, false);
}

PF_EventExtra Host::dragControl(int index, const PF_Rect& frame, PF_Point point, bool last) {
    return customEvent(PF_Event_DRAG, index, frame, point, 1, 0, last);
}

int Host::acquired(const std::string& name) const {
    int count = 0;
    for (const auto& [key, counts] : suiteCounts_)
        if (key.rfind(name + "/", 0) == 0) count += counts.first;
    return count;
}

int Host::released(const std::string& name) const {
    int count = 0;
    for (const auto& [key, counts] : suiteCounts_)
        if (key.rfind(name + "/", 0) == 0) count += counts.second;
    return count;
}

bool Host::suitesBalanced() const {
    // Compared per name and version, so releasing another version than the one acquired counts as
    // unbalanced. With no suites used the result is true.
    return std::all_of(suiteCounts_.begin(), suiteCounts_.end(),
                       [](const auto& entry) { return entry.second.first == entry.second.second; });
}

}  // namespace hostsim
