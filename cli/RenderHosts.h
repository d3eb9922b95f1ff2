// The hosts a tolvar render run needs, each started on first use with every assignment applied and the
// run's LUT folder active.
#pragma once

#include "cli/LutFolder.h"
#include "hostsim/GpuHost.h"
#include "hostsim/Host.h"
#include "toolkit/ControlAssignments.h"

#include <map>
#include <memory>
#include <vector>

namespace tolvartool {

class RenderHosts {
public:
    RenderHosts(const std::vector<Assignment>& assignments, PreparedLutFolder& luts, bool throughFilter)
        : assignments_(assignments), luts_(luts), throughFilter_(throughFilter) {}

    // Every picture goes through the GPU filter.
    bool throughFilter() const { return throughFilter_; }
    // Premiere Pro's GPU host with one filter instance on its card; throws when the filter refuses.
    hostsim::GpuHost& filterHost();
    // Throws when an assignment is refused.
    hostsim::Host& get(hostsim::HostApp app);

private:
    const std::vector<Assignment>& assignments_;
    PreparedLutFolder& luts_;
    std::map<hostsim::HostApp, std::unique_ptr<hostsim::Host>> hosts_;
    bool throughFilter_;
    std::unique_ptr<hostsim::GpuHost> card_;
};

}  // namespace tolvartool
