// UPDATE_PARAMS_UI: Premiere Pro re-reads the panel's appearance here, so the Midtones switch and the
// custom controls' heights are brought in step with the files. After Effects only reads them at set-up.
#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "controls/CustomSizes.h"
#include "diagnostics/Log.h"
#include "host/HostCommands.h"
#include "host/Visibility.h"
#include "sdk/HostKind.h"

#include <cstdlib>

namespace tolvar {

namespace {

constexpr int kHeightTolerance = 2;  // smaller differences are left alone to spare the panel a relayout

}  // namespace

PF_Err updateParamsUi(const PF_InData* in, PF_ParamDef* params[]) {
    if (params == nullptr || in == nullptr || !isPremiere(in) || in->pica_basicP == nullptr) return PF_Err_NONE;
    if (params[slot::Midtones] == nullptr) return PF_Err_NONE;
    ScopedSuite<PF_ParamUtilsSuite3> paramUtils(in->pica_basicP, kPF_ParamUtilsSuite, 3);
    if (!paramUtils || paramUtils->PF_UpdateParamUI == nullptr) return PF_Err_NONE;

    const bool showMidtones = midtonesEnabled();
    const PF_ParamDef& midtones = *params[slot::Midtones];
    const bool hidden = (midtones.ui_flags & PF_PUI_INVISIBLE) != 0;
    if (hidden == showMidtones) {
        PF_ParamDef copy = midtones;
        if (showMidtones) copy.ui_flags &= ~PF_PUI_INVISIBLE;
        else copy.ui_flags |= PF_PUI_INVISIBLE;
        const PF_Err err = paramUtils->PF_UpdateParamUI(in->effect_ref, slot::Midtones, &copy);
        logUi("update: midtones %s (err %d)", showMidtones ? "shown" : "hidden", static_cast<int>(err));
    }

    const auto& table = controlTable();
    for (size_t position = 0; position < table.size(); ++position) {
        const ControlRecord& record = table[position];
        const int index = static_cast<int>(position) + 1;
        if (record.kind != ControlKind::CustomControl || params[index] == nullptr) continue;
        // One reading of the width: drawing may record a new one meanwhile, and the log line must match.
        const int width = customWidth(record.customKind);
        const int height = heightAtWidth(record.customKind, width);
        if (std::llabs(static_cast<long long>(height) - params[index]->ui_height) < kHeightTolerance) continue;
        PF_ParamDef copy = *params[index];
        copy.ui_height = height;
        const PF_Err err = paramUtils->PF_UpdateParamUI(in->effect_ref, index, &copy);
        logUi("update: drawing %d height %d to %d at width %d (err %d)", static_cast<int>(record.customKind),
              static_cast<int>(params[index]->ui_height), height, width, static_cast<int>(err));
    }
    return PF_Err_NONE;
}

}  // namespace tolvar
