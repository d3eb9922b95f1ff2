/*
 * Answers the host's about and global set-up commands. Set-up reports the version and flags to
 * either host, while the desktop services and the pixel format list are for Premiere Pro alone.
 */
#include "host/HostCommands.h"
#include "host/Registration.h"
#include "sdk/HostKind.h"
#include "services/CursorHold.h"
#include "services/FaceFinder.h"

#include <cstdio>

namespace tolvar {

PF_Err about(PF_OutData* out) {
    if (out != nullptr) std::snprintf(out->return_msg, sizeof out->return_msg, "%s", kEffectName);
    return PF_Err_NONE;
}

PF_Err globalSetup(const PF_InData* in, PF_OutData* out) {
    if (isPremiere(in)) {  // the desktop services, each once per process
        startCursorHold();
        startFaceFinder();
    }
    if (out != nullptr) {
        out->my_version = kEffectVersion;
        out->out_flags = kGlobalOutFlags;
        out->out_flags2 = kGlobalOutFlags2;
    }
    if (isPremiere(in)) {
        ScopedSuite<PF_PixelFormatSuite1> formats(in->pica_basicP, kPF_PixelFormatSuite, 1);
        if (formats) {
            // Clearing has to come before adding, or it would wipe the new entries.
            if (formats->ClearSupportedPixelFormats != nullptr) formats->ClearSupportedPixelFormats(in->effect_ref);
            if (formats->AddSupportedPixelFormat != nullptr) {
                // These are the two formats render accepts; the float one is listed first as the
                // preferred one.
                formats->AddSupportedPixelFormat(in->effect_ref, PF_PixelFormat_BGRA32F);
                formats->AddSupportedPixelFormat(in->effect_ref, PF_PixelFormat_BGRA8);
            }
        }
    }
    return PF_Err_NONE;
}

}  // namespace tolvar
