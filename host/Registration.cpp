/*
 * Passes the effect's names, entry point and versions to the host's callback and returns its
 * answer; without a callback nothing is registered and no error is reported.
 */
#include "host/Registration.h"

#include "diagnostics/Log.h"

namespace tolvar {

PF_Err registerEffect(void* hostContext, PF_PluginDataCB2 callback) {
    if (callback == nullptr) return PF_Err_NONE;
    constexpr A_long kInterfaceVersion = 13;
    constexpr A_long kInterfaceSubversion = 29;
    constexpr A_long kReservedInfo = 8;
    return callback(hostContext, kEffectName, kMatchName, kEffectCategory, "EffectMain", kEntryKindEffect,
                    kInterfaceVersion, kInterfaceSubversion, kReservedInfo, "");
}

}  // namespace tolvar
