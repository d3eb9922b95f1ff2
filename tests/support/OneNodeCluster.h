// A Slurm cluster of one node, this machine, of the test's own: munged with a fresh key, slurmctld and slurmd
// in the foreground, a generated slurm.conf with free ports and every state, spool, socket and log in one
// private folder. Every daemon runs under `timeout -s KILL` so none outlives its bound even when the test
// itself is killed; the destructor cancels the jobs, ends every process that carries this cluster's
// SLURM_CONF (the jobs and their step daemons) and the daemons, and removes the folder. When the daemons
// cannot start here, whyNot() says why and the caller skips.
#pragma once

#include "toolkit/OutsideProgram.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class OneNodeCluster {
public:
    // Daemons live at most `bound` (then SIGKILL); the node offers `cpus` processors.
    explicit OneNodeCluster(int cpus, std::chrono::seconds bound = std::chrono::seconds(900)) {
        if (::geteuid() != 0) {
            whyNot_ = "slurmd must run as root to start jobs, and this test runs as uid " + std::to_string(::geteuid());
            return;
        }
        for (const char* program : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "scontrol", "scancel",
                                    "sinfo", "timeout"})
            if (!tolvartool::findProgram(program)) {
                whyNot_ = std::string(program) + " is not installed (scripts/setup installs slurm-wlm and munge)";
                return;
            }
        std::string pattern = "/tmp/tolvar-slurm-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            whyNot_ = "cannot make the cluster's folder";
            return;
        }
        folder_ = pattern;
        namespace fs = std::filesystem;
        for (const char* inside : {"munge", "state", "spool"}) fs::create_directory(folder_ / inside);
        fs::permissions(folder_ / "munge", fs::perms::owner_all);
        // A fresh key: 1024 random bytes, readable by its owner alone.
        std::ifstream random("/dev/urandom", std::ios::binary);
        std::string key(1024, '\0');
        random.read(key.data(), static_cast<std::streamsize>(key.size()));
        std::ofstream(folder_ / "munge/munge.key", std::ios::binary) << key;
        fs::permissions(folder_ / "munge/munge.key", fs::perms::owner_read);
        const std::string socket = (folder_ / "munge/socket").string();
        const std::string seconds = std::to_string(bound.count());
        start({"timeout", "-s", "KILL", seconds, "munged", "-F", "-f",
               "--key-file=" + (folder_ / "munge/munge.key").string(),
               "--socket=" + socket, "--pid-file=" + (folder_ / "munge/pid").string(),
               "--log-file=" + (folder_ / "munge/log").string(), "--seed-file=" + (folder_ / "munge/seed").string()},
              "munged.out");
        if (!waitFor([&] { return fs::exists(socket); }, std::chrono::seconds(10))) {
            whyNot_ = "munged did not start: " + tail("munged.out");
            return;
        }
        const std::string conf = (folder_ / "slurm.conf").string();
        writeConfiguration(cpus, socket);
        ::setenv("SLURM_CONF", conf.c_str(), 1);
        start({"timeout", "-s", "KILL", seconds, "slurmctld", "-D", "-i", "-f", conf}, "slurmctld.out");
        start({"timeout", "-s", "KILL", seconds, "slurmd", "-D", "-f", conf, "-N", node_}, "slurmd.out");
        const auto idle = [&] { return answer("sinfo -h -o %T").find("idle") != std::string::npos; };
        if (!waitFor(idle, std::chrono::seconds(30)))
            whyNot_ = "the node did not come up: slurmctld: " + tail("slurmctld.out") + "; slurmd: " + tail("slurmd.out");
    }

    ~OneNodeCluster() {
        if (folder_.empty()) return;
        if (whyNot_.empty()) {
            answer("scancel --quiet -u root");
            waitFor([&] { return answer("squeue -h -o %i").empty(); }, std::chrono::seconds(15));
        }
        endProcessesOfThisCluster();
        for (const pid_t daemon : daemons_) {
            ::kill(-daemon, SIGTERM);
            if (!tolvartool::waitForProgram(daemon, std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
                ::kill(-daemon, SIGKILL);
                tolvartool::waitForProgram(daemon);
            }
        }
        endProcessesOfThisCluster();
        ::unsetenv("SLURM_CONF");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OneNodeCluster(const OneNodeCluster&) = delete;
    OneNodeCluster& operator=(const OneNodeCluster&) = delete;

    // Empty when the cluster runs.
    const std::string& whyNot() const { return whyNot_; }
    const std::filesystem::path& folder() const { return folder_; }

    // A shell command's standard output (SLURM_CONF names this cluster).
    static std::string answer(const std::string& command) {
        return tolvartool::runOutsideProgram({"/bin/sh", "-c", command}, std::chrono::minutes(2)).output;
    }

    template <typename Ready>
    static bool waitFor(Ready ready, std::chrono::milliseconds most) {
        const auto end = std::chrono::steady_clock::now() + most;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

private:
    // A port nobody listens on now, from the system.
    static int freePort() {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(probe);
        return ntohs(address.sin_port);
    }

    void writeConfiguration(int cpus, const std::string& socket) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        node_ = std::string(host).substr(0, std::string(host).find('.'));
        const int controllerPort = freePort();
        int nodePort = freePort();
        while (nodePort == controllerPort) nodePort = freePort();
        const std::string f = folder_.string();
        std::ofstream(folder_ / "slurm.conf")
            << "ClusterName=tolvartest\n"
            << "SlurmctldHost=" << node_ << "(127.0.0.1)\n"
            << "SlurmctldPort=" << controllerPort << "\nSlurmdPort=" << nodePort << "\n"
            << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << socket << "\n"
            << "SlurmUser=root\nSlurmdUser=root\n"
            << "StateSaveLocation=" << f << "/state\nSlurmdSpoolDir=" << f << "/spool\n"
            << "SlurmctldPidFile=" << f << "/slurmctld.pid\nSlurmdPidFile=" << f << "/slurmd.pid\n"
            << "SlurmctldLogFile=" << f << "/slurmctld.log\nSlurmdLogFile=" << f << "/slurmd.log\n"
            << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nMpiDefault=none\n"
            << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
            << "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
            << "JobCompType=jobcomp/none\nSchedulerType=sched/builtin\n"
            // A cancelled job's processes get SIGTERM, then SIGKILL 5 s later; an ended job stays known 5 minutes.
            << "KillWait=5\nMinJobAge=300\nReturnToService=2\n"
            << "NodeName=" << node_ << " NodeAddr=127.0.0.1 CPUs=" << cpus << " State=UNKNOWN\n"
            << "PartitionName=tolvar Nodes=ALL Default=YES MaxTime=INFINITE State=UP\n";
    }

    // Starts a daemon in a process group of its own, its output in the cluster's folder.
    void start(const std::vector<std::string>& arguments, const std::string& log) {
        using tolvartool::Destination;
        const tolvartool::StartedProgram daemon = tolvartool::startProgram(
            {arguments, Destination::file((folder_ / log).string()), Destination::withOutput(), false, true});
        if (daemon.pid > 0) daemons_.push_back(daemon.pid);
    }

    // The jobs' processes and the step daemons slurmd started for them: every process but this one whose
    // environment names this cluster's configuration.
    void endProcessesOfThisCluster() const {
        const std::string mark = "SLURM_CONF=" + (folder_ / "slurm.conf").string();
        for (const int signal : {SIGTERM, SIGKILL}) {
            bool found = false;
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                const std::string name = entry.path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos) continue;
                const pid_t pid = std::stoi(name);
                if (pid == ::getpid()) continue;
                std::ifstream file(entry.path() / "environ", std::ios::binary);
                const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                std::istringstream variables(environment);
                for (std::string variable; std::getline(variables, variable, '\0');)
                    if (variable == mark) {
                        ::kill(pid, signal);
                        found = true;
                        break;
                    }
            }
            if (!found) return;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }

    std::string tail(const std::string& log) const {
        std::ifstream file(folder_ / log);
        std::string line, last;
        while (std::getline(file, line))
            if (!line.empty()) last = line;
        return last.empty() ? "(no output)" : last;
    }

    std::string whyNot_;
    std::filesystem::path folder_;
    std::string node_;
    std::vector<pid_t> daemons_;
};

}  // namespace testsupport
