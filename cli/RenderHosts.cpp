/*
 * Builds each host on first request and keeps it for reuse; both methods set up a local object and
 * store it only once every step has succeeded, so a throw keeps nothing half set up and the next
 * call begins again.
 */
#include "cli/RenderHosts.h"

#include <stdexcept>
#include <string>

namespace tolvartool {

hostsim::GpuHost& RenderHosts::filterHost() {
    if (!card_) {
        auto gpu = std::make_unique<hostsim::GpuHost>();
        std::string error;
        // Assignments and LUT folder go in before the filter starts and makes its instance,
        // whereas get() starts its host first.
        if (!applyAssignments(gpu->effectHost(), assignments_, error)) throw std::invalid_argument(error);
        luts_.activate(gpu->effectHost());
        if (const prSuiteError result = gpu->start(); result != suiteError_NoError)
            throw std::runtime_error("the effect's GPU filter entry refused to start (error " +
                                     std::to_string(result) + ")");
        if (const prSuiteError result = gpu->createInstance(); result != suiteError_NoError)
            throw std::runtime_error("the effect's GPU filter refused an instance on the card (error " +
                                     std::to_string(result) + "); its reason is in gpu-log.txt");
        card_ = std::move(gpu);
    }
    return *card_;
}

hostsim::Host& RenderHosts::get(hostsim::HostApp app) {
    // A new key holds null here, and still does if the setup below throws.
    auto& slot = hosts_[app];
    if (!slot) {
        auto host = std::make_unique<hostsim::Host>(app);
        host->start();
        std::string error;
        if (!applyAssignments(*host, assignments_, error)) throw std::invalid_argument(error);
        luts_.activate(*host);
        slot = std::move(host);
    }
    return *slot;
}

}  // namespace tolvartool
